// Test interface of the headless host: choose the desktop, inject what a
// user or the system would do, and read back what the program showed, wrote
// to the debugger or asked of the window system. Only meaningful while the
// headless host runs (MOVRA_HOST=headless).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace platform::headless {

// Desktop size and depth (8, 16, 24 or 32). Before start-up this only sets
// it; ChangeDesktopMode also tells the windows (WM_DISPLAYCHANGE).
void SetDesktop(int width, int height, int bitsPerPixel);
void ChangeDesktopMode(int width, int height, int bitsPerPixel);

// The user and the system.
void SetFocus(bool focused);          // activation gained or lost
void PressCloseButton();
void Key(int virtualKey, bool down);
void PressKey(int virtualKey);        // down then up
void Type(const char* sjisText);
void DropFiles(const std::vector<std::string>& sjisNames);

// The virtual clock: microseconds since the host started, and how far each
// counter read creeps.
uint64_t ClockMicroseconds();
void AdvanceClock(uint32_t milliseconds);
void SetClockTick(uint32_t microseconds);

// What the program did.
std::string DebugOutput();            // Shift-JIS, as written
void ClearDebugOutput();
std::vector<std::string> MessageBoxes();  // "caption|text"
std::vector<std::string> Actions();   // window-system actions, one line each
void ClearActions();
bool WindowShown();
HostWindowPlacement Placement();
std::string Caption();                // Shift-JIS
int FrameCount();
// The last presented frame as 0x00RRGGBB pixels (its source rectangle).
std::vector<uint32_t> LastFrame(int* width, int* height);

}  // namespace platform::headless
