// Stand-ins for the parts of the graphics core that are not built yet: no
// window painting of DIB pictures.
#include "graphics/graphics_hooks.h"

int PaintDIBGraphToWindow(void*, platform::HWND, int, int) { return -1; }
