// Stand-ins for the parts of the graphics core that are not built yet: no
// window painting of DIB pictures, no loading or deriving of graphs, no
// reload from files.
#include "core/subsystem_hooks.h"

int PaintDIBGraphToWindow(void*, platform::HWND, int, int) { return -1; }
void RestoreGraphsFromFiles(void) {}
int LoadFileIntoGraph(const char*) { return -1; }
int DeriveGraph(int, int, int, int, int) { return -1; }
