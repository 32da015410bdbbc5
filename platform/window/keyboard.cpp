// Virtual-key state and the key-to-character translation behind
// TranslateMessage. Characters follow a US layout; text the keys cannot give
// (other layouts, input methods) arrives from the host as WM_CHAR bytes.
#include "platform/window/keyboard.h"

#include <cstring>

#include "platform/host/host_input.h"
#include "platform/ime/text_bridge.h"
#include "platform/window/window_internal.h"

namespace platform {

namespace {
bool g_imeEnabled = true;
bool g_capsLock = false;
}  // namespace

void SetKeyDown(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    auto& keys = Windows().keys;
    if (vk == VK_CAPITAL && down && !(keys[vk] & 0x80)) g_capsLock = !g_capsLock;
    keys[vk] = uint8_t((down ? 0x80 : 0) | (keys[vk] & 1));
    if (down) keys[vk] ^= 1;  // toggle bit
    // The generic modifiers follow their left and right keys.
    auto both = [&](int generic, int l, int r) {
        bool d = (keys[l] & 0x80) || (keys[r] & 0x80);
        if (vk == l || vk == r) keys[generic] = uint8_t((d ? 0x80 : 0) | (keys[generic] & 1));
    };
    both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    both(VK_MENU, VK_LMENU, VK_RMENU);
}

bool IsKeyDown(int vk) { return vk > 0 && vk < 256 && (Windows().keys[vk] & 0x80); }

static bool IsSyncDown(int vk) { return vk > 0 && vk < 256 && (Windows().syncKeys[vk] & 0x80); }

void TakeKeyMessage(unsigned message, uintptr_t vk) {
    if (vk == 0 || vk > 255) return;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (!down && !up) return;
    auto& k = Windows().syncKeys[vk];
    if (down && !(k & 0x80)) k ^= 1;
    k = uint8_t((down ? 0x80 : 0) | (k & 1));
}

int CharacterOfKey(int vk) {
    bool shift = IsSyncDown(VK_SHIFT), ctrl = IsSyncDown(VK_CONTROL);
    // While the host's text input runs, its committed text brings every
    // printable character (even a plain one the input method let through):
    // keys then give control characters only, so nothing comes twice.
    bool printable = !CurrentHostInput().TextInputOn();
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        if (!printable) return -1;
        bool upper = shift != g_capsLock;
        return upper ? vk : vk + 32;
    }
    if (ctrl) return -1;
    switch (vk) {
        case VK_RETURN: return 0x0D;
        case VK_BACK: return 0x08;
        case VK_TAB: return 0x09;
        case VK_ESCAPE: return 0x1B;
        default: break;
    }
    if (!printable) return -1;
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return shift ? ':' : ';';
        case VK_OEM_PLUS: return shift ? '+' : '=';
        case VK_OEM_COMMA: return shift ? '<' : ',';
        case VK_OEM_MINUS: return shift ? '_' : '-';
        case VK_OEM_PERIOD: return shift ? '>' : '.';
        case VK_OEM_2: return shift ? '?' : '/';
        case VK_OEM_3: return shift ? '~' : '`';
        case VK_OEM_4: return shift ? '{' : '[';
        case VK_OEM_5: return shift ? '|' : '\\';
        case VK_OEM_6: return shift ? '}' : ']';
        case VK_OEM_7: return shift ? '"' : '\'';
        default: return -1;
    }
}

bool GetKeyboardState(uint8_t state[256]) {
    if (!state) return false;
    std::memcpy(state, Windows().keys, 256);
    return true;
}

int16_t GetKeyState(int vk) {
    if (vk <= 0 || vk > 255) return 0;
    // Mouse buttons have no messages of this kind: their state is current.
    uint8_t k =
        (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) ? Windows().keys[vk] : Windows().syncKeys[vk];
    return int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

int16_t GetAsyncKeyState(int vk) { return int16_t(IsKeyDown(vk) ? 0x8000 : 0); }

bool WINNLSEnableIME(HWND, bool enable) {
    bool old = g_imeEnabled;
    g_imeEnabled = enable;
    RecordAction("ime %s", enable ? "on" : "off");
    // The host's text input (SDL starts it with its video) lets an input
    // method eat plain keys such as Z and the arrows: it runs only while the
    // IME is on.
    text_bridge::SwitchTextInput(enable);
    return old;
}

bool IsImeEnabled() { return g_imeEnabled; }

}  // namespace platform
