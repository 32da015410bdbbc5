// Shared state of the platform window system (private to platform/): the
// class list, the live windows, the one message queue, timers, activation,
// keyboard state and the binding of one visible top-level window to the host.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/window/posted_messages.h"
#include "platform/window/window.h"

namespace platform {

struct ClassRecord {
    std::string name;
    WNDCLASSA wc{};
    HICON icon = nullptr;
};

struct WindowRecord {
    std::string className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    uint32_t style = 0, exStyle = 0;
    RECT rect{};  // window rectangle on the desktop
    std::string caption;
    HMENU menu = nullptr;
    HWND parent = nullptr;
    HRGN region = nullptr;
    bool destroyed = false;
    bool invalid = false;  // needs WM_PAINT
    bool dropAccepted = false;
    intptr_t userData = 0;
};

struct TimerRecord {
    HWND window;
    uintptr_t id;
    uint32_t interval;
    uint32_t due;
    TIMERPROC proc;
};

struct WindowSystem {
    std::vector<std::unique_ptr<ClassRecord>> classes;
    std::vector<std::unique_ptr<WindowRecord>> records;  // every window ever made; handles stay safe
    std::vector<HWND> windows;                           // live windows, oldest first
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<TimerRecord> timers;
    HWND active = nullptr;      // active top-level window while the program has focus
    HWND lastActive = nullptr;  // remembered while the program has no focus
    HWND focus = nullptr;
    bool appActive = true;       // the host gives the program focus
    HWND hostWindow = nullptr;   // the top-level window the host shows
    uint8_t keys[256] = {};      // as the host reports them now
    uint8_t syncKeys[256] = {};  // as of the last key message taken from the queue
    int cursorCount = 0;
    HCURSOR cursor = nullptr;
};

WindowSystem& Windows();
bool IsLive(HWND window);
// Non-client insets of a window with the given style (left, top, right, bottom).
RECT NonClientInsets(uint32_t style, uint32_t exStyle, bool menu);
RECT ClientRectOnDesktop(HWND window);
// Keeps the host's window in step with the given window when it is (or may
// become) the shown top-level window.
void SyncHostWindow(HWND window);
// Sends the activation messages for the program gaining or losing focus.
void SetAppActive(bool active);
uint32_t MessageTime();
// Texts between the library's Shift-JIS and the host's UTF-8 (captions,
// message boxes, dropped names): a '?' for each byte that does not convert.
std::string HostText(const std::string& sjis);
std::string LibraryText(const std::string& utf8);
// Removes every queued message and timer of a window that is going away.
void PurgeWindowMessages(HWND window);
void ReleaseWindowRegion(HWND window);
void ReleaseWindowMenu(HWND window);

}  // namespace platform
