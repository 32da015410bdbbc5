// Test interface of the headless host: choose the desktop, inject what a
// user or the system would do, and read back what the program showed, wrote
// to the debugger or asked of the window system. Only meaningful while the
// headless host runs (MOVRA_HOST=headless).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_input.h"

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
// A key with its place on the keyboard (HostKeyEvent); Key gives none.
void KeyAt(int virtualKey, int positionCode, bool down);

// Pads (the input half). PlugPad gives the pad the next instance id and
// returns it; both tell the input half while its pads are open.
int32_t PlugPad(const HostPad& pad);
void UnplugPad(int32_t instanceId);
int PadOpenCount();  // opens not yet closed

// Text input: what the program set, and the input method's edits and
// commits (UTF-8), which arrive only while text input is on.
bool TextInputOn();
void TextInputRect(int* x, int* y, int* width, int* height);
void EditText(const std::string& utf8, int start, int length);
void CommitText(const std::string& utf8);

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
