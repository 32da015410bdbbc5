// StartUpLibrary / ShutDownLibrary: the fixed orders of start-up and shutdown.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "movra.h"

int StartUpLibrary(void) {
    // The data directory is written into the log record's directory field before the log is reset;
    // StartUpDirectory later reads this same field.
    SetDataFileFuncs(nullptr);
    GetDataDirectory(movra::core::AppLog().directory);
    ResetAppLog();
    return 0;
}

int ShutDownLibrary(void) { return 0; }

int PumpMessages(void) { return 0; }

// The message and a newline are logged before shutdown runs, and the closing line after it, so the
// log holds the cause even if shutdown writes entries of its own.
void FatalErrorExit(const char* text) {
    WriteAppLog(text);
    WriteAppLog("\n");
    ShutDownLibrary();
    WriteAppLog("ソフトをエラー終了します");
    std::exit(-1);
}

void FatalErrorExitFormat(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Output longer than 1023 characters is cut to fit, and vsnprintf always ends the buffer with
    // a terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    FatalErrorExit(buffer);
}
