// Host events turned into window messages: the close box, program focus,
// keys (WM_SYSKEY* while Alt is held, as Alt+Enter needs), typed text,
// the mouse, and desktop mode changes. The hosts report into these calls,
// which host_events.h declares; the window system answers them here.
#include "platform/host/host_events.h"

#include "platform/ime/text_bridge.h"
#include "platform/window/keyboard.h"
#include "platform/window/window_internal.h"

namespace platform::host_events {

namespace {

HWND Target() {
    auto& ws = Windows();
    if (IsLive(ws.focus)) return ws.focus;
    return IsLive(ws.hostWindow) ? ws.hostWindow : nullptr;
}

WPARAM MouseKeys() {
    WPARAM k = 0;
    if (IsKeyDown(VK_LBUTTON)) k |= 0x1;
    if (IsKeyDown(VK_RBUTTON)) k |= 0x2;
    if (IsKeyDown(VK_SHIFT)) k |= 0x4;
    if (IsKeyDown(VK_CONTROL)) k |= 0x8;
    if (IsKeyDown(VK_MBUTTON)) k |= 0x10;
    return k;
}

POINT g_mouse{0, 0};

}  // namespace

void CloseButton() {
    HWND w = Windows().hostWindow;
    if (!IsLive(w)) return;
    RecordAction("close button");
    PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Focus(bool gained) {
    if (!gained) ReleaseHostKeys();
    SetAppActive(gained);
    text_bridge::FocusChanged(gained);
}

void Key(const HostKeyEvent& key) {
    // A key ends the input method's batch: a composition it emptied is
    // finished before the key's messages, so they come in the order typed.
    text_bridge::EndBatch();
    KeepKeyEvent(key);
    int vk = key.virtualKey;
    bool down = key.down;
    if (vk <= 0 || vk > 255) return;
    bool wasDown = IsKeyDown(vk);
    SetKeyDown(vk, down);
    HWND w = Target();
    if (!w || !Windows().appActive) return;
    bool alt = IsKeyDown(VK_MENU) || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
    bool sys = (alt && !IsKeyDown(VK_CONTROL)) || vk == VK_F10;
    int generic = vk;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) generic = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) generic = VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) generic = VK_MENU;
    LPARAM lp = 1 | (alt ? (1 << 29) : 0) | ((wasDown ? 1 : 0) << 30) | (down ? 0 : (LPARAM(1) << 31));
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PostMessageA(w, msg, WPARAM(generic), LPARAM(int32_t(uint32_t(lp))));
}

void Text(const char* sjis) {
    HWND w = Target();
    if (!w || !sjis) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(sjis); *p; ++p)
        PostMessageA(w, WM_CHAR, WPARAM(*p), 1);
}

void TextBatchEnd() { text_bridge::EndBatch(); }

void MouseMove(int x, int y) {
    HWND w = Windows().hostWindow;
    g_mouse = POINT{x, y};
    if (IsLive(w)) {
        PostMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), 1);
        PostMessageA(w, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(x, y));
    }
}

void MouseButton(int button, bool down) {
    static const int vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    if (button < 0 || button > 2) return;
    SetKeyDown(vks[button], down);
    HWND w = Windows().hostWindow;
    if (IsLive(w)) PostMessageA(w, down ? downs[button] : ups[button], MouseKeys(), MAKELPARAM(g_mouse.x, g_mouse.y));
}

void MouseWheel(int steps) {
    HWND w = Target();
    if (w)
        PostMessageA(w, WM_MOUSEWHEEL, WPARAM(uint32_t(MouseKeys()) | (uint32_t(uint16_t(int16_t(steps * 120))) << 16)),
                     MAKELPARAM(g_mouse.x, g_mouse.y));
}

void DesktopChanged(int width, int height, int bitsPerPixel) {
    RecordAction("desktop %dx%d %d bits", width, height, bitsPerPixel);
    BroadcastDisplayChange(bitsPerPixel, width, height);
}

}  // namespace platform::host_events
