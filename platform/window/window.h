// The window system of the platform layer: window classes, windows with
// styles and non-client metrics, one message queue with the usual message
// numbers, sent and posted messages, timers, activation and focus, regions,
// menus, cursor, dropped files, icons and keyboard state. It runs in-process
// on the library's one thread; the host shows the visible top-level window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/window/window_constants.h"

namespace platform {

struct WindowRecord;
struct MenuRecord;
struct RegionRecord;
struct DropRecord;
struct IconRecord;
struct CursorRecord;

using HWND = WindowRecord*;
using HMENU = MenuRecord*;
using HRGN = RegionRecord*;
using HDROP = DropRecord*;
using HICON = IconRecord*;
using HCURSOR = CursorRecord*;
using HINSTANCE = void*;
using HBRUSH = void*;
using HHOOK = void*;
using HMODULE = void*;
using UINT = unsigned int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, uint32_t);

// Filter window of PeekMessageA that selects messages posted to the thread.
inline HWND const kThreadMessages = reinterpret_cast<HWND>(intptr_t(-1));
// SetWindowPos insert-after values.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));

struct POINT {
    int x, y;
};
struct RECT {
    int left, top, right, bottom;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t time;
    POINT pt;
    // Which moment of the input context a posted IME message carries
    // (0: none); see platform/ime/imm.h.
    uint32_t imeMoment = 0;
};
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};
struct PAINTSTRUCT {
    void* hdc;
    int fErase;
    RECT rcPaint;
};

inline constexpr uint16_t LOWORD(uintptr_t v) { return uint16_t(v & 0xFFFF); }
inline constexpr uint16_t HIWORD(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return LPARAM(uint32_t((uint32_t(lo) & 0xFFFF) | ((uint32_t(hi) & 0xFFFF) << 16)));
}

// ---- classes and windows --------------------------------------------------
HINSTANCE GetModuleHandleA(const char* name);
uint16_t RegisterClassA(const WNDCLASSA* wc);
bool UnregisterClassA(const char* className, HINSTANCE instance);
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* caption, uint32_t style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
bool IsWindowVisible(HWND window);
// Looks among this process's windows (class name, caption; either may be null).
HWND FindWindowA(const char* className, const char* caption);
bool ShowWindow(HWND window, int command);
bool UpdateWindow(HWND window);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);
bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool menu, uint32_t exStyle);
intptr_t SetWindowLongA(HWND window, int index, intptr_t value);
intptr_t GetWindowLongA(HWND window, int index);
uintptr_t SetClassLongA(HWND window, int index, uintptr_t value);
bool SetWindowTextA(HWND window, const char* text);
int GetWindowTextA(HWND window, char* buffer, int size);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
void* BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- messages ---------------------------------------------------------------
bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// filter: null any window and the thread, kThreadMessages the thread only,
// else that window. min = max = 0 takes every message number.
bool PeekMessageA(MSG* msg, HWND filter, UINT minMessage, UINT maxMessage, UINT removeFlags);
int GetMessageA(MSG* msg, HWND filter, UINT minMessage, UINT maxMessage);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
bool IsDialogMessageA(HWND dialog, MSG* msg);
uintptr_t SetTimer(HWND window, uintptr_t id, UINT milliseconds, TIMERPROC proc);
bool KillTimer(HWND window, uintptr_t id);

// ---- what other rooms hang on the queue -----------------------------------
// Every look at the queue first runs the registered pollers, lowest rank
// first; every dispatched message passes the registered watchers, lowest
// rank first before the window procedure and in the reverse order after it.
// A room registers itself from a file-scope initialiser of the file that
// holds the function, so the queue names none of them. Always true.
using QueuePoller = void (*)();
using DispatchWatcher = void (*)(const MSG& message, bool begin);
bool RegisterQueuePoller(int rank, QueuePoller poll);
bool RegisterDispatchWatcher(int rank, DispatchWatcher watch);
// The ranks in use: the sound output and the music players' notices come
// before socket events; sockets watch a dispatch outside the input context.
constexpr int kMusicPollRank = 1, kSocketPollRank = 2;
constexpr int kSocketWatchRank = 1, kImeWatchRank = 2;

// ---- activation and focus -------------------------------------------------
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetFocus(HWND window);
HWND GetFocus();
uint32_t GetWindowThreadProcessId(HWND window, uint32_t* processId);
uint32_t GetCurrentThreadId();
bool AttachThreadInput(uint32_t from, uint32_t to, bool attach);
bool SystemParametersInfoA(UINT action, UINT param, void* value, UINT winIni);

// ---- regions ----------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
bool DeleteRegion(HRGN region);  // DeleteObject for regions
bool PtInRegion(HRGN region, int x, int y);
int GetRegionRectCount(HRGN region);
int SetWindowRgn(HWND window, HRGN region, bool redraw);  // the window then owns the region
HRGN GetWindowRegion(HWND window);

// ---- menus ------------------------------------------------------------------
HMENU CreateMenu();
bool AppendMenuA(HMENU menu, UINT flags, uintptr_t id, const char* text);
bool DestroyMenu(HMENU menu);
bool SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
// Menu resources of the program: LoadMenuA finds a menu registered under the id.
void RegisterMenuResource(int id, HMENU (*build)());
HMENU LoadMenuA(HINSTANCE instance, uintptr_t id);
// Chooses a menu command as a click on the item would (WM_COMMAND).
bool ChooseMenuCommand(HWND window, uintptr_t id);

// ---- cursor and icons -------------------------------------------------------
HCURSOR LoadCursorA(HINSTANCE instance, uintptr_t id);
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(bool show);
bool GetCursorPos(POINT* point);
bool SetCursorPos(int x, int y);
// The program's own icon of that id (a linked icon file, read by the icon
// reader below); else, for 32512, the stock application icon; else null.
HICON LoadIconA(HINSTANCE instance, uintptr_t id);
// An icon's picture: 0xAARRGGBB pixels, rows top-down.
struct IconImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
// Turns the bytes of an icon file into the picture it shows; false when
// the file holds none it can read. The graphics core's reader, handed over
// before the first window class is registered.
using IconImageReader = bool (*)(const void* data, size_t size, IconImage* out);
void SetIconImageReader(IconImageReader reader);
// The icon's picture; null for the stock icon, which has none of its own.
const IconImage* GetIconImage(HICON icon);

// ---- dropped files ------------------------------------------------------------
void DragAcceptFiles(HWND window, bool accept);
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
void DragFinish(HDROP drop);

// ---- keyboard ---------------------------------------------------------------
bool GetKeyboardState(uint8_t state[256]);
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);
bool WINNLSEnableIME(HWND window, bool enable);

// ---- system metrics -----------------------------------------------------------
int GetSystemMetrics(int index);
// Desktop colour bits per pixel (planes x bits of the screen's context).
int GetDesktopBitsPerPixel();
// Tells every top-level window that the desktop mode changed
// (WM_DISPLAYCHANGE, sent).
void BroadcastDisplayChange(int bitsPerPixel, int width, int height);
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// What the window system did, kept for tests (headless host only).
void RecordAction(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
