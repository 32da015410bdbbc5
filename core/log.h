// Internal side of the log: its state, kept inside the core's window-system
// record so that window creation can keep or clear the right fields.
#pragma once
#include <cstdint>

namespace movra::core {

struct AppLogState {
    bool opened = false;  // last open of the file succeeded
    int indent = 0;       // tabs at the start of each line
    int midLine = 0;      // last text did not end with '\n'
    int timeStampsOff = 0;
    int disabled = 0;
    char directory[260] = {};  // start-up directory; empty before start-up
    uint32_t startTime = 0;    // timeGetTime() at the last reset
};

AppLogState& AppLog();

}  // namespace movra::core
