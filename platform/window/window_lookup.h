// The windows as the concerns beside the window system look them up: the
// window the host shows, where its client area lies on the desktop, and the
// live top-level windows.
#pragma once
#include <vector>

#include "platform/window/window.h"

namespace platform {

// The library's visible top-level window that the host shows; null while it
// shows none.
HWND ShownWindow();
// The shown window's client area on the desktop; false while none is shown.
bool ShownClientRect(RECT* rect);
// The live top-level windows, oldest first.
std::vector<HWND> TopLevelWindows();

}  // namespace platform
