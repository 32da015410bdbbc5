// Mouse cursor (shape, display count, position on the desktop) and icons:
// the stock arrow and application icon, and the program's own icons, read
// from the icon files it links in.
#include <map>
#include <memory>

#include "platform/host/host.h"
#include "platform/resource/resource.h"
#include "platform/window/window_internal.h"

namespace platform {

struct CursorRecord {
    int id;
};
struct IconRecord {
    int id;
    IconImage image;
};

namespace {
CursorRecord g_arrow{IDC_ARROW};
IconRecord g_appIcon{IDI_APPLICATION, {}};
IconImageReader g_iconReader = nullptr;
// Each linked icon is read once and shared, as one handle per id.
std::map<int, std::unique_ptr<IconRecord>> g_loadedIcons;
}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, uintptr_t id) { return !instance && id == IDC_ARROW ? &g_arrow : nullptr; }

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

void SetIconImageReader(IconImageReader reader) { g_iconReader = reader; }

HICON LoadIconA(HINSTANCE instance, uintptr_t id) {
    const int key = int(id & 0xFFFF);
    if (HRSRC found = FindResourceA(instance, uintptr_t(key), RT_GROUP_ICON)) {
        auto it = g_loadedIcons.find(key);
        if (it != g_loadedIcons.end()) return it->second.get();
        auto icon = std::make_unique<IconRecord>();
        icon->id = key;
        const void* bytes = LockResource(LoadResource(instance, found));
        if (!g_iconReader || !bytes || !g_iconReader(bytes, SizeofResource(instance, found), &icon->image))
            return nullptr;
        return g_loadedIcons.emplace(key, std::move(icon)).first->second.get();
    }
    // The stock application icon answers for the program's own id 32512 too.
    return key == int(IDI_APPLICATION) ? &g_appIcon : nullptr;
}

const IconImage* GetIconImage(HICON icon) { return icon && !icon->image.pixels.empty() ? &icon->image : nullptr; }

}  // namespace platform
