// Files dropped on a window: the host hands the names over in UTF-8, the
// window gets WM_DROPFILES with a drop handle, and DragQueryFileA reads the
// names in Shift-JIS.
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_events.h"
#include "platform/window/window_internal.h"

namespace platform {

struct DropRecord {
    std::vector<std::string> names;  // Shift-JIS
};

void DragAcceptFiles(HWND w, bool accept) {
    if (!IsLive(w)) return;
    w->dropAccepted = accept;
    if (accept)
        w->exStyle |= WS_EX_ACCEPTFILES;
    else
        w->exStyle &= ~WS_EX_ACCEPTFILES;
    RecordAction("drop files %s %s", w->className.c_str(), accept ? "accepted" : "refused");
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return UINT(drop->names.size());
    if (index >= drop->names.size()) return 0;
    const std::string& n = drop->names[index];
    if (!buffer) return UINT(n.size());
    if (size == 0) return 0;
    UINT copy = UINT(n.size()) < size - 1 ? UINT(n.size()) : size - 1;
    std::memcpy(buffer, n.data(), copy);
    buffer[copy] = '\0';
    return copy;
}

void DragFinish(HDROP drop) { delete drop; }

namespace host_events {

void DropFiles(const std::vector<std::string>& names, int, int) {
    HWND w = Windows().hostWindow;
    if (!IsLive(w) || !w->dropAccepted || names.empty()) return;
    auto* d = new DropRecord{};
    for (const std::string& name : names) d->names.push_back(LibraryText(name));
    RecordAction("files dropped %zu", names.size());
    PostMessageA(w, WM_DROPFILES, reinterpret_cast<WPARAM>(d), 0);
}

}  // namespace host_events

}  // namespace platform
