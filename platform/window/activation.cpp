// Activation and focus: one active top-level window while the program has
// the host's focus; WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS and
// WM_KILLFOCUS are sent when that changes, and nothing when it does not.
#include <unistd.h>

#include "platform/window/window_internal.h"

namespace platform {

namespace {

bool IsTopLevel(HWND w) { return w && !w->parent && !(w->style & WS_CHILD); }

// Only a window with no parent and without WS_CHILD counts as top-level; a null handle gives
// false.
void SendToTopLevels(UINT message, WPARAM wParam) {
    auto list = Windows().windows;  // a handler may create or destroy windows
    // Each window is checked with IsLive as it comes up, because a handler run for an earlier
    // window may have destroyed a later one.
    for (HWND w : list)
        if (IsLive(w) && IsTopLevel(w)) SendMessageA(w, message, wParam, 0);
}

}  // namespace

void SetAppActive(bool active) {
    auto& ws = Windows();
    // Repeated reports of the same focus state send nothing.
    if (ws.appActive == active) return;
    ws.appActive = active;
    RecordAction("program %s", active ? "activated" : "deactivated");
    if (!active) {
        HWND w = ws.active;
        ws.active = nullptr;
        if (w) {
            // The window that loses activation is remembered, so that regaining focus can bring it
            // back.
            ws.lastActive = w;
            SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
            if (ws.focus) SendMessageA(ws.focus, WM_KILLFOCUS, 0, 0);
            ws.focus = nullptr;
        }
        SendToTopLevels(WM_ACTIVATEAPP, 0);
        // Keys held while focus leaves are released as far as we can tell.
        for (auto& k : ws.keys) k &= 1;
        // Masking with 1 keeps each toggle bit and clears the down bit, in both the current and
        // the message-time tables.
        for (auto& k : ws.syncKeys) k &= 1;
        return;
    }
    SendToTopLevels(WM_ACTIVATEAPP, 1);
    HWND w = ws.lastActive;
    // The remembered window is restored only if it still exists and is visible; otherwise the
    // program comes back with no active window.
    if (IsLive(w) && (w->style & WS_VISIBLE)) {
        ws.active = w;
        ws.focus = w;
        SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, 0);
        // Checked again because the WM_ACTIVATE handler may have destroyed the window.
        if (IsLive(w)) SendMessageA(w, WM_SETFOCUS, 0, 0);
    }
}

HWND SetActiveWindow(HWND w) {
    auto& ws = Windows();
    if (!IsLive(w) || !IsTopLevel(w)) return nullptr;
    HWND old = ws.appActive ? ws.active : ws.lastActive;
    ws.lastActive = w;
    // While the program is inactive, only lastActive changes and nothing is sent. For example, if
    // A is remembered, SetActiveWindow(B) returns A, and B is activated once SetAppActive(true)
    // runs.
    if (!ws.appActive || old == w) return old;
    if (old && IsLive(old)) {
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w));
        if (ws.focus) SendMessageA(ws.focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    } else {
        // When no live window was active, the new window alone is told that the program became
        // active.
        SendMessageA(w, WM_ACTIVATEAPP, 1, 0);
    }
    ws.active = w;
    ws.focus = w;
    RecordAction("activate %s", w->className.c_str());
    if (IsLive(w)) SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    if (IsLive(w)) SendMessageA(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetActiveWindow() { return Windows().appActive ? Windows().active : nullptr; }

bool SetForegroundWindow(HWND w) {
    if (!IsLive(w) || !IsTopLevel(w)) return false;
    // Bringing a window forward shows it: a full-screen window is made
    // visible no later than here.
    if (!(w->style & WS_VISIBLE)) ShowWindow(w, SW_SHOW);
    // Returns true even while the program is inactive, when activation is only deferred.
    SetActiveWindow(w);
    return true;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetFocus(HWND w) {
    auto& ws = Windows();
    HWND old = ws.focus;
    // A null window clears the focus: the old window gets WM_KILLFOCUS and nothing gets
    // WM_SETFOCUS.
    if (w && !IsLive(w)) return nullptr;
    if (old == w) return old;
    if (old && IsLive(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    ws.focus = w;
    if (w) SendMessageA(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return Windows().focus; }

// The process id stands for every thread id, so all windows report one thread.
uint32_t GetCurrentThreadId() { return uint32_t(getpid()); }

uint32_t GetWindowThreadProcessId(HWND, uint32_t* processId) {
    if (processId) *processId = uint32_t(getpid());
    return GetCurrentThreadId();
}

bool AttachThreadInput(uint32_t, uint32_t, bool) { return true; }

bool SystemParametersInfoA(UINT action, UINT param, void* value, UINT) {
    static uint32_t lockTimeout = 200000;
    static uint32_t saverRunning = 0;
    switch (action) {
        case SPI_GETFOREGROUNDLOCKTIMEOUT:
            if (value) *static_cast<uint32_t*>(value) = lockTimeout;
            return true;
        // The new timeout is carried in the pointer value itself, not behind it.
        case SPI_SETFOREGROUNDLOCKTIMEOUT: lockTimeout = uint32_t(reinterpret_cast<uintptr_t>(value)); return true;
        case SPI_SETSCREENSAVERRUNNING:
            // The previous running state is written out before param replaces it.
            if (value) *static_cast<uint32_t*>(value) = saverRunning;
            saverRunning = param;
            RecordAction("screen saver running %u", param);
            return true;
        default: return false;
    }
}

}  // namespace platform
