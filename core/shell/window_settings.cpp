// Window settings and services: mode switch, style, caption, icon, menu,
// region, background picture, position, Alt+Enter, background running,
// system-key blocking, extra windows, dialog, dropped files and the mouse.
// Settings made before start-up are stored and applied at window creation.
#include <cstdlib>
#include <cstring>

#include "core/window_state.h"
#include "graphics/graphics_hooks.h"
#include "movra.h"
#include "platform/system/system.h"
#include "platform/text/text_convert.h"
#include "platform/window/window.h"

using movra::core::CoreState;
using movra::core::WindowSystemState;
namespace pf = platform;

namespace {

// True only when a handle is stored and still names a window. Setters use it to store a value
// before the window exists and to apply it at once afterwards.
bool HasWindow() { return CoreState().window && pf::IsWindow(CoreState().window); }

// Copies at most size-1 bytes and treats null as empty; size must be at least 1. When cutting, it
// walks the characters from the start and stops before a lead byte whose character no longer fits.
// With size 5, "abc" followed by a double-byte character gives "abc".
void CopyBounded(char* dst, size_t size, const char* src) {
    size_t n = src ? std::strlen(src) : 0;
    if (n > size - 1) {
        n = size - 1;
        // Never end on the lead byte of a cut double-byte character.
        size_t i = 0;
        while (i < n) {
            int width = pf::ShiftJisCharWidth(src + i, n - i);
            if (width == 1 && pf::IsShiftJisLead(static_cast<unsigned char>(src[i]))) break;
            i += width;
        }
        n = i;
    }
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// clientRect holds the left, top, right and bottom of the client area in screen coordinates. The
// mouse functions offset by its first two entries.
void ReadClientRect(WindowSystemState& st) {
    pf::RECT c{};
    pf::GetClientRect(st.window, &c);
    pf::POINT a{c.left, c.top}, b{c.right, c.bottom};
    pf::ClientToScreen(st.window, &a);
    pf::ClientToScreen(st.window, &b);
    st.clientRect[0] = a.x, st.clientRect[1] = a.y, st.clientRect[2] = b.x, st.clientRect[3] = b.y;
}

}  // namespace

int SetRunInBackground(int flag) {
    CoreState().runInBackground = flag;
    return 0;
}
int SetDoubleStartAllowed(int flag) {
    CoreState().doubleStartAllowed = flag;
    return 0;
}
int SetUserWindowHook(WindowHookFunc hook) {
    CoreState().userHook = hook;
    return 0;
}
int SetWindowInitialPosition(int x, int y) {
    auto& st = CoreState();
    st.initialX = x, st.initialY = y, st.initialPositionSet = 1;
    return 0;
}
// StartUpLibrary reads this and skips StartUpDirectDraw when it is set, so it must be set before
// start-up.
int SetNoGraphicsMode(int flag) {
    CoreState().noGraphics = flag;
    return 0;
}
int SetDialogWindow(WindowHandle window) {
    CoreState().dialog = static_cast<pf::HWND>(window);
    return 0;
}

int SetWindowCaption(const char* text) {
    auto& st = CoreState();
    CopyBounded(st.caption, sizeof st.caption, text);
    if (HasWindow()) pf::SetWindowTextA(st.window, st.caption);
    return 0;
}

// Zero selects the system application icon; any other id uses its low 16 bits as a resource
// number. The icon is set on the window class.
int SetWindowIconResource(int id) {
    auto& st = CoreState();
    st.iconId = id;
    if (HasWindow()) {
        pf::HICON icon = pf::LoadIconA(st.instance, id ? uintptr_t(id & 0xFFFF) : uintptr_t(pf::IDI_APPLICATION));
        pf::SetClassLongA(st.window, pf::GCL_HICON, reinterpret_cast<uintptr_t>(icon));
    }
    return 0;
}

int SetWindowStyleIndex(int index) {
    // Indexes 0 to 4 select an entry of kWindowedStyles. In full screen the index is only stored
    // until the next windowed style is applied.
    if (index < 0 || index > 4) return -1;
    auto& st = CoreState();
    st.styleIndex = index;
    if (st.windowed) ApplyWindowStyle();
    if (HasWindow()) pf::UpdateWindow(st.window);
    return 0;
}

int SetAltEnterToggle(int flag, void (*callback)(int), int argument) {
    auto& st = CoreState();
    st.altEnterAllowed = flag;
    // Rerun so the maximise box appears or disappears with the flag.
    ApplyWindowStyle();
    st.altEnterCallback = callback;
    st.altEnterArgument = argument;
    return 0;
}

int AddExtraMessageWindow(WindowHandle window) {
    auto& st = CoreState();
    // At most 100 windows are kept. The same handle may be added twice, and removal takes only the
    // first match, shifting later entries down to keep their order.
    if (st.extraWindowCount >= 100) return -1;
    st.extraWindows[st.extraWindowCount++] = static_cast<pf::HWND>(window);
    return 0;
}

int RemoveExtraMessageWindow(WindowHandle window) {
    auto& st = CoreState();
    for (int i = 0; i < st.extraWindowCount; ++i) {
        if (st.extraWindows[i] != window) continue;
        for (int j = i; j + 1 < st.extraWindowCount; ++j) st.extraWindows[j] = st.extraWindows[j + 1];
        --st.extraWindowCount;
        return 0;
    }
    return -1;
}

int SetDropFilesAccepted(int flag) {
    auto& st = CoreState();
    // DragAcceptFiles is called only when the stored flag changes.
    if (flag != st.dropFilesAccepted) {
        pf::DragAcceptFiles(st.window, flag != 0);
        st.dropFilesAccepted = flag;
    }
    return 0;
}

int ClearDroppedFiles(void) {
    auto& st = CoreState();
    for (int i = 0; i < st.droppedFileCount; ++i) {
        std::free(st.droppedFiles[i]);
        st.droppedFiles[i] = nullptr;
    }
    st.droppedFileCount = 0;
    return 0;
}

int GetDroppedFileCount(void) { return CoreState().droppedFileCount; }

int GetLastDroppedFileName(char* buffer) {
    auto& st = CoreState();
    if (st.droppedFileCount == 0) return -1;
    const char* name = st.droppedFiles[st.droppedFileCount - 1];
    // A null buffer returns the size needed, terminator included: for "a.txt" that is 6. The
    // caller must then pass at least that many bytes. Only the last dropped name can be read.
    if (!buffer) return int(std::strlen(name)) + 1;
    std::strcpy(buffer, name);
    return 0;
}

int GetMousePosition(int* x, int* y) {
    auto& st = CoreState();
    pf::POINT p{0, 0};
    pf::GetCursorPos(&p);
    // In windowed mode the position is made relative to the top left of the client area; in full
    // screen, screen coordinates are used as they are. Either output pointer may be null.
    if (st.windowed) p.x -= st.clientRect[0], p.y -= st.clientRect[1];
    if (x) *x = p.x;
    if (y) *y = p.y;
    return 0;
}

int SetMousePosition(int x, int y) {
    auto& st = CoreState();
    int w = 640, h = 480;
    GetScreenResolution(&w, &h);
    // Clamped to 0..w and 0..h inclusive: with a screen 640 wide, 700 becomes 640 and -5 becomes
    // 0.
    x = x < 0 ? 0 : x > w ? w : x;
    y = y < 0 ? 0 : y > h ? h : y;
    if (st.windowed) x += st.clientRect[0], y += st.clientRect[1];
    pf::SetCursorPos(x, y);
    return 0;
}

int TakeMouseWheelCount(void) {
    // Returns the steps counted by MainWindowProc since the last call and restarts the count.
    int n = CoreState().wheelCount;
    CoreState().wheelCount = 0;
    return n;
}

int ChangeWindowMode(int flag) {
    auto& st = CoreState();
    WriteAppLog("ChangeWindowMode実行 \n");
    // A request for the current mode returns at once, and without a window only the flag is
    // stored.
    if (flag == st.windowed) return 0;
    st.styleApplied = 0;
    SetWindowedFlag(flag);
    if (!HasWindow()) return 0;
    // While displayChangeWait is set, OnDisplayChange only records changes, and both WM_MOVE and
    // maximising are ignored.
    st.displayChangeWait = 1;
    st.displayChangeSeen = 0;
    ApplyWindowStyle();
    int result = ChangeScreenMode(-1, -1, -1, 1, -1);
    // A switch that brings no display change must not hold the program:
    // the wait ends after a second at the latest.
    uint32_t begin = uint32_t(GetMsCounter(0));
    while (PumpMessages() == 0 && !st.displayChangeSeen && uint32_t(GetMsCounter(0)) - begin < 1000) {}
    st.displayChangeWait = 0;
    return result;
}

int SetWindowedFlag(int flag) {
    auto& st = CoreState();
    st.windowed = flag;
    WriteAppLog(flag ? "ウインドウモードフラグが立てられました\n" : "ウインドウモードフラグが倒されました\n");
    // The menu is attached only in windowed mode; full screen detaches it.
    if (st.menuInUse == 1 && HasWindow()) pf::SetMenu(st.window, flag ? st.menu : nullptr);
    return 0;
}

// Nothing happens without a window. Windowed mode sizes the window so its client area matches the
// screen resolution, with a 3-pixel margin, and centres it on the desktop unless an initial
// position was set. Full screen makes a topmost popup covering 0,0 to the resolution and hides the
// cursor.
int ApplyWindowStyle(void) {
    auto& st = CoreState();
    if (!HasWindow()) return 0;
    int w = 640, h = 480;
    GetScreenResolution(&w, &h);
    if (st.windowed) {
        WriteAppLog("ウインドウスタイルをウインドウモード用に変更します... ");
        const auto& s = movra::core::kWindowedStyles[st.styleIndex];
        uint32_t style = s.style | (st.styleApplied == 1 ? uint32_t(pf::WS_VISIBLE) : 0u) |
                         (st.altEnterAllowed == 1 ? uint32_t(pf::WS_MAXIMIZEBOX) : 0u);
        pf::SetWindowLongA(st.window, pf::GWL_EXSTYLE, intptr_t(s.exStyle));
        pf::SetWindowLongA(st.window, pf::GWL_STYLE, intptr_t(style));
        pf::RECT r{0, 0, w, h};
        pf::AdjustWindowRectEx(&r, style, true, s.exStyle);
        r.left -= 3, r.top -= 3, r.right += 3, r.bottom += 3;
        // For a 1920x1080 desktop and a 640x480 screen the offsets are 640 and 300; a screen
        // larger than the desktop gives negative offsets.
        int dx = (st.desktopWidth - w) / 2, dy = (st.desktopHeight - h) / 2;
        r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
        auto place = [&](const pf::RECT& rr) {
            int x = st.initialPositionSet ? st.initialX : rr.left;
            int y = st.initialPositionSet ? st.initialY : rr.top;
            pf::SetWindowPos(st.window, pf::HWND_TOP, x, y, rr.right - rr.left, rr.bottom - rr.top, 0);
        };
        place(r);
        ReadClientRect(st);
        // A client area that starts off screen is moved by the overhang and placed again, with
        // clientRect shifted to match.
        if (st.clientRect[0] < 0 || st.clientRect[1] < 0) {
            int mx = -st.clientRect[0], my = -st.clientRect[1];
            r.left += mx, r.right += mx, r.top += my, r.bottom += my;
            st.clientRect[0] += mx, st.clientRect[2] += mx, st.clientRect[1] += my, st.clientRect[3] += my;
            place(r);
        }
        SetMouseCursorShown(1);
        WriteAppLog("完了\n");
    } else {
        WriteAppLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
        pf::SetWindowLongA(st.window, pf::GWL_EXSTYLE, pf::WS_EX_TOPMOST);
        pf::SetWindowLongA(st.window, pf::GWL_STYLE,
                           intptr_t(pf::WS_POPUP | (pf::GetWindowLongA(st.window, pf::GWL_STYLE) & pf::WS_VISIBLE)));
        st.clientRect[0] = 0, st.clientRect[1] = 0, st.clientRect[2] = w, st.clientRect[3] = h;
        pf::SetWindowPos(st.window, pf::HWND_TOP, 0, 0, w, h, pf::SWP_NOACTIVATE);
        SetMouseCursorShown(0);
        WriteAppLog("完了\n");
    }
    // The posted WM_SETCURSOR lets MainWindowProc hide the cursor again when it is meant to be
    // hidden.
    pf::PostMessageA(st.window, pf::WM_SETCURSOR, reinterpret_cast<pf::WPARAM>(st.window), 0);
    pf::SetActiveWindow(st.window);
    return 0;
}

int SetMainWindowMenu(int menuId, void (*callback)(int)) {
    auto& st = CoreState();
    // Before the window exists, only the id and callback are stored; -1 switches the menu off.
    if (!HasWindow()) {
        if (menuId == -1) {
            st.menuInUse = 0;
            st.menuId = 0;
        } else {
            st.menuId = menuId;
            st.menuInUse = 1;
        }
        st.menuCallback = callback;
        return 0;
    }
    // Any loaded menu is detached and destroyed before a new one is loaded.
    if (st.menu) {
        pf::SetMenu(st.window, nullptr);
        pf::DestroyMenu(st.menu);
        st.menu = nullptr;
    }
    if (menuId == -1) {
        st.menuInUse = 0;
        return 0;
    }
    st.menu = pf::LoadMenuA(st.instance, uintptr_t(menuId & 0xFFFF));
    if (!st.menu) return -1;
    if (st.windowed) pf::SetMenu(st.window, st.menu);
    st.menuCallback = callback;
    st.menuInUse = 1;
    return 0;
}

int SetMenuShown(int flag) {
    auto& st = CoreState();
    // Windowed mode always counts as shown, whatever the flag.
    int value = st.windowed ? 1 : flag;
    if (value == st.menuShown) return 0;
    st.menuShown = value;
    if (!HasWindow()) return 0;
    if (value == 1) {
        pf::SetMenu(st.window, st.menu);
        if (st.windowed) ApplyWindowStyle();
        pf::UpdateWindow(st.window);
    } else {
        pf::SetMenu(st.window, nullptr);
    }
    return 0;
}

int SetMouseCursorShown(int flag) {
    auto& st = CoreState();
    if (flag == st.cursorShown) return 0;
    st.cursorShown = flag;
    // Drives the ShowCursor display count below zero to hide the cursor, or to zero or above to
    // show it, so earlier unbalanced calls do not matter.
    if (flag == 0) {
        while (pf::ShowCursor(false) >= 0) {}
    } else {
        if (!pf::SetCursor(pf::LoadCursorA(nullptr, pf::IDC_ARROW))) {}
        while (pf::ShowCursor(true) < 0) {}
    }
    if (HasWindow()) pf::PostMessageA(st.window, pf::WM_SETCURSOR, reinterpret_cast<pf::WPARAM>(st.window), 0);
    return 0;
}

int SetSystemKeyBlocking(int flag, const char* libraryPath) {
    auto& st = CoreState();
    if (flag == st.systemKeyBlocking) return 0;
    // A null path selects a fixed library name. The path is kept for OnActivate, which loads the
    // library again when the window is activated.
    CopyBounded(st.hookLibraryPath, sizeof st.hookLibraryPath, libraryPath ? libraryPath : "Quilmet.dll");
    // Turning blocking on loads the hook at once. Turning it off only clears the flag here, and
    // OnActivate removes an installed hook on deactivation.
    if (flag == 1 && !st.messageHook) {
        st.hookLibrary = pf::LoadLibraryA(st.hookLibraryPath);
        if (st.hookLibrary) {
            auto entry = reinterpret_cast<pf::HHOOK (*)(pf::HWND)>(pf::GetProcAddress(st.hookLibrary, "SetMSGHookDll"));
            st.hookEntry = reinterpret_cast<void*>(entry);
            if (entry) st.messageHook = entry(st.window);
        }
    }
    st.systemKeyBlocking = flag;
    return 0;
}

int SetWindowBackgroundImage(const char* file) {
    auto& st = CoreState();
    // A null file only removes the picture. OnPaint and OnActivate draw the picture while the
    // window is inactive.
    if (st.backgroundBitmap) DeleteDIBGraph(st.backgroundBitmap);
    st.backgroundBitmap = nullptr;
    if (file) st.backgroundBitmap = CreateDIBGraphFromFile(file, 0, nullptr);
    return 0;
}

int SetWindowRegionFromImageFile(const char* file) {
    auto& st = CoreState();
    if (!file) {
        if (st.region) {
            // A region set on the window belongs to the system, so it is released by clearing the
            // window's region rather than by deleting it.
            if (HasWindow() && pf::GetWindowRegion(st.window) == st.region)
                pf::SetWindowRgn(st.window, nullptr, true);  // the window releases it
            else
                pf::DeleteRegion(st.region);
        }
        st.region = nullptr;
        return 0;
    }
    void* bitmap = CreateDIBGraphFromFile(file, 0, nullptr);
    if (!bitmap) return -1;
    int w = 0, h = 0, bpp = 0;
    void* bits = nullptr;
    if (GetDIBGraphBits(bitmap, &w, &h, &bits, &bpp) != 0 || !bits || bpp < 8) {
        DeleteDIBGraph(bitmap);
        return -1;
    }
    // Rows are padded to 4 bytes: 101 pixels at 24 bits take 303 bytes, so the pitch is 304.
    int pitch = ((w * bpp / 8) + 3) & ~3;
    if (st.region && !(HasWindow() && pf::GetWindowRegion(st.window) == st.region)) pf::DeleteRegion(st.region);
    st.region = static_cast<pf::HRGN>(CreateRegionFromImageBits(w, h, bits, pitch, bpp / 8));
    if (HasWindow()) pf::SetWindowRgn(st.window, st.region, true);
    DeleteDIBGraph(bitmap);
    return 0;
}

// Returns a new region that the caller owns. It is empty when pixels are missing, a size is not
// positive, or bytes per pixel is 0 or more than 4. Each row adds one rectangle per run of pixels
// with any nonzero byte, so a 1-byte row 0 0 5 7 0 3 adds x 2 to 4 and x 5 to 6.
void* CreateRegionFromImageBits(int width, int height, const void* pixels, int pitch, int bytesPerPixel) {
    pf::HRGN region = pf::CreateRectRgn(0, 0, 0, 0);
    pf::HRGN same = pf::CreateRectRgn(0, 0, 0, 0);
    // The XOR leaves the starting region empty.
    pf::CombineRgn(region, region, same, pf::RGN_XOR);
    pf::DeleteRegion(same);
    if (!pixels || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) return region;
    auto cut = [&](const unsigned char* p) {
        for (int i = 0; i < bytesPerPixel; ++i)
            if (p[i]) return false;
        return true;
    };
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = static_cast<const unsigned char*>(pixels) + size_t(y) * size_t(pitch);
        int x = 0;
        while (x < width) {
            while (x < width && cut(row + size_t(x) * bytesPerPixel)) ++x;
            if (x >= width) break;
            int x0 = x;
            while (x < width && !cut(row + size_t(x) * bytesPerPixel)) ++x;
            pf::HRGN run = pf::CreateRectRgn(x0, y, x, y + 1);
            pf::CombineRgn(region, region, run, pf::RGN_OR);
            pf::DeleteRegion(run);
        }
    }
    return region;
}
