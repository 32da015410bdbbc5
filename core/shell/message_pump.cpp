// PumpMessages: takes the window messages and runs the per-frame services;
// holds the program still while its window is inactive and may not run in
// the background. PumpMessagesFor and WaitForKeyPress wait through it, and
// WaitWhileInactive holds the public calls that must not run meanwhile.
#include "core/shell/pump_guard.h"
#include "core/shell/shell_hooks.h"
#include "core/window_state.h"
#include "graphics/graphics_hooks.h"
#include "input/input_hooks.h"
#include "movra.h"
#include "network/network_hooks.h"
#include "platform/display/display.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "sound/sound_hooks.h"

using movra::core::CoreState;
using movra::core::WindowSystemState;
namespace pf = platform;

namespace {

int g_reentryGuard = 0;

void DispatchExtraWindows() {
    WindowSystemState& st = CoreState();
    for (int i = 0; i < st.extraWindowCount; ++i) {
        pf::MSG m;
        if (pf::PeekMessageA(&m, st.extraWindows[i], 0, 0, pf::PM_REMOVE)) {
            pf::TranslateMessage(&m);
            pf::DispatchMessageA(&m);
        }
    }
}

bool TakeMessage(pf::MSG* m) {
    WindowSystemState& st = CoreState();
    pf::MSG peek;
    if (pf::PeekMessageA(&peek, nullptr, 0, 0, pf::PM_NOREMOVE) && peek.message == pf::WM_SYSCOMMAND &&
        (peek.wParam & 0xFFF0) == pf::SC_SCREENSAVE)
        return pf::PeekMessageA(m, nullptr, pf::WM_SYSCOMMAND, pf::WM_SYSCOMMAND, pf::PM_REMOVE);
    if (pf::PeekMessageA(m, pf::kThreadMessages, 0, 0, pf::PM_REMOVE)) return true;
    return st.window && pf::IsWindow(st.window) && pf::PeekMessageA(m, st.window, 0, 0, pf::PM_REMOVE);
}

}  // namespace

bool movra::core::PumpGuardSet() { return g_reentryGuard != 0; }
void movra::core::ClearPumpGuard() { g_reentryGuard = 0; }

int PumpMessages(void) {
    if (g_reentryGuard) return 0;
    // Drawing straight onto the front buffer (a blocking text input's
    // frames) shows without a flip: once a pass, when it was written.
    pf::PresentWrittenPrimary();
    WindowSystemState& st = CoreState();
    if (st.altEnterPending == 1 && st.altEnterAllowed == 1) {
        st.altEnterPending = 0;
        ChangeWindowMode(st.windowed != 1 ? 1 : 0);
        if (st.altEnterCallback) st.altEnterCallback(st.altEnterArgument);
    }
    int count = 0;
    bool first = true, previousIdle = false;
    for (;;) {
        // Without a live main window there is nothing to pause for.
        bool mayLeave = st.closePosted || st.active || st.runInBackground || !st.window || !pf::IsWindow(st.window);
        if (mayLeave && (st.quitSeen || (!first && previousIdle))) break;
        bool idle = true, endAll = false;
        if (!st.active && !st.runInBackground) pf::Sleep(1);
        for (;;) {
            pf::MSG m;
            if (!TakeMessage(&m)) {
                DispatchExtraWindows();
                break;
            }
            if (st.dialog && pf::IsDialogMessageA(st.dialog, &m)) {
                DispatchExtraWindows();
                continue;
            }
            if (m.message == pf::WM_ACTIVATEAPP) st.active = pf::LOWORD(m.wParam);
            if (st.quitSeen) {
                endAll = true;
                break;
            }
            if (m.message == pf::WM_QUIT) st.quitSeen = 1;
            pf::TranslateMessage(&m);
            pf::DispatchMessageA(&m);
            if (++count >= 5) break;
            idle = false;
            DispatchExtraWindows();
        }
        if (endAll) break;
        if (!st.active) {
            PumpNetWorkWindow(1);
            StepAllHttp();
            RefillAllStreamSounds();
            pf::Sleep(1);
        }
        if (st.quitSeen) break;
        previousIdle = idle;
        first = false;
    }
    RefillAllStreamSounds();
    PumpNetWorkWindow(1);
    StepAllHttp();
    g_reentryGuard = 1;
    UpdateActiveKeyStringInput();
    g_reentryGuard = 0;
    return st.quitSeen ? -1 : 0;
}

void WaitWhileInactive(void) {
    if (!GetLibraryWindow() || IsAppActive()) return;
    bool keepRunning = IsWindowedMode() ? GetRunInBackground() != 0 : GetRunInBackground() && IsFlipToGdiMode();
    if (keepRunning) return;
    while (PumpMessages() == 0 && !IsAppActive()) {}
    RestoreAllGraphHandles();
}

int PumpMessagesFor(int milliseconds) {
    uint32_t start = uint32_t(GetMsCounter(0));
    // Elapsed time, so a counter that passes 2^31 or wraps does not end or
    // stretch the wait.
    while (PumpMessages() == 0 && int64_t(uint32_t(GetMsCounter(0)) - start) < int64_t(milliseconds)) {}
    return 0;
}

int WaitForKeyPress(void) {
    if (PumpMessages() != 0) return 0;
    while (TestAnyInputDown())
        if (PumpMessages() != 0) return 0;
    if (PumpMessages() != 0) return 0;
    while (!TestAnyInputDown())
        if (PumpMessages() != 0) return 0;
    int last = 0;
    if (PumpMessages() != 0) return 0;
    while ((last = TestAnyInputDown()) != 0)
        if (PumpMessages() != 0) return last;
    return last;
}
