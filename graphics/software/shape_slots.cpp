// The software half's box, line, box outline, triangle and pixel slots (34
// to 36, 39 and 40) and the rasteriser entry the primitive dispatch calls:
// each takes the display's frame and runs its member on it.
#include <algorithm>

#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "graphics/screen_state.h"
#include "graphics/software/frame_display.h"
#include "graphics/software/raster_triangle.h"
#include "graphics/software/shape_frame.h"
#include "graphics/surface_data.h"

using namespace movra::blit;
using namespace movra::prim;

namespace {

// LineArray hands the triangle code's ArrayLine records to the line-array drawer through a
// reinterpret_cast, so the two record types must have the same size; this stops the build if
// either one changes size.
static_assert(sizeof(ArrayLine) == sizeof(LineRecord), "line records match");

// Adapts the line-array slot to the callback TriFrame takes; the records and count pass through
// unchanged, and the slot's result is returned as is.
int LineArray(const ArrayLine* lines, int count) {
    return G_DDraw_DrawLineArray(reinterpret_cast<const LineRecord*>(lines), count);
}

}  // namespace

int G_DDraw_DrawFillBox(int x1, int y1, int x2, int y2, int color) {
    return FillBoxFrame(DisplayFrame(), x1, y1, x2, y2, color);
}
int G_DDraw_DrawLine(int x1, int y1, int x2, int y2, int color) {
    return LineFrame(DisplayFrame(), x1, y1, x2, y2, color);
}
int G_DDraw_DrawBoxOutline(int x1, int y1, int x2, int y2, int color) {
    return BoxOutlineFrame(DisplayFrame(), x1, y1, x2, y2, color);
}
int G_DDraw_DrawTri(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill) {
    // TriFrame is given LineArray as its line drawer, so its line work goes through the same array
    // path as G_DDraw_DrawLineArray.
    return TriFrame(DisplayFrame(), x1, y1, x2, y2, x3, y3, color, fill, LineArray);
}
int G_DDraw_DestPixel(int x, int y, int color) { return PixelFrame(DisplayFrame(), x, y, color); }

namespace movra::prim {

// The rasteriser over locked memory with the draw state's settings; the
// texture's alpha bytes and key come from its first image part.
int RasterWithDrawState(const RasterVertex v[3], const GraphRecord* texture, int trans, void* dest, int destPitch,
                        const void* texels, int texelPitch, const void* readBack, int readBackPitch, int color) {
    // Without a DirectDraw object the draw fails with -1 before any texture or frame is looked at.
    if (!GScreen.DirectDrawObject) return -1;
    RasterTexture tex;
    if (texture) {
        // Only the texture's first image part is used, and only when the graph has storage. A
        // missing part or surface data fails the textured draw with -1, while an untextured draw
        // never gets here.
        const ImagePart* part = texture->StorageCount ? GImageParts.Lookup(texture->StorageHandles[0]) : nullptr;
        const SurfaceData* sd = part ? GetSurfaceData(part->Surface) : nullptr;
        if (!sd) return -1;
        tex.texels = static_cast<const uint8_t*>(texels);
        tex.pitch = texelPitch;
        tex.w = texture->Width;
        tex.h = texture->Height;
        if (sd->Format.AlphaChFlag && sd->AlphaPlane) {
            // The alpha pointer is offset by the part's position inside its surface, so its rows
            // line up with the part's texels. Without an alpha flag or plane, tex.alpha keeps its
            // default.
            tex.alpha = sd->AlphaPlane + (ptrdiff_t)part->YInSurface * sd->AlphaPitch + part->XInSurface;
            tex.alphaPitch = sd->AlphaPitch;
        }
        const uint32_t k = sd->ColorKey;
        // The key is held as 0x00RRGGBB and converted to the screen's pixel form so it can be
        // compared with texels. For example, key 0x00FF8000 becomes red 255, green 128, blue 0.
        tex.key = (uint32_t)RgbToScreenColor((k >> 16) & 0xFF, (k >> 8) & 0xFF, k & 0xFF);
        tex.trans = trans;
    }
    const RasterSetup s{DisplayFrame().screen};
    return RasterTriangleOn(s, v, texture ? &tex : nullptr, static_cast<uint8_t*>(dest), destPitch,
                            static_cast<const uint8_t*>(readBack), readBackPitch, (uint32_t)color);
}

}  // namespace movra::prim

int G_DDraw_RasterTriangle(const RasterTriangle* triangle, const GraphRecord* texture, int trans, void* dest,
                           int destPitch, const void* texels, int texelPitch, const void* readBack, int readBackPitch,
                           int color) {
    // A null triangle fails with -1 before RasterWithDrawState is reached.
    if (!triangle) return -1;
    RasterVertex v[3];
    for (int i = 0; i < 3; ++i) v[i] = {triangle->v[i].x, triangle->v[i].y, triangle->v[i].u, triangle->v[i].v};
    return RasterWithDrawState(v, texture, trans, dest, destPitch, texels, texelPitch, readBack, readBackPitch, color);
}
