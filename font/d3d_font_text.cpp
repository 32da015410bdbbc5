// Slot 43 of the Direct3D half: strings of fonts whose glyphs live in a DIB
// cache are drawn by the software member, as on the software path.
#include "font/font_cache.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"

int G_D3D_DrawFontText(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
    ApplyDrawAreaViewport();
    FontHandleRecord* record = GetFontHandleRecord(font);
    if (!record) return -1;
    if (!record->TextureCache) return G_DDraw_DrawFontText(x, y, text, color, font, edgeColor, vertical);
    // Texture caches are not made yet (no font asks for a texture format).
    return -1;
}
