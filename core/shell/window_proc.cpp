// MainWindowProc: keeps the window flags current, rebuilds the screen after
// surface loss or a desktop change, feeds keys into the character-code
// buffer, hands IME, MCI, socket and filter-graph messages to their
// subsystems, and closes the program in order.
#include <cstdlib>
#include <cstring>

#include "core/window_state.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/graphics_hooks.h"
#include "input/input_hooks.h"
#include "media/media_hooks.h"
#include "movra.h"
#include "network/network_hooks.h"
#include "platform/system/system.h"
#include "platform/window/window.h"

using movra::core::CoreState;
using movra::core::WindowSystemState;
namespace pf = platform;

namespace {

// Rebuilds everything tied to the display after the callers have released it. The DirectDraw
// object comes first and the mask screen last; in between the draw target is reselected, the
// screen is cleared and presented, lost graphs are restored and movies are reopened.
void RebuildScreenParts() {
    RecreateDirectDrawObject();
    CreateMainSurfaces();
    RecreatePaletteKeepEntries();
    G_DDraw_SelectDrawTarget(GetDrawScreenHandle());
    AcquireDirect3DObject();
    ClearDrawTargets();
    PresentScreen();
    MarkGraphsLostAndRestore();
    ReopenAllMovies();
    RebuildMaskScreen();
}

// LOWORD of wParam is 0 on deactivation and nonzero on activation. In flip-to-GDI mode only that
// flag is updated.
void OnActivate(pf::HWND window, uintptr_t wParam) {
    WindowSystemState& st = CoreState();
    st.active = pf::LOWORD(wParam);
    if (IsFlipToGdiMode()) return;
    if (st.active) {
        // Reactivation in full screen after a display-mode change tears down Direct3D, masks,
        // surfaces, input and DirectDraw, then rebuilds them. surfacesLost was set by the
        // deactivation branch below.
        if (!st.windowed && st.surfacesLost && st.initialised) {
            ReleaseDirect3DObject();
            FreeMaskScreenBuffers();
            DestroyMainSurfaces();
            ShutDownDirectInput();
            ReleaseDirectDrawObject();
            RebuildScreenParts();
            st.surfacesLost = 0;
            ResumeFilterGraphMusic();
        } else {
            ResumeAllGraphMovies();
            ResumeFilterGraphMusic();
        }
    } else {
        PauseFilterGraphMusic();
        // Losing activation in full screen with the display mode changed releases the movie
        // surfaces and marks the surfaces lost, so the next activation rebuilds them; otherwise
        // movies are only paused.
        if (!st.windowed && IsDisplayModeChanged() && GetDirectDrawObject()) {
            ReleaseAllMovieSurfaces();
            st.surfacesLost = 1;
        } else {
            PauseAllGraphMovies();
        }
        if (st.backgroundBitmap) PaintWindowBackground(window);
    }
    if (st.systemKeyBlocking) {
        // Codes below 0x104 are the ones the system table gives its non-NT entries, and these use
        // the screen-saver-running setting. For the others, the hook library is loaded and its
        // message hook installed on activation with value 1, and removed on deactivation.
        if (st.osCode < 0x104) {
            int previous = 0;
            pf::SystemParametersInfoA(pf::SPI_SETSCREENSAVERRUNNING, unsigned(st.active), &previous, 0);
        } else if (!st.messageHook && st.active == 1) {
            st.hookLibrary = pf::LoadLibraryA(st.hookLibraryPath);
            if (st.hookLibrary) {
                auto entry =
                    reinterpret_cast<pf::HHOOK (*)(pf::HWND)>(pf::GetProcAddress(st.hookLibrary, "SetMSGHookDll"));
                st.hookEntry = reinterpret_cast<void*>(entry);
                if (entry) st.messageHook = entry(window);
            }
        } else if (st.messageHook && st.active == 0) {
            pf::UnhookWindowsHookEx(st.messageHook);
            pf::FreeLibrary(st.hookLibrary);
            st.messageHook = nullptr;
            st.hookLibrary = nullptr;
        }
    }
}

void OnDisplayChange(uintptr_t wParam, intptr_t lParam) {
    WindowSystemState& st = CoreState();
    // In full screen, or while ChangeWindowMode waits, the change is only recorded;
    // displayChangeSeen ends that wait.
    if (!st.windowed || st.displayChangeWait) {
        st.displayChangeSeen = 1;
        return;
    }
    int newBits = int(wParam), newW = pf::LOWORD(uintptr_t(lParam)), newH = pf::HIWORD(uintptr_t(lParam));
    int oldW = 0, oldH = 0, oldBits = 0;
    GetScreenSizeAndDepth(&oldW, &oldH, &oldBits);
    if (oldW == newW && oldH == newH && oldBits == newBits) {
        st.displayChangeSeen = 1;
        return;
    }
    // The window follows a change only when the new depth is not 24 bits, is not 8 bits coming
    // from another depth, and neither side shrinks. So 800x600x16 to 1024x768x32 is followed,
    // while 1024x768x32 to 800x600x32 is not.
    bool follow = newBits != 24 && (newBits != 8 || newBits == oldBits) && oldW <= newW && oldH <= newH;
    if (follow) {
        ReleaseAllMovieSurfaces();
        ReleaseDirect3DObject();
        FreeMaskScreenBuffers();
        DestroyMainSurfaces();
        ReleaseDirectDrawObject();
        ShutDownDirectInput();
        RebuildScreenParts();
        st.displayChangeSeen = 1;
        return;
    }
    WriteAppLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
    WriteAppLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
    // WM_CLOSE is posted at most once, however many refused changes arrive.
    if (!st.closePosted) {
        st.closePosted = 1;
        pf::PostMessageA(st.window, pf::WM_CLOSE, 0, 0);
    }
}

void OnDropFiles(uintptr_t wParam) {
    WindowSystemState& st = CoreState();
    auto drop = reinterpret_cast<pf::HDROP>(wParam);
    // An index of 0xFFFFFFFF asks for the file count, and a null buffer asks for a name's length
    // without its terminator.
    unsigned n = pf::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (unsigned i = 0; i < n && st.droppedFileCount < 1000; ++i) {
        unsigned len = pf::DragQueryFileA(drop, i, nullptr, 0);
        char* name = static_cast<char*>(std::malloc(len + 1));
        if (!name) break;
        pf::DragQueryFileA(drop, i, name, len + 1);
        // The list keeps at most 1000 names. Each malloc'd name is owned by the list until
        // ClearDroppedFiles frees it.
        st.droppedFiles[st.droppedFileCount++] = name;
    }
    // DragFinish runs even when a failed allocation ended the loop early.
    pf::DragFinish(drop);
}

void OnDestroy() {
    WindowSystemState& st = CoreState();
    WriteAppLog("ウインドウが破棄されようとしています\n");
    st.windowDestroyed = 1;
    WriteAppLog("ソフトを終了する準備が整いました\n");
    pf::PostQuitMessage(0);
    // quitSeen ends the message pump loop in ShutDownLibrary.
    st.quitSeen = 1;
}

// Maximising asks for the switch to full screen where that is allowed;
// any other size change fits the window to the screen again.
void OnSize(uintptr_t wParam) {
    WindowSystemState& st = CoreState();
    if (wParam == pf::SIZE_MAXIMIZED) {
        // Only the pending flag is raised here; the window itself is left unchanged.
        if (st.altEnterAllowed == 1 && !st.displayChangeWait && st.windowed == 1) st.altEnterPending = 1;
    } else {
        FitWindowToScreen();
    }
}

// While inactive, the window shows the background picture unless the
// program keeps running in the background.
void OnPaint(pf::HWND window) {
    WindowSystemState& st = CoreState();
    // In every other case painting is left to DefWindowProcA, which MainWindowProc calls
    // afterwards.
    if (!st.active && st.backgroundBitmap && !st.runInBackground) {
        pf::PAINTSTRUCT ps;
        void* dc = pf::BeginPaint(window, &ps);
        PaintWindowBackground(dc);
        pf::EndPaint(window, &ps);
    }
}

void HideCursorIfHidden() {
    if (!CoreState().cursorShown) {
        pf::SetCursor(nullptr);
        // ShowCursor keeps a display count. Decrementing it until it falls below zero hides the
        // cursor, however often it was shown before.
        while (pf::ShowCursor(false) >= 0) {}
    }
}

// Delete and the arrow keys go into the character-code buffer as control
// codes.
void OnKeyDown(uintptr_t wParam) {
    // Keys that arrive while the buffer is full are dropped; other keys reach the buffer through
    // WM_CHAR.
    if (IsCharCodeBufferFull()) return;
    switch (int(wParam)) {
        case pf::VK_DELETE: PushCharCode(0x10); break;
        case pf::VK_LEFT: PushCharCode(0x1D); break;
        case pf::VK_RIGHT: PushCharCode(0x1C); break;
        case pf::VK_UP: PushCharCode(0x1E); break;
        case pf::VK_DOWN: PushCharCode(0x1F); break;
        default: break;
    }
}

void SetF10Down(uintptr_t wParam) {
    // Exactly 1 sets the flag and any other value clears it. WM_SYSCOMMAND also comes here,
    // passing its command value.
    if (wParam == 1)
        SetF10DownFlag();
    else
        ClearF10DownFlag();
}

void SetF12Down(uintptr_t wParam) {
    if (wParam == 1)
        SetF12DownFlag();
    else
        ClearF12DownFlag();
}

// Keyboard, mouse, cursor and IME messages. Returns true with *answer set
// when the message is answered here and must not reach the default
// procedure.
bool OnInputMessage(pf::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* answer) {
    WindowSystemState& st = CoreState();
    switch (message) {
        case pf::WM_SETCURSOR:
        case pf::WM_MOUSEMOVE:
        case pf::WM_LBUTTONDOWN:
        case pf::WM_LBUTTONUP:
        case pf::WM_RBUTTONDOWN:
        case pf::WM_RBUTTONUP:
        case pf::WM_MBUTTONDOWN:
        // Returning false lets these messages reach the default procedure after the cursor has
        // been hidden again.
        case pf::WM_MBUTTONUP: HideCursorIfHidden(); return false;
        case pf::WM_KEYDOWN: OnKeyDown(wParam); return false;
        case pf::WM_CHAR: PushCharCode(int(wParam & 0xFF)); return false;
        case pf::WM_SYSCHAR:
            // Alt+Enter arrives as the system character 0x0D. When it is allowed, it only raises
            // altEnterPending and is answered with 0.
            if ((wParam & 0xFF) != 0x0D || !st.altEnterAllowed) return false;
            st.altEnterPending = 1;
            *answer = 0;
            return true;
        case pf::WM_IME_STARTCOMPOSITION:
        case pf::WM_IME_ENDCOMPOSITION:
        case pf::WM_IME_COMPOSITION:
        case pf::WM_IME_SETCONTEXT:
        case pf::WM_IME_NOTIFY:
            HandleImeMessage(window, message, wParam, lParam);
            *answer = 0;
            return true;
        // Each wheel message counts one step by its sign, so a delta of 240 adds 1, just as 120
        // does.
        case pf::WM_MOUSEWHEEL: st.wheelCount += int16_t(pf::HIWORD(wParam)) > 0 ? 1 : -1; return false;
        case 0x46F: SetF10Down(wParam); return false;
        case 0x470: SetF12Down(wParam); return false;
        default: return false;
    }
}

}  // namespace

// The user hook sees every message first, and its return value is ignored. Messages not answered
// by the input handler or by an early return here still go on to DefWindowProcA, even after being
// handled.
intptr_t MainWindowProc(WindowHandle handle, unsigned message, uintptr_t wParam, intptr_t lParam) {
    auto window = static_cast<pf::HWND>(handle);
    WindowSystemState& st = CoreState();
    if (st.userHook) st.userHook(handle, message, wParam, lParam);
    intptr_t answer = 0;
    if (OnInputMessage(window, message, wParam, lParam, &answer)) return answer;
    switch (message) {
        case pf::WM_CREATE:
            if (st.region) pf::SetWindowRgn(window, st.region, false);
            break;
        case pf::WM_DESTROY: OnDestroy(); break;
        case pf::WM_MOVE:
            if (st.windowed && !st.displayChangeWait) OnClientMoved(lParam);
            break;
        case pf::WM_SIZE: OnSize(wParam); break;
        case pf::WM_ACTIVATE: OnActivate(window, wParam); break;
        case pf::WM_PAINT: OnPaint(window); break;
        case pf::WM_CLOSE:
            WriteAppLog("ウインドウを閉じようとしています\n");
            // Destroying the window leads to WM_DESTROY and so to OnDestroy.
            pf::DestroyWindow(st.window);
            break;
        case pf::WM_DISPLAYCHANGE: OnDisplayChange(wParam, lParam); break;
        case pf::WM_COMMAND:
            if (st.menuInUse == 1 && st.menuCallback) st.menuCallback(int(wParam));
            break;
        case pf::WM_SYSCOMMAND:
            // Returning without calling DefWindowProcA keeps the screen saver from starting.
            // SC_CLOSE is swallowed while system keys are blocked.
            if ((wParam & 0xFFF0) == pf::SC_SCREENSAVE) return 1;
            if ((wParam & 0xFFF0) == pf::SC_CLOSE && st.systemKeyBlocking) return 0;
            SetF10Down(wParam);
            break;
        case pf::WM_MOVING:
            // In full screen the proposed rectangle is overwritten with the current one, so
            // dragging leaves the window where it is.
            if (!st.windowed && lParam) pf::GetWindowRect(window, reinterpret_cast<pf::RECT*>(lParam));
            break;
        case pf::WM_DROPFILES: OnDropFiles(wParam); break;
        case pf::MM_MCINOTIFY: HandleMidiMciNotify(); break;
        // This message's result comes from the network handler and skips DefWindowProcA.
        case 0x505: return OnNetWorkSelectEvent(window, message, wParam, lParam);
        case 0x522: HandleFilterGraphMusicEvent(); break;
        default: break;
    }
    return pf::DefWindowProcA(window, message, wParam, lParam);
}
