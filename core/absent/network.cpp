// Stand-ins for the network and HTTP while they are not built: the network
// never comes up and no transfer exists.
#include "network/network_hooks.h"

int ClearHttpState(void) { return 0; }
int ShutDownHttp(void) { return 0; }
int ShutDownNetWork(void) { return 0; }
int PumpNetWorkWindow(int) { return 0; }
int StepAllHttp(void) { return 0; }
intptr_t OnNetWorkSelectEvent(platform::HWND, unsigned, uintptr_t, intptr_t) { return 0; }
