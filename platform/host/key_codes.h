// Keys by their place on a PC keyboard: the DirectInput key code (the set-1
// scan code, plus 0x80 for the extended keys) and the virtual key of each key
// the host reports by its scancode. A place never depends on the layout: Z is
// 0x2C whether the keyboard says Z, Y or W there.
#pragma once

namespace platform {

// 0 when the key has no code or no virtual key.
int KeyCodeOfScancode(int sdlScancode);
int VirtualKeyOfScancode(int sdlScancode);

// For keys injected by one of the two: the other, taken from the key that
// gives it first (Enter, not keypad Enter; left Shift for VK_SHIFT).
int KeyCodeOfVirtualKey(int virtualKey);
int VirtualKeyOfKeyCode(int keyCode);

}  // namespace platform
