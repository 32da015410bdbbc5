// Joypads as pad bit masks and stick positions, optionally with the
// keyboard's overlay of the same bits: the arrows and keypad 2, 4, 6, 8 for
// the directions, Z X C A S D Q W Esc Space for buttons 0 to 9.
#include "input/input_devices.h"
#include "movra.h"

using movra::input::Devices;
using movra::input::InputDeviceState;

namespace {

constexpr int kWithKeyboard = 0x1000;

struct OverlayKey {
    int code, bit;
};
const OverlayKey kOverlay[] = {
    {0xD0, 0x1},   {0x50, 0x1},   {0xCB, 0x2},   {0x4B, 0x2},   {0xCD, 0x4},    {0x4D, 0x4},
    {0xC8, 0x8},   {0x48, 0x8},   {0x2C, 0x10},  {0x2D, 0x20},  {0x2E, 0x40},   {0x1E, 0x80},
    {0x1F, 0x100}, {0x20, 0x200}, {0x10, 0x400}, {0x11, 0x800}, {0x01, 0x1000}, {0x39, 0x2000},
};

bool KeyDown(int code) { return (Devices().keys[code] & 0x80) != 0; }

int OverlayBits() {
    PollKeyboardDevice();
    int mask = 0;
    for (const OverlayKey& k : kOverlay)
        if (KeyDown(k.code)) mask |= k.bit;
    return mask;
}

// The pad number of a pad argument, or -1 when it names no pad and no "none".
int PadNumber(int arg) {
    int n = arg & ~kWithKeyboard;
    return n >= 0 && n <= 8 ? n : -1;
}

// Reads the pad when its slot holds a device; null when it does not (also
// when the read's pumps shut input down).
const platform::JoyState* ReadPad(int pad) {
    InputDeviceState& s = Devices();
    if (pad < 1 || pad > 8 || !s.object || !s.pads[pad - 1].device) return nullptr;
    PollPadDevice(pad - 1);
    if (!s.object || !s.pads[pad - 1].device) return nullptr;
    return &s.pads[pad - 1].state;
}

}  // namespace

namespace movra::input {

int PadBitsOf(int pad) {
    const platform::JoyState* js = ReadPad(pad);
    if (!js) return 0;
    int mask = 0;
    if (js->lX < 0) mask |= 0x2;
    if (js->lX > 0) mask |= 0x4;
    if (js->lY < 0) mask |= 0x8;
    if (js->lY > 0) mask |= 0x1;
    for (int b = 0; b < 24; ++b)
        if (js->rgbButtons[b] & 0x80) mask |= 0x10 << b;
    return mask;
}

}  // namespace movra::input

int ReadPadBitMask(int arg) {
    int started = 0;
    // Whatever start-up answered, no button is seen down.
    if (!movra::input::BeginQuery(&started)) return 0;
    int pad = PadNumber(arg);
    if (pad < 0) return 0;
    int mask = movra::input::PadBitsOf(pad);
    if (arg & kWithKeyboard) mask |= OverlayBits();
    return mask;
}

int ReadPadStickXY(int* x, int* y, int arg) {
    int started = 0;
    if (x) *x = 0;
    if (y) *y = 0;
    if (!movra::input::BeginQuery(&started)) return started;
    int pad = PadNumber(arg);
    if (pad < 0) return 0;
    if (const platform::JoyState* js = ReadPad(pad)) {
        if (x) *x = js->lX;
        if (y) *y = js->lY;
    }
    if (arg & kWithKeyboard) {
        PollKeyboardDevice();
        if (x) {
            if (KeyDown(0xCB) || KeyDown(0x4B)) *x = -1000;
            if (KeyDown(0xCD) || KeyDown(0x4D)) *x = 1000;
        }
        if (y) {
            if (KeyDown(0xD0) || KeyDown(0x50)) *y = 1000;
            if (KeyDown(0xC8) || KeyDown(0x48)) *y = -1000;
        }
    }
    return 0;
}
