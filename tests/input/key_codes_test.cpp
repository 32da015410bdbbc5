// The scancode table against the PC keyboard's set-1 scan codes (extended
// keys, sent after 0xE0, with 0x80 added), key by key for each group.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/host/key_codes.h"

namespace {

// Samples each group of keys at its ends and where the codes jump, such as F10 at 0x44 then F11 at
// 0x57. An extended key is 0x80 above its plain partner: keypad Enter is 0x1C + 0x80 = 0x9C, and
// right Ctrl is 0x1D + 0x80 = 0x9D. The last two cases show that an unknown scancode and one past
// the end both give 0.
TEST(KeyCodes, EveryGroupOfKeysByItsPlace) {
    const struct {
        // scancode is SDL's value; code is the set-1 code expected for it, or 0 where there is
        // none.
        int scancode, code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_BACKSPACE, 0x0E},
        {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_L, 0x26},
        {SDL_SCANCODE_GRAVE, 0x29},
        {SDL_SCANCODE_BACKSLASH, 0x2B},
        {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_X, 0x2D},
        {SDL_SCANCODE_C, 0x2E},
        {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},
        {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_F13, 0x64},
        {SDL_SCANCODE_F15, 0x66},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_4, 0x4B},
        {SDL_SCANCODE_KP_6, 0x4D},
        {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},
        {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_DOWN, 0xD0},
        {SDL_SCANCODE_INSERT, 0xD2},
        {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RGUI, 0xDC},
        {SDL_SCANCODE_APPLICATION, 0xDD},
        {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_PAUSE, 0xC5},
        {SDL_SCANCODE_INTERNATIONAL2, 0x70},
        {SDL_SCANCODE_INTERNATIONAL1, 0x73},
        {SDL_SCANCODE_INTERNATIONAL4, 0x79},
        {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
        {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
        {SDL_SCANCODE_LANG2, 0x94},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    // The scancode is streamed into a failure message, so that message names the case that broke.
    for (const auto& c : cases) EXPECT_EQ(platform::KeyCodeOfScancode(c.scancode), c.code) << c.scancode;
    // The key the host maps to VK_KANJI (0x19) is the Kanji key.
    EXPECT_EQ(platform::VirtualKeyOfScancode(SDL_SCANCODE_LANG2), 0x19);
}

// Maps from a virtual key to a code and from a code back to a virtual key. The codes are the ones
// the scancode test expects, such as 0xC8 for the Up arrow and 0x9D for right Ctrl.
TEST(KeyCodes, VirtualKeysAndCodesFindEachOther) {
    const struct {
        int vk, code;
    } cases[] = {{'Z', 0x2C},  {0x1B, 0x01}, {0x0D, 0x1C}, {0x26, 0xC8}, {0x10, 0x2A}, {0x11, 0x1D},
                 {0x12, 0x38}, {0x79, 0x44}, {0x7B, 0x58}, {0x68, 0x48}, {0xA3, 0x9D}, {0x19, 0x94}};
    for (const auto& c : cases) EXPECT_EQ(platform::KeyCodeOfVirtualKey(c.vk), c.code) << c.vk;
    // Both Enter (0x1C) and keypad Enter (0x9C) lead back to 0x0D, so the way back is many-to-one
    // and is not simply the list above read in reverse.
    EXPECT_EQ(platform::VirtualKeyOfKeyCode(0x1C), 0x0D);
    EXPECT_EQ(platform::VirtualKeyOfKeyCode(0x9C), 0x0D);
    // 0xCB, the Left arrow's code in the first test, gives 0x25.
    EXPECT_EQ(platform::VirtualKeyOfKeyCode(0xCB), 0x25);
    // A negative value, 0 and 256 (one past the last byte value) all answer 0 in both directions.
    for (int bad : {-1, 0, 256}) {
        EXPECT_EQ(platform::KeyCodeOfVirtualKey(bad), 0);
        EXPECT_EQ(platform::VirtualKeyOfKeyCode(bad), 0);
    }
}

}  // namespace
