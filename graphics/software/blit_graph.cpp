// The unscaled drawer: a graph's part at a position, plain copies handed to
// the display's blitter (or the GDI copy), everything else through the
// specialised loops on locked memory.
#include "graphics/software/blit_frame.h"
#include "graphics/software/blit_loops.h"

namespace movra::blit {

namespace {

const LockMessages kGraphLocks{
    "転送先サーフェスのロックに失敗しました in G_DDraw_DrawGraph ",
    "転送元１サーフェスのロックに失敗しました in G_DDraw_DrawGraph ",
    "転送元２サーフェスのロックに失敗しました in G_DDraw_DrawGraph ",
};

// The plain copy of a visible piece `src` (surface coordinates) to (dx, dy).
void FastCopy(const FrameEnv& env, const Destination& to, const FramePart& part, const Box& src, int dx, int dy,
              int trans) {
    const FrameScreen& s = env.screen;
    const FrameOps& ops = *env.ops;
    const uint32_t keyFlag = trans ? kBltSourceKey : kBltNoKey;
    if (MaskInVideo(s, to) || s.targetInVideo || part.systemMem || s.copyMethod != 1) {
        ops.bltFast(to.surface, dx, dy, part.surface, src, keyFlag);
        return;
    }
    // The GDI copy from video memory into a system-memory target.
    if (!trans) {
        ops.copyRect(to.surface, part.surface, dx, dy, src);
        return;
    }
    const int w = src.right - src.left, h = src.bottom - src.top;
    if (w < s.width || h < s.height) {
        ops.bltFast(to.surface, dx, dy, part.surface, src, kBltSourceKey);
        return;
    }
    // A screen-sized keyed copy goes through the first work surface; it is
    // keyed by the graph's colour key, not by the work surface's own black.
    ops.copyRect(s.work1, part.surface, 0, 0, src);
    const uint32_t workKey = ops.getKey(s.work1);
    ops.setKey(s.work1, ops.getKey(part.surface));
    ops.bltFast(to.surface, dx, dy, s.work1, Box{0, 0, w, h}, kBltSourceKey);
    ops.setKey(s.work1, workKey);
}

}  // namespace

int DrawGraphOn(const FrameEnv& env, int x, int y, int partHandle, int trans) {
    const FrameScreen& s = env.screen;
    const FrameOps& ops = *env.ops;
    Destination to;
    if (!OpenDrawing(env, false, &to)) return -1;
    FramePart part;
    if (!ResolvePart(env, partHandle, &part)) return -1;

    Box vis = ClampBox(x, y, (int64_t)x + part.w, (int64_t)y + part.h, s.area);
    if (vis.bottom <= vis.top || vis.right <= vis.left) return 0;
    // The visible piece in part coordinates, and its place on the target.
    const int left = vis.left - x, top = vis.top - y;
    const int w = vis.right - vis.left, h = vis.bottom - vis.top;
    x = vis.left;
    y = vis.top;
    const Box srcRect{part.x + left, part.y + top, part.x + left + w, part.y + top + h};
    const int dx = x + s.placeLeft, dy = y + s.placeTop;

    const bool white = s.bright == 0xFFFFFFFFu;
    if ((s.blendMode == 0 && white && !part.alphaCh) || s.bits == 8) {
        FastCopy(env, to, part, srcRect, dx, dy, trans);
        return 0;
    }

    const bool readBack = CopyOld(s, part.alphaCh || (s.blendMode != 0 && (s.targetInVideo || MaskInVideo(s, to))));
    if (readBack) ops.copyRect(s.work1, to.surface, 0, 0, Box{dx, dy, dx + w, dy + h});
    const bool srcCopied = CopySource(s, !part.systemMem, part.surface, to.surface);
    if (srcCopied) ops.copyRect(s.work2, part.surface, 0, 0, srcRect);
    Surf source = srcCopied ? s.work2 : part.surface;

    FrameLocks locks(env, kGraphLocks);
    if (!locks.Acquire(to.surface, kLockWait, source, kLockWait | kLockReadOnly, readBack ? s.work1 : nullptr,
                       kLockWait | kLockReadOnly))
        return -1;
    if (s.bits != 16 && s.bits != 32) return 0;

    const uint32_t key = ops.rgbToScreen(part.colorKey);
    Choice c = Choose(Member::Graph, SetupOf(s, part, trans, key));
    if (c.pick == Pick::FastPath) {
        // Blend mode 1 at full weight, or a layout that cannot apply the
        // bright colour or the alpha channel: a plain copy after all.
        locks.Release();
        FastCopy(env, to, part, srcRect, dx, dy, trans);
        return 0;
    }
    if (c.pick != Pick::Loop) return 0;

    GraphRun r;
    static_cast<RunPointers&>(r) =
        PointersOf(locks, part, s.bits / 8, dx, dy, readBack, 0, 0, srcCopied ? 0 : srcRect.left,
                   srcCopied ? 0 : srcRect.top, srcRect.left, srcRect.top);
    r.w = w;
    r.h = h;
    RunGraphLoop(c, r);
    return 0;
}

}  // namespace movra::blit
