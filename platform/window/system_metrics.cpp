// System metrics from the host's desktop, the display-change broadcast and
// message boxes.
#include "platform/host/host.h"
#include "platform/window/window_internal.h"

namespace platform {

int GetSystemMetrics(int index) {
    int w = 0, h = 0, bpp = 0, hz = 0;
    // Frame and caption sizes come from NonClientInsets, so they agree with AdjustWindowRectEx and
    // GetClientRect.
    switch (index) {
        case SM_CXSCREEN: CurrentHost().GetDesktopMode(&w, &h, &bpp, &hz); return w;
        case SM_CYSCREEN: CurrentHost().GetDesktopMode(&w, &h, &bpp, &hz); return h;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return NonClientInsets(WS_DLGFRAME, 0, false).left;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXFRAME:
        // WS_THICKFRAME wins over the other frame styles in NonClientInsets, so this yields 4.
        case SM_CYFRAME: return NonClientInsets(WS_THICKFRAME, 0, false).left;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CYCAPTION:
            // Subtracts the dialog frame's top inset from the captioned style's top inset, so the
            // frame is not counted as part of the caption height.
            return NonClientInsets(WS_CAPTION, 0, false).top - NonClientInsets(WS_DLGFRAME, 0, false).top;
        case SM_CYSMCAPTION:
            return NonClientInsets(WS_CAPTION, WS_EX_TOOLWINDOW, false).top -
                   NonClientInsets(WS_DLGFRAME, 0, false).top;
        // Style 0 has no frame or caption, so the top inset is the menu bar alone: 19.
        case SM_CYMENU: return NonClientInsets(0, 0, true).top;
        default: return 0;
    }
}

int GetDesktopBitsPerPixel() {
    int w = 0, h = 0, bpp = 0, hz = 0;
    CurrentHost().GetDesktopMode(&w, &h, &bpp, &hz);
    return bpp;
}

void BroadcastDisplayChange(int bitsPerPixel, int width, int height) {
    // Works on a copy of the list, because a window procedure may create or destroy windows during
    // the send; IsLive then skips the ones that are gone.
    auto list = Windows().windows;
    for (HWND w : list)
        if (IsLive(w) && !w->parent) SendMessageA(w, WM_DISPLAYCHANGE, WPARAM(bitsPerPixel), MAKELPARAM(width, height));
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    // Null texts become empty strings. The owner and type are not used, and the result is always
    // IDOK.
    CurrentHost().MessageBox(HostText(text ? text : "").c_str(), HostText(caption ? caption : "").c_str());
    return IDOK;
}

}  // namespace platform
