// The few calls of the operating-system layer the game's entry makes beside
// the library: its own folder, the start-up failure box and the 1 ms wait.
#ifndef NUMAROKIPE_SYSTEM_CALLS_H
#define NUMAROKIPE_SYSTEM_CALLS_H

#include <stdint.h>

namespace platform {
struct WindowRecord;
bool EnterProgramFolder();
int MessageBoxA(WindowRecord* owner, const char* text, const char* caption, unsigned type);
void Sleep(uint32_t milliseconds);
}  // namespace platform

enum : unsigned { kMessageBoxStopIcon = 0x10 };

#endif
