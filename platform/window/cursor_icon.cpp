// Mouse cursor (shape, display count, position on the desktop) and icons.
// Only the stock arrow and application icon exist; the program has no other
// resources.
#include "platform/host/host.h"
#include "platform/window/window_internal.h"

namespace platform {

struct CursorRecord {
    int id;
};
struct IconRecord {
    int id;
};

namespace {
CursorRecord g_arrow{IDC_ARROW};
IconRecord g_appIcon{IDI_APPLICATION};
}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, uintptr_t id) {
    return !instance && id == IDC_ARROW ? &g_arrow : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& ws = Windows();
    HCURSOR old = ws.cursor;
    if (old != cursor) {
        ws.cursor = cursor;
        CurrentHost().ShowCursor(cursor != nullptr && ws.cursorCount >= 0);
    }
    return old;
}

int ShowCursor(bool show) {
    auto& ws = Windows();
    ws.cursorCount += show ? 1 : -1;
    CurrentHost().ShowCursor(ws.cursorCount >= 0 && ws.cursor != nullptr);
    return ws.cursorCount;
}

bool GetCursorPos(POINT* p) {
    if (!p) return false;
    CurrentHost().GetCursorPos(&p->x, &p->y);
    return true;
}

bool SetCursorPos(int x, int y) {
    CurrentHost().SetCursorPos(x, y);
    return true;
}

HICON LoadIconA(HINSTANCE instance, uintptr_t id) {
    // The stock application icon answers for the program's own id 32512 too.
    (void)instance;
    return (id & 0xFFFF) == IDI_APPLICATION ? &g_appIcon : nullptr;
}

}  // namespace platform
