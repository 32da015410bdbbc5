// Debugger output goes to the host (the headless host keeps it for tests;
// MOVRA_DEBUG_OUTPUT also copies it to stderr).
#include "platform/system/debug.h"

#include "platform/host/host.h"

namespace platform {

void OutputDebugStringA(const char* text) {
    if (text) CurrentHost().DebugOutput(text);
}

}  // namespace platform
