// The keyboard queries and the F10 and F12 flags. Every query begins with the
// inactive wait and, while input is down and no close was asked for, starts
// it instead of answering. F10 comes only from its flag (set by the window
// procedure for the message-hook library); F12 from the keyboard in
// TestKeyDown, from its flag in CopyKeyDownTable.
#include "core/shell/shell_hooks.h"
#include "input/input_devices.h"
#include "movra.h"

using movra::input::Devices;
using movra::input::InputDeviceState;

namespace {

constexpr int kKeyF10 = 68;
constexpr int kKeyF12 = 88;
constexpr int kKeyKanji = 148;

// The F10 and F12 flag calls all store into their flag and answer 0.
int SetKeyFlag(int& flag, int value) {
    flag = value;
    return 0;
}

}  // namespace

namespace movra::input {

bool BeginQuery(int* startResult) {
    WaitWhileInactive();
    if (Running() || IsCloseRequested()) return true;
    *startResult = StartUpDirectInput();
    return false;
}

}  // namespace movra::input

int TestKeyDown(int code) {
    int started = 0;
    // Whatever start-up answered, this key was not seen down.
    if (!movra::input::BeginQuery(&started)) return 0;
    if (code < 0 || code > 255) return 0;
    if (code == kKeyF10) return Devices().f10Down;
    PollKeyboardDevice();
    return (Devices().keys[code] & 0x80) ? 1 : 0;
}

int TestAnyInputDown(void) {
    int started = 0;
    if (!movra::input::BeginQuery(&started)) return 0;
    InputDeviceState& s = Devices();
    PollKeyboardDevice();
    for (int code = 0; code < 256; ++code)
        if (code != kKeyKanji && (s.keys[code] & 0x80)) return code;
    if (s.f10Down) return kKeyF10;
    for (int pad = 1; pad <= s.padCount; ++pad)
        if (movra::input::PadBitsOf(pad)) return 1;
    if (GetMouseButtons()) return 1;
    return 0;
}

int CopyKeyDownTable(char* table) {
    int started = 0;
    if (!movra::input::BeginQuery(&started)) return started;
    if (!table) return -1;
    InputDeviceState& s = Devices();
    PollKeyboardDevice();
    for (int code = 0; code < 256; ++code) table[code] = (s.keys[code] & 0x80) ? 1 : 0;
    table[kKeyF10] = char(s.f10Down);
    table[kKeyF12] = char(s.f12Down);
    return 0;
}

int CountPadDevices(void) {
    int started = 0;
    if (!movra::input::BeginQuery(&started)) return 0;
    return Devices().padCount;
}

int SetF10DownFlag(void) { return SetKeyFlag(Devices().f10Down, 1); }
int ClearF10DownFlag(void) { return SetKeyFlag(Devices().f10Down, 0); }
int SetF12DownFlag(void) { return SetKeyFlag(Devices().f12Down, 1); }
int ClearF12DownFlag(void) { return SetKeyFlag(Devices().f12Down, 0); }
