// Per-button edges and frame counts of one player (or of every device
// together), turned from the pad bit mask of each frame.
#pragma once

#include <stdint.h>

enum {
    kButtonUp = 0,
    kButtonDown = 1,
    kButtonLeft = 2,
    kButtonRight = 3,
    kButtonDecide = 4,
    kTrackedButtons = 12,
};

struct ButtonState {
    uint8_t down;
    int32_t edge;  // 0 up, 1 pressed, 2 held, 3 released
    int32_t framesHeld;
    int32_t framesReleased;
};

class InputTracker {
public:
    InputTracker();
    void Reset();
    void UpdateFromDevice(int deviceCode);
    void UpdateFromMask(int mask);
    int GetRawMask() const;
    void UpdateButtons(int mask);
    static void UpdateButton(ButtonState* entry, int newState);
    int IsDown(int index) const;
    int IsEdgeState(int index, int value) const;
    int GetFrameCount(int index, int held) const;

private:
    int32_t rawMask;
    ButtonState buttons[kTrackedButtons];
};

extern InputTracker Player1Input, Player2Input, AnyInput;
