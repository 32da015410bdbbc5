// StartUpLibrary and ShutDownLibrary: the whole library up and down in
// their fixed orders, and the library's own COM initialisation.
#include <cstring>

#include "core/log.h"
#include "core/shell/pump_guard.h"
#include "core/window_state.h"
#include "graphics/graphics_hooks.h"
#include "input/input_hooks.h"
#include "model/model_hooks.h"
#include "movra.h"
#include "network/network_hooks.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"
#include "platform/window/window.h"
#include "sound/sound_hooks.h"

using movra::core::AppLog;
using movra::core::CoreState;

namespace {

// Set from the first step of a start-up to the end of the shutdown; a second
// start-up meanwhile is refused without touching the running library.
bool g_started = false;

int FailStartUp() {
    ShutDownLibrary();
    return -1;
}

}  // namespace

bool movra::core::LibraryStarting() { return g_started; }

int StartUpCom(void) {
    auto& st = CoreState();
    WriteAppLog("ＣＯＭの初期化... ");
    if (st.comStarted) {
        WriteAppLog("ＣＯＭの初期化に失敗しました\n");
        return -1;
    }
    long hr = platform::CoInitialize(nullptr);
    if (hr < 0) {
        WriteAppLog("ＣＯＭの初期化に失敗しました\n");
        return -1;
    }
    WriteAppLog("成功しました\n");
    st.comStarted = 1;
    return 0;
}

int ShutDownCom(void) {
    auto& st = CoreState();
    if (!st.comStarted) return -1;
    platform::CoUninitialize();
    WriteAppLog("ＣＯＭを終了... 完了\n");
    st.comStarted = 0;
    return 0;
}

int StartUpLibrary(void) {
    if (g_started) {
        WriteAppLog("ライブラリは既に初期化されています\n");
        return -1;
    }
    g_started = true;
    auto& st = CoreState();
    st.windowCreated = 0;

    SetDataFileFuncs(nullptr);
    // A directory that cannot be named in CP932 or within 259 bytes leaves the
    // start-up directory empty, and with it the log switched off.
    char dir[260] = {};
    if (GetDataDirectory(dir) <= 0) dir[0] = '\0';
    std::memcpy(AppLog().directory, dir, sizeof dir);
    ResetAppLog();

    int64_t freq = 0;
    platform::QueryPerformanceFrequency(&freq);
    st.counterFrequency = freq;
    st.highResCounter = freq != 0 ? 1 : 0;

    WriteSystemReport();
    // Stream tables hold their operations from program load; nothing to fill.
    SetGraphRestoreHandler(nullptr);

    if (StartUpCom() == -1) return FailStartUp();
    if (CreateMainWindow() == -1) return FailStartUp();
    if (ClearHttpState() == -1) return FailStartUp();
    if (StartUpDirectInput() == -1) return FailStartUp();
    StartUpDirectSound();
    StartUpMediaPlayback();
    if (!st.noGraphics && StartUpDirectDraw() == -1) return FailStartUp();
    StartUpCharCodeBuffer();
    st.initialised = 1;
    SetPresentWaitVBlank(1);
    if (!st.windowed) ForceForegroundWindow(st.window, 1);
    StartUpDebugConsole();
    return 0;
}

int ShutDownLibrary(void) {
    auto& st = CoreState();
    // A shutdown from inside the key-string update must still be able to pump.
    movra::core::ClearPumpGuard();
    ShutDownDebugConsole();
    ShutDownHttp();
    ShutDownNetWork();
    ShutDownMediaPlayback();
    StopMidiMusic();
    ShutDownModelSystem();
    ShutDownDirectDraw();
    ShutDownDirectInput();
    ShutDownDirectSound();
    DestroyMainWindow();
    ShutDownCom();
    st.initialised = 0;
    if (st.windowCreated) {
        while (PumpMessages() == 0 && !st.quitSeen) {}
    }
    // A WM_QUIT left in the queue would end the next start-up's first pump.
    platform::MSG m;
    while (platform::PeekMessageA(&m, platform::kThreadMessages, platform::WM_QUIT, platform::WM_QUIT,
                                  platform::PM_REMOVE)) {}
    if (g_started && AppLog().directory[0]) SetDataDirectory(AppLog().directory);
    g_started = false;
    return 0;
}
