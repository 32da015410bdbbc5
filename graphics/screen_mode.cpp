// The screen-mode change with its fallbacks, the public mode request, the
// cooperative level and display mode, the main surfaces, the copy-method
// timing test, the surface-loss primitives and the present counter.
#include <cstring>

#include "core/shell/shell_hooks.h"
#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace pf = platform;

namespace {

// Results that a full-screen SetCooperativeLevel treats as success. Besides DD_OK, an exclusive
// mode or window already set, or a window already subclassed, counts as accepted. The windowed
// paths accept only DD_OK.
constexpr pf::HRESULT kAcceptedCooperative[] = {pf::DD_OK, pf::DDERR_EXCLUSIVEMODEALREADYSET, pf::DDERR_HWNDALREADYSET,
                                                pf::DDERR_HWNDSUBCLASSED};

pf::HWND MainWindow() { return static_cast<pf::HWND>(GetLibraryWindow()); }

// Linear search over the four accepted results. For example, DDERR_HWNDALREADYSET gives true, and
// any code not in the list gives false.
bool CooperativeAccepted(pf::HRESULT r) {
    for (pf::HRESULT ok : kAcceptedCooperative)
        if (r == ok) return true;
    return false;
}

// Exclusive full-screen flags, plus the multithreaded flag when MultiThreadCooperative is set.
// RestoreDesktopDisplayMode later tests CooperativeFlags for DDSCL_EXCLUSIVE, which this set
// carries and WindowFlags does not.
uint32_t FullScreenFlags() {
    return pf::DDSCL_EXCLUSIVE | pf::DDSCL_FULLSCREEN | (GScreen.MultiThreadCooperative ? pf::DDSCL_MULTITHREADED : 0u);
}
uint32_t WindowFlags() { return pf::DDSCL_NORMAL | (GScreen.MultiThreadCooperative ? pf::DDSCL_MULTITHREADED : 0u); }

// Asks GetDesktopMode for the width only, passing null for the other outputs. The width starts at
// 0 before the call.
int DesktopWidth() {
    int w = 0;
    GetDesktopMode(&w, nullptr, nullptr);
    return w;
}
int DesktopHeight() {
    int h = 0;
    GetDesktopMode(nullptr, &h, nullptr);
    return h;
}

// Colour fill with a zeroed BltFx, so the fill value is 0. A null surface is skipped silently, and
// the Blt result is ignored.
void ColorFill(pf::Surface* s, const pf::RECT* rect, uint32_t flags) {
    pf::BltFx fx{0};
    if (s) s->Blt(rect, nullptr, nullptr, pf::DDBLT_COLORFILL | flags, &fx);
}

// Works on a copy because CreateSurface takes the description by non-const pointer. Any failure
// gives null, and the caller decides whether that is fatal.
pf::Surface* MakeSurface(const pf::SurfaceDesc& desc) {
    pf::SurfaceDesc d = desc;
    pf::Surface* s = nullptr;
    if (GScreen.DirectDrawObject->CreateSurface(&d, &s) != pf::DD_OK) return nullptr;
    return s;
}

// A description for a surface the size of the screen (or the default size) with the given caps. It
// is used for the separate back surface and for both work surfaces.
pf::SurfaceDesc SizedDesc(uint32_t caps) {
    pf::SurfaceDesc d{};
    d.size = sizeof d;
    d.flags = pf::DDSD_CAPS | pf::DDSD_WIDTH | pf::DDSD_HEIGHT;
    d.width = uint32_t(ScreenWidthOrDefault());
    d.height = uint32_t(ScreenHeightOrDefault());
    d.caps.caps = caps;
    return d;
}

// Screen-sized scratch surface in system memory. The source colour key range 0 to 0 makes keyed
// copies from it skip pixels whose value is 0. A failed SetColorKey still returns the surface.
pf::Surface* MakeWorkSurface() {
    pf::Surface* s = MakeSurface(SizedDesc(pf::DDSCAPS_OFFSCREENPLAIN | pf::DDSCAPS_SYSTEMMEMORY));
    if (!s) return nullptr;
    pf::ColorKey key{0, 0};
    s->SetColorKey(pf::DDCKEY_SRCBLT, &key);
    return s;
}

// Used only for the log. A null surface, or caps without DDSCAPS_VIDEOMEMORY, reports
// SYSTEMMEMORY.
const char* MemoryName(pf::Surface* s) {
    pf::SurfaceCaps c{};
    if (s) s->GetCaps(&c);
    return (c.caps & pf::DDSCAPS_VIDEOMEMORY) ? "VIDEOMEMORY" : "SYSTEMMEMORY";
}

// The screen's pixel layout and depth from the display mode now shown.
void ReadScreenFormat() {
    pf::SurfaceDesc mode{};
    mode.size = sizeof mode;
    GScreen.DirectDrawObject->GetDisplayMode(&mode);
    GScreen.ScreenPixelFormat = mode.pixelFormat;
    ColorFormatFromPixelFormat(&GScreen.ScreenPixelFormat, &GScreen.ScreenColorFormat);
    // ScreenBits follows the mode actually shown. In a window this is the desktop's depth rather
    // than the depth requested.
    GScreen.ScreenBits = int(mode.pixelFormat.rgbBitCount);
}

// The copy method: whichever of BltFast and GDI BitBlt copied eight whole
// screens faster at this mode.
void TimeCopyMethods() {
    // Needs PrimarySurface and WorkSurface1 to exist, so it runs only after CreateMainSurfaces.
    // Both loops copy the whole screen from the primary into the work surface. Copy results are
    // ignored.
    int w = ScreenWidthOrDefault(), h = ScreenHeightOrDefault();
    pf::RECT whole{0, 0, w, h};
    int64_t t0 = GetUsCounter(0);
    for (int i = 0; i < 8; ++i) GScreen.WorkSurface1->BltFast(0, 0, GScreen.PrimarySurface, &whole, 0);
    int64_t bltFast = GetUsCounter(0) - t0;
    pf::HDC src = nullptr, dst = nullptr;
    GScreen.PrimarySurface->GetDC(&src);
    GScreen.WorkSurface1->GetDC(&dst);
    t0 = GetUsCounter(0);
    for (int i = 0; i < 8; ++i) pf::BitBlt(dst, 0, 0, w, h, src, 0, 0, pf::SRCCOPY);
    int64_t bitBlt = GetUsCounter(0) - t0;
    if (src) GScreen.PrimarySurface->ReleaseDC(src);
    if (dst) GScreen.WorkSurface1->ReleaseDC(dst);
    // A tie picks BitBlt. For example, BltFast taking 12000 µs against BitBlt taking 9000 µs sets
    // method 1, which is BitBlt.
    GScreen.SurfaceCopyMethod = bltFast < bitBlt ? 0 : 1;
    WriteAppLogFormat("サーフェス間転送には %s を使用します", GScreen.SurfaceCopyMethod == 0 ? "BltFast" : "BitBlt");
    WriteAppLogFormat("BitBlt:%.0lfμs   BltFast:%.0lfμs", double(bitBlt), double(bltFast));
}

// Later changes: a new display object and the display mode with its ladder
// of fallbacks. Returns the result so far (0 or -2).
int ReplaceObjectAndSetMode(int oldW, int oldH, int oldBits, int oldRefresh) {
    // The order matters here. Image parts are deleted first, then the cooperative level drops to
    // normal, and only then is the old object released. A failed re-creation ends the program.
    int result = 0;
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
    DeleteAllImageParts();
    GScreen.CooperativeFlags = pf::DDSCL_NORMAL;
    GScreen.DirectDrawObject->SetCooperativeLevel(MainWindow(), pf::DDSCL_NORMAL);
    GScreen.DirectDrawObject->Release();
    GScreen.DirectDrawObject = nullptr;
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
    if (CreateDirectDrawObject(&GScreen.DirectDrawObject) == -1)
        FatalErrorExit("DirectDrawオブジェクトの再作成に失敗しました、ソフトを終了します");
    bool windowed = IsWindowedMode() != 0;
    GScreen.CooperativeFlags = windowed ? WindowFlags() : FullScreenFlags();
    pf::HRESULT r = GScreen.DirectDrawObject->SetCooperativeLevel(MainWindow(), GScreen.CooperativeFlags);
    // A window requires DD_OK. Full screen also takes the other results in kAcceptedCooperative.
    if (windowed ? r != pf::DD_OK : !CooperativeAccepted(r))
        FatalErrorExit("DirectDrawの協調レベルの設定に失敗しました、ソフトを終了します");
    GScreen.DisplayModeChanged = 0;
    // A window keeps the desktop mode, so no display mode is set and the result is 0.
    if (windowed) return 0;
    WriteAppLog("画面解像度を変更します... ");
    pf::DirectDraw* dd = GScreen.DirectDrawObject;
    // The fallback ladder runs in this order. First the request with its refresh rate, then
    // refresh 0, then the previous width, height and depth (copied back into GScreen), then 640 x
    // 480 x 16. Only the last rung makes the result -2. Falling back to the old mode still returns
    // 0, and RequestScreenMode tells the cases apart by the final GScreen values.
    if (dd->SetDisplayMode(GScreen.ScreenWidth, GScreen.ScreenHeight, GScreen.ScreenBits, GScreen.RefreshRate, 0) !=
        pf::DD_OK) {
        GScreen.RefreshRate = 0;
        if (dd->SetDisplayMode(GScreen.ScreenWidth, GScreen.ScreenHeight, GScreen.ScreenBits, 0, 0) != pf::DD_OK) {
            GScreen.ScreenWidth = oldW, GScreen.ScreenHeight = oldH, GScreen.ScreenBits = oldBits;
            GScreen.RefreshRate = oldRefresh;
            if (dd->SetDisplayMode(oldW, oldH, oldBits, 0, 0) != pf::DD_OK) {
                result = -2;
                GScreen.ScreenWidth = 640, GScreen.ScreenHeight = 480, GScreen.ScreenBits = 16;
                GScreen.RefreshRate = 0;
                if (dd->SetDisplayMode(640, 480, 16, 0, 0) != pf::DD_OK)
                    FatalErrorExit("予期せぬ画面モード変更不能現象が起きました2\n");
            }
        }
    }
    // Set whenever any rung succeeded. ReleaseDirectDrawObject uses it to decide whether to
    // restore the desktop mode.
    GScreen.DisplayModeChanged = 1;
    WriteAppLog("成功しました\n");
    return result;
}

// The first set-up: the mode asked for, then the previous values, then
// 640 x 480 x 16. Returns 0, -1 or -2.
int FirstSetUp(int oldW, int oldH, int oldBits, int oldRefresh, int newW, int newH, int newBits) {
    // In full screen the window style is applied before each attempt. ApplyScreenSettings itself
    // retries once with refresh 0.
    bool full = !IsWindowedMode();
    if (full) ApplyWindowStyle();
    if (ApplyScreenSettings() == 0) return 0;
    GScreen.ScreenWidth = oldW, GScreen.ScreenHeight = oldH, GScreen.ScreenBits = oldBits;
    GScreen.RefreshRate = oldRefresh;
    if (full) ApplyWindowStyle();
    // The second attempt is skipped when it would repeat the same width, height and depth with
    // refresh 0, which the first attempt's own retry already tried. Success here returns -1.
    if (!(oldW == newW && oldH == newH && oldBits == newBits && oldRefresh == 0) && ApplyScreenSettings() == 0)
        return -1;
    GScreen.ScreenWidth = 640, GScreen.ScreenHeight = 480, GScreen.ScreenBits = 16;
    GScreen.RefreshRate = 0;
    if (full) ApplyWindowStyle();
    // Returns -2 when 640 x 480 x 16 succeeds; if even that fails, the program ends.
    if (ApplyScreenSettings() != 0) FatalErrorExit("予期せぬ画面モード変更不能現象が起きました\n");
    return -2;
}

}  // namespace

// An argument of -1 keeps the current value. The return is 0, or -1 or -2 from the set-up path
// that ran.
int ChangeScreenMode(int width, int height, int bits, int force, int refresh) {
    uint32_t transColor = 0;
    // The transparent colour is saved only once DirectDraw is ready, and it is written back after
    // the graphics restart.
    if (GScreen.DirectDrawReady) transColor = GetDrawState()->TransColor;
    if (width == -1) width = GScreen.ScreenWidth;
    if (height == -1) height = GScreen.ScreenHeight;
    if (bits == -1) bits = GScreen.ScreenBits;
    if (refresh == -1) refresh = GScreen.RefreshRate;
    // Without force, asking for the mode already set does nothing and returns 0.
    if (!force && width == GScreen.ScreenWidth && height == GScreen.ScreenHeight && bits == GScreen.ScreenBits &&
        refresh == GScreen.RefreshRate)
        return 0;
    WriteAppLog("画面モード変更処理を開始します\n");
    IndentAppLog();
    char face[256] = {0};
    int fontSize = 0, fontThickness = 0;
    bool hadFont = false;
    // The default font's face, size and thickness are kept only if they can be read. They are
    // reapplied after StartUpGraphics.
    int font = QueryDefaultFontHandle();
    if (IsFontHandleValid(font) == 1 && QueryFontHandleParams(face, &fontSize, &fontThickness, font) == 0)
        hadFont = true;
    int oldW = GScreen.ScreenWidth, oldH = GScreen.ScreenHeight, oldBits = GScreen.ScreenBits;
    int oldRefresh = GScreen.RefreshRate;
    // The new values are stored before the object check. A call made before the display object
    // exists therefore only records the mode for the later set-up.
    GScreen.ScreenWidth = width, GScreen.ScreenHeight = height, GScreen.ScreenBits = bits;
    GScreen.RefreshRate = refresh;
    if (!GScreen.DirectDrawObject) {
        OutdentAppLog();
        return 0;
    }
    // Teardown order: handles, graphics, Direct3D, palette, then main surfaces. All of it runs
    // before the object or the mode changes.
    DeleteAllGraphHandles(0);
    ShutDownGraphics();
    ShutDownDirect3D();
    ReleaseScreenPalette();
    DestroyMainSurfaces();

    // Before DirectDraw is ready, this is the first set-up on the existing object. After that,
    // every change replaces the object.
    int result = GScreen.DirectDrawReady ? ReplaceObjectAndSetMode(oldW, oldH, oldBits, oldRefresh)
                                         : FirstSetUp(oldW, oldH, oldBits, oldRefresh, width, height, bits);

    // The format is read back after the change, so the colour masks and ScreenBits match whichever
    // fallback succeeded.
    ReadScreenFormat();
    WriteAppLog("カラー情報\n");
    IndentAppLog();
    WriteAppLogFormat("A:%08x R:%08x G:%08x B:%08x\n", GScreen.ScreenColorFormat.AlphaMask,
                      GScreen.ScreenColorFormat.RedMask, GScreen.ScreenColorFormat.GreenMask,
                      GScreen.ScreenColorFormat.BlueMask);
    OutdentAppLog();
    if (IsWindowedMode()) ApplyWindowStyle();
    CreateMainSurfaces();
    // Direct3D starts only when it isn't turned off and the back buffer is not in system memory.
    // This matches the 3D-device caps that CreateMainSurfaces gives video-memory surfaces.
    if (!GScreen.Direct3DOff && !GScreen.BackBufferInSystemMemory) StartUpDirect3D();
    StartUpGraphics();
    if (hadFont) SetDefaultFontSizeThick(face, fontSize, fontThickness);
    StartUpDebugConsole();
    CreateScreenPalette();
    // The copy method is timed again for every mode, since the surfaces just changed.
    TimeCopyMethods();
    if (!IsWindowedMode()) pf::Sleep(100);
    if (GScreen.DirectDrawReady) GetDrawState()->TransColor = transColor;
    OutdentAppLog();
    WriteAppLog("画面モード変更処理は正常に終了しました\n");
    PumpMessages();
    ResetFlipCount();
    return result;
}

// The return is derived from the final GScreen values, and ChangeScreenMode's result is ignored.
// Getting the request gives 0, and keeping the old mode gives -1. For example, asking for 1024 x
// 768 x 32 from 800 x 600 x 16 and ending back at 800 x 600 x 16 returns -1. Landing on 640 x 480
// x 16 with refresh 0 returns -2, and any other result returns -1.
int RequestScreenMode(int width, int height, int bits, int refresh) {
    if (width == -1) width = GScreen.ScreenWidth;
    if (height == -1) height = GScreen.ScreenHeight;
    if (bits == -1) bits = GScreen.ScreenBits;
    if (refresh == -1) refresh = GScreen.RefreshRate;
    int oldW = GScreen.ScreenWidth, oldH = GScreen.ScreenHeight, oldBits = GScreen.ScreenBits;
    int oldRefresh = GScreen.RefreshRate;
    DeleteAllGraphHandles(0);
    ChangeScreenMode(width, height, bits, 0, refresh);
    if (GScreen.ScreenWidth == width && GScreen.ScreenHeight == height && GScreen.ScreenBits == bits &&
        GScreen.RefreshRate == refresh)
        return 0;
    if (GScreen.ScreenWidth == oldW && GScreen.ScreenHeight == oldH && GScreen.ScreenBits == oldBits &&
        GScreen.RefreshRate == oldRefresh)
        return -1;
    if (GScreen.ScreenWidth == 640 && GScreen.ScreenHeight == 480 && GScreen.ScreenBits == 16 &&
        GScreen.RefreshRate == 0)
        return -2;
    return -1;
}

// A flag of 0 puts the back buffer in system memory. A forced change with unchanged values
// rebuilds the surfaces with the new placement. Without a display object the flag is only
// recorded.
int SetUseVideoMemoryBackBuffer(int flag) {
    GScreen.BackBufferInSystemMemory = flag == 0;
    if (!GScreen.DirectDrawObject) return 0;
    int screen = GetDrawScreenHandle();
    DeleteAllGraphHandles(0);
    ChangeScreenMode(-1, -1, -1, 1, -1);
    // The draw screen is selected again only when its handle was -4 or -2.
    if (screen == -4 || screen == -2) ChangeDrawScreen(screen);
    return 0;
}

// Each null output pointer is skipped. The refresh rate comes from GScreen, not from a parameter,
// and a failed first SetDisplayMode resets it to 0 there.
int SetCooperativeAndDisplayMode(pf::DirectDraw* object, int desktopWidth, int desktopHeight, int width, int height,
                                 int bits, int* outBits, uint32_t* outCooperativeFlags, int windowed, int* modeChanged,
                                 pf::HWND window) {
    WriteAppLogFormat("画面モードの変更処理を開始します %u x %u  %u bit ", unsigned(width), unsigned(height),
                      unsigned(bits));
    IndentAppLog();
    if (GScreen.MultiThreadCooperative) WriteAppLog("協調レベルはマルチスレッド対応にします\n");
    if (windowed) {
        WriteAppLog("ウインドウモードにします\n");
        // A window larger than the desktop ends the program, because it cannot fit.
        if (width > desktopWidth || height > desktopHeight)
            FatalErrorExit("デスクトップ画面のサイズが足りません、ソフトを終了します");
        // Leaving full screen restores the desktop mode before the window's cooperative level is
        // set.
        if (modeChanged && *modeChanged) {
            WriteAppLog("フルスクリーンモードから抜けます\n");
            object->RestoreDisplayMode();
            *modeChanged = 0;
        }
        pf::HDC screen = pf::GetDC(nullptr);
        // The desktop depth is bits per pixel times planes, for example 32 x 1 = 32.
        int depth = pf::GetDeviceCaps(screen, pf::BITSPIXEL) * pf::GetDeviceCaps(screen, pf::PLANES);
        pf::ReleaseDC(nullptr, screen);
        // A 24-bit desktop, or a 24-bit full-screen request below, returns -1 before any
        // cooperative level is set.
        if (depth == 24) {
            OutdentAppLog();
            return -1;
        }
        if (outBits) *outBits = depth;
        uint32_t flags = WindowFlags();
        if (object->SetCooperativeLevel(window, flags) != pf::DD_OK) {
            OutdentAppLog();
            FatalErrorExit("DirectDrawの協調レベルの設定に失敗しました、ソフトを終了します");
        }
        if (outCooperativeFlags) *outCooperativeFlags = flags;
    } else {
        if (bits == 24) {
            OutdentAppLog();
            return -1;
        }
        WriteAppLog("画面解像度を変更します... ");
        uint32_t flags = FullScreenFlags();
        if (!CooperativeAccepted(object->SetCooperativeLevel(window, flags))) {
            OutdentAppLog();
            FatalErrorExit("DirectDrawの協調レベルの設定に失敗しました、ソフトを終了します");
        }
        if (outCooperativeFlags) *outCooperativeFlags = flags;
        // If the refresh rate is rejected, the call retries with refresh 0. If that also fails it
        // returns -1, leaving the exclusive level set and modeChanged untouched.
        if (object->SetDisplayMode(width, height, bits, GScreen.RefreshRate, 0) != pf::DD_OK) {
            GScreen.RefreshRate = 0;
            if (object->SetDisplayMode(width, height, bits, 0, 0) != pf::DD_OK) {
                WriteAppLog("画面モードの変更に失敗しました\n");
                OutdentAppLog();
                return -1;
            }
        }
        if (outBits) *outBits = bits;
        if (modeChanged) *modeChanged = 1;
        WriteAppLog("成功しました\n");
    }
    OutdentAppLog();
    WriteAppLog("画面モードの変更は正常に終了しました \n");
    return 0;
}

// Zero dimensions or depth are replaced with 640, 480 and 16 first. ScreenBits, CooperativeFlags
// and DisplayModeChanged receive the outcome, so in a window ScreenBits becomes the desktop depth.
int ApplyScreenSettings(void) {
    if (!GScreen.DirectDrawObject) return -1;
    if (!GScreen.ScreenWidth) GScreen.ScreenWidth = 640;
    if (!GScreen.ScreenHeight) GScreen.ScreenHeight = 480;
    if (!GScreen.ScreenBits) GScreen.ScreenBits = 16;
    return SetCooperativeAndDisplayMode(GScreen.DirectDrawObject, DesktopWidth(), DesktopHeight(), GScreen.ScreenWidth,
                                        GScreen.ScreenHeight, GScreen.ScreenBits, &GScreen.ScreenBits,
                                        &GScreen.CooperativeFlags, IsWindowedMode(), &GScreen.DisplayModeChanged,
                                        MainWindow());
}

int RestoreDesktopDisplayMode(void) {
    if (!GScreen.DirectDrawObject) return -1;
    // Only an exclusive cooperative level has a mode to undo. DisplayModeChanged is cleared either
    // way.
    if (GScreen.CooperativeFlags & pf::DDSCL_EXCLUSIVE) {
        GScreen.DirectDrawObject->SetCooperativeLevel(MainWindow(), pf::DDSCL_NORMAL);
        GScreen.DirectDrawObject->RestoreDisplayMode();
    }
    GScreen.DisplayModeChanged = 0;
    WriteAppLog("画面モードを元に戻す処理は正常に終了しました\n");
    return 0;
}

int CreateMainSurfaces(void) {
    // Returns -1 if a primary already exists, so DestroyMainSurfaces must run first.
    if (!GScreen.DirectDrawObject || GScreen.PrimarySurface) return -1;
    WriteAppLog("DirectDraw メインサーフェスの作成を行います\n");
    IndentAppLog();
    bool windowed = IsWindowedMode() != 0;
    bool systemBack = GScreen.BackBufferInSystemMemory != 0;
    int w = ScreenWidthOrDefault(), h = ScreenHeightOrDefault();
    pf::RECT whole{0, 0, w, h};
    // Full screen with a video-memory back buffer uses a flipping chain. Otherwise a single
    // primary gets a separate offscreen back surface.
    if (!windowed && !systemBack) {
        uint32_t total = 0, free = 0;
        pf::SurfaceCaps vm{pf::DDSCAPS_VIDEOMEMORY, 0, 0, 0};
        GScreen.DirectDrawObject->GetAvailableVidMem(&vm, &total, &free);
        uint64_t screenBytes = uint64_t(w) * uint64_t(h) * uint64_t(ScreenBitsOrDefault() / 8);
        pf::SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = pf::DDSD_CAPS | pf::DDSD_BACKBUFFERCOUNT;
        d.caps.caps = pf::DDSCAPS_PRIMARYSURFACE | pf::DDSCAPS_FLIP | pf::DDSCAPS_COMPLEX | pf::DDSCAPS_3DDEVICE;
        // Two back buffers need at least 0x800000 bytes of video memory in total and room for
        // eight screens. For example, 800 x 600 x 16 is 960,000 bytes per screen, and eight times
        // that is 7,680,000, so 16 MiB of video memory gives 2.
        d.backBufferCount = total >= 0x800000u && uint64_t(total) >= 8 * screenBytes ? 2 : 1;
        GScreen.PrimarySurface = MakeSurface(d);
        if (!GScreen.PrimarySurface) FatalErrorExit("プライマリサーフェスの作成に失敗しました");
        pf::SurfaceCaps back{pf::DDSCAPS_BACKBUFFER, 0, 0, 0};
        if (GScreen.PrimarySurface->GetAttachedSurface(&back, &GScreen.BackSurface) != pf::DD_OK)
            FatalErrorExit("バックバッファのポインタ取得に失敗しました");
        // Three fill-and-flip passes clear every buffer of a chain of up to three.
        for (int i = 0; i < 3; ++i) {
            ColorFill(GScreen.BackSurface, &whole, pf::DDBLT_WAIT);
            GScreen.PrimarySurface->Flip(nullptr, pf::DDFLIP_NOVSYNC);
        }
    } else {
        pf::SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = pf::DDSD_CAPS;
        // The primary is marked as a 3D device only in a window whose back surface is in video
        // memory.
        d.caps.caps = pf::DDSCAPS_PRIMARYSURFACE | (windowed && !systemBack ? pf::DDSCAPS_3DDEVICE : 0u);
        GScreen.PrimarySurface = MakeSurface(d);
        if (!GScreen.PrimarySurface) FatalErrorExit("プライマリサーフェスの作成に失敗しました");
        uint32_t backCaps = pf::DDSCAPS_OFFSCREENPLAIN | (systemBack ? pf::DDSCAPS_SYSTEMMEMORY : pf::DDSCAPS_3DDEVICE);
        GScreen.BackSurface = MakeSurface(SizedDesc(backCaps));
        if (!GScreen.BackSurface) FatalErrorExit("バックサーフェスの作成に失敗しました");
        ColorFill(GScreen.BackSurface, &whole, pf::DDBLT_WAIT);
        // In full screen the primary is filled directly, while a window's primary is left alone
        // here.
        if (!windowed) ColorFill(GScreen.PrimarySurface, &whole, pf::DDBLT_WAIT);
    }
    // The clipper keeps copies to a window's primary on the window.
    if (windowed && GScreen.Clipper) GScreen.PrimarySurface->SetClipper(GScreen.Clipper);
    // Both work surfaces are required; a failure ends the program.
    GScreen.WorkSurface1 = MakeWorkSurface();
    if (!GScreen.WorkSurface1) FatalErrorExit("作業用サーフェスの作成に失敗しました");
    GScreen.WorkSurface2 = MakeWorkSurface();
    if (!GScreen.WorkSurface2) FatalErrorExit("作業用サーフェス２の作成に失敗しました");
    // The lock table and count are cleared because they referred to the surfaces just replaced.
    std::memset(GScreen.ScreenLocks, 0, sizeof GScreen.ScreenLocks);
    GScreen.ScreenLockCount = 0;
    WriteAppLog("各スクリーンメモリの配置位置\n");
    IndentAppLog();
    WriteAppLogFormat("PrimaryBuffer : %s  ", MemoryName(GScreen.PrimarySurface));
    WriteAppLogFormat("BaskBuffer : %s  ", MemoryName(GScreen.BackSurface));
    OutdentAppLog();
    OutdentAppLog();
    WriteAppLog("DirectDraw メインサーフェスの作成は正常に終了しました\n");
    return 0;
}

// The clipper is detached, then the back surface is released before the primary. The target is
// cleared if it pointed at either, so later code sees null rather than a released surface.
int DestroyMainSurfaces(void) {
    if (!GScreen.DirectDrawObject) return -1;
    if (GScreen.PrimarySurface) {
        WriteAppLog("メインサーフェスを破棄をします... 完了しました\n");
        GScreen.PrimarySurface->SetClipper(nullptr);
        if (GScreen.BackSurface) GScreen.BackSurface->Release();
        GScreen.PrimarySurface->Release();
    }
    if (GScreen.WorkSurface1) GScreen.WorkSurface1->Release();
    if (GScreen.WorkSurface2) GScreen.WorkSurface2->Release();
    if (GScreen.TargetSurface == GScreen.PrimarySurface || GScreen.TargetSurface == GScreen.BackSurface)
        GScreen.TargetSurface = nullptr;
    GScreen.PrimarySurface = GScreen.BackSurface = GScreen.WorkSurface1 = GScreen.WorkSurface2 = nullptr;
    return 0;
}

int RestoreLostMainSurfaces(void) {
    if (!GScreen.DirectDrawObject) return -1;
    // While drawing is disabled, nothing is restored and 0 is returned.
    if (GetDrawState()->DrawDisabled) return 0;
    // The work surfaces are scratch that the copies and the flood fill lock.
    for (pf::Surface* s : {GScreen.PrimarySurface, GScreen.BackSurface, GScreen.WorkSurface1, GScreen.WorkSurface2})
        if (s && s->IsLost() == pf::DDERR_SURFACELOST) s->Restore();
    return 0;
}

int ReleaseDirectDrawObject(void) {
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
    if (!GScreen.DirectDrawObject) {
        WriteAppLog("既に解放されています\n");
        return 0;
    }
    // Surface-data surfaces go first, while the object that made them still exists. The desktop
    // mode is restored only in full screen after a change.
    ReleaseAllSurfaceDataSurfaces();
    if (!IsWindowedMode() && GScreen.DisplayModeChanged) {
        GScreen.DirectDrawObject->SetCooperativeLevel(MainWindow(), pf::DDSCL_NORMAL);
        GScreen.DirectDrawObject->RestoreDisplayMode();
        GScreen.DisplayModeChanged = 0;
    }
    if (GScreen.Palette) GScreen.Palette->Release();
    if (GScreen.Clipper) GScreen.Clipper->Release();
    GScreen.DirectDrawObject->Release();
    GScreen.Palette = nullptr;
    GScreen.Clipper = nullptr;
    GScreen.DirectDrawObject = nullptr;
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
    return 0;
}

// Does nothing when an object exists. The mode-set result is ignored, and null outBits leaves
// ScreenBits to ReadScreenFormat. Main surfaces are not created here, and a window also gets a new
// clipper.
int RecreateDirectDrawObject(void) {
    if (GScreen.DirectDrawObject) return 0;
    if (CreateDirectDrawObject(&GScreen.DirectDrawObject) == -1)
        FatalErrorExit("DirectDraw オブジェクトの作成処理時にエラーが発生しました");
    SetCooperativeAndDisplayMode(GScreen.DirectDrawObject, DesktopWidth(), DesktopHeight(), ScreenWidthOrDefault(),
                                 ScreenHeightOrDefault(), ScreenBitsOrDefault(), nullptr, &GScreen.CooperativeFlags,
                                 IsWindowedMode(), &GScreen.DisplayModeChanged, MainWindow());
    // A window follows a desktop whose depth changed: drawing must use the
    // layout the new surfaces have.
    ReadScreenFormat();
    RecreateAllSurfaceDataSurfaces();
    if (IsWindowedMode() && CreateScreenClipper(GScreen.DirectDrawObject, &GScreen.Clipper, MainWindow()) == -1)
        FatalErrorExit("クリッパーオブジェクトの作成失敗しました");
    return 0;
}

// Only an 8-bit screen has a palette. The entries are saved around CreateScreenPalette and written
// back, so ApplyScreenPalette shows the previous colours.
int RecreatePaletteKeepEntries(void) {
    if (GScreen.ScreenBits != 8) return 0;
    pf::PaletteEntry kept[256];
    std::memcpy(kept, GScreen.PaletteEntries, sizeof kept);
    CreateScreenPalette();
    std::memcpy(GScreen.PaletteEntries, kept, sizeof kept);
    ApplyScreenPalette();
    return 0;
}

// In a window the primary is filled only over the client rectangle at its desktop position. A
// missing primary or a failed fill ends the program.
int ClearScreenSurfaces(void) {
    WaitWhileInactive();
    int client[4] = {0, 0, 0, 0};
    if (IsWindowedMode()) GetClientScreenRect(client);
    int w = ScreenWidthOrDefault(), h = ScreenHeightOrDefault();
    pf::RECT front{client[0], client[1], client[0] + w, client[1] + h};
    pf::BltFx fx{0};
    if (!GScreen.PrimarySurface ||
        GScreen.PrimarySurface->Blt(&front, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx) != pf::DD_OK)
        FatalErrorExit("プライマリサーフェスの画像情報初期化に失敗しました");
    pf::RECT whole{0, 0, w, h};
    if (IsWindowedMode()) {
        ColorFill(GScreen.BackSurface, &whole, 0);
    } else {
        // In full screen each attached buffer of the flip chain is filled. The lambda captures
        // nothing, which lets it serve as the enumeration callback, and the rectangle arrives
        // through the context pointer.
        GScreen.PrimarySurface->EnumAttachedSurfaces(&whole, [](pf::Surface* s, pf::SurfaceDesc*, void* rect) {
            ColorFill(s, static_cast<pf::RECT*>(rect), 0);
            return pf::DDENUMRET_OK;
        });
    }
    return 0;
}

// PresentCount is a 64-bit counter of presents. ChangeScreenMode zeroes it after every change,
// CountFlip adds one, and GetFlipCount reads it.
int ResetFlipCount(void) {
    GScreen.PresentCount = 0;
    return 0;
}
int CountFlip(void) {
    ++GScreen.PresentCount;
    return 0;
}
uint64_t GetFlipCount(void) { return GScreen.PresentCount; }
