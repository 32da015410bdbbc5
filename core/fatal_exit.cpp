// FatalErrorExit: log the reason, shut the library down, let the window
// close, write the last line and end the process with status -1 (255).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/shell/pump_guard.h"
#include "core/window_state.h"
#include "movra.h"

namespace {
bool g_exiting = false;
}

void FatalErrorExit(const char* text) {
    WriteAppLog(text ? text : "");
    WriteAppLog("\n");
    // A failure inside our own shutdown must not start a second one.
    if (!g_exiting) {
        g_exiting = true;
        movra::core::ClearPumpGuard();
        ShutDownLibrary();
        auto& st = movra::core::CoreState();
        if (!st.quitSeen && st.windowCreated) {
            while (PumpMessages() == 0 && !st.quitSeen) {}
        }
    }
    WriteAppLog("ソフトをエラー終了します");
    std::exit(-1);
}

void FatalErrorExitFormat(const char* format, ...) {
    char buffer[1024] = {};
    if (!format) FatalErrorExit(buffer);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    FatalErrorExit(buffer);
}
