// Debugger output.
#pragma once

namespace platform {

// Text for an attached debugger; hosts may capture it (the headless host
// keeps it for tests). Written to stderr when MOVRA_DEBUG_OUTPUT is set.
void OutputDebugStringA(const char* text);

}  // namespace platform
