// The one record of the keyboard and joypads, shared by the start-up, the
// device reads and the queries of input/.
#pragma once
#include <cstdint>

#include "platform/input/direct_input.h"

namespace movra::input {

struct PadDeviceRecord {
    platform::InputDevice* device;  // null: empty slot
    platform::EventHandle event;
    platform::JoyState state;  // as last read
    uint32_t lastRead;         // timeGetTime of the last read
};

struct InputDeviceState {
    platform::InputObject* object;  // null while input is not running
    platform::InputDevice* keyboard;
    platform::EventHandle keyboardEvent;
    uint32_t lastKeyboardRead;
    uint8_t keys[256];  // bit 7 = down
    int padCount;       // kept by shutdown
    PadDeviceRecord pads[8];
    int f10Down;
    int f12Down;
};

InputDeviceState& Devices();

inline bool Running() { return Devices().object != nullptr; }

// The start of every query: the inactive wait, then the lazy start-up.
// False when the query is to answer with *startResult instead.
bool BeginQuery(int* startResult);

// The pad part of a pad bit mask (no keyboard), for a pad number 1..8.
int PadBitsOf(int pad);

}  // namespace movra::input
