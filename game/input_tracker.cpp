// Input trackers: a press shows edge 1 in exactly one update, so a screen
// that acts on edge 1 acts once per press and never by auto-repeat.
#include "game/input_tracker.h"

#include "movra.h"

InputTracker Player1Input, Player2Input, AnyInput;

namespace {

// Bit of pad mask for each tracked index: up 0x8, down 0x1, left 0x2, right 0x4, decide 0x10.
const int kButtonBits[kTrackedButtons] = {0x8, 0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800};

// Out-of-range indexes read as 0 from every query, never as an array access.
bool Valid(int index) { return index >= 0 && index < kTrackedButtons; }

}  // namespace

InputTracker::InputTracker() { Reset(); }

void InputTracker::Reset() {
    rawMask = 0;
    for (ButtonState& b : buttons) b = ButtonState{0, 0, 0, 0};
}

void InputTracker::UpdateFromDevice(int deviceCode) {
    // Any other code reads device 0 instead.
    bool accepted = (deviceCode >= 1 && deviceCode <= 4) || deviceCode == 0x1000 || deviceCode == 0x1001;
    rawMask = ReadPadBitMask(accepted ? deviceCode : 0);
    UpdateButtons(rawMask);
}

void InputTracker::UpdateFromMask(int mask) { UpdateButtons(mask); }

int InputTracker::GetRawMask() const { return rawMask; }

void InputTracker::UpdateButtons(int mask) {
    for (int i = 0; i < kTrackedButtons; ++i) UpdateButton(&buttons[i], mask & kButtonBits[i]);
}

void InputTracker::UpdateButton(ButtonState* entry, int newState) {
    uint8_t before = entry->down;
    entry->down = newState != 0 ? 1 : 0;
    if (entry->down) {
        // The counter includes this update, so the first pressed update gives 1; the opposite
        // counter restarts.
        entry->framesHeld += 1;
        entry->framesReleased = 0;
    } else {
        entry->framesReleased += 1;
        entry->framesHeld = 0;
    }
    // From the previous and new state: up then down gives 1, down then down 2, down then up 3, up
    // then up 0.
    entry->edge = before ? (entry->down ? 2 : 3) : (entry->down ? 1 : 0);
}

int InputTracker::IsDown(int index) const { return Valid(index) ? buttons[index].down : 0; }

int InputTracker::IsEdgeState(int index, int value) const {
    return Valid(index) && buttons[index].edge == value ? 1 : 0;
}

int InputTracker::GetFrameCount(int index, int held) const {
    if (!Valid(index)) return 0;
    return held ? buttons[index].framesHeld : buttons[index].framesReleased;
}
