// Menus: item lists attached to a window's menu bar (which adds to the
// window's non-client height), menu resources registered by the program,
// and commands chosen from them arriving as WM_COMMAND.
#include <map>
#include <string>
#include <vector>

#include "platform/window/window_internal.h"

namespace platform {

struct MenuRecord {
    struct Item {
        UINT flags;
        uintptr_t id;
        std::string text;
    };
    std::vector<Item> items;
};

namespace {
std::map<int, HMENU (*)()>& Resources() {
    static std::map<int, HMENU (*)()> r;
    return r;
}
}  // namespace

HMENU CreateMenu() { return new MenuRecord; }

bool AppendMenuA(HMENU menu, UINT flags, uintptr_t id, const char* text) {
    if (!menu) return false;
    menu->items.push_back(MenuRecord::Item{flags, id, text ? text : ""});
    return true;
}

bool DestroyMenu(HMENU menu) {
    if (!menu) return false;
    for (HWND w : Windows().windows)
        if (w->menu == menu) return false;  // still attached
    for (auto& item : menu->items)
        if (item.flags & MF_POPUP) DestroyMenu(reinterpret_cast<HMENU>(item.id));
    delete menu;
    return true;
}

bool SetMenu(HWND w, HMENU menu) {
    if (!IsLive(w)) return false;
    if (w->menu == menu) return true;
    w->menu = menu;
    RecordAction("menu %s %s", w->className.c_str(), menu ? "attached" : "detached");
    // The window keeps its rectangle; the client area gives the bar its room.
    RECT c{};
    GetClientRect(w, &c);
    SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    SyncHostWindow(w);
    return true;
}

HMENU GetMenu(HWND w) { return IsLive(w) ? w->menu : nullptr; }

void RegisterMenuResource(int id, HMENU (*build)()) { Resources()[id & 0xFFFF] = build; }

HMENU LoadMenuA(HINSTANCE, uintptr_t id) {
    auto it = Resources().find(int(id & 0xFFFF));
    if (it == Resources().end() || !it->second) return nullptr;
    return it->second();
}

bool ChooseMenuCommand(HWND w, uintptr_t id) {
    if (!IsLive(w) || !w->menu) return false;
    return PostMessageA(w, WM_COMMAND, id & 0xFFFF, 0);
}

void ReleaseWindowMenu(HWND w) {
    // A destroyed window takes its attached menu with it.
    HMENU m = w->menu;
    w->menu = nullptr;
    if (m) DestroyMenu(m);
}

}  // namespace platform
