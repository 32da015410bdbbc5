// Debugger output: forwarded to the host's capture when it has one.
#include "platform/debug.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void OutputDebugStringA(const char* text) {
    static const bool toStderr = std::getenv("MOVRA_DEBUG_OUTPUT") != nullptr;
    if (toStderr && text) std::fputs(text, stderr);
}

}  // namespace platform
