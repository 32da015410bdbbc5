// Test interface of the headless host: choose the desktop, inject what a
// user or the system would do, and read back what the program showed, wrote
// to the debugger or asked of the window system. Only meaningful while the
// headless host runs (MOVRA_HOST=headless).
#pragma once
#include <cstdint>
#include <functional>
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
void SetFocus(bool focused);  // activation gained or lost
void PressCloseButton();
// Key and PressKey give the key's place too, from its virtual key.
void Key(int virtualKey, bool down);
void PressKey(int virtualKey);  // down then up
void Type(const char* sjisText);
void DropFiles(const std::vector<std::string>& utf8Names);
// A key with its place on the keyboard (HostKeyEvent) as given, and a key
// by its place alone (DirectInput key code; its virtual key follows).
void KeyAt(int virtualKey, int positionCode, bool down);
void KeyByCode(int keyCode, bool down);

// Pads (the input half). PlugPad gives the pad the next instance id and
// returns it; both tell the input half while its pads are open.
int32_t PlugPad(const HostPad& pad);
void UnplugPad(int32_t instanceId);
int PadOpenCount();  // opens not yet closed
// What a plugged pad reports: a raw axis value (-32768..32767) or a button;
// axes and buttons beyond the pad's counts are not there.
void SetPadAxis(int32_t instanceId, int axis, int raw);
void SetPadButton(int32_t instanceId, int button, bool down);

// Steps of the input devices (platform/input/direct_input.h) that a test can
// make fail: the next `times` attempts fail (-1 every one, 0 none again).
// The reads fail as lost input, as not acquired, or otherwise. Each step
// also counts its attempts.
enum class InputStep {
    CreateObject,
    InitializeObject,
    CreateKeyboard,
    KeyboardFormat,
    KeyboardCooperation,
    KeyboardEvent,
    KeyboardAcquire,
    KeyboardReadLost,
    KeyboardReadNotAcquired,
    KeyboardReadOther,
    PadCreate,
    PadFormat,
    PadCooperation,
    PadRangeX,
    PadRangeY,
    PadDeadZoneX,
    PadDeadZoneY,
    PadEvent,
    PadAcquire,
    PadRead,
    // Counted only: every keyboard state read, every pad Poll.
    KeyboardRead,
    PadPoll,
    Count
};
void FailInputStep(InputStep step, int times);
void ClearInputFaults();
int InputStepCount(InputStep step);

// Text input: what the program set, and the input method's edits and
// commits (UTF-8), which arrive only while text input is on; they reach
// the input method as the sdl host's events do. Tests set the input
// method's context itself through platform/ime/ime_context.h.
bool TextInputOn();
void TextInputRect(int* x, int* y, int* width, int* height);
void EditText(const std::string& utf8, int start, int length);
void CommitText(const std::string& utf8);

// The virtual clock: microseconds since the host started, and how far each
// counter read creeps.
uint64_t ClockMicroseconds();
void AdvanceClock(uint32_t milliseconds);
void SetClockTick(uint32_t microseconds);
// Sets the virtual clock (to start it near a counter's wrap, say).
void SetClockMicroseconds(uint64_t microseconds);
// The desktop's refresh rate, which the vertical-blank waits keep.
void SetRefreshRate(int hz);
// Called after every presented frame (LastFrame holds it): a test reads
// the frame there and sets the next frame's keys and pads.
void SetPresentObserver(void (*observer)(void* context), void* context);
// Runs an event (focus, desktop change, key, close...) from the host's poll
// once the virtual clock has moved on by the given time, also while the
// program is held inside its message pump.
void ScheduleAfter(uint32_t milliseconds, std::function<void()> event);

// What the program did.
std::string DebugOutput();  // Shift-JIS, as written
void ClearDebugOutput();
std::vector<std::string> MessageBoxes();  // "caption|text", UTF-8 as the host got them
std::vector<std::string> Actions();       // window-system actions, one line each
void ClearActions();
bool WindowShown();
HostWindowPlacement Placement();
std::string Caption();  // UTF-8, as the host got it
// The window's icon as the host last received it (0xAARRGGBB, rows
// top-down; empty for none) and how many times one was handed over.
std::vector<uint32_t> Icon(int* width, int* height, int* timesSet);
int FrameCount();
// The last presented frame as 0x00RRGGBB pixels (its source rectangle).
std::vector<uint32_t> LastFrame(int* width, int* height);
// GL contexts the GL half has made in this process.
int GlContextsMade();

}  // namespace platform::headless
