// Reading the keyboard and a joypad: at most once per millisecond tick
// unless the device signalled a change since. A joypad whose read fails is
// acquired again between two pumps; either pump may shut input down, and
// then nothing more is read.
#include <cstring>

#include "input/input_devices.h"
#include "movra.h"
#include "platform/system/clock.h"

namespace pf = platform;
using movra::input::Devices;
using movra::input::InputDeviceState;
using movra::input::PadDeviceRecord;

namespace {

bool Signalled(pf::EventHandle event) { return event && pf::WaitForSingleObject(event, 0) == pf::WAIT_OBJECT_0; }

bool LostOrNotAcquired(pf::HRESULT hr) { return hr == pf::DIERR_INPUTLOST || hr == pf::DIERR_NOTACQUIRED; }

// After a pump: go on only while input runs and the slot still holds the
// device the read began with.
bool StillHeld(int slot, pf::InputDevice* device) { return Devices().object && Devices().pads[slot].device == device; }

}  // namespace

int PollKeyboardDevice(void) {
    InputDeviceState& s = Devices();
    if (!s.object || !s.keyboard) return 0;
    uint32_t t = pf::timeGetTime();
    bool changed = Signalled(s.keyboardEvent);
    if (t == s.lastKeyboardRead && !changed) return 0;
    uint8_t keys[256];
    pf::HRESULT hr = s.keyboard->GetDeviceState(sizeof keys, keys);
    if (LostOrNotAcquired(hr)) {
        // A keyboard that is no longer acquired is taken again at once, or
        // its keys would stay as they were for good.
        if (!pf::Succeeded(s.keyboard->Acquire())) return 0;
        hr = s.keyboard->GetDeviceState(sizeof keys, keys);
    }
    if (!pf::Succeeded(hr)) return 0;
    std::memcpy(s.keys, keys, sizeof keys);
    s.lastKeyboardRead = t;
    if (changed) pf::ResetEvent(s.keyboardEvent);
    return 1;
}

int PollPadDevice(int slot) {
    InputDeviceState& s = Devices();
    if (slot < 0 || slot > 7 || !s.object || !s.pads[slot].device) return -1;
    PadDeviceRecord& r = s.pads[slot];
    pf::InputDevice* device = r.device;
    uint32_t t = pf::timeGetTime();
    bool changed = Signalled(r.event);
    if (t == r.lastRead && !changed) return 0;
    r.lastRead = t;
    device->Poll();
    pf::JoyState state;
    if (pf::Succeeded(device->GetDeviceState(sizeof state, &state))) {
        r.state = state;
    } else {
        if (PumpMessages() != 0 || !StillHeld(slot, device)) return -1;
        if (!pf::Succeeded(device->Acquire())) {
            // Gone for good (unplugged): let go of its last position and
            // buttons instead of holding them down for ever.
            r.state = pf::JoyState{};
        } else {
            if (PumpMessages() != 0 || !StillHeld(slot, device)) return -1;
            if (pf::Succeeded(device->GetDeviceState(sizeof state, &state))) r.state = state;
        }
    }
    if (Signalled(r.event)) pf::ResetEvent(r.event);
    return 0;
}
