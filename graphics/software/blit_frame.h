// The frame the three software graph drawers share: the refusals, the
// Direct3D hand-over, the surface drawn into, the copies through the work
// surfaces, the ordered locks with their fatal messages and the unlocks. It
// works on a snapshot of the screen and draw state and reaches surfaces only
// through FrameOps, which the graphics core fills with the display's own
// operations (and tests with buffers of their own).
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/software/blit_geometry.h"
#include "graphics/software/blit_loops.h"
#include "graphics/software/blit_select.h"
#include "graphics/software/target_setup.h"

namespace movra::blit {

// A display surface as the frame sees it: only ever passed back to FrameOps.
using Surf = void*;

struct LockedBits {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
};

// Results the frame tells apart from its surface operations.
constexpr int kSurfaceOk = 0;
constexpr int kSurfaceLost = 1;    // the surface went away since the last wait
constexpr int kSurfaceFailed = 2;  // any other failure

// Lock flags, as the display takes them.
constexpr uint32_t kLockWait = 0x1;
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockWriteOnly = 0x20;
// BltFast key flags.
constexpr uint32_t kBltNoKey = 0x0;
constexpr uint32_t kBltSourceKey = 0x1;

struct FrameOps {
    void (*endScene)();
    void (*flushBatch)();
    // The mask surface, or null when there is none.
    Surf (*maskSurface)();
    int (*lock)(Surf s, uint32_t flags, LockedBits* out);
    void (*unlock)(Surf s);
    // Copies of rectangles between surfaces: `copyRect` by the screen's copy
    // method, `bltFast` by the display's blitter with or without the source
    // surface's own colour key.
    void (*copyRect)(Surf dst, Surf src, int x, int y, const Box& srcRect);
    void (*bltFast)(Surf dst, int x, int y, Surf src, const Box& srcRect, uint32_t flags);
    // The source colour key of a surface as a pixel value; set replaces it.
    uint32_t (*getKey)(Surf s);
    void (*setKey)(Surf s, uint32_t key);
    uint32_t (*rgbToScreen)(uint32_t rgb);
    // Ends the program with the message; never returns.
    void (*fatal)(const char* message);
    // Splits a screen colour into 0..255 channels; -1 (nothing written) for
    // a value that is no colour of the screen.
    int (*screenToRgb)(uint32_t value, int* r, int* g, int* b);
    // Fills a rectangle of the surface with a pixel value, by the display's
    // blitter: no wait, the result not looked at.
    void (*colorFill)(Surf s, const Box& rect, uint32_t value);
};

// What the frame reads of the screen and the draw state, taken at the call:
// the settings the drawers draw with, and the surfaces and flags around them.
struct FrameScreen : TargetSetup {
    bool softwareTargetOff = false;
    bool hasDirectDraw = true;
    bool endSceneBeforeLock = false;
    Surf target = nullptr, work1 = nullptr, work2 = nullptr;
    int width = 640, height = 480;
    int copyMethod = 0;  // 1: the GDI copy was found faster
    bool maskUse = false;
    bool maskInVideo = false;
    bool targetInVideo = false;
    // Every surface, in video memory or not, is host memory the loops can
    // read where it lies; see CopyOld and CopySource.
    bool hostMemory = false;
    int placeLeft = 0, placeTop = 0;
};

// A graph's first image part and its surface data.
struct FramePart {
    Surf surface = nullptr;
    int x = 0, y = 0;  // place in the surface
    int w = 0, h = 0;  // the part's size
    bool alphaCh = false;
    bool systemMem = true;
    const uint8_t* alphaPlane = nullptr;  // surface coordinates
    ptrdiff_t alphaPitch = 0;
    uint32_t colorKey = 0;  // 0x00RRGGBB
};

// The graph a draw names: its part's handle, resolved by `resolve`, and the
// graph's own size (the stretch and rotation measure by it).
struct FrameGraph {
    int part = -1;
    int w = 0, h = 0;
    void* record = nullptr;  // the graph's own record, for the hand-over
};

struct FrameEnv {
    FrameScreen screen;
    const FrameOps* ops = nullptr;
    bool (*resolve)(int handle, FramePart* out) = nullptr;
    // The quadrilateral drawer a turned rotation hands over to: the graph's
    // top-left, top-right, bottom-left and bottom-right land on the points.
    int (*drawModi)(const int xy[8], const FrameGraph& g, int trans) = nullptr;
};

// The members over the frame. DrawGraphRecordOn flushes the Direct3D batch
// first, as the back-end slot does.
int DrawGraphOn(const FrameEnv& env, int x, int y, int partHandle, int trans);
int DrawGraphRecordOn(const FrameEnv& env, int x, int y, const FrameGraph& g, int trans);
int DrawExtendOn(const FrameEnv& env, int x1, int y1, int x2, int y2, const FrameGraph& g, int trans);
int DrawRotaOn(const FrameEnv& env, int x, int y, double scale, double angle, const FrameGraph& g, int trans, int turn);

// ---- shared by the members ----

// The member's three lock messages: target, source, old pixels.
struct LockMessages {
    const char* target;
    const char* source;
    const char* old;
};

// The surfaces of one draw and their locks.
class FrameLocks {
public:
    FrameLocks(const FrameEnv& env, const LockMessages& msgs) : env_(env), msgs_(msgs) {}
    ~FrameLocks() { Release(); }
    // Locks the drawing surface, the source (when set) and, when `old` is
    // set, the old pixels' surface in that order. A failed lock unlocks those already held
    // and ends the program, except that a surface lost since the last wait
    // makes the draw give up (false): the next wait restores it.
    bool Acquire(Surf drawing, uint32_t drawFlags, Surf source, uint32_t srcFlags, Surf old, uint32_t oldFlags);
    // Unlocks what is held, in the order it was locked.
    void Release();
    const LockedBits& Drawing() const { return d_; }
    const LockedBits& Source() const { return s_; }
    // The old pixels: the read-back copy, or the drawing surface.
    const LockedBits& Old() const { return old_ ? o_ : d_; }

private:
    bool Fail(int result, const char* message);
    const FrameEnv& env_;
    LockMessages msgs_;
    Surf drawing_ = nullptr, source_ = nullptr, old_ = nullptr;
    int held_ = 0;
    LockedBits d_, s_, o_;
};

// The run's pointers: the drawing surface at (dx, dy); the old pixels at
// (ox, oy) of the read-back copy, or the drawing address without one; the
// locked source at (sx, sy); the part's alpha plane at (ax, ay).
RunPointers PointersOf(const FrameLocks& locks, const FramePart& part, int bytesPerPixel, int dx, int dy, bool readBack,
                       int ox, int oy, int sx, int sy, int ax, int ay);

// The surface pixels land in: the mask surface while the mask is on and one
// exists, else the draw target.
struct Destination {
    Surf surface = nullptr;
    bool isMask = false;
};
Destination DrawingSurface(const FrameEnv& env);

// The opening the software drawers share, in this order: refused while the
// target is a Direct3D graph; the Direct3D batch sent out (where `flush`);
// the drawing surface found; refused without the display object; the scene
// ended where locks ask for it. False when refused (the drawer answers -1).
bool OpenDrawing(const FrameEnv& env, bool flush, Destination* out);

// Resolves a part handle; a part that claims an alpha channel without an
// alpha plane is drawn as one without.
bool ResolvePart(const FrameEnv& env, int handle, FramePart* out);

// Whether the mask is on with a mask surface in video memory.
inline bool MaskInVideo(const FrameScreen& s, const Destination& d) { return s.maskUse && d.isMask && s.maskInVideo; }

// Whether a member that would read old pixels from a copy in the first work
// surface (`wanted`) makes that copy. The copy only moves the bytes the loops
// would read in place, since each pixel's old value is read just before it is
// written; on host memory it is left out.
inline bool CopyOld(const FrameScreen& s, bool wanted) { return wanted && !s.hostMemory; }

// Whether a member that would read the graph from a copy in the second work
// surface (`wanted`) makes that copy. On host memory only a graph drawn into
// its own surface is copied, so that the draw reads its pixels as they were
// before it began.
inline bool CopySource(const FrameScreen& s, bool wanted, Surf source, Surf drawing) {
    return wanted && (!s.hostMemory || source == drawing);
}

// The settings of the loop choice.
DrawSetup SetupOf(const FrameScreen& s, const FramePart& p, int trans, uint32_t key);

}  // namespace movra::blit
