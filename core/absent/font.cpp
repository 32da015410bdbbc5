// Stand-ins for the debug console (drawn with fonts) while it is not built:
// it never starts, so nothing is printed or drawn.
#include "core/subsystem_hooks.h"

int StartUpDebugConsole(void) { return -1; }
int ShutDownDebugConsole(void) { return 0; }
