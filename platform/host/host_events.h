// How a host hands what happens on the machine to the window system: each
// call turns one host event into the messages the library expects, addressed
// to the shown top-level window (or the focus window for keys).
#pragma once
#include <string>
#include <vector>

namespace platform::host_events {

void CloseButton();                    // WM_SYSCOMMAND SC_CLOSE, as the close box
void Focus(bool gained);               // activation of the whole program
void Key(int virtualKey, bool down);   // WM_(SYS)KEYDOWN / WM_(SYS)KEYUP
void Text(const char* sjis);           // WM_CHAR per byte (typed text the keys did not give)
void MouseMove(int clientX, int clientY);
void MouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
void MouseWheel(int steps);               // +1 away from the user
void DropFiles(const std::vector<std::string>& sjisNames, int clientX, int clientY);
void DesktopChanged(int width, int height, int bitsPerPixel);

}  // namespace platform::host_events
