// The display device: one adapter with its identifier, capabilities and a
// video-memory budget, its modes (8, 16 as 5:6:5, 5:5:5 or 4:4:4, 24, 32 bits), the
// exclusive mode it may be given, its 60 Hz vertical blank on the host's
// clock, the faults tests ask of it, and handing the primary to the host.
#include <cstdlib>
#include <cstring>

#include "platform/display/display_internal.h"
#include "platform/host/host.h"
#include "platform/window/window_lookup.h"

namespace platform {

// Built once, on first use, so the environment is read only then. MOVRA_DISPLAY_16 takes
// precedence: "555" or "444" pick that layout and any other value gives 5:6:5. Only when it is
// unset does a MOVRA_DISPLAY_555 starting with '1' select 5:5:5.
DisplayModel& Model() {
    static DisplayModel m = [] {
        DisplayModel d;
        const char* layout = std::getenv("MOVRA_DISPLAY_16");
        const char* v = std::getenv("MOVRA_DISPLAY_555");
        d.rgb555 = layout ? !std::strcmp(layout, "555") : v && *v == '1';
        d.rgb444 = layout && !std::strcmp(layout, "444");
        return d;
    }();
    return m;
}

// ---- modes ----

PixelFormat PixelFormatOfMode(int bits, bool rgb555, bool rgb444) {
    // Zero-initialised, so fourCC and the alpha mask stay 0, and the 8-bit case carries no colour
    // masks.
    PixelFormat f{};
    f.size = sizeof(PixelFormat);
    f.flags = DDPF_RGB;
    f.rgbBitCount = uint32_t(bits);
    switch (bits) {
        case 8: f.flags |= DDPF_PALETTEINDEXED8; break;
        case 16:
            // 4:4:4 is tested first, so it wins if both flags are set.
            if (rgb444)
                f.redMask = 0x0F00, f.greenMask = 0x00F0, f.blueMask = 0x000F;
            else if (rgb555)
                f.redMask = 0x7C00, f.greenMask = 0x03E0, f.blueMask = 0x001F;
            else
                f.redMask = 0xF800, f.greenMask = 0x07E0, f.blueMask = 0x001F;
            break;
        // Covers 24 and 32 bits, and also any other count that reaches here.
        default: f.redMask = 0xFF0000, f.greenMask = 0xFF00, f.blueMask = 0xFF; break;
    }
    return f;
}

DisplayMode GetDesktopDisplayMode() {
    DisplayMode m{};
    // The host supplies size, depth and rate. The 16-bit layout comes from the model, since the
    // host reports only the bit count.
    CurrentHost().GetDesktopMode(&m.width, &m.height, &m.bits, &m.refresh);
    m.rgb555 = Model().rgb555;
    m.rgb444 = Model().rgb444;
    return m;
}

DisplayMode CurrentMode() {
    const DisplayModel& d = Model();
    return d.exclusiveModeSet ? d.exclusiveMode : GetDesktopDisplayMode();
}

DisplayMode GetCurrentDisplayMode() { return CurrentMode(); }

void PostDisplayChange(const DisplayMode& mode) {
    // wParam carries the depth; lParam packs the width in the low word and the height in the high
    // word.
    for (HWND w : TopLevelWindows())
        PostMessageA(w, WM_DISPLAYCHANGE, WPARAM(mode.bits), MAKELPARAM(mode.width, mode.height));
}

void ChangeDesktopDisplayMode(const DisplayMode& mode) {
    const Host& host = CurrentHost();
    // A host without ChangeDesktopMode leaves everything untouched, including the layout flags.
    if (!host.ChangeDesktopMode) return;
    Model().rgb555 = mode.rgb555;
    Model().rgb444 = mode.rgb444;
    // Surfaces are lost before the host switches, so nothing drawn in the old format is presented
    // in the new one.
    LoseAllSurfaces();
    // The host tells the windows itself.
    host.ChangeDesktopMode(mode.width, mode.height, mode.bits);
}

// The two layout flags exclude each other. Setting either clears the other, and clearing either
// leaves 5:6:5.
void SetDisplay555(bool flag) {
    Model().rgb555 = flag;
    Model().rgb444 = false;
}
void SetDisplay444(bool flag) {
    Model().rgb444 = flag;
    Model().rgb555 = false;
}
void SetVideoMemoryBudget(uint32_t bytes) { Model().videoBudget = bytes; }
uint32_t GetVideoMemoryFree() {
    const DisplayModel& d = Model();
    // Answers 0 rather than wrapping when usage exceeds the budget, for example after the budget
    // was lowered.
    return d.videoUsed >= d.videoBudget ? 0 : d.videoBudget - d.videoUsed;
}

void LoseAllSurfaces() {
    for (Surface* s : Model().surfaces) DisplayInternals::Lose(s);
}
void RefuseDisplayMode(int width, int height, int bits, int refresh) {
    Model().refused.push_back(RefusedMode{width, height, bits, refresh});
}
void ClearRefusedDisplayModes() { Model().refused.clear(); }
void FailNextSurfaceCreations(int count) { Model().failCreations = count; }
void FailDirectDrawCreate(bool flag) { Model().failCreate = flag; }
void FailSurfaceCall(const char* op, int skip) {
    // A null op is stored as the empty string, which disarms the fault.
    Model().failCall = op ? op : "";
    Model().failCallSkip = skip;
}
// Counts down the skip only for the named op. With skip 2, the first two calls pass, the third
// fails and disarms the fault, and later calls pass.
bool SurfaceCallRefused(const char* op) {
    DisplayModel& d = Model();
    if (d.failCall.empty() || d.failCall != op) return false;
    if (d.failCallSkip > 0) {
        --d.failCallSkip;
        return false;
    }
    d.failCall.clear();
    return true;
}
void SetOverlaySupport(bool flag) { Model().overlays = flag; }
int LiveSurfaceCount() { return int(Model().surfaces.size()); }

void ResetDisplayDevice() {
    DisplayModel& d = Model();
    d.rgb555 = false;
    d.rgb444 = false;
    // 64 MiB.
    d.videoBudget = 64u << 20;
    d.exclusiveModeSet = false;
    d.refused.clear();
    d.failCreations = 0;
    d.failCall.clear();
    d.failCallSkip = 0;
    d.failCreate = false;
    d.overlays = false;
}

namespace {

// A negative field in a refused entry matches anything. For example, {-1, -1, 8, -1} refuses every
// 8-bit mode.
bool Refused(int w, int h, int bits, int refresh) {
    for (const RefusedMode& r : Model().refused)
        if ((r.width < 0 || r.width == w) && (r.height < 0 || r.height == h) && (r.bits < 0 || r.bits == bits) &&
            (r.refresh < 0 || r.refresh == refresh))
            return true;
    return false;
}

// Uses the mode's own rate, else the host's desktop rate, else 60 Hz when the host reports none.
int RefreshNow() {
    DisplayMode m = CurrentMode();
    if (m.refresh > 0) return m.refresh;
    int hz = 0;
    CurrentHost().GetDesktopMode(nullptr, nullptr, nullptr, &hz);
    return hz > 0 ? hz : 60;
}

}  // namespace

// A full-screen mode may run at another rate than the desktop: its blanks
// come at the mode's own period on the host's clock.
void WaitModeVerticalBlank() {
    const Host& host = CurrentHost();
    int desktopHz = 0;
    host.GetDesktopMode(nullptr, nullptr, nullptr, &desktopHz);
    int hz = RefreshNow();
    int64_t freq = host.PerformanceFrequency();
    // Falls back to the host's own blank when the mode runs at the desktop rate or no positive
    // period can be derived.
    if (hz == desktopHz || hz <= 0 || freq / hz <= 0) {
        host.WaitVerticalBlank();
        return;
    }
    int64_t period = freq / hz;
    // Rounds up to the next multiple of the period. With freq 1,000,000 and 100 Hz the period is
    // 10,000, so counter 123,456 waits until 130,000.
    int64_t target = (host.PerformanceCounter() / period + 1) * period;
    while (host.PerformanceCounter() < target) host.Sleep(1);
}

// ---- the device object ----

HRESULT DirectDrawCreate(DirectDraw** out) {
    // The output is cleared before the fault check, so a refused creation still leaves null
    // behind.
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (Model().failCreate) return DDERR_GENERIC;
    *out = new DirectDraw();
    return DD_OK;
}

HRESULT DirectDrawEnumerateExA(EnumDevicesCallback callback, void* context, uint32_t) {
    if (!callback) return DDERR_INVALIDPARAMS;
    // Exactly one device is reported, the default driver with a null GUID. The flags and the
    // callback's answer are ignored.
    callback(nullptr, "Primary Display Driver", "display", context, nullptr);
    return DD_OK;
}

uint32_t DirectDraw::AddRef() { return ++refs_; }
uint32_t DirectDraw::Release() {
    uint32_t left = --refs_;
    if (left == 0) {
        // An object that dies holding the display mode gives it back.
        if (ownsMode) RestoreDisplayMode();
        delete this;
    }
    return left;
}

HRESULT DirectDraw::Initialize(const GUID* device) {
    // A second Initialize fails. The other methods that check initialized answer
    // DDERR_INVALIDOBJECT until this succeeds.
    if (initialized) return DDERR_GENERIC;
    if (device) {
        static const GUID zero{};
        // A given GUID must match a value-initialised one byte for byte; any other is refused.
        if (std::memcmp(device, &zero, sizeof zero) != 0) return DDERR_INVALIDPARAMS;
    }
    initialized = true;
    return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, uint32_t flags) {
    if (!initialized) return DDERR_INVALIDOBJECT;
    bool wantExclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Exclusive use needs full screen and a window. For example, DDSCL_EXCLUSIVE alone gives
    // DDERR_INVALIDPARAMS.
    if (wantExclusive && (!(flags & DDSCL_FULLSCREEN) || !window)) return DDERR_INVALIDPARAMS;
    // Without exclusive use, DDSCL_NORMAL must be present.
    if (!wantExclusive && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    cooperativeFlags = flags;
    exclusive = wantExclusive;
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(int width, int height, int bits, int refresh, uint32_t) {
    if (!initialized) return DDERR_INVALIDOBJECT;
    if (!exclusive) return DDERR_NOEXCLUSIVEMODE;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return DDERR_INVALIDMODE;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return DDERR_INVALIDMODE;
    // A refresh of 0 means the display's own rate; any other value must lie between 50 and 240 Hz.
    if (refresh < 0 || (refresh != 0 && (refresh < 50 || refresh > 240))) return DDERR_INVALIDMODE;
    if (Refused(width, height, bits, refresh)) return DDERR_INVALIDMODE;
    DisplayModel& d = Model();
    // The current 16-bit layout is captured into the mode at the time it is set.
    DisplayMode m{width, height, bits, refresh, d.rgb555, d.rgb444};
    // Only size, depth and rate count as a change. Setting the same mode again keeps the surfaces
    // and posts nothing.
    bool changed = !d.exclusiveModeSet || d.exclusiveMode.width != width || d.exclusiveMode.height != height ||
                   d.exclusiveMode.bits != bits || d.exclusiveMode.refresh != refresh;
    d.exclusiveModeSet = true;
    d.exclusiveMode = m;
    // Set even when nothing changed, so the release of this object restores the mode.
    ownsMode = true;
    if (changed) {
        LoseAllSurfaces();
        PostDisplayChange(m);
    }
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    DisplayModel& d = Model();
    // Cleared even when no exclusive mode is active, so a later release does not restore again.
    ownsMode = false;
    if (!d.exclusiveModeSet) return DD_OK;
    d.exclusiveModeSet = false;
    LoseAllSurfaces();
    PostDisplayChange(GetDesktopDisplayMode());
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(SurfaceDesc* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    DisplayMode m = CurrentMode();
    std::memset(out, 0, sizeof *out);
    out->size = sizeof *out;
    out->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    out->width = uint32_t(m.width);
    out->height = uint32_t(m.height);
    out->pixelFormat = PixelFormatOfMode(m.bits, m.rgb555, m.rgb444);
    // The pitch is unpadded width times bytes per pixel. For example, 640 at 16 bits gives 1280.
    out->pitch = m.width * (m.bits / 8);
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(const SurfaceCaps*, uint32_t* total, uint32_t* free) {
    if (total) *total = Model().videoBudget;
    if (free) *free = GetVideoMemoryFree();
    return DD_OK;
}

HRESULT DirectDraw::GetCaps(DeviceCaps* driver, DeviceCaps* hel) {
    // Both structures are filled identically; a null pointer is skipped.
    for (DeviceCaps* c : {driver, hel}) {
        if (!c) continue;
        std::memset(c, 0, sizeof *c);
        c->size = sizeof *c;
        c->caps = DDCAPS_ALIGNBOUNDARYSRC | DDCAPS_ALIGNSIZESRC | DDCAPS_ALIGNBOUNDARYDEST | DDCAPS_ALIGNSIZEDEST;
        c->alignBoundarySrc = c->alignSizeSrc = c->alignBoundaryDest = c->alignSizeDest = 4;
        // Without overlays the stretch range says there is nothing to probe.
        c->minOverlayStretch = Model().overlays ? 500 : 1000;
        c->maxOverlayStretch = Model().overlays ? 8000 : 2000;
        c->videoMemoryTotal = Model().videoBudget;
        c->videoMemoryFree = GetVideoMemoryFree();
        c->surfaceCaps.caps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE |
                              DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER |
                              (Model().overlays ? DDSCAPS_OVERLAY : 0u);
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DeviceIdentifier* out, uint32_t) {
    if (!out) return DDERR_INVALIDPARAMS;
    std::memset(out, 0, sizeof *out);
    std::strcpy(out->driver, "movra_display");
    std::strcpy(out->description, "Movra memory display");
    // With the high part first, the two words read as the parts 1, 0, 1, 0.
    out->versionHigh = (1u << 16) | 0u;
    out->versionLow = (1u << 16) | 0u;
    return DD_OK;
}

// The vertical blank takes the first twentieth of each refresh period of
// the host's clock, which creeps on every read in the headless host.
HRESULT DirectDraw::GetVerticalBlankStatus(int* inBlank) {
    if (!inBlank) return DDERR_INVALIDPARAMS;
    const Host& host = CurrentHost();
    int64_t freq = host.PerformanceFrequency(), now = host.PerformanceCounter();
    // With freq 1,200,000 at 60 Hz the period is 20,000, and the blank lasts while the counter
    // modulo 20,000 is below 1,000.
    int64_t period = freq / RefreshNow();
    if (period <= 0) period = 1;
    *inBlank = (now % period) < period / 20 ? 1 : 0;
    // Reading a blank also shows a primary left marked as written.
    if (*inBlank) PresentWrittenPrimary();
    return DD_OK;
}

HRESULT DirectDraw::WaitForVerticalBlank(uint32_t, void*) {
    // Flags and event are ignored: it always waits for the next blank and then shows any pending
    // primary.
    WaitModeVerticalBlank();
    PresentWrittenPrimary();
    return DD_OK;
}

HRESULT DirectDraw::FlipToGDISurface() { return initialized ? DD_OK : DDERR_INVALIDOBJECT; }

// ---- presenting ----

namespace {

// Shows the primary; with `copy`, whose pixel (x, y) is the primary's
// (x + dx, y + dy) over the whole shown part, from the copy's pixels.
void ShowPrimary(Surface* primary, const Surface* copy, int dx, int dy) {
    // A lost primary is not shown and keeps its written mark.
    if (!primary || primary->Lost()) return;
    DisplayInternals::ClearDirty(primary);
    HostFrame f;
    const Surface* from = copy ? copy : primary;
    f.pixels = from->Pixels();
    f.width = from->Width();
    f.height = from->Height();
    f.pitch = from->Pitch();
    // The format always comes from the primary, even when the pixels come from the copy.
    const PixelFormat& pf = DisplayInternals::Format(primary);
    f.bitsPerPixel = int(pf.rgbBitCount);
    f.redMask = pf.redMask, f.greenMask = pf.greenMask, f.blueMask = pf.blueMask, f.alphaMask = 0;
    // Entries are packed as 0xRRGGBB. Without an attached palette every entry stays black. The
    // array lives until Present returns.
    uint32_t palette[256] = {};
    if (f.bitsPerPixel == 8) {
        if (const Palette* p = primary->AttachedPalette())
            for (int i = 0; i < 256; ++i) {
                const PaletteEntry& e = p->Entries()[i];
                palette[i] = (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
            }
        f.palette = palette;
    }
    // Outside an exclusive mode the primary is the desktop and the window
    // shows its client area.
    if (!Model().exclusiveModeSet) {
        RECT c{};
        if (!ShownClientRect(&c)) return;
        // Since copy (x, y) is primary (x + dx, y + dy), the client area starts at c.left - dx in
        // the copy. For example, left 100 with dx 20 gives 80.
        f.srcX = c.left - dx, f.srcY = c.top - dy, f.srcWidth = c.right - c.left, f.srcHeight = c.bottom - c.top;
        if (f.srcWidth <= 0 || f.srcHeight <= 0) return;
    } else if (copy) {
        f.srcX = -dx, f.srcY = -dy, f.srcWidth = primary->Width(), f.srcHeight = primary->Height();
    }
    // Declared here so whatever ComposeOverlays places in it lives until Present returns.
    std::vector<uint32_t> composed;
    ComposeOverlays(primary, f, composed);
    CurrentHost().Present(f);
    // Read back by PresentedFrameCount.
    ++Model().presented;
}

bool HasOverlays(const Surface* primary) {
    // Scans every live surface for one laid over this primary.
    for (Surface* s : Model().surfaces)
        if (DisplayInternals::OverlayOn(s) == primary) return true;
    return false;
}

}  // namespace

void PresentPrimary(Surface* primary) { ShowPrimary(primary, nullptr, 0, 0); }

void PrimaryCopied(Surface* primary, const RECT& area, const Surface* source, int dx, int dy) {
    // In an exclusive mode the whole primary is shown; in a window, the shown client rectangle is
    // used.
    RECT shown{0, 0, primary->Width(), primary->Height()};
    if (!Model().exclusiveModeSet) {
        // With no shown window, the copy is treated as a plain write.
        if (!ShownClientRect(&shown)) return PrimaryWritten(primary, area);
    }
    // The shown part wholly copied, and nothing laid over it.
    if (shown.left < area.left || shown.top < area.top || shown.right > area.right || shown.bottom > area.bottom ||
        shown.left >= shown.right || shown.top >= shown.bottom || HasOverlays(primary))
        return PrimaryWritten(primary, area);
    // Shows straight from the source's pixels.
    ShowPrimary(primary, source, dx, dy);
}

uint64_t PresentedFrameCount() { return Model().presented; }

void PrimaryWritten(Surface* primary, const RECT& area) {
    // The shown area in pixels is what the written area is weighed against.
    int64_t shown = int64_t(primary->Width()) * primary->Height();
    if (!Model().exclusiveModeSet) {
        RECT c{};
        if (ShownClientRect(&c)) shown = int64_t(c.right - c.left) * (c.bottom - c.top);
    }
    int64_t written = int64_t(area.right - area.left) * (area.bottom - area.top);
    // Presents at once when at least half the shown area was written; smaller writes only mark the
    // primary. For example, in 640x480 (307,200 pixels), a 320x480 write presents, while 320x479
    // marks.
    if (written * 2 >= shown)
        PresentPrimary(primary);
    else
        DisplayInternals::MarkDirty(primary);
}

bool PresentWrittenPrimary() {
    Surface* s = Model().primary;
    // Only the model's primary is considered, and only when it is marked as written.
    if (!s || !DisplayInternals::Dirty(s)) return false;
    PresentPrimary(s);
    return true;
}

}  // namespace platform
