// The main window: its creation with the double-start check, the timer
// test, the random seed and the first pumping; its destruction; fitting the
// client area to the screen.
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/window_state.h"
#include "graphics/graphics_hooks.h"
#include "input/input_hooks.h"
#include "movra.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"
#include "platform/window/window.h"

using movra::core::AppLog;
using movra::core::CoreState;
using movra::core::WindowSystemState;
namespace pf = platform;

namespace movra::core {

const WindowStyle kWindowedStyles[5] = {
    {0x80CA0000, 0x300}, {0x80080000, 0x300}, {0x80080000, 0}, {0x80CA0000, 0x80}, {0x80080000, 0x80},
};

}  // namespace movra::core

namespace {

const char kClassName[] = "Movra";

// MainWindowProc takes the public, opaque window handle; the window system
// calls class procedures with its own. Calling one through a pointer to the
// other's type is undefined, so the class gets this forwarder of the exact
// procedure type.
pf::LRESULT ClassWindowProc(pf::HWND window, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam) {
    return MainWindowProc(window, message, wParam, lParam);
}

// Copies aside the settings that outlive window creation, clears the
// record and puts them back.
void ClearStateKeepingSettings() {
    WindowSystemState& st = CoreState();
    WindowSystemState kept{};
    kept.region = st.region;
    kept.styleIndex = st.styleIndex;
    kept.windowed = st.windowed;
    kept.altEnterAllowed = st.altEnterAllowed;
    kept.altEnterCallback = st.altEnterCallback;
    kept.altEnterArgument = st.altEnterArgument;
    kept.doubleStartAllowed = st.doubleStartAllowed;
    std::memcpy(kept.caption, st.caption, sizeof kept.caption);
    kept.runInBackground = st.runInBackground;
    kept.iconId = st.iconId;
    kept.menu = st.menu;
    kept.menuInUse = st.menuInUse;
    kept.menuCallback = st.menuCallback;
    kept.menuId = st.menuId;
    kept.directxVersion = st.directxVersion;
    kept.osCode = st.osCode;
    kept.userHook = st.userHook;
    kept.initialX = st.initialX;
    kept.initialY = st.initialY;
    kept.initialPositionSet = st.initialPositionSet;
    kept.noGraphics = st.noGraphics;
    // COM was started just before the window: the shutdown must still end it.
    kept.comStarted = st.comStarted;
    // Dropped names from an earlier run are the library's to free.
    for (int i = 0; i < st.droppedFileCount && i < 1000; ++i) std::free(st.droppedFiles[i]);
    st = kept;
    auto& log = AppLog();
    log.opened = false;
    log.indent = 0;
    log.midLine = 0;
}

// Looks for another running program and claims the lock in the same step,
// so that two programs started together cannot both miss each other. A
// second start ends the program unless it is allowed.
void CheckDoubleStart(const WindowSystemState& st) {
    WriteAppLog("ソフトの２重起動検査... ");
    bool another = pf::FindWindowA(kClassName, nullptr) != nullptr || !pf::ClaimWindowClassLock(kClassName);
    if (another) {
        if (!st.doubleStartAllowed) {
            WriteAppLog("２重起動されています、ソフトを終了します\n");
            std::exit(0);
        }
        WriteAppLog("２重起動されていますが続行します\n");
    } else {
        WriteAppLog("２重起動はされていませんでした\n");
    }
}

void LogMemoryStatus() {
    pf::MEMORYSTATUS mem{};
    pf::GlobalMemoryStatus(&mem);
    WriteAppLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", double(mem.dwTotalPhys) / 1048576.0,
                      double(mem.dwAvailPhys) / 1048576.0);
}

// Loads the menu resource asked for, if any; a menu that fails to load is
// given up.
void LoadRequestedMenu(WindowSystemState& st) {
    if (st.menuInUse) {
        st.menu = pf::LoadMenuA(st.instance, uintptr_t(st.menuId & 0xFFFF));
        st.menuId = 0;
        if (!st.menu) st.menuInUse = 0;
    } else {
        st.menu = nullptr;
    }
}

bool RegisterMainWindowClass(const WindowSystemState& st) {
    // The program's own icons are icon files; the graphics core reads them.
    pf::SetIconImageReader(ReadIconImage);
    WriteAppLog("ウインドウクラスを登録します... ");
    pf::WNDCLASSA wc{};
    wc.style = pf::CS_HREDRAW | pf::CS_VREDRAW;
    wc.lpfnWndProc = ClassWindowProc;
    wc.hInstance = st.instance;
    wc.hIcon = pf::LoadIconA(st.instance, st.iconId ? uintptr_t(st.iconId & 0xFFFF) : uintptr_t(pf::IDI_APPLICATION));
    wc.hCursor = pf::LoadCursorA(nullptr, pf::IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kClassName;
    if (!pf::RegisterClassA(&wc)) {
        WriteAppLog("ウインドウクラスの登録に失敗しました\n");
        return false;
    }
    WriteAppLog("登録に成功しました\n");
    return true;
}

// A framed window of the chosen style with a w x h client area, centred on
// the desktop unless a position was set.
pf::HWND CreateFramedWindow(WindowSystemState& st, int w, int h) {
    WriteAppLog("ウインドウモード起動用のウインドウを作成します\n");
    st.cursorShown = 1;
    const auto& s = movra::core::kWindowedStyles[st.styleIndex];
    uint32_t style = s.style | (st.altEnterAllowed == 1 ? uint32_t(pf::WS_MAXIMIZEBOX) : 0u);
    pf::RECT r{0, 0, w, h};
    pf::AdjustWindowRectEx(&r, style, true, s.exStyle);
    r.left -= 3, r.top -= 3, r.right += 3, r.bottom += 3;
    int dx = (st.desktopWidth - w) / 2, dy = (st.desktopHeight - h) / 2;
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    int x = st.initialPositionSet ? st.initialX : r.left;
    int y = st.initialPositionSet ? st.initialY : r.top;
    return pf::CreateWindowExA(s.exStyle, kClassName, st.caption, style, x, y, r.right - r.left, r.bottom - r.top,
                               nullptr, st.menu, st.instance, nullptr);
}

pf::HWND CreateFullScreenWindow(WindowSystemState& st, int w, int h) {
    WriteAppLog("フルスクリーンモード用のウインドウを作成します\n");
    st.cursorShown = 0;
    return pf::CreateWindowExA(pf::WS_EX_TOPMOST, kClassName, st.caption, pf::WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                               st.instance, nullptr);
}

// Records the client area in screen coordinates.
void RecordClientRect(WindowSystemState& st, pf::HWND window) {
    pf::RECT c{};
    pf::GetClientRect(window, &c);
    pf::POINT a{c.left, c.top}, b{c.right, c.bottom};
    pf::ClientToScreen(window, &a);
    pf::ClientToScreen(window, &b);
    st.clientRect[0] = a.x, st.clientRect[1] = a.y, st.clientRect[2] = b.x, st.clientRect[3] = b.y;
}

// Counts how often each clock changes while messages are pumped and keeps
// the performance counter only if it changes at least as often as the
// multimedia timer.
void ChooseFinerClock(WindowSystemState& st, const pf::TimeCaps& caps) {
    WriteAppLog("タイマーの精度を検査します\n");
    uint32_t lastMs = pf::timeGetTime();
    int64_t lastPerf = 0;
    pf::QueryPerformanceCounter(&lastPerf);
    int msChanges = 0, perfChanges = 0;
    int r = PumpMessages();
    while (msChanges < 60 && perfChanges < 60 && r == 0) {
        uint32_t ms = pf::timeGetTime();
        int64_t perf = 0;
        pf::QueryPerformanceCounter(&perf);
        if (ms != lastMs) ++msChanges, lastMs = ms;
        if (perf != lastPerf) ++perfChanges, lastPerf = perf;
        r = PumpMessages();
    }
    WriteAppLogFormat("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d", msChanges,
                      perfChanges);
    if (msChanges > perfChanges) {
        WriteAppLogFormat("マルチメディアタイマーを使用します タイマー分解能 : %d.00 ms ", int(caps.periodMin));
        st.highResCounter = 0;
    } else {
        WriteAppLogFormat("パフォーマンスカウンターを使用します タイマー分解能 : %lf KHz ",
                          double(st.counterFrequency) * 0.001);
    }
}

void SetUpTimers(WindowSystemState& st) {
    int64_t freq = 0;
    pf::QueryPerformanceFrequency(&freq);
    st.counterFrequency = freq;
    st.highResCounter = freq != 0 ? 1 : 0;
    pf::TimeCaps caps{};
    pf::timeGetDevCaps(&caps);
    pf::timeBeginPeriod(caps.periodMin);
    if (st.highResCounter) ChooseFinerClock(st, caps);
}

// MOVRA_RANDOM_SEED fixes the seed, so that a run can be repeated exactly.
void SeedRandomNumbers() {
    const char* fixedSeed = std::getenv("MOVRA_RANDOM_SEED");
    SeedMersenneTwister(fixedSeed && *fixedSeed ? uint32_t(std::strtoul(fixedSeed, nullptr, 0))
                                                : uint32_t(GetMsCounter(0)));
}

}  // namespace

int CreateMainWindow(void) {
    ClearStateKeepingSettings();
    WindowSystemState& st = CoreState();
    st.instance = pf::GetModuleHandleA(nullptr);

    CheckDoubleStart(st);
    LogMemoryStatus();
    LoadRequestedMenu(st);

    st.desktopWidth = pf::GetSystemMetrics(pf::SM_CXSCREEN);
    st.desktopHeight = pf::GetSystemMetrics(pf::SM_CYSCREEN);
    st.desktopBits = pf::GetDesktopBitsPerPixel();
    int w = 640, h = 480;
    GetScreenResolution(&w, &h);

    if (!RegisterMainWindowClass(st)) {
        pf::ReleaseWindowClassLock(kClassName);
        return -1;
    }
    if (st.caption[0] == '\0') std::strcpy(st.caption, kClassName);
    pf::HWND window = st.windowed ? CreateFramedWindow(st, w, h) : CreateFullScreenWindow(st, w, h);
    if (!window) {
        WriteAppLog("ウインドウの作成に失敗しました\n");
        pf::UnregisterClassA(kClassName, st.instance);
        pf::ReleaseWindowClassLock(kClassName);
        return -1;
    }
    st.window = window;
    st.windowCreated = 1;
    st.closePosted = 0;
    st.windowDestroyed = 0;
    st.active = 1;

    if (!st.windowed) {
        WriteAppLog("カーソルを不可視にしました\n");
        pf::SetCursor(nullptr);
    }
    WriteAppLog("ＩＭＥを無効にしました\n");
    pf::WINNLSEnableIME(window, false);
    if (st.windowed) RecordClientRect(st, window);

    SetUpTimers(st);
    SeedRandomNumbers();
    uint32_t begin = uint32_t(GetMsCounter(0));
    do {
        PumpMessages();
    } while (uint32_t(GetMsCounter(0)) - begin < 200);

    FitWindowToScreen();
    return 0;
}

int DestroyMainWindow(void) {
    WindowSystemState& st = CoreState();
    if (!st.windowCreated || !st.window) return 0;
    if (st.windowDestroyed) {
        // Closed by the user: the rest is left to the process end, but the
        // class and the instance lock go, so the library can start again.
        pf::UnregisterClassA(kClassName, st.instance);
        pf::ReleaseWindowClassLock(kClassName);
        return 0;
    }
    if (st.messageHook) {
        pf::UnhookWindowsHookEx(st.messageHook);
        pf::FreeLibrary(st.hookLibrary);
        st.messageHook = nullptr;
        st.hookLibrary = nullptr;
    }
    SetWindowRegionFromImageFile(nullptr);
    if (st.menu) {
        pf::SetMenu(st.window, nullptr);
        pf::DestroyMenu(st.menu);
        st.menu = nullptr;
    }
    if (!st.closePosted) {
        st.closePosted = 1;
        pf::PostMessageA(st.window, pf::WM_CLOSE, 0, 0);
    }
    // Bounded: once the window is gone and one more pass saw no quit, stop.
    bool gone = false;
    while (PumpMessages() == 0) {
        if (!pf::IsWindow(st.window)) {
            if (gone) break;
            gone = true;
        }
    }
    // WM_QUIT seen earlier ends the pumping before WM_CLOSE is taken; the
    // window must still go, or its class and lock would outlive it.
    if (pf::IsWindow(st.window)) pf::DestroyWindow(st.window);
    RemoveAllKeyStringInputs();
    if (st.backgroundBitmap) DeleteDIBGraph(st.backgroundBitmap);
    st.backgroundBitmap = nullptr;
    pf::UnregisterClassA(kClassName, st.instance);
    pf::ReleaseWindowClassLock(kClassName);
    ClearDroppedFiles();
    return 0;
}

int FitWindowToScreen(void) {
    WindowSystemState& st = CoreState();
    int w = 640, h = 480;
    GetScreenResolution(&w, &h);
    pf::RECT wr{}, cr{};
    pf::GetWindowRect(st.window, &wr);
    if (!pf::GetClientRect(st.window, &cr)) return 0;
    pf::MoveWindow(st.window, wr.left, wr.top, (wr.right - wr.left) - (cr.right - cr.left) + w,
                   (wr.bottom - wr.top) - (cr.bottom - cr.top) + h, true);
    if (st.windowed == 1 && st.styleApplied == 0) {
        st.styleApplied = 1;
        ApplyWindowStyle();
    }
    return 0;
}

int OnClientMoved(intptr_t position) {
    WindowSystemState& st = CoreState();
    pf::RECT cr{};
    if (!pf::GetClientRect(st.window, &cr)) return 0;
    int x = int16_t(position & 0xFFFF), y = int16_t((position >> 16) & 0xFFFF);
    st.clientRect[0] = x, st.clientRect[1] = y;
    st.clientRect[2] = x + cr.right, st.clientRect[3] = y + cr.bottom;
    if (GetDrawScreenHandle() == -4) {
        // The mask follows the target place, so it is off during the change.
        int maskUse = IsMaskScreenUsed();
        if (maskUse) ChangeMaskScreenUse(0);
        SetDrawTargetPlace(st.clientRect[0], st.clientRect[1], st.clientRect[2], st.clientRect[3]);
        if (maskUse) ChangeMaskScreenUse(maskUse);
    }
    ChangeDrawArea(st.storedDrawArea[0], st.storedDrawArea[1], st.storedDrawArea[2], st.storedDrawArea[3]);
    return 0;
}

int PaintWindowBackground(void*) {
    WindowSystemState& st = CoreState();
    if (!st.backgroundBitmap) return 0;
    int w = 640, h = 480, bw = 0, bh = 0, bpp = 0;
    void* bits = nullptr;
    GetScreenResolution(&w, &h);
    if (GetDIBGraphBits(st.backgroundBitmap, &bw, &bh, &bits, &bpp) != 0) return 0;
    PaintDIBGraphToWindow(st.backgroundBitmap, st.window, (w - bw) / 2, (h - bh) / 2);
    return 0;
}

void ForceForegroundWindow(WindowHandle window, int topmost) {
    auto w = static_cast<pf::HWND>(window);
    uint32_t self = pf::GetWindowThreadProcessId(w, nullptr);
    uint32_t fore = pf::GetWindowThreadProcessId(pf::GetForegroundWindow(), nullptr);
    pf::AttachThreadInput(self, fore, true);
    uint32_t timeout = 0;
    pf::SystemParametersInfoA(pf::SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    pf::SystemParametersInfoA(pf::SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    pf::SetForegroundWindow(w);
    pf::SystemParametersInfoA(pf::SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(uintptr_t(timeout)), 0);
    pf::AttachThreadInput(self, fore, false);
    if (topmost == 1)
        pf::SetWindowPos(CoreState().window, pf::HWND_TOPMOST, 0, 0, 0, 0,
                         pf::SWP_NOSIZE | pf::SWP_NOMOVE | pf::SWP_NOACTIVATE);
}
