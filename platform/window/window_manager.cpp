// Window classes and windows: creation and destruction, styles, the
// non-client metrics that turn a window rectangle into its client area,
// geometry changes with their WM_MOVE / WM_SIZE messages (only when the
// geometry really changes), captions, painting, and the host binding.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/text/text_convert.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_lookup.h"

namespace platform {

namespace {

// Frame, caption and menu sizes of the classic look; AdjustWindowRectEx and
// GetClientRect use the same numbers, so asked client sizes come out exact.
constexpr int kDialogFrame = 3, kThickFrame = 4, kBorder = 1, kClientEdge = 2, kStaticEdge = 1;
// Top insets added for a full caption, for a tool window's caption, and for a menu bar.
constexpr int kCaption = 19, kToolCaption = 15, kMenuBar = 19;

// Only its address is used, as the HINSTANCE that GetModuleHandleA returns for any name.
char g_instance;  // the one module of the process

// Matches the exact stored name; a null name finds nothing.
ClassRecord* FindClass(const char* name) {
    if (!name) return nullptr;
    for (auto& c : Windows().classes)
        if (c->name == name) return c.get();
    return nullptr;
}

bool IsTopLevel(HWND w) { return w && !w->parent && !(w->style & WS_CHILD); }

// Rebuilds the old client rectangle from the old rectangle, style and menu, and compares it with
// the current one. WM_MOVE carries the client origin on the desktop. A size change also marks the
// window for painting.
void SendGeometryMessages(HWND w, const RECT& oldRect, uint32_t oldStyle, uint32_t oldEx, HMENU oldMenu) {
    RECT oldInsets = NonClientInsets(oldStyle, oldEx, oldMenu != nullptr);
    int oldX = oldRect.left + oldInsets.left, oldY = oldRect.top + oldInsets.top;
    int oldW = (oldRect.right - oldRect.left) - oldInsets.left - oldInsets.right;
    int oldH = (oldRect.bottom - oldRect.top) - oldInsets.top - oldInsets.bottom;
    RECT c = ClientRectOnDesktop(w);
    int nowW = c.right - c.left, nowH = c.bottom - c.top;
    if (oldX != c.left || oldY != c.top) SendMessageA(w, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    if (oldW != nowW || oldH != nowH) {
        w->invalid = true;
        // Moving a 100x50 window right by 10 sends only WM_MOVE. Resizing it sends WM_SIZE with
        // the new client size, floored at 0.
        SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(nowW < 0 ? 0 : nowW, nowH < 0 ? 0 : nowH));
    }
}

}  // namespace

WindowSystem& Windows() {
    static WindowSystem ws;
    return ws;
}

// A linear search over the live list. Destroyed windows leave that list but their records stay
// allocated, so a stale handle is compared, never followed. The destroyed test covers a window in
// the middle of DestroyWindow.
bool IsLive(HWND window) {
    if (!window) return false;
    for (HWND w : Windows().windows)
        if (w == window) return !w->destroyed;
    return false;
}

// Only the strongest frame is used: thick, then dialog, then border. Edge styles add to it.
// WS_THICKFRAME | WS_CAPTION with a menu gives {4, 4+19+19 = 42, 4, 4}; WS_EX_CLIENTEDGE would add
// 2 on every side.
RECT NonClientInsets(uint32_t style, uint32_t exStyle, bool menu) {
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kThickFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kDialogFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) frame += kClientEdge;
    if (exStyle & WS_EX_STATICEDGE) frame += kStaticEdge;
    int top = frame;
    // All WS_CAPTION bits must be present, not just one of them.
    if ((style & WS_CAPTION) == WS_CAPTION) top += (exStyle & WS_EX_TOOLWINDOW) ? kToolCaption : kCaption;
    if (menu) top += kMenuBar;
    return RECT{frame, top, frame, frame};
}

RECT ClientRectOnDesktop(HWND w) {
    RECT in = NonClientInsets(w->style, w->exStyle, w->menu != nullptr);
    RECT r{w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right, w->rect.bottom - in.bottom};
    // A window narrower than its frame gets an empty client area instead of a reversed one: 5
    // pixels wide with 4+4 of frame gives width 0.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void RecordAction(const char* format, ...) {
    const Host& host = CurrentHost();
    // Nothing is formatted unless the host keeps actions. Longer lines are cut to 511 characters.
    if (!host.KeepAction) return;
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    host.KeepAction(buf);
}

std::string HostText(const std::string& sjis) {
    return ConvertText("UTF-8", "CP932", sjis.c_str(), kQuestionMarkPerByte);
}

std::string LibraryText(const std::string& utf8) {
    return ConvertText("CP932", "UTF-8", utf8.c_str(), kQuestionMarkPerByte);
}

HWND ShownWindow() {
    HWND w = Windows().hostWindow;
    return IsLive(w) ? w : nullptr;
}

bool ShownClientRect(RECT* rect) {
    HWND w = ShownWindow();
    // The rectangle is left untouched when no window is shown.
    if (w) *rect = ClientRectOnDesktop(w);
    return w != nullptr;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> list;
    // Top-level here means only that the window has no parent; WS_CHILD is not tested.
    for (HWND w : Windows().windows)
        if (IsLive(w) && !w->parent) list.push_back(w);
    return list;
}

// The host shows the icon of the shown window's class.
static void HandIconToHost(HWND w) {
    ClassRecord* c = FindClass(w->className.c_str());
    const IconImage* icon = c ? GetIconImage(c->icon) : nullptr;
    // A class icon without a picture, such as the stock icon, clears the host's icon.
    if (icon)
        CurrentHost().SetIcon(icon->width, icon->height, icon->pixels.data());
    else
        CurrentHost().SetIcon(0, 0, nullptr);
    RecordAction("host icon %dx%d", icon ? icon->width : 0, icon ? icon->height : 0);
}

// Binds the host to the first visible top-level window and ignores every other window while that
// one stays bound. The host window is created on the first visible sync, placed on later ones, and
// closed once the bound window is no longer live.
void SyncHostWindow(HWND w) {
    auto& ws = Windows();
    if (!IsTopLevel(w)) return;
    const Host& host = CurrentHost();
    bool visible = IsLive(w) && (w->style & WS_VISIBLE);
    if (!ws.hostWindow) {
        if (!visible) return;
        ws.hostWindow = w;
    } else if (ws.hostWindow != w) {
        return;
    }
    // When the bound window is live but hidden, the placement keeps its default values.
    HostWindowPlacement p;
    if (visible) {
        RECT c = ClientRectOnDesktop(w);
        p.clientX = c.left;
        p.clientY = c.top;
        p.clientWidth = c.right - c.left;
        p.clientHeight = c.bottom - c.top;
        p.visible = true;
        // A borderless topmost pop-up at the desktop's origin is the
        // library's full-screen window.
        p.fullscreen = (w->style & WS_POPUP) && !(w->style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER)) &&
                       (w->exStyle & WS_EX_TOPMOST) && c.left == 0 && c.top == 0;
    }
    static bool created = false;
    // If the host fails to create its window, created stays false and the next visible sync tries
    // again.
    if (visible && !created) {
        created = host.CreateWindow(p, HostText(w->caption).c_str());
        RecordAction("host window %dx%d at %d,%d%s", p.clientWidth, p.clientHeight, p.clientX, p.clientY,
                     p.fullscreen ? " full screen" : "");
        if (created) HandIconToHost(w);
        return;
    }
    if (!IsLive(w)) {
        if (created) host.DestroyWindow();
        created = false;
        ws.hostWindow = nullptr;
        RecordAction("host window closed");
        return;
    }
    if (created) host.PlaceWindow(p);
}

HINSTANCE GetModuleHandleA(const char*) { return &g_instance; }

uint16_t RegisterClassA(const WNDCLASSA* wc) {
    // A null or empty class name, a missing procedure, or a name already registered gives 0.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (FindClass(wc->lpszClassName)) return 0;
    auto c = std::make_unique<ClassRecord>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // The name is kept in c->name. The stored copy does not keep the caller's string pointers.
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr;
    c->icon = wc->hIcon;
    Windows().classes.push_back(std::move(c));
    RecordAction("register class %s", wc->lpszClassName);
    // Numbers follow the count of classes: the first is 0xC001.
    return uint16_t(Windows().classes.size() + 0xC000);
}

bool UnregisterClassA(const char* className, HINSTANCE) {
    auto& ws = Windows();
    for (HWND w : ws.windows)
        if (!w->destroyed && w->className == (className ? className : "")) return false;
    for (size_t i = 0; i < ws.classes.size(); ++i) {
        if (className && ws.classes[i]->name == className) {
            ws.classes.erase(ws.classes.begin() + long(i));
            RecordAction("unregister class %s", className);
            return true;
        }
    }
    return false;
}

HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* caption, uint32_t style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void*) {
    ClassRecord* cls = FindClass(className);
    if (!cls) return nullptr;
    // Without a display no top-level window can be made; say why, once.
    if (!parent)
        if (const char* missing = MissingDisplay()) {
            static bool told = false;
            if (!told) std::fprintf(stderr, "movra: no window: %s; MOVRA_HOST=headless runs without one\n", missing);
            told = true;
            return nullptr;
        }
    auto& ws = Windows();
    auto rec = std::make_unique<WindowRecord>();
    HWND w = rec.get();
    w->className = cls->name;
    w->proc = cls->wc.lpfnWndProc;
    w->instance = instance;
    // Visibility is stripped until after WM_CREATE. ShowWindow at the end then sends
    // WM_SHOWWINDOW, binds the host and activates the window in the usual order.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // Negative sizes give an empty rectangle at x,y.
    w->rect = RECT{x, y, x + (width < 0 ? 0 : width), y + (height < 0 ? 0 : height)};
    w->caption = caption ? caption : "";
    w->menu = menu;
    w->parent = parent;
    w->dropAccepted = (exStyle & WS_EX_ACCEPTFILES) != 0;
    ws.records.push_back(std::move(rec));
    ws.windows.push_back(w);
    RecordAction("create window %s \"%s\" style %08x ex %08x at %d,%d size %dx%d", w->className.c_str(),
                 w->caption.c_str(), style, exStyle, x, y, width, height);
    // A procedure returning -1 from WM_CREATE refuses creation. One that destroys the window
    // itself is caught by the IsLive check.
    if (SendMessageA(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if (!IsLive(w)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return w;
}

bool DestroyWindow(HWND w) {
    auto& ws = Windows();
    if (!IsLive(w)) return false;
    // Children first, as the owner goes.
    for (size_t i = ws.windows.size(); i-- > 0;)
        if (ws.windows[i]->parent == w && IsLive(ws.windows[i])) DestroyWindow(ws.windows[i]);
    // The procedure is told about hiding and deactivation before WM_DESTROY.
    if (w->style & WS_VISIBLE) {
        w->style &= ~WS_VISIBLE;
        SendMessageA(w, WM_SHOWWINDOW, 0, 0);
    }
    if (ws.active == w) {
        SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
        ws.active = nullptr;
    }
    if (ws.lastActive == w) ws.lastActive = nullptr;
    if (ws.focus == w) ws.focus = nullptr;
    RecordAction("destroy window %s", w->className.c_str());
    SendMessageA(w, WM_DESTROY, 0, 0);
    SendMessageA(w, WM_NCDESTROY, 0, 0);
    // The flag is set only after WM_DESTROY and WM_NCDESTROY, because SendMessageA refuses
    // destroyed windows. Purging after it also removes messages and timers that the procedure
    // added during those messages.
    w->destroyed = true;
    PurgeWindowMessages(w);
    ReleaseWindowRegion(w);
    ReleaseWindowMenu(w);
    for (size_t i = 0; i < ws.windows.size(); ++i)
        if (ws.windows[i] == w) {
            ws.windows.erase(ws.windows.begin() + long(i));
            break;
        }
    // With the window no longer live, SyncHostWindow closes the host window and clears the
    // binding.
    if (ws.hostWindow == w) SyncHostWindow(w);
    // The next visible top-level window becomes active, as on a desktop.
    if (!ws.active && ws.appActive)
        for (size_t i = ws.windows.size(); i-- > 0;)
            if (IsTopLevel(ws.windows[i]) && (ws.windows[i]->style & WS_VISIBLE)) {
                SetActiveWindow(ws.windows[i]);
                break;
            }
    return true;
}

bool IsWindow(HWND w) { return IsLive(w); }
bool IsWindowVisible(HWND w) { return IsLive(w) && (w->style & WS_VISIBLE); }

// Returns the oldest top-level window that matches; names and captions compare exactly.
HWND FindWindowA(const char* className, const char* caption) {
    for (HWND w : Windows().windows) {
        if (w->destroyed || !IsTopLevel(w)) continue;
        if (className && w->className != className) continue;
        if (caption && w->caption != caption) continue;
        return w;
    }
    return nullptr;
}

bool ShowWindow(HWND w, int command) {
    if (!IsLive(w)) return false;
    bool was = (w->style & WS_VISIBLE) != 0;
    // Any command other than SW_HIDE shows the window. The return value is the visibility before
    // the call.
    bool show = command != SW_HIDE;
    if (show != was) {
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        // Showing marks the window for WM_PAINT; hiding drops any pending paint.
        w->invalid = show;
        RecordAction("%s window %s", show ? "show" : "hide", w->className.c_str());
        SendMessageA(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
        SyncHostWindow(w);
    }
    // Runs even when the window was already visible, so showing it again re-activates it.
    if (show && IsTopLevel(w) && command != SW_SHOWMINIMIZED) SetActiveWindow(w);
    if (!show && Windows().active == w) {
        SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
        Windows().active = nullptr;
    }
    return was;
}

bool UpdateWindow(HWND w) {
    if (!IsLive(w)) return false;
    // Paints at once through the procedure, bypassing the queue.
    if (w->invalid && (w->style & WS_VISIBLE)) SendMessageA(w, WM_PAINT, 0, 0);
    return true;
}

bool SetWindowPos(HWND w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!IsLive(w)) return false;
    RECT oldRect = w->rect;
    uint32_t oldStyle = w->style;
    // A move keeps the size, and the size is then set from the new left and top. {0,0,100,50} with
    // 10,20,200,80 and no flags becomes {10,20,210,100}.
    if (!(flags & SWP_NOMOVE)) {
        int wd = w->rect.right - w->rect.left, ht = w->rect.bottom - w->rect.top;
        w->rect = RECT{x, y, x + wd, y + ht};
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + (cx < 0 ? 0 : cx);
        w->rect.bottom = w->rect.top + (cy < 0 ? 0 : cy);
    }
    if (!(flags & SWP_NOZORDER)) {
        // Z-order is not tracked beyond toggling WS_EX_TOPMOST; HWND_TOP changes nothing.
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    RecordAction("place window %s at %d,%d size %dx%d", w->className.c_str(), w->rect.left, w->rect.top,
                 w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    SendGeometryMessages(w, oldRect, oldStyle, w->exStyle, w->menu);
    // The procedure may destroy the window during WM_MOVE or WM_SIZE, hence the IsLive checks
    // before each later step.
    if (IsLive(w)) SyncHostWindow(w);
    if (IsLive(w) && !(flags & SWP_NOACTIVATE) && IsTopLevel(w) && (w->style & WS_VISIBLE)) SetActiveWindow(w);
    return true;
}

bool MoveWindow(HWND w, int x, int y, int width, int height, bool) {
    // The repaint flag is not used, and moving never activates or changes the topmost setting.
    return SetWindowPos(w, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool GetWindowRect(HWND w, RECT* rect) {
    if (!IsLive(w) || !rect) return false;
    *rect = w->rect;
    return true;
}

bool GetClientRect(HWND w, RECT* rect) {
    if (!IsLive(w) || !rect) return false;
    RECT c = ClientRectOnDesktop(w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return true;
}

bool ClientToScreen(HWND w, POINT* p) {
    if (!IsLive(w) || !p) return false;
    // Both the window and client rectangles are desktop coordinates, so the conversion subtracts
    // or adds only the client origin.
    RECT c = ClientRectOnDesktop(w);
    p->x += c.left;
    p->y += c.top;
    return true;
}

bool ScreenToClient(HWND w, POINT* p) {
    if (!IsLive(w) || !p) return false;
    RECT c = ClientRectOnDesktop(w);
    p->x -= c.left;
    p->y -= c.top;
    return true;
}

// The inverse of ClientRectOnDesktop. A client {0,0,640,480} with WS_THICKFRAME and WS_CAPTION
// grows to {-4,-23,644,484}.
bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool menu, uint32_t exStyle) {
    if (!rect) return false;
    RECT in = NonClientInsets(style, exStyle, menu);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return true;
}

intptr_t SetWindowLongA(HWND w, int index, intptr_t value) {
    if (!IsLive(w)) return 0;
    intptr_t old = 0;
    switch (index) {
        case GWL_STYLE: {
            old = intptr_t(w->style);
            bool wasVisible = w->style & WS_VISIBLE;
            w->style = uint32_t(value);
            RecordAction("style %s %08x", w->className.c_str(), w->style);
            // A visibility change here sends WM_SHOWWINDOW and marks the window for painting, but
            // unlike ShowWindow it does not activate the window.
            if (bool(w->style & WS_VISIBLE) != wasVisible) {
                w->invalid = true;
                SendMessageA(w, WM_SHOWWINDOW, (w->style & WS_VISIBLE) ? 1 : 0, 0);
            }
            SyncHostWindow(w);
            break;
        }
        case GWL_EXSTYLE:
            old = intptr_t(w->exStyle);
            w->exStyle = uint32_t(value);
            w->dropAccepted = (w->exStyle & WS_EX_ACCEPTFILES) != 0;
            RecordAction("ex style %s %08x", w->className.c_str(), w->exStyle);
            SyncHostWindow(w);
            break;
        case GWLP_WNDPROC:
            old = reinterpret_cast<intptr_t>(w->proc);
            // A null procedure is ignored, but the old one is still returned.
            if (value) w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default: break;
    }
    return old;
}

intptr_t GetWindowLongA(HWND w, int index) {
    if (!IsLive(w)) return 0;
    switch (index) {
        case GWL_STYLE: return intptr_t(w->style);
        case GWL_EXSTYLE: return intptr_t(w->exStyle);
        case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
        case GWLP_USERDATA: return w->userData;
        default: return 0;
    }
}

uintptr_t SetClassLongA(HWND w, int index, uintptr_t value) {
    // Only the class icon can be changed; any other index returns 0.
    if (!IsLive(w) || index != GCL_HICON) return 0;
    ClassRecord* c = FindClass(w->className.c_str());
    if (!c) return 0;
    uintptr_t old = reinterpret_cast<uintptr_t>(c->icon);
    c->icon = reinterpret_cast<HICON>(value);
    RecordAction("class icon %s", c->name.c_str());
    HWND shown = Windows().hostWindow;
    // The host's icon follows only when the bound window belongs to this class.
    if (shown && IsLive(shown) && shown->className == c->name) HandIconToHost(shown);
    return old;
}

bool SetWindowTextA(HWND w, const char* text) {
    if (!IsLive(w)) return false;
    w->caption = text ? text : "";
    RecordAction("caption %s \"%s\"", w->className.c_str(), w->caption.c_str());
    // Only the bound window's caption reaches the host.
    if (Windows().hostWindow == w) CurrentHost().SetCaption(HostText(w->caption).c_str());
    return true;
}

int GetWindowTextA(HWND w, char* buffer, int size) {
    if (!IsLive(w) || !buffer || size <= 0) return 0;
    size_t n = w->caption.size();
    // Truncates to size - 1 bytes and always terminates. Caption "Hello" with size 4 gives "Hel"
    // and returns 3.
    if (n > size_t(size - 1)) n = size_t(size - 1);
    std::memcpy(buffer, w->caption.data(), n);
    buffer[n] = '\0';
    return int(n);
}

LRESULT DefWindowProcA(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: DestroyWindow(w); return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are masked off before it is compared with SC_CLOSE.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(w, WM_CLOSE, 0, 0);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 asks to close, as the system menu would.
            if (wParam == WPARAM(VK_F4) && (lParam & (1 << 29))) PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint clears the invalid flag, which is what stops PeekMessageA from reporting
            // WM_PAINT again.
            BeginPaint(w, &ps);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_SETCURSOR: return 0;
        default: return 0;
    }
}

// The rectangle and erase flag are not used; the whole window becomes invalid.
bool InvalidateRect(HWND w, const RECT*, bool) {
    if (!IsLive(w)) return false;
    w->invalid = true;
    return true;
}

void* BeginPaint(HWND w, PAINTSTRUCT* paint) {
    if (!IsLive(w)) return nullptr;
    w->invalid = false;
    if (paint) {
        // The paint rectangle is the whole client area. The device context handed back is the
        // window handle itself.
        RECT c{};
        GetClientRect(w, &c);
        *paint = PAINTSTRUCT{w, 0, c};
    }
    return w;
}

bool EndPaint(HWND w, const PAINTSTRUCT*) { return IsLive(w); }

}  // namespace platform
