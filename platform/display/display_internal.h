// What the display's files share (private to platform/): the device model's
// state, the live-surface list and the helpers that reach into surfaces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/display.h"

namespace platform {

struct HostFrame;

struct RefusedMode {
    int width, height, bits, refresh;  // -1 = any
};

struct DisplayModel {
    bool rgb555 = false;
    bool rgb444 = false;
    uint32_t videoBudget = 64u << 20;
    uint32_t videoUsed = 0;
    bool exclusiveModeSet = false;  // an exclusive mode replaced the desktop's
    DisplayMode exclusiveMode{};
    std::vector<RefusedMode> refused;
    int failCreations = 0;
    std::string failCall;   // the surface call of this name fails once...
    int failCallSkip = 0;   // ...after this many of its calls succeeded
    int filledByMaker = 0;  // SurfacesFilledByMaker scopes alive
    bool failCreate = false;
    bool overlays = false;
    uint64_t presented = 0;
    std::vector<Surface*> surfaces;  // every live surface
    Surface* primary = nullptr;      // the live primary, if any
};

DisplayModel& Model();
// Whether this call of a surface operation is the one the tests made fail.
bool SurfaceCallRefused(const char* op);

struct DisplayInternals {
    static Surface* NewSurface(int width, int height, const PixelFormat& format, uint32_t caps, bool video,
                               int pitchAlign, bool clear = true);
    static void Unlink(Surface* s);
    static void Lose(Surface* s) { s->lost_ = true; }
    static bool IsPrimary(const Surface* s) { return s->primary_; }
    static void SetPrimary(Surface* s) {
        s->primary_ = true;
        Model().primary = s;
    }
    static void MarkDirty(Surface* s) { s->dirty_ = true; }
    static bool Dirty(const Surface* s) { return s->dirty_; }
    static void ClearDirty(Surface* s) { s->dirty_ = false; }
    static std::vector<Surface*>& Chain(Surface* s) { return s->attached_; }
    static void SetChainOwner(Surface* s, Surface* owner) { s->chainOwner_ = owner; }
    static uint32_t Caps(const Surface* s) { return s->caps_.caps; }
    static const PixelFormat& Format(const Surface* s) { return s->format_; }
    static Surface* OverlayOn(const Surface* s) { return s->overlayOn_; }
    static void HideOverlay(Surface* s) { s->overlayOn_ = nullptr; }
    static const RECT& OverlaySource(const Surface* s) { return s->overlaySource_; }
    static const RECT& OverlayDest(const Surface* s) { return s->overlayDest_; }
};

// The mode whose pixel format surfaces take by default.
DisplayMode CurrentMode();
// A blit onto the primary that covers at least half of what is shown is a
// frame: it is presented at once. Smaller ones (sprites drawn straight to
// the front) only mark it, and show at the next vertical-blank read.
void PrimaryWritten(Surface* primary, const RECT& area);
// The same after a plain copy from `source` whose pixel (x, y) went to the
// primary at (x + dx, y + dy): when the shown part lies inside the copy, it
// is shown from the source, which the copy has just read.
void PrimaryCopied(Surface* primary, const RECT& area, const Surface* source, int dx, int dy);
// The visible part of the primary in `frame` with the overlays shown over it
// drawn on top, as 0x00RRGGBB pixels into `pixels`; `frame` then describes
// those. False (nothing changed) when no overlay is shown on it.
bool ComposeOverlays(Surface* primary, HostFrame& frame, std::vector<uint32_t>& pixels);
// A primary going away takes the overlays shown on it down.
void ForgetOverlaysOn(Surface* primary);
// Sends WM_DISPLAYCHANGE to the top-level windows, posted.
void PostDisplayChange(const DisplayMode& mode);

}  // namespace platform
