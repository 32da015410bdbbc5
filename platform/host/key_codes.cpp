// One table from SDL scancodes to key codes and virtual keys. Keys that the
// keyboard data format has no code for (language keys 3 to 5, application
// keys beyond the browser and media set) keep their virtual key only.
#include "platform/host/key_codes.h"

#include <SDL_scancode.h>

#include "platform/window/window_constants.h"

namespace platform {

namespace {

// One row of kPlaces: the SDL scancode, its set-1 position code (0 where it has none) and its
// virtual key (0 where it has none).
struct KeyPlace {
    int scancode;
    int code;
    int vk;
};

// Virtual keys without a name of their own in window_constants.h.
enum : int {
    // F14 and F15 are written as kVkF13 + 1 and + 2 in kPlaces, so those rows rely on these three
    // values being consecutive.
    kVkF13 = 0x7C,
    kVkSleep = 0x5F,
    kVkBrowserBack = 0xA6,
    kVkBrowserForward = 0xA7,
    kVkBrowserRefresh = 0xA8,
    kVkBrowserStop = 0xA9,
    kVkBrowserSearch = 0xAA,
    kVkBrowserFavorites = 0xAB,
    kVkBrowserHome = 0xAC,
    kVkVolumeMute = 0xAD,
    kVkVolumeDown = 0xAE,
    kVkVolumeUp = 0xAF,
    kVkMediaNext = 0xB0,
    kVkMediaPrev = 0xB1,
    kVkMediaStop = 0xB2,
    kVkMediaPlayPause = 0xB3,
    kVkLaunchMail = 0xB4,
    kVkLaunchMediaSelect = 0xB5,
    kVkLaunchApp1 = 0xB6,
    kVkLaunchApp2 = 0xB7,
    kVkOemClear = 0xFE,
};

// Rows are read in order, and for the reverse maps the first row naming a code or virtual key
// wins, so order matters. Several scancodes share a code: backslash and the ISO hash key both give
// 0x2B, print screen and sysreq 0xB7, both mute keys 0xA0, application and menu 0xDD,
// international 2 and lang 1 0x70. Rows with vk 0 (keypad comma, keypad equals, stop, power) give
// a code only; rows with code 0 (lang 3 to 5, clear) give a virtual key only. Every code and vk
// here is below 256, as codeOfVk and vkOfCode need.
const KeyPlace kPlaces[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, VK_ESCAPE},
    {SDL_SCANCODE_1, 0x02, '1'},
    {SDL_SCANCODE_2, 0x03, '2'},
    {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'},
    {SDL_SCANCODE_5, 0x06, '5'},
    {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'},
    {SDL_SCANCODE_8, 0x09, '8'},
    {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, 0x0D, VK_OEM_PLUS},
    {SDL_SCANCODE_BACKSPACE, 0x0E, VK_BACK},
    {SDL_SCANCODE_TAB, 0x0F, VK_TAB},
    {SDL_SCANCODE_Q, 0x10, 'Q'},
    {SDL_SCANCODE_W, 0x11, 'W'},
    {SDL_SCANCODE_E, 0x12, 'E'},
    {SDL_SCANCODE_R, 0x13, 'R'},
    {SDL_SCANCODE_T, 0x14, 'T'},
    {SDL_SCANCODE_Y, 0x15, 'Y'},
    {SDL_SCANCODE_U, 0x16, 'U'},
    {SDL_SCANCODE_I, 0x17, 'I'},
    {SDL_SCANCODE_O, 0x18, 'O'},
    {SDL_SCANCODE_P, 0x19, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, VK_OEM_6},
    {SDL_SCANCODE_RETURN, 0x1C, VK_RETURN},
    {SDL_SCANCODE_LCTRL, 0x1D, VK_LCONTROL},
    {SDL_SCANCODE_A, 0x1E, 'A'},
    {SDL_SCANCODE_S, 0x1F, 'S'},
    {SDL_SCANCODE_D, 0x20, 'D'},
    {SDL_SCANCODE_F, 0x21, 'F'},
    {SDL_SCANCODE_G, 0x22, 'G'},
    {SDL_SCANCODE_H, 0x23, 'H'},
    {SDL_SCANCODE_J, 0x24, 'J'},
    {SDL_SCANCODE_K, 0x25, 'K'},
    {SDL_SCANCODE_L, 0x26, 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, 0x28, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, 0x29, VK_OEM_3},
    {SDL_SCANCODE_LSHIFT, 0x2A, VK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, 0x2B, VK_OEM_5},
    // The ISO key left of Z sits where a US keyboard's backslash reports.
    {SDL_SCANCODE_NONUSHASH, 0x2B, VK_OEM_5},
    {SDL_SCANCODE_Z, 0x2C, 'Z'},
    {SDL_SCANCODE_X, 0x2D, 'X'},
    {SDL_SCANCODE_C, 0x2E, 'C'},
    {SDL_SCANCODE_V, 0x2F, 'V'},
    {SDL_SCANCODE_B, 0x30, 'B'},
    {SDL_SCANCODE_N, 0x31, 'N'},
    {SDL_SCANCODE_M, 0x32, 'M'},
    {SDL_SCANCODE_COMMA, 0x33, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, 0x34, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, 0x35, VK_OEM_2},
    {SDL_SCANCODE_RSHIFT, 0x36, VK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, VK_MULTIPLY},
    {SDL_SCANCODE_LALT, 0x38, VK_LMENU},
    {SDL_SCANCODE_SPACE, 0x39, VK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, VK_CAPITAL},
    {SDL_SCANCODE_F1, 0x3B, VK_F1},
    {SDL_SCANCODE_F2, 0x3C, VK_F1 + 1},
    {SDL_SCANCODE_F3, 0x3D, VK_F1 + 2},
    {SDL_SCANCODE_F4, 0x3E, VK_F1 + 3},
    {SDL_SCANCODE_F5, 0x3F, VK_F1 + 4},
    {SDL_SCANCODE_F6, 0x40, VK_F1 + 5},
    {SDL_SCANCODE_F7, 0x41, VK_F1 + 6},
    {SDL_SCANCODE_F8, 0x42, VK_F1 + 7},
    {SDL_SCANCODE_F9, 0x43, VK_F1 + 8},
    {SDL_SCANCODE_F10, 0x44, VK_F1 + 9},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, VK_SCROLL},
    {SDL_SCANCODE_KP_7, 0x47, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, 0x48, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, 0x49, VK_NUMPAD0 + 9},
    {SDL_SCANCODE_KP_MINUS, 0x4A, VK_SUBTRACT},
    {SDL_SCANCODE_KP_4, 0x4B, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, 0x4C, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, 0x4D, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_PLUS, 0x4E, VK_ADD},
    {SDL_SCANCODE_KP_1, 0x4F, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, 0x50, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, 0x51, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_0, 0x52, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, VK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, VK_OEM_102},
    {SDL_SCANCODE_F11, 0x57, VK_F1 + 10},
    {SDL_SCANCODE_F12, 0x58, VK_F12},
    {SDL_SCANCODE_F13, 0x64, kVkF13},
    {SDL_SCANCODE_F14, 0x65, kVkF13 + 1},
    {SDL_SCANCODE_F15, 0x66, kVkF13 + 2},
    // Japanese keys: katakana/hiragana, ro, henkan, muhenkan, yen; the
    // hangul/kana toggle gives the kana code, the hanja key the kanji code.
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, VK_KANA},
    {SDL_SCANCODE_LANG1, 0x70, VK_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, VK_OEM_102},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, VK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, VK_NONCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, VK_OEM_5},
    {SDL_SCANCODE_KP_COMMA, 0x7E, 0},
    {SDL_SCANCODE_KP_EQUALS, 0x8D, 0},
    {SDL_SCANCODE_AUDIOPREV, 0x90, kVkMediaPrev},
    {SDL_SCANCODE_LANG2, 0x94, VK_KANJI},
    {SDL_SCANCODE_STOP, 0x95, 0},
    {SDL_SCANCODE_AUDIONEXT, 0x99, kVkMediaNext},
    {SDL_SCANCODE_KP_ENTER, 0x9C, VK_RETURN},
    {SDL_SCANCODE_RCTRL, 0x9D, VK_RCONTROL},
    {SDL_SCANCODE_MUTE, 0xA0, kVkVolumeMute},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0, kVkVolumeMute},
    {SDL_SCANCODE_CALCULATOR, 0xA1, kVkLaunchApp2},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2, kVkMediaPlayPause},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4, kVkMediaStop},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE, kVkVolumeDown},
    {SDL_SCANCODE_VOLUMEUP, 0xB0, kVkVolumeUp},
    {SDL_SCANCODE_AC_HOME, 0xB2, kVkBrowserHome},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5, VK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7, VK_SNAPSHOT},
    {SDL_SCANCODE_SYSREQ, 0xB7, VK_SNAPSHOT},
    {SDL_SCANCODE_RALT, 0xB8, VK_RMENU},
    {SDL_SCANCODE_PAUSE, 0xC5, VK_PAUSE},
    {SDL_SCANCODE_HOME, 0xC7, VK_HOME},
    {SDL_SCANCODE_UP, 0xC8, VK_UP},
    {SDL_SCANCODE_PAGEUP, 0xC9, VK_PRIOR},
    {SDL_SCANCODE_LEFT, 0xCB, VK_LEFT},
    {SDL_SCANCODE_RIGHT, 0xCD, VK_RIGHT},
    {SDL_SCANCODE_END, 0xCF, VK_END},
    {SDL_SCANCODE_DOWN, 0xD0, VK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, 0xD1, VK_NEXT},
    {SDL_SCANCODE_INSERT, 0xD2, VK_INSERT},
    {SDL_SCANCODE_DELETE, 0xD3, VK_DELETE},
    {SDL_SCANCODE_LGUI, 0xDB, VK_LWIN},
    {SDL_SCANCODE_RGUI, 0xDC, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, 0xDD, VK_APPS},
    {SDL_SCANCODE_MENU, 0xDD, VK_APPS},
    {SDL_SCANCODE_POWER, 0xDE, 0},
    {SDL_SCANCODE_SLEEP, 0xDF, kVkSleep},
    {SDL_SCANCODE_AC_SEARCH, 0xE5, kVkBrowserSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6, kVkBrowserFavorites},
    {SDL_SCANCODE_AC_REFRESH, 0xE7, kVkBrowserRefresh},
    {SDL_SCANCODE_AC_STOP, 0xE8, kVkBrowserStop},
    {SDL_SCANCODE_AC_FORWARD, 0xE9, kVkBrowserForward},
    {SDL_SCANCODE_AC_BACK, 0xEA, kVkBrowserBack},
    {SDL_SCANCODE_COMPUTER, 0xEB, kVkLaunchApp1},
    {SDL_SCANCODE_MAIL, 0xEC, kVkLaunchMail},
    {SDL_SCANCODE_MEDIASELECT, 0xED, kVkLaunchMediaSelect},
    {SDL_SCANCODE_LANG3, 0, 0},
    {SDL_SCANCODE_LANG4, 0, 0},
    {SDL_SCANCODE_LANG5, 0, 0},
    {SDL_SCANCODE_CLEAR, 0, kVkOemClear},
};

// Indexed by scancode; built once from kPlaces.
struct ByScancode {
    // Forward maps by scancode; a scancode with no row keeps 0 in both.
    int code[SDL_NUM_SCANCODES] = {};
    int vk[SDL_NUM_SCANCODES] = {};
    // Reverse maps, indexed by virtual key and by code; 0 means none.
    int codeOfVk[256] = {};
    int vkOfCode[256] = {};
    ByScancode() {
        for (const KeyPlace& p : kPlaces) {
            code[p.scancode] = p.code;
            vk[p.scancode] = p.vk;
            // The emptiness checks keep the first row: VK_RETURN comes first from Enter with 0x1C,
            // so keypad Enter's 0x9C never replaces it, and VK_OEM_5 keeps 0x2B though
            // international 3 gives 0x7D. A row with vk 0 writes 0 into vkOfCode, which a later
            // row with the same code could still fill; clear's row writes 0 into
            // codeOfVk[kVkOemClear], leaving it empty.
            if (p.vk && !codeOfVk[p.vk]) codeOfVk[p.vk] = p.code;
            if (p.code && !vkOfCode[p.code]) vkOfCode[p.code] = p.vk;
        }
        // The side-neutral virtual keys have no row of their own; they take the left key's code
        // (left Shift 0x2A, left Control 0x1D, left Alt 0x38). vkOfCode is untouched, so
        // VirtualKeyOfKeyCode(0x2A) still answers VK_LSHIFT.
        codeOfVk[VK_SHIFT] = 0x2A;
        codeOfVk[VK_CONTROL] = 0x1D;
        codeOfVk[VK_MENU] = 0x38;
    }
};

// Built on the first call; C++ runs that construction once even when threads reach it together.
const ByScancode& Table() {
    static const ByScancode t;
    return t;
}

}  // namespace

// Out-of-range input answers 0 instead of reading outside the arrays, and scancode 0 or a code or
// vk of 0 also gives 0. For example KeyCodeOfVirtualKey(VK_SHIFT) gives 0x2A,
// VirtualKeyOfKeyCode(0x9C) gives VK_RETURN, and VirtualKeyOfKeyCode(0xDE) gives 0, power having
// no virtual key.
int KeyCodeOfScancode(int sc) { return sc > 0 && sc < SDL_NUM_SCANCODES ? Table().code[sc] : 0; }
int VirtualKeyOfScancode(int sc) { return sc > 0 && sc < SDL_NUM_SCANCODES ? Table().vk[sc] : 0; }
int KeyCodeOfVirtualKey(int vk) { return vk > 0 && vk < 256 ? Table().codeOfVk[vk] : 0; }
int VirtualKeyOfKeyCode(int code) { return code > 0 && code < 256 ? Table().vkOfCode[code] : 0; }

}  // namespace platform
