// The rotating drawer: a graph scaled and turned about its centre, its
// margin box scanned with 14.18 source positions; a mirrored rotation goes
// to the quadrilateral drawer.
#include <algorithm>

#include "graphics/software/blit_frame.h"
#include "graphics/software/blit_loops.h"

namespace movra::blit {

namespace {
const LockMessages kRotaLocks{
    "転送先サーフェスのロックに失敗しました in G_DDraw_DrawRotaGraph ",
    "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawRotaGraph ",
    "転送元サーフェス２のロックに失敗しました in G_DDraw_DrawRotaGraph ",
};
}  // namespace

int DrawRotaOn(const FrameEnv& env, int x, int y, double scale, double angle, const FrameGraph& g, int trans,
               int turn) {
    const FrameScreen& s = env.screen;
    const FrameOps& ops = *env.ops;
    if (s.softwareTargetOff || !s.hasDirectDraw) return -1;
    if (s.endSceneBeforeLock) ops.endScene();
    ops.flushBatch();
    const Destination to = DrawingSurface(env);
    FramePart part;
    if (!ResolvePart(env, g.part, &part)) return -1;

    RotaPlan p = PlanRota(x, y, scale, angle, g.w, g.h, s.area);
    if (turn) {
        // The graph's left edge on the rotated right edge: mirrored.
        const int order[4] = {3, 0, 2, 1};
        int xy[8];
        for (int i = 0; i < 4; ++i) {
            xy[2 * i] = CornerPixel(p.cx[order[i]]);
            xy[2 * i + 1] = CornerPixel(p.cy[order[i]]);
        }
        return env.drawModi ? env.drawModi(xy, g, trans) : -1;
    }
    if (p.empty) return 0;

    const Box& b = p.box;
    const bool readBack =
        CopyOld(s, s.blendMode != 0 && s.bits != 8 && (s.targetInVideo || part.alphaCh || MaskInVideo(s, to)));
    if (readBack)
        ops.copyRect(s.work1, to.surface, b.left, b.top,
                     Box{b.left + s.placeLeft, b.top + s.placeTop, b.right + s.placeLeft, b.bottom + s.placeTop});
    const bool srcCopied =
        CopySource(s, !part.systemMem && part.w <= s.width && part.h <= s.height, part.surface, to.surface);
    if (srcCopied) ops.copyRect(s.work2, part.surface, 0, 0, Box{part.x, part.y, part.x + part.w, part.y + part.h});
    Surf source = srcCopied ? s.work2 : part.surface;

    FrameLocks locks(env, kRotaLocks);
    if (!locks.Acquire(to.surface, kLockWait | kLockWriteOnly, source, kLockWait | kLockReadOnly,
                       readBack ? s.work1 : nullptr, kLockWait | kLockReadOnly))
        return -1;
    if (s.bits != 8 && s.bits != 16 && s.bits != 32) return 0;

    const uint32_t key = s.bits == 8 ? 0 : ops.rgbToScreen(part.colorKey);
    Choice c = Choose(Member::Rota, SetupOf(s, part, trans, key));
    if (c.pick != Pick::Loop) return 0;

    // The read-back copy holds the box at its own position.
    RotaRun r;
    static_cast<RunPointers&>(r) =
        PointersOf(locks, part, s.bits / 8, b.left + s.placeLeft, b.top + s.placeTop, readBack, b.left, b.top,
                   srcCopied ? 0 : part.x, srcCopied ? 0 : part.y, part.x, part.y);
    r.cols = b.right - b.left;
    r.rows = b.bottom - b.top;
    // Reads stay inside the part even if the record's size disagreed.
    r.w = (uint32_t)std::max(0, std::min(g.w, part.w));
    r.h = (uint32_t)std::max(0, std::min(g.h, part.h));
    r.uT = p.uT;
    r.vT = p.vT;
    r.dU = p.dU;
    r.dV = p.dV;
    r.du = p.du;
    r.dv = p.dv;
    RunRotaLoop(c, r);
    return 0;
}

}  // namespace movra::blit
