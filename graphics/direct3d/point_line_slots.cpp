// The Direct3D half's point and line arrays (slots 41, 42): each entry's
// colour scaled from the screen's channels, sent in runs of untextured
// vertices; under the software fallback the software half's member draws
// instead.
#include "graphics/direct3d/primitive_send.h"
#include "graphics/screen.h"

using namespace platform;
using namespace movra::d3dprim;

namespace {

// An array entry's channel: c scaled from its width to 8 bits.
uint32_t ArrayChannel(uint32_t colour, uint32_t mask, int shift, int width) {
    const uint32_t max = width > 0 && width < 32 ? (1u << width) - 1 : 0;
    const uint32_t c = (colour & mask) >> shift;
    if (c == 0 || max == 0) return 0;
    return uint32_t((uint64_t(c) * 256 - 1) / max) & 0xFF;
}

uint32_t ArrayDiffuse(int colour, int alpha) {
    const ColorFormat* f = GetScreenColorFormat();
    const uint32_t v = uint32_t(colour);
    return (uint32_t(alpha) & 0xFF) << 24 | ArrayChannel(v, f->RedMask, f->RedShift, f->RedWidth) << 16 |
           ArrayChannel(v, f->GreenMask, f->GreenShift, f->GreenWidth) << 8 |
           ArrayChannel(v, f->BlueMask, f->BlueShift, f->BlueWidth);
}

}  // namespace

int G_D3D_DrawPixelArray(const PointRecord* points, int count) {
    if (Prologue() == -1) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawPixelArray(points, count);
    BeginPrimitive();
    VertexRun<1000> run(D3DPT_POINTLIST);
    for (int i = 0; points && i < count; ++i)
        run.Add(At(points[i].x, points[i].y, ArrayDiffuse(points[i].color, points[i].extra)));
    run.Finish();
    return EndPrimitive();
}

int G_D3D_DrawLineArray(const LineRecord* lines, int count) {
    if (Prologue() == -1) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawLineArray(lines, count);
    BeginPrimitive();
    VertexRun<1000> run(D3DPT_LINELIST);
    for (int i = 0; lines && i < count; ++i) {
        const LineRecord& l = lines[i];
        const uint32_t d = ArrayDiffuse(l.color, l.extra);
        run.Add(At(l.x1, l.y1, d));
        run.Add(At(l.x2, l.y2, d));
    }
    run.Finish();
    return EndPrimitive();
}
