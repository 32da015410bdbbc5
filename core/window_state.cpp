// The one WindowSystemState record and the allocator state kept beside it;
// the one-line reads the subsystems make of the window (and the one write,
// the draw area kept for a window change), so that they need not reach the
// code that runs the window.
#include <cstring>

#include "core/window_state.h"

using movra::core::CoreState;
namespace pf = platform;

namespace movra::core {

WindowSystemState& CoreState() {
    static WindowSystemState state = [] {
        WindowSystemState s{};
        s.windowed = 0;
        return s;
    }();
    return state;
}

MemoryTrackState& MemoryTrack() {
    static MemoryTrackState track{};
    return track;
}

const char* StartUpDirectory() { return AppLog().directory; }

}  // namespace movra::core

int StoreWindowDrawArea(const int* rect) {
    if (rect) std::memcpy(CoreState().storedDrawArea, rect, sizeof CoreState().storedDrawArea);
    return 0;
}

int GetClientScreenRect(int* rect) {
    if (rect) std::memcpy(rect, CoreState().clientRect, sizeof CoreState().clientRect);
    return 0;
}
int IsAppActive(void) { return CoreState().active; }
int IsAppInForeground(void) { return CoreState().active; }
WindowHandle GetLibraryWindow(void) { return CoreState().window; }
void* GetAppInstance(void) { return CoreState().instance; }
int IsWindowedMode(void) { return CoreState().windowed; }
int GetDesktopMode(int* width, int* height, int* bits) {
    if (width) *width = CoreState().desktopWidth;
    if (height) *height = CoreState().desktopHeight;
    if (bits) *bits = CoreState().desktopBits;
    return 0;
}
int IsMouseCursorShown(void) { return CoreState().cursorShown; }
int GetRunInBackground(void) { return CoreState().runInBackground; }
int GetLibraryVersionInfo(int* library, int* directx, int* os) {
    if (library) *library = 0x214F;
    if (directx) *directx = CoreState().directxVersion;
    if (os) *os = CoreState().osCode;
    return 0;
}
int GetCpuMMXFlag(void) { return CoreState().mmxUse; }
int IsCloseRequested(void) { return CoreState().closePosted; }
int HasWindowRegion(void) { return CoreState().region ? 1 : 0; }

int GetMouseButtons(void) {
    uint8_t keys[256];
    pf::GetKeyboardState(keys);
    return ((keys[pf::VK_LBUTTON] & 0x80) ? 1 : 0) | ((keys[pf::VK_RBUTTON] & 0x80) ? 2 : 0) |
           ((keys[pf::VK_MBUTTON] & 0x80) ? 4 : 0);
}
