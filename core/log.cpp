// "AppLog.txt": every write opens the file in the start-up directory,
// appends and closes it again, so the file is complete after each call.
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "movra.h"
#include "platform/system/clock.h"
#include "platform/system/debug.h"

namespace movra::core {

// One state record shared by every log call and kept for the whole process; its fields start
// zeroed, so the log is enabled, time-stamped and has no start-up directory yet.
AppLogState& AppLog() {
    static AppLogState state;
    return state;
}

}  // namespace movra::core

using movra::core::AppLog;

int ResetAppLog(void) {
    auto& log = AppLog();
    // Opens "AppLog.txt" in the current directory in text write mode, which empties it. The time
    // base restarts here, so later stamps count milliseconds from this reset.
    if (log.disabled) return 0;
    FILE* f = std::fopen("AppLog.txt", "wt");
    log.opened = f != nullptr;
    if (f) std::fclose(f);
    log.indent = 0;
    log.midLine = 0;
    log.startTime = platform::timeGetTime();
    return 0;
}

int WriteAppLog(const char* text) {
    auto& log = AppLog();
    if (log.disabled || log.directory[0] == '\0' || text == nullptr) return -1;

    // Switches to the start-up directory so that the relative name lands there, and restores the
    // caller's directory on both the failing and the succeeding path.
    char saved[260] = {};
    GetDataDirectory(saved);
    SetDataDirectory(log.directory);

    FILE* f = std::fopen("AppLog.txt", "at");
    if (!f) {
        log.opened = false;
        SetDataDirectory(saved);
        return -1;
    }
    log.opened = true;
    // The stamp and tabs go only at the start of a line: writing "a" and then "b\n" gives one
    // stamp. The debugger receives the tabs but never the stamp.
    if (log.midLine == 0) {
        if (!log.timeStampsOff) std::fprintf(f, "%d:", int(platform::timeGetTime() - log.startTime));
        for (int i = 0; i < log.indent; ++i) {
            std::fputc('\t', f);
            platform::OutputDebugStringA("\t");
        }
    }
    std::fputs(text, f);
    platform::OutputDebugStringA(text);
    size_t len = std::strlen(text);
    // Empty text leaves the line state as it was.
    if (len > 0) log.midLine = text[len - 1] != '\n';
    std::fclose(f);
    SetDataDirectory(saved);
    return -1;
}

int WriteAppLogFormat(const char* format, ...) {
    if (!format) return -1;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Passing size minus one lets at most 1022 characters be written, so the newline fits at index
    // 1022 and the terminator at 1023. On an encoding error the text is just "\n".
    int n = std::vsnprintf(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    // Keep room for the new line; a longer text is cut, never overrun.
    size_t len = n < 0 ? 0 : std::strlen(buffer);
    buffer[len] = '\n';
    buffer[len + 1] = '\0';
    return WriteAppLog(buffer);
}

int IndentAppLog(void) {
    auto& log = AppLog();
    // Indentation grows only while the last open succeeded, and it never drops below zero.
    if (log.opened) ++log.indent;
    return 0;
}

int OutdentAppLog(void) {
    auto& log = AppLog();
    if (log.opened && log.indent > 0) --log.indent;
    return 0;
}

int SetAppLogTimeStamp(int flag) {
    AppLog().timeStampsOff = flag == 0;
    return 0;
}

int EnableAppLog(int flag) {
    AppLog().disabled = flag == 0;
    return 0;
}
