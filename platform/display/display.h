// The display of the platform layer: one display device with modes, video
// memory and a 60 Hz vertical blank; surfaces in memory with lock, blits,
// flips, colour keys, palettes, clippers, device contexts and real loss.
// The chosen host shows the client part of the primary surface.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/line_aligned.h"
#include "platform/non_copyable.h"
#include "platform/rect.h"
#include "platform/ref_counted.h"
#include "platform/results.h"
#include "platform/window/window.h"

namespace platform {

// Results.
constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT DDERR_GENERIC = -0x7FFF0001;
constexpr HRESULT DDERR_INVALIDPARAMS = -0x7FFF0002;
constexpr HRESULT DDERR_OUTOFMEMORY = -0x7FFF0003;
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = -0x7FFF0004;
constexpr HRESULT DDERR_SURFACELOST = -0x7FFF0005;
constexpr HRESULT DDERR_SURFACEBUSY = -0x7FFF0006;
constexpr HRESULT DDERR_NOTLOCKED = -0x7FFF0007;
constexpr HRESULT DDERR_INVALIDMODE = -0x7FFF0008;
constexpr HRESULT DDERR_UNSUPPORTED = -0x7FFF0009;
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = -0x7FFF000A;
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = -0x7FFF000B;
constexpr HRESULT DDERR_HWNDALREADYSET = -0x7FFF000C;
constexpr HRESULT DDERR_HWNDSUBCLASSED = -0x7FFF000D;
constexpr HRESULT DDERR_NOTFOUND = -0x7FFF000E;
constexpr HRESULT DDERR_WASSTILLDRAWING = -0x7FFF000F;
constexpr HRESULT DDERR_NOCOLORKEY = -0x7FFF0010;
constexpr HRESULT DDERR_CANTCREATEDC = -0x7FFF0011;
constexpr HRESULT DDERR_INVALIDRECT = -0x7FFF0012;
constexpr HRESULT DDERR_NOTFLIPPABLE = -0x7FFF0013;
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = -0x7FFF0014;
constexpr HRESULT DDERR_NOOVERLAYHW = -0x7FFF0015;
constexpr HRESULT DDERR_INVALIDOBJECT = -0x7FFF0016;
constexpr HRESULT DDERR_NO3D = -0x7FFF0017;  // a 3D device's surface in video memory, without 3D hardware

// Surface capabilities (DDSCAPS_*).
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x4;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_FLIP = 0x10;
constexpr uint32_t DDSCAPS_FRONTBUFFER = 0x20;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr uint32_t DDSCAPS_OVERLAY = 0x80;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_3DDEVICE = 0x2000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr uint32_t DDSCAPS_ZBUFFER = 0x20000;
constexpr uint32_t DDSCAPS2_TEXTUREMANAGE = 0x10;

// Surface description fields (DDSD_*).
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_CKSRCBLT = 0x10000;
constexpr uint32_t DDSD_TEXTURESTAGE = 0x100000;

// Pixel-format flags (DDPF_*).
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x20;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_ZBUFFER = 0x400;

// Lock, blit, flip and wait flags.
constexpr uint32_t DDLOCK_WAIT = 0x1;
constexpr uint32_t DDLOCK_READONLY = 0x10;
constexpr uint32_t DDLOCK_WRITEONLY = 0x20;
constexpr uint32_t DDBLT_COLORFILL = 0x400;
constexpr uint32_t DDBLT_KEYSRC = 0x8000;
constexpr uint32_t DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDBLT_DEPTHFILL = 0x2000000;
constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x0;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr uint32_t DDBLTFAST_WAIT = 0x10;
constexpr uint32_t DDFLIP_WAIT = 0x1;
constexpr uint32_t DDFLIP_NOVSYNC = 0x8;
constexpr uint32_t DDWAITVB_BLOCKBEGIN = 0x1;
constexpr uint32_t DDGBS_CANBLT = 0x1;
constexpr uint32_t DDGBS_ISBLTDONE = 0x2;
constexpr uint32_t DDCKEY_SRCBLT = 0x8;
constexpr uint32_t DDPCAPS_8BIT = 0x4;
constexpr uint32_t DDOVER_HIDE = 0x200;
constexpr uint32_t DDOVER_SHOW = 0x4000;

// Cooperative levels.
constexpr uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;
constexpr uint32_t DDSCL_MULTITHREADED = 0x400;

// Enumeration callbacks answer DDENUMRET_OK to go on, DDENUMRET_CANCEL to stop.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

struct GUID {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};

struct PixelFormat {  // DDPIXELFORMAT, 32 bytes
    uint32_t size;
    uint32_t flags;
    uint32_t fourCC;
    uint32_t rgbBitCount;  // also the Z bit depth
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
};

struct ColorKey {
    uint32_t low, high;
};

struct SurfaceCaps {
    uint32_t caps, caps2, caps3, caps4;
};

struct SurfaceDesc {  // DDSURFACEDESC2
    uint32_t size;
    uint32_t flags;
    uint32_t height;
    uint32_t width;
    int32_t pitch;
    uint32_t backBufferCount;
    uint32_t textureStage;
    void* surface;  // first pixel, filled by Lock
    ColorKey srcColorKey;
    PixelFormat pixelFormat;
    SurfaceCaps caps;
};

struct DeviceCaps {  // DDCAPS: the fields this library reads
    uint32_t size;
    uint32_t caps;
    uint32_t alignBoundarySrc, alignSizeSrc, alignBoundaryDest, alignSizeDest;
    uint32_t minOverlayStretch, maxOverlayStretch;
    uint32_t videoMemoryTotal, videoMemoryFree;
    SurfaceCaps surfaceCaps;
};
constexpr uint32_t DDCAPS_ALIGNBOUNDARYSRC = 0x8;
constexpr uint32_t DDCAPS_ALIGNSIZESRC = 0x10;
constexpr uint32_t DDCAPS_ALIGNBOUNDARYDEST = 0x2;
constexpr uint32_t DDCAPS_ALIGNSIZEDEST = 0x4;

struct DeviceIdentifier {
    char driver[512];
    char description[512];
    uint32_t versionHigh, versionLow;  // four 16-bit parts, high part first
};

struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

struct BltFx {
    uint32_t fillColor;  // also the fill depth
};

struct DeviceContext;
using HDC = DeviceContext*;

class Surface;
class Palette;

// A second picture of a surface kept outside memory (the 3D device's copy).
// Memory stays what every reader sees: the display asks the mirror to bring
// a newer picture down before memory is read or written, tells it when
// memory was written, and when the surface goes away or loses its contents.
class SurfaceMirror {
public:
    virtual void BringDown(Surface* surface) = 0;
    // Memory was written inside `area` (the whole surface when null).
    virtual void MemoryWritten(Surface* surface, const RECT* area) = 0;
    // A colour or depth fill of `area` (inside the surface) with a raw
    // value: done in the other picture, and true, when that picture is
    // current there; false leaves the fill to memory.
    virtual bool Fill(Surface* surface, const RECT& area, uint32_t value) = 0;
    // Lost contents, restore or release: memory alone is the picture now.
    virtual void Dropped(Surface* surface) = 0;

protected:
    ~SurfaceMirror() = default;
};
class Clipper;

// The display device object: modes, surfaces, palettes, clippers.
class DirectDraw {
public:
    uint32_t AddRef();
    uint32_t Release();
    HRESULT Initialize(const GUID* device);
    HRESULT SetCooperativeLevel(HWND window, uint32_t flags);
    HRESULT SetDisplayMode(int width, int height, int bits, int refresh, uint32_t flags);
    HRESULT RestoreDisplayMode();
    HRESULT GetDisplayMode(SurfaceDesc* out);
    HRESULT CreateSurface(SurfaceDesc* desc, Surface** out);
    HRESULT CreatePalette(uint32_t flags, const PaletteEntry* entries, Palette** out);
    HRESULT CreateClipper(uint32_t flags, Clipper** out);
    HRESULT GetAvailableVidMem(const SurfaceCaps* caps, uint32_t* total, uint32_t* free);
    HRESULT GetCaps(DeviceCaps* driver, DeviceCaps* hel);
    HRESULT GetDeviceIdentifier(DeviceIdentifier* out, uint32_t flags);
    HRESULT WaitForVerticalBlank(uint32_t flags, void* event);
    HRESULT GetVerticalBlankStatus(int* inBlank);
    HRESULT FlipToGDISurface();

    uint32_t cooperativeFlags = 0;
    bool initialized = false;
    bool exclusive = false;
    bool ownsMode = false;  // set the display mode, which its release gives back

private:
    uint32_t refs_ = 1;
    friend HRESULT DirectDrawCreate(DirectDraw** out);
};

// Creates a display object (the first-generation and later interfaces are
// the same object here); fails when the device refuses on purpose.
HRESULT DirectDrawCreate(DirectDraw** out);

// Display devices: the callback gets each device's GUID (null for the
// default display driver), description and name, and answers true to go on.
constexpr uint32_t DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
using EnumDevicesCallback = bool (*)(GUID* guid, const char* description, const char* name, void* context,
                                     void* monitor);
HRESULT DirectDrawEnumerateExA(EnumDevicesCallback callback, void* context, uint32_t flags);

// The callback borrows the surface for the call; it answers DDENUMRET_OK to go on.
using EnumSurfacesCallback = HRESULT (*)(Surface* surface, SurfaceDesc* desc, void* context);

class Surface : public RefCounted<Surface> {
public:
    HRESULT Lock(const RECT* rect, SurfaceDesc* desc, uint32_t flags, void* event);
    HRESULT Unlock(const RECT* rect);
    HRESULT Blt(const RECT* destRect, Surface* source, const RECT* srcRect, uint32_t flags, const BltFx* fx);
    HRESULT BltFast(int x, int y, Surface* source, const RECT* srcRect, uint32_t flags);
    HRESULT Flip(Surface* target, uint32_t flags);
    HRESULT GetAttachedSurface(const SurfaceCaps* caps, Surface** out);
    HRESULT AddAttachedSurface(Surface* surface);
    HRESULT DeleteAttachedSurface(uint32_t flags, Surface* surface);
    HRESULT EnumAttachedSurfaces(void* context, EnumSurfacesCallback callback);
    HRESULT GetCaps(SurfaceCaps* out);
    HRESULT GetSurfaceDesc(SurfaceDesc* out);
    HRESULT GetPixelFormat(PixelFormat* out);
    HRESULT SetColorKey(uint32_t flags, const ColorKey* key);
    HRESULT GetColorKey(uint32_t flags, ColorKey* out);
    HRESULT IsLost();
    HRESULT Restore();
    HRESULT GetDC(HDC* out);
    HRESULT ReleaseDC(HDC dc);
    HRESULT SetPalette(Palette* palette);
    HRESULT SetClipper(Clipper* clipper);
    HRESULT GetBltStatus(uint32_t flags);
    HRESULT UpdateOverlay(const RECT* srcRect, Surface* dest, const RECT* destRect, uint32_t flags, void* fx);

    // Direct access for the host and for tests (no lock needed).
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Pitch() const { return pitch_; }
    int Bits() const { return int(format_.rgbBitCount); }
    const uint8_t* Pixels() const {
        const_cast<Surface*>(this)->SyncMemory();
        return pixels_.data();
    }
    // The whole surface counts as written in memory.
    uint8_t* MutablePixels() {
        SyncMemory();
        MemoryWritten(nullptr);
        return pixels_.data();
    }
    SurfaceMirror* Mirror() const { return mirror_; }
    void SetMirror(SurfaceMirror* mirror) { mirror_ = mirror; }
    const PixelFormat& Format() const { return format_; }
    uint32_t Caps() const { return caps_.caps; }
    bool Lost() const { return lost_; }
    bool Locked() const { return lockCount_ > 0; }
    Palette* AttachedPalette() const { return palette_; }
    void MarkLost() { lost_ = true; }

private:
    void SyncMemory() {
        if (mirror_) mirror_->BringDown(this);
    }
    void MemoryWritten(const RECT* area) {
        if (mirror_) mirror_->MemoryWritten(this, area);
    }
    friend class DirectDraw;
    friend struct DisplayInternals;
    friend class RefCounted<Surface>;
    Surface() = default;
    ~Surface();
    int width_ = 0, height_ = 0, pitch_ = 0;
    PixelFormat format_{};
    SurfaceCaps caps_{};
    std::vector<uint8_t, LineAlignedUninit<uint8_t>> pixels_;
    ColorKey srcKey_{};
    bool hasSrcKey_ = false;
    bool lost_ = false;
    int lockCount_ = 0;
    int readOnlyLocks_ = 0;  // of lockCount_, taken with DDLOCK_READONLY
    RECT lockArea_{};        // what the open locks cover
    int dcCount_ = 0;
    uint32_t videoBytes_ = 0;  // charged to the video-memory budget
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    std::vector<Surface*> attached_;  // flip chain (in order) or Z buffer; owned references
    Surface* chainOwner_ = nullptr;   // front buffer of the chain this back buffer belongs to
    DeviceContext* dc_ = nullptr;
    bool primary_ = false;  // shows on the display
    bool dirty_ = false;    // written since it was last handed to the host
    SurfaceMirror* mirror_ = nullptr;
    // An overlay shown over a primary: the part of this surface shown and
    // where, in the primary's pixels.
    Surface* overlayOn_ = nullptr;
    RECT overlaySource_{}, overlayDest_{};
};

class Palette : public RefCounted<Palette> {
public:
    HRESULT SetEntries(uint32_t flags, int first, int count, const PaletteEntry* entries);
    HRESULT GetEntries(uint32_t flags, int first, int count, PaletteEntry* out);
    const PaletteEntry* Entries() const { return entries_; }

private:
    friend class DirectDraw;
    friend struct DisplayInternals;
    Palette() = default;
    PaletteEntry entries_[256] = {};
};

class Clipper : public RefCounted<Clipper> {
public:
    HRESULT SetHWnd(uint32_t flags, HWND window);
    HWND Window() const { return window_; }

private:
    friend class DirectDraw;
    friend struct DisplayInternals;
    Clipper() = default;
    HWND window_ = nullptr;
};

// Device contexts and GDI-style copies between surfaces; they give the same
// pixels as a plain blit.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int VREFRESH = 116;
HDC GetDC(HWND window);  // null window: the screen (desktop) context
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, uint32_t rop);
bool GdiFlush();
// The reason the last GDI call failed (0 after one succeeded).
uint32_t GetLastError();
Surface* SurfaceOfDC(HDC dc);  // the surface a context draws on, or null

// ---- The display device model, its settings and its faults ----

struct DisplayMode {
    int width, height, bits;
    int refresh;          // Hz; 0 = the display's own rate
    bool rgb555;          // 16 bits: 5:5:5 instead of 5:6:5
    bool rgb444 = false;  // 16 bits: 4:4:4 instead of either (the top four bits unused)
};

// The desktop (the mode outside exclusive use), as the host reports it.
DisplayMode GetDesktopDisplayMode();
// Changes the desktop mode, as a user would (where the host can: headless): every
// surface is lost and the top-level windows get WM_DISPLAYCHANGE.
void ChangeDesktopDisplayMode(const DisplayMode& mode);
// The mode the display shows now (the desktop's or an exclusive one).
DisplayMode GetCurrentDisplayMode();
// The pixel format of a mode's surfaces.
PixelFormat PixelFormatOfMode(int bits, bool rgb555, bool rgb444 = false);
// The layout of 16-bit modes, a host setting: 5:6:5 unless MOVRA_DISPLAY_16
// says 555 or 444 (MOVRA_DISPLAY_555=1 is 555 too). 4:4:4 is a layout the
// software drawers treat apart from the other two.
void SetDisplay555(bool flag);  // 5:5:5 when set, else 5:6:5
void SetDisplay444(bool flag);  // 4:4:4 when set, else 5:6:5
// Total video memory; small values exercise the one-back-buffer chain.
void SetVideoMemoryBudget(uint32_t bytes);
uint32_t GetVideoMemoryFree();

// Faults on purpose, for tests.
void LoseAllSurfaces();                                                // every surface reports DDERR_SURFACELOST
void RefuseDisplayMode(int width, int height, int bits, int refresh);  // -1 = any
void ClearRefusedDisplayModes();
void FailNextSurfaceCreations(int count);  // CreateSurface fails count times
// The next call of a surface operation ("BltFast", "Lock", "GetDC",
// "ReleaseDC" or "BitBlt") fails once, after `skip` calls of it succeeded:
// DDERR_GENERIC, or for BitBlt false with GetLastError 0x1F.
void FailSurfaceCall(const char* op, int skip = 0);
void FailDirectDrawCreate(bool flag);
void SetOverlaySupport(bool flag);  // overlay surfaces in video memory

// While one lives, new off-screen surfaces start with whatever their
// memory held instead of being cleared: for a maker that writes every pixel
// before anything reads them (a picture decoded straight into a graph).
class SurfacesFilledByMaker : NonCopyable {
public:
    SurfacesFilledByMaker();
    ~SurfacesFilledByMaker();
};

// Hands the visible part of the primary to the host: in a window the client
// area of the shown top-level window (the primary covers the desktop), in
// an exclusive mode the whole surface. Writes to the primary (blits, flips,
// unlocks, device contexts, palette changes) present it; writes that only
// mark it (unlocks, device contexts) show at the next vertical-blank read.
void PresentPrimary(Surface* primary);
// Shows the primary when it was written since it was last shown (in memory
// or by the 3D device), once for each call: the message pump's look, so
// that drawing straight onto the front buffer reaches the window without a
// flip or a vertical-blank read. False when nothing was due.
bool PresentWrittenPrimary();
// Waits for the next vertical blank of the current mode (the desktop's, or a
// full-screen mode's own rate).
void WaitModeVerticalBlank();
uint64_t PresentedFrameCount();
// Live surfaces and the bytes of video memory they hold (tests).
int LiveSurfaceCount();

// Resets the whole device model (tests): settings and faults back to their
// defaults. Live objects stay valid but are forgotten by the model.
void ResetDisplayDevice();

}  // namespace platform
