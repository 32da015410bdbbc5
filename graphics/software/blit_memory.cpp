// Plain-memory entry points of the drawers: clipping and planning, then the
// chosen loop on pointers computed from the buffers.
#include "graphics/software/blit_memory.h"

#include <cstring>

#include "graphics/software/blit_loops.h"

namespace movra::blit {

// Unkeyed rows are copied whole with memmove, so overlapping buffers are allowed. Keyed rows are
// handed one at a time to the active keyed-copy loop with a height of 1.
void CopyPixels(int bpp, uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                bool keyed, uint32_t key) {
    for (int y = 0; y < h; ++y) {
        uint8_t* d = dst + y * dstPitch;
        const uint8_t* s = src + y * srcPitch;
        if (!keyed) {
            std::memmove(d, s, (size_t)w * bpp);
            continue;
        }
        ActiveLoops().keyedCopy(bpp, d, dstPitch, s, srcPitch, w, 1, key);
    }
}

// Clips the graph's rectangle at (x, y) to the area and draws the visible part. It returns 0 even
// when nothing is visible.
int DrawGraphMem(const DrawSetup& s, const MemTarget& t, const MemGraph& g, int x, int y, const Box& area) {
    Box b = ClampBox(x, y, (int64_t)x + g.w, (int64_t)y + g.h, area);
    if (b.right <= b.left || b.bottom <= b.top) return 0;
    const int bpp = s.bits / 8;
    // left and top are the graph pixels cut off by clipping. For example, x = -3 against an area
    // starting at 0 gives left 3, so the source begins at column 3.
    const int left = b.left - x, top = b.top - y, w = b.right - b.left, h = b.bottom - b.top;
    const uint8_t* src = g.bits + top * g.pitch + (ptrdiff_t)left * bpp;
    Choice c = Choose(Member::Graph, s);
    // The fast path keys out the transparent value whenever trans is non-zero and otherwise copies
    // rows verbatim.
    if (c.pick == Pick::FastPath) {
        CopyPixels(bpp, t.bits + b.top * t.pitch + (ptrdiff_t)b.left * bpp, t.pitch, src, g.pitch, w, h, s.trans != 0,
                   s.key);
        return 0;
    }
    GraphRun r{{t.bits + b.top * t.pitch + (ptrdiff_t)b.left * bpp, t.pitch,
                t.old + b.top * t.oldPitch + (ptrdiff_t)b.left * bpp, t.oldPitch, src, g.pitch,
                g.alpha ? g.alpha + top * g.alphaPitch + left : nullptr, g.alphaPitch},
               w,
               h};
    RunGraphLoop(c, r);
    return 0;
}

// Unlike the other drawers, an empty plan returns -1. A plan that turns out unscaled is drawn by
// the unscaled drawer at the plan's position.
int DrawExtendMem(const DrawSetup& s, const MemTarget& t, const MemGraph& g, int x1, int y1, int x2, int y2,
                  const Box& area) {
    StretchPlan p = PlanStretch(x1, y1, x2, y2, g.w, g.h, area);
    if (p.outcome == StretchOutcome::Empty) return -1;
    if (p.outcome == StretchOutcome::Unscaled) return DrawGraphMem(s, t, g, (int)p.x1, (int)p.y1, area);
    const int bpp = s.bits / 8;
    Choice c = Choose(Member::Extend, s);
    // The source pointer starts at the plan's srcRow and srcCol, the pixel drawn first, which
    // under mirroring is the far edge the walk then moves back from.
    ExtendRun r{{t.bits + p.clip.top * t.pitch + (ptrdiff_t)p.clip.left * bpp, t.pitch,
                 t.old + p.clip.top * t.oldPitch + (ptrdiff_t)p.clip.left * bpp, t.oldPitch,
                 g.bits + p.srcRow * g.pitch + (ptrdiff_t)p.srcCol * bpp, g.pitch,
                 g.alpha ? g.alpha + p.srcRow * g.alphaPitch + p.srcCol : nullptr, g.alphaPitch},
                p.cw,
                p.ch,
                p.mirrorX ? -1 : 1,
                p.mirrorY ? -1 : 1,
                p.stepX,
                p.stepY,
                p.startX,
                p.startY,
                nullptr};
    RunExtendLoop(c, r);
    return 0;
}

// The whole graph is passed along with its size, because the rotating loop tests every stepped
// position against w and h before reading.
int DrawRotaMem(const DrawSetup& s, const MemTarget& t, const MemGraph& g, int x, int y, double scale, double angle,
                const Box& area) {
    RotaPlan p = PlanRota(x, y, scale, angle, g.w, g.h, area);
    if (p.empty) return 0;
    const int bpp = s.bits / 8;
    Choice c = Choose(Member::Rota, s);
    RotaRun r{{t.bits + p.box.top * t.pitch + (ptrdiff_t)p.box.left * bpp, t.pitch,
               t.old + p.box.top * t.oldPitch + (ptrdiff_t)p.box.left * bpp, t.oldPitch, g.bits, g.pitch, g.alpha,
               g.alphaPitch},
              p.box.right - p.box.left,
              p.box.bottom - p.box.top,
              (uint32_t)g.w,
              (uint32_t)g.h,
              p.uT,
              p.vT,
              p.dU,
              p.dV,
              p.du,
              p.dv};
    RunRotaLoop(c, r);
    return 0;
}

}  // namespace movra::blit
