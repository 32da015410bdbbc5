// Start-up and shutdown of the display object, the table of display devices,
// the overlay probe, the blend multiplication table, and the screen's small
// settings and accessors.
#include <cstring>

#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "platform/window/window.h"

namespace pf = platform;

namespace {

// Pairs a log label with the pixel format that ProbeOverlay tries for a 16 x 16 overlay surface.
struct OverlayFormat {
    const char* name;
    pf::PixelFormat format;
};

// Packs four characters into one code with the first in the lowest byte, so in FourCC('U', 'Y',
// 'V', 'Y') the 'U' lands in bits 0 to 7 and the last 'Y' in bits 24 to 31.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// ProbeOverlay tries these formats in this order. The entry with an empty name ends its loop, and
// OverlayFormatIndex indexes this table.
const OverlayFormat kOverlayFormats[] = {
    {" UYVY", {sizeof(pf::PixelFormat), pf::DDPF_FOURCC, FourCC('U', 'Y', 'V', 'Y'), 0, 0, 0, 0, 0}},
    {" YUY2", {sizeof(pf::PixelFormat), pf::DDPF_FOURCC, FourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0}},
    {" 16-bit RGB 5:5:5 ", {sizeof(pf::PixelFormat), pf::DDPF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0}},
    {" 16-bit RGB 5:6:5 ", {sizeof(pf::PixelFormat), pf::DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}},
    {"", {}},
};

// Enumeration callback whose context is the ten-record device table. Each device that can be
// created and initialised fills the first record whose Valid is not 1. When all ten are taken, the
// device is only released. It returns true on every path, including a failed create.
bool DeviceFound(pf::GUID* guid, const char*, const char*, void* context, void*) {
    auto* table = static_cast<DirectDrawDeviceInfo*>(context);
    pf::DirectDraw* object = nullptr;
    if (pf::DirectDrawCreate(&object) != pf::DD_OK) return true;
    if (object->Initialize(guid) == pf::DD_OK) {
        DirectDrawDeviceInfo* record = nullptr;
        for (int i = 0; i < 10 && !record; ++i)
            if (table[i].Valid != 1) record = &table[i];
        if (record) {
            pf::DeviceIdentifier id;
            object->GetDeviceIdentifier(&id, 0);
            pf::DeviceCaps caps{};
            caps.size = sizeof caps;
            object->GetCaps(&caps, nullptr);
            // A null guid leaves the record's GUID zeroed rather than copied.
            std::memset(&record->DeviceGuid, 0, sizeof record->DeviceGuid);
            if (guid) record->DeviceGuid = *guid;
            std::memcpy(record->DriverName, id.driver, sizeof record->DriverName);
            std::memcpy(record->Description, id.description, sizeof record->Description);
            record->VideoMemory = caps.videoMemoryTotal;
            // Has3D comes only from the texture bit of the reported surface caps.
            record->Has3D = (caps.surfaceCaps.caps & pf::DDSCAPS_TEXTURE) ? 1 : 0;
            record->Valid = 1;
            uint32_t total = 0, free = 0;
            pf::SurfaceCaps vm{pf::DDSCAPS_VIDEOMEMORY, 0, 0, 0};
            object->GetAvailableVidMem(&vm, &total, &free);
            WriteAppLogFormat("ドライバドライバ:%s ", record->DriverName);
            WriteAppLogFormat("ドライバ記述:%s ", record->Description);
            WriteAppLogFormat("３Ｄ機能の有無:%s ", record->Has3D ? "あり" : "なし");
            // Byte counts are divided by 1048576 to give MB, so 268435456 bytes prints as
            // 256.00MB.
            WriteAppLogFormat("ビデオメモリ総量:%.2fMB ビデオメモリ空き容量:%.2fMB ", total / 1048576.0,
                              free / 1048576.0);
            WriteAppLog("\n");
        }
    }
    object->Release();
    return true;
}

// Enumerates only while the count is zero, so when no device was found the enumeration runs again
// on each call.
int EnsureDevices() {
    if (GScreen.DisplayDeviceCount == 0) EnumerateDirectDrawDevices();
    return GScreen.DisplayDeviceCount;
}

// Sets OverlayFormatIndex to the first format whose 16 x 16 overlay surface can be created outside
// system memory, or leaves it at -1. Formats are tried only when the caps do not report both a
// minimum stretch of at least 1000 and a maximum of at least 2000. DriverCaps is refreshed on the
// way and read later by GetDriverCaps.
void ProbeOverlay() {
    GScreen.OverlayFormatIndex = -1;
    // The first-generation interface is the same object here.
    pf::DirectDraw* first = GScreen.DirectDrawObject;
    if (!first) return;
    // This AddRef is balanced by the Release at the end of the function.
    first->AddRef();
    std::memset(&GScreen.DriverCaps, 0, sizeof GScreen.DriverCaps);
    GScreen.DriverCaps.size = sizeof GScreen.DriverCaps;
    first->GetCaps(&GScreen.DriverCaps, nullptr);
    if (!(GScreen.DriverCaps.minOverlayStretch >= 1000 && GScreen.DriverCaps.maxOverlayStretch >= 2000)) {
        for (int i = 0; kOverlayFormats[i].name[0] && GScreen.OverlayFormatIndex < 0; ++i) {
            pf::SurfaceDesc desc{};
            desc.size = sizeof desc;
            desc.flags = pf::DDSD_CAPS | pf::DDSD_HEIGHT | pf::DDSD_WIDTH | pf::DDSD_PIXELFORMAT;
            desc.width = desc.height = 16;
            desc.caps.caps = pf::DDSCAPS_OVERLAY | pf::DDSCAPS_VIDEOMEMORY;
            desc.pixelFormat = kOverlayFormats[i].format;
            pf::Surface* s = nullptr;
            if (first->CreateSurface(&desc, &s) != pf::DD_OK || !s) continue;
            // A surface that the driver placed in system memory does not count as a usable
            // overlay, and the loop moves on to the next format.
            bool system = (s->Caps() & pf::DDSCAPS_SYSTEMMEMORY) != 0;
            s->Release();
            if (!system) GScreen.OverlayFormatIndex = i;
        }
    }
    if (GScreen.OverlayFormatIndex >= 0)
        WriteAppLogFormat("オーバーレイサーフェスを使用します　　　%s",
                          kOverlayFormats[GScreen.OverlayFormatIndex].name);
    else
        WriteAppLog("オーバーレイサーフェスは使用しません\n");
    first->Release();
}

}  // namespace

int EnumerateDirectDrawDevices(void) {
    WriteAppLog("DirectDraw デバイスを列挙します\n");
    IndentAppLog();
    // Clearing sets every Valid to 0. DeviceFound then fills slots from the first one, so the
    // valid records stay contiguous from index 0, and the count below stops at the first gap or at
    // ten.
    std::memset(GScreen.DisplayDevices, 0, sizeof GScreen.DisplayDevices);
    pf::DirectDrawEnumerateExA(DeviceFound, GScreen.DisplayDevices, pf::DDENUM_ATTACHEDSECONDARYDEVICES);
    int n = 0;
    while (n < 10 && GScreen.DisplayDevices[n].Valid == 1) ++n;
    GScreen.DisplayDeviceCount = n;
    OutdentAppLog();
    // Returns 0 whether or not any device was found.
    return 0;
}

// On success *out takes the object. On either failure *out is left unchanged and any object
// already created is released.
int CreateDirectDrawObject(pf::DirectDraw** out) {
    WriteAppLog("DirectDraw オブジェクトの取得を行います....  ");
    pf::DirectDraw* object = nullptr;
    if (pf::DirectDrawCreate(&object) != pf::DD_OK || !object) {
        WriteAppLog("オブジェクトの取得に失敗しました\n");
        return -1;
    }
    WriteAppLog("成功\n");
    WriteAppLog("引き続き初期化処理... ");
    // DisplayDeviceGuid is set by SelectDisplayDevice or SetDisplayDeviceGuid, so those calls take
    // effect only when made before start-up.
    if (object->Initialize(GScreen.DisplayDeviceGuid) != pf::DD_OK) {
        WriteAppLog("DirectDrawオブジェクトの初期化に失敗しました\n");
        object->Release();
        return -1;
    }
    WriteAppLog("初期化に成功しました\n");
    WriteAppLog("ビデオカードの情報\n");
    IndentAppLog();
    // Holding the no-convert key skips the driver identifier query and its log line.
    if (!(pf::GetAsyncKeyState(pf::VK_NONCONVERT) & 0x8000)) {
        pf::DeviceIdentifier id;
        object->GetDeviceIdentifier(&id, 0);
        // Each version word holds two 16-bit parts, so a versionHigh of 0x0006000E prints as 6.14.
        WriteAppLogFormat("ビデオカードドライバ:%s バージョン:%u.%u.%u.%u ", id.driver, id.versionHigh >> 16,
                          id.versionHigh & 0xFFFF, id.versionLow >> 16, id.versionLow & 0xFFFF);
        WriteAppLogFormat("ドライバ記述:%s \n", id.description);
    }
    uint32_t total = 0, free = 0;
    pf::SurfaceCaps vm{pf::DDSCAPS_VIDEOMEMORY, 0, 0, 0};
    object->GetAvailableVidMem(&vm, &total, &free);
    WriteAppLogFormat("ビデオメモリ総量:%.2fMB ビデオメモリ空き容量:%.2fMB", total / 1048576.0, free / 1048576.0);
    OutdentAppLog();
    *out = object;
    return 0;
}

// A null object also fails. On failure *out is untouched and the clipper, if one was created, is
// released.
int CreateScreenClipper(pf::DirectDraw* object, pf::Clipper** out, pf::HWND window) {
    pf::Clipper* clipper = nullptr;
    if (!object || object->CreateClipper(0, &clipper) != pf::DD_OK || !clipper) {
        WriteAppLog("ＤｉｒｅｃｔＤｒａｗＣｌｉｐｐｅｒオブジェクトの作成に失敗しました\n");
        return -1;
    }
    if (clipper->SetHWnd(0, window) != pf::DD_OK) {
        clipper->Release();
        WriteAppLog("ＤｉｒｅｃｔＤｒａｗＣｌｉｐｐｅｒオブジェクトの作成に失敗しました\n");
        return -1;
    }
    *out = clipper;
    return 0;
}

int StartUpDirectDraw(void) {
    // A second start-up while the object exists returns -1 without touching any state.
    if (GScreen.DirectDrawObject) return -1;
    WriteAppLog("DirectDraw 関連の初期化を行います\n");
    IndentAppLog();
    if (CreateDirectDrawObject(&GScreen.DirectDrawObject) == -1)
        FatalErrorExit("DirectDrawオブジェクトの作成に失敗しました");
    if (CreateScreenClipper(GScreen.DirectDrawObject, &GScreen.Clipper, static_cast<pf::HWND>(GetLibraryWindow())) ==
        -1)
        FatalErrorExit("DirectDrawClipperオブジェクトの作成時にエラーが発生しました");
    // Unset size and depth get the 640 x 480 x 16 defaults before the mode change below reads
    // them.
    if (!GScreen.ScreenWidth) GScreen.ScreenWidth = 640;
    if (!GScreen.ScreenHeight) GScreen.ScreenHeight = 480;
    if (!GScreen.ScreenBits) GScreen.ScreenBits = 16;
    ChangeScreenMode(-1, -1, -1, 1, -1);
    // Without a window region, the back screen (-2) is cleared and copied to the front. The front
    // (-4) is then made the draw screen.
    if (!HasWindowRegion()) {
        ChangeDrawScreen(-2);
        ClearDrawTargets();
        CopyBackToFront();
        ChangeDrawScreen(-4);
    }
    GScreen.EndSceneBeforeLock = 1;
    // ProbeOverlay needs the DirectDrawObject set above.
    ProbeOverlay();
    OutdentAppLog();
    WriteAppLog("DirectDraw 関連の初期化は正常に終了しました\n");
    // Fills BlendMulTable[a][v] with (a * v) >> 8. For a = 128 and v = 200 that is 25600 >> 8 =
    // 100, and 255 by 255 gives 254.
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) BlendMulTable[a][v] = (a * v) >> 8;
    // The ready flag is set only after every step above has run.
    GScreen.DirectDrawReady = 1;
    return 0;
}

// Returns 0 without doing anything when start-up never ran. Graph data, Direct3D and the main
// surfaces are released before the clipper, and the display mode is restored while the object is
// still held. The object goes last and its pointer is cleared, so start-up can run again.
int ShutDownDirectDraw(void) {
    if (!GScreen.DirectDrawObject) return 0;
    WriteAppLog("DirectDraw 関連の終了処理をおこないます\n");
    IndentAppLog();
    ReleaseScreenPalette();
    ShutDownGraphics();
    DeleteAllImageParts();
    ShutDownDirect3D();
    DeleteAllImageParts();
    DestroyMainSurfaces();
    if (GScreen.Clipper) GScreen.Clipper->Release();
    GScreen.Clipper = nullptr;
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
    RestoreDesktopDisplayMode();
    GScreen.DirectDrawObject->Release();
    GScreen.DirectDrawObject = nullptr;
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
    OutdentAppLog();
    WriteAppLog("DirectDraw 関連の終了処理は正常に終了しました\n");
    GScreen.DirectDrawReady = 0;
    return 0;
}

// ---- devices ----

int SelectDisplayDevice(int index) {
    // Enumerates on first use. An index outside the found devices returns -1 and keeps the
    // previous choice. The stored pointer refers into DisplayDevices and is read when the object
    // is created.
    int n = EnsureDevices();
    if (index < 0 || index >= n) return -1;
    GScreen.DisplayDeviceGuid = &GScreen.DisplayDevices[index].DeviceGuid;
    return 0;
}

// Keeps the caller's pointer itself, so the GUID must stay alive until start-up reads it. A null
// pointer is stored as given.
int SetDisplayDeviceGuid(const pf::GUID* guid) {
    GScreen.DisplayDeviceGuid = guid;
    return 0;
}

int GetDisplayDeviceCount(void) { return EnsureDevices(); }

// Returns null for an index outside [0, count).
const DirectDrawDeviceInfo* GetDisplayDeviceInfo(int index) {
    int n = EnsureDevices();
    return index >= 0 && index < n ? &GScreen.DisplayDevices[index] : nullptr;
}

// Copies the whole description field and forces its last byte to 0. It returns 0 even when a bad
// index or a null buffer meant nothing was copied.
int GetDisplayDeviceDescription(int index, char* buffer) {
    const DirectDrawDeviceInfo* d = GetDisplayDeviceInfo(index);
    if (d && buffer) {
        std::memcpy(buffer, d->Description, sizeof d->Description);
        buffer[sizeof d->Description - 1] = 0;
    }
    return 0;
}

// ---- settings and accessors ----

int SetScreenRefreshRate(int rate) {
    // Before start-up the rate is only stored, for the first mode change to use.
    if (!GScreen.DirectDrawObject) {
        GScreen.RefreshRate = rate;
        return 0;
    }
    // After start-up, graph handles are deleted and the mode is changed. Success means RefreshRate
    // holds the requested rate afterwards.
    DeleteAllGraphHandles(0);
    ChangeScreenMode(-1, -1, -1, 0, rate);
    return GScreen.RefreshRate == rate ? 0 : -1;
}

int SetDirectDrawMultiThread(int flag) {
    GScreen.MultiThreadCooperative = flag;
    return 0;
}

int GetScreenResolution(int* width, int* height) {
    if (width) *width = ScreenWidthOrDefault();
    if (height) *height = ScreenHeightOrDefault();
    return 0;
}

// Both depth accessors return the same value, with 16 when unset.
int GetScreenColorBits(void) { return ScreenBitsOrDefault(); }
int GetScreenBitsPerPixel(void) { return ScreenBitsOrDefault(); }
const ColorFormat* GetScreenColorFormat(void) { return &GScreen.ScreenColorFormat; }
const pf::PixelFormat* GetScreenPixelFormat(void) { return &GScreen.ScreenPixelFormat; }
void* GetDirectDrawObject(void) { return GScreen.DirectDrawObject; }
pf::Surface* GetPrimarySurface(void) { return GScreen.PrimarySurface; }
pf::Surface* GetBackSurface(void) { return GScreen.BackSurface; }
pf::Surface* GetWorkSurface(void) { return GScreen.WorkSurface1; }
pf::Surface* GetDrawTargetSurface(void) { return GScreen.TargetSurface; }

int IsWindowFrontTarget(void) {
    // Returns 1 only in windowed mode with a non-null target that is the primary surface.
    return IsWindowedMode() && GScreen.TargetSurface && GScreen.TargetSurface == GScreen.PrimarySurface ? 1 : 0;
}

int IsDisplayModeChanged(void) { return GScreen.DisplayModeChanged; }
// Unlike the other setters, this one returns 1.
int SetDisplayModeChanged(int flag) {
    GScreen.DisplayModeChanged = flag;
    return 1;
}
int IsBackBufferInSystemMemory(void) { return GScreen.BackBufferInSystemMemory; }
int IsFlipToGdiMode(void) { return GScreen.FlipToGdiMode; }
int IsDirect3DOff(void) { return GScreen.Direct3DOff; }

const pf::PixelFormat* GetOverlayPixelFormat(void) {
    // No overlay format is offered on a screen smaller than 640 x 400. At 320 x 240 this returns
    // null even when a format was found.
    if (GScreen.OverlayFormatIndex < 0 || ScreenWidthOrDefault() < 640 || ScreenHeightOrDefault() < 400) return nullptr;
    return &kOverlayFormats[GScreen.OverlayFormatIndex].format;
}

// Copies the caps that ProbeOverlay last read. A null out is returned without copying.
pf::DeviceCaps* GetDriverCaps(pf::DeviceCaps* out) {
    if (out) *out = GScreen.DriverCaps;
    return out;
}

// Returns -1 before start-up. Either out pointer may be null.
int GetVideoMemorySize(int* total, int* free) {
    if (!GScreen.DirectDrawObject) return -1;
    uint32_t t = 0, f = 0;
    pf::SurfaceCaps vm{pf::DDSCAPS_VIDEOMEMORY, 0, 0, 0};
    GScreen.DirectDrawObject->GetAvailableVidMem(&vm, &t, &f);
    if (total) *total = int(t);
    if (free) *free = int(f);
    return 0;
}

// Returns -1 before start-up. Handle -4 always counts as video memory and -3 never does, while -2
// follows BackBufferInSystemMemory. Other handles ask the image part, and a negative answer from
// it is passed on as -1.
int IsSurfaceInVideoMemory(int surface) {
    if (!GScreen.DirectDrawObject) return -1;
    switch (surface) {
        case -4: return 1;
        case -3: return 0;
        case -2: return GScreen.BackBufferInSystemMemory ? 0 : 1;
        default: {
            int system = IsImagePartInSystemMemory(surface);
            return system < 0 ? -1 : system ? 0 : 1;
        }
    }
}

// Handle -4 maps to the primary surface, -2 to the back surface and any other handle to the
// current target. A graph whose back end is 1 gives no DC. The DC must be passed to
// ReleaseDrawScreenDC while the same draw screen is selected, because that function resolves the
// surface again.
pf::HDC GetDrawScreenDC(void) {
    if (!GScreen.DirectDrawObject || GetDrawState()->DrawDisabled) return nullptr;
    int screen = GetDrawScreenHandle();
    pf::Surface* s = screen == -4 ? GScreen.PrimarySurface : screen == -2 ? GScreen.BackSurface : GScreen.TargetSurface;
    if (screen >= 0 && GetGraphBackEnd(screen) == 1) return nullptr;
    pf::HDC dc = nullptr;
    if (!s || s->GetDC(&dc) != pf::DD_OK) return nullptr;
    return dc;
}

int ReleaseDrawScreenDC(pf::HDC dc) {
    if (!GScreen.DirectDrawObject) return -1;
    // When drawing is disabled, GetDrawScreenDC gave out no DC, so there is nothing to release and
    // 0 is returned.
    if (GetDrawState()->DrawDisabled) return 0;
    int screen = GetDrawScreenHandle();
    if (screen >= 0 && GetGraphBackEnd(screen) == 1) return -1;
    pf::Surface* s = screen == -4 ? GScreen.PrimarySurface : screen == -2 ? GScreen.BackSurface : GScreen.TargetSurface;
    if (!s || s->ReleaseDC(dc) != pf::DD_OK) return -1;
    return 0;
}

int SetPresentWaitVBlank(int flag) {
    GScreen.PresentWaitVBlank = flag;
    return 0;
}
int SetEndSceneBeforeLock(int flag) {
    GScreen.EndSceneBeforeLock = flag;
    return 0;
}
int SetDirect3DOff(int flag) {
    GScreen.Direct3DOff = flag;
    return 0;
}
int SetFlipToGdiMode(int flag) {
    // The flag is stored even before start-up. Once running, a flag of 1 flips to the GDI surface,
    // and in either case the current draw screen is selected again as the target.
    GScreen.FlipToGdiMode = flag;
    if (!GScreen.DirectDrawObject) return 0;
    if (flag == 1) GScreen.DirectDrawObject->FlipToGDISurface();
    G_DDraw_SelectDrawTarget(GetDrawScreenHandle());
    return 0;
}
