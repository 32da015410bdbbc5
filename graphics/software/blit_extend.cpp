// The stretching drawer: a graph's part onto a rectangle, mirrored when a
// side is given backwards, walked with 16.16 counters; a rectangle of the
// graph's own size goes to the unscaled drawer.
#include "graphics/software/blit_frame.h"
#include "graphics/software/blit_loops.h"

namespace movra::blit {

namespace {
const LockMessages kExtendLocks{
    "転送先サーフェスのロックに失敗しました in G_DDraw_DrawExtendGraph ",
    "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawExtendGraph ",
    "転送元サーフェス２のロックに失敗しました in G_DDraw_DrawExtendGraph ",
};
}  // namespace

int DrawExtendOn(const FrameEnv& env, int x1, int y1, int x2, int y2, const FrameGraph& g, int trans) {
    const FrameScreen& s = env.screen;
    const FrameOps& ops = *env.ops;
    Destination to;
    if (!OpenDrawing(env, true, &to)) return -1;
    FramePart part;
    if (!ResolvePart(env, g.part, &part)) return -1;

    StretchPlan p = PlanStretch(x1, y1, x2, y2, g.w, g.h, s.area);
    if (p.outcome == StretchOutcome::Unscaled) return DrawGraphRecordOn(env, (int)p.x1, (int)p.y1, g, trans);
    if (p.outcome == StretchOutcome::Empty) return -1;

    const Box& clip = p.clip;
    const int dx = clip.left + s.placeLeft, dy = clip.top + s.placeTop;
    const bool readBack =
        CopyOld(s, s.blendMode != 0 && s.bits != 8 && (s.targetInVideo || part.alphaCh || MaskInVideo(s, to)));
    if (readBack) ops.copyRect(s.work1, to.surface, 0, 0, Box{dx, dy, dx + p.cw, dy + p.ch});
    // Only the graph pixels the visible destination takes are copied.
    const int sw = p.colHi - p.colLo + 1, sh = p.rowHi - p.rowLo + 1;
    const bool srcCopied = CopySource(s, !part.systemMem && sw <= s.width && sh <= s.height, part.surface, to.surface);
    if (srcCopied)
        ops.copyRect(s.work2, part.surface, 0, 0,
                     Box{part.x + p.colLo, part.y + p.rowLo, part.x + p.colLo + sw, part.y + p.rowLo + sh});
    Surf source = srcCopied ? s.work2 : part.surface;

    FrameLocks locks(env, kExtendLocks);
    if (!locks.Acquire(to.surface, kLockWait, source, kLockWait, readBack ? s.work1 : nullptr, kLockWait)) return -1;
    if (s.bits != 8 && s.bits != 16 && s.bits != 32) return 0;

    const uint32_t key = s.bits == 8 ? 0 : ops.rgbToScreen(part.colorKey);
    Choice c = Choose(Member::Extend, SetupOf(s, part, trans, key));
    if (c.pick != Pick::Loop) return 0;

    // Graph pixel (c, r) lies at (c - colLo, r - rowLo) of the copy, or in
    // place in the part's surface; its alpha byte always in place.
    const int originX = srcCopied ? -p.colLo : part.x, originY = srcCopied ? -p.rowLo : part.y;
    ExtendRun r;
    static_cast<RunPointers&>(r) = PointersOf(locks, part, s.bits / 8, dx, dy, readBack, 0, 0, originX + p.srcCol,
                                              originY + p.srcRow, part.x + p.srcCol, part.y + p.srcRow);
    r.cw = p.cw;
    r.ch = p.ch;
    r.dirX = p.mirrorX ? -1 : 1;
    r.dirY = p.mirrorY ? -1 : 1;
    r.stepX = p.stepX;
    r.stepY = p.stepY;
    r.startX = p.startX;
    r.startY = p.startY;
    r.cols = nullptr;
    RunExtendLoop(c, r);
    return 0;
}

}  // namespace movra::blit
