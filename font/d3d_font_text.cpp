// Slot 43 of the Direct3D half: strings of fonts whose glyphs live in a
// texture graph are drawn glyph by glyph through the Direct3D graph draw;
// fonts with a DIB cache go to the software member, as on the software path.
#include <cstring>

#include "font/font_cache.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"

int G_D3D_DrawFontText(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
    ApplyDrawAreaViewport();
    FontHandleRecord* record = GetFontHandleRecord(font);
    if (!record) return -1;
    if (!record->TextureCache) return G_DDraw_DrawFontText(x, y, text, color, font, edgeColor, vertical);
    if (GD3D.SoftwareFallback) return -1;
    PrepareFontCacheSurfaces(font);
    const DrawState& ds = GD3D.Draw ? *GD3D.Draw : *GetDrawState();
    const FontClip clip{ds.DrawArea.left, ds.DrawArea.top, ds.DrawArea.right, ds.DrawArea.bottom};
    // A UTF-16 string's bytes hold zeros, so its length is left to the drawer.
    const int length = record->CharsetIndex == 2 || !text ? -1 : int(std::strlen(text));
    FontCacheStringDraw(1, x, y, text, color, nullptr, nullptr, 0, &clip, GetScreenBitsPerPixel(), 1, font, edgeColor,
                        length, vertical, nullptr);
    return 0;
}
