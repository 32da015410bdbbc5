// The drawers' shared frame: the drawing surface, the ordered locks with
// their failure handling, and the loop settings taken from the draw state.
#include "graphics/software/blit_frame.h"

namespace movra::blit {

// The mask surface takes the target's place whenever mask use is on and the ops return one. The
// second field records which of the two was picked.
Destination DrawingSurface(const FrameEnv& env) {
    Surf mask = env.screen.maskUse ? env.ops->maskSurface() : nullptr;
    return Destination{mask ? mask : env.screen.target, mask != nullptr};
}

// Returns false when software drawing to the target is off or there is no DirectDraw. The batch is
// flushed and *out filled before the DirectDraw check, and the scene is ended first when
// endSceneBeforeLock asks for it.
bool OpenDrawing(const FrameEnv& env, bool flush, Destination* out) {
    const FrameScreen& s = env.screen;
    if (s.softwareTargetOff) return false;
    if (flush) env.ops->flushBatch();
    *out = DrawingSurface(env);
    if (!s.hasDirectDraw) return false;
    if (s.endSceneBeforeLock) env.ops->endScene();
    return true;
}

bool ResolvePart(const FrameEnv& env, int handle, FramePart* out) {
    if (!env.resolve(handle, out)) return false;
    // Clearing alphaCh when there is no plane keeps PointersOf from building an alpha pointer from
    // null.
    if (!out->alphaPlane) out->alphaCh = false;
    return true;
}

// held_ counts the locks taken: 1 for the drawing surface, 2 once past the source step, 3 for the
// old copy. Locks are undone newest first. A lost surface returns false quietly, and any other
// failure goes to fatal.
bool FrameLocks::Fail(int result, const char* message) {
    // Backwards: the source before the drawing surface.
    if (held_ >= 3) env_.ops->unlock(old_);
    if (held_ >= 2 && source_) env_.ops->unlock(source_);
    if (held_ >= 1) env_.ops->unlock(drawing_);
    held_ = 0;
    if (result != kSurfaceLost) env_.ops->fatal(message);
    return false;
}

bool FrameLocks::Acquire(Surf drawing, uint32_t drawFlags, Surf source, uint32_t srcFlags, Surf old,
                         uint32_t oldFlags) {
    drawing_ = drawing;
    source_ = source;
    old_ = old;
    int r = env_.ops->lock(drawing, drawFlags, &d_);
    if (r != kSurfaceOk) return Fail(r, msgs_.target);
    held_ = 1;
    if (source) {
        r = env_.ops->lock(source, srcFlags, &s_);
        if (r != kSurfaceOk) return Fail(r, msgs_.source);
    }
    // held_ reaches 2 even when there is no source, which is why Fail and Release test source_.
    held_ = 2;
    if (old) {
        r = env_.ops->lock(old, oldFlags, &o_);
        if (r != kSurfaceOk) return Fail(r, msgs_.old);
        held_ = 3;
    }
    return true;
}

void FrameLocks::Release() {
    // Unlocks in the order taken and resets held_, so a second call unlocks nothing.
    if (held_ >= 1) env_.ops->unlock(drawing_);
    if (held_ >= 2 && source_) env_.ops->unlock(source_);
    if (held_ >= 3) env_.ops->unlock(old_);
    held_ = 0;
}

RunPointers PointersOf(const FrameLocks& locks, const FramePart& part, int bpp, int dx, int dy, bool readBack, int ox,
                       int oy, int sx, int sy, int ax, int ay) {
    // Gives the byte address of pixel (x, y). With a pitch of 1280 and 2 bytes per pixel, (10, 3)
    // is 3840 + 20 = 3860 bytes in.
    auto at = [bpp](const LockedBits& l, int x, int y) { return l.bits + (ptrdiff_t)y * l.pitch + (ptrdiff_t)x * bpp; };
    RunPointers r;
    r.dst = at(locks.Drawing(), dx, dy);
    r.dstPitch = locks.Drawing().pitch;
    // Without a read-back, the old pixels are read from the destination itself.
    r.old = readBack ? at(locks.Old(), ox, oy) : r.dst;
    r.oldPitch = locks.Old().pitch;
    r.src = at(locks.Source(), sx, sy);
    r.srcPitch = locks.Source().pitch;
    // The alpha plane holds one byte per pixel, so ax is not scaled by bpp.
    r.alpha = part.alphaCh ? part.alphaPlane + (ptrdiff_t)ay * part.alphaPitch + ax : nullptr;
    r.alphaPitch = part.alphaPitch;
    return r;
}

DrawSetup SetupOf(const FrameScreen& s, const FramePart& p, int trans, uint32_t key) {
    return DrawSetup{s, trans, key, p.alphaCh};
}

int DrawGraphRecordOn(const FrameEnv& env, int x, int y, const FrameGraph& g, int trans) {
    // Pending batched drawing is flushed before the unscaled drawer runs.
    env.ops->flushBatch();
    return DrawGraphOn(env, x, y, g.part, trans);
}

}  // namespace movra::blit
