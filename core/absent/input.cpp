// Stand-ins for the input devices while they are not built: DirectInput
// reports itself up with no devices and nothing is ever down.
#include "input/input_hooks.h"

int StartUpDirectInput(void) { return 0; }
int ShutDownDirectInput(void) { return 0; }
int SetF10DownFlag(void) { return 0; }
int ClearF10DownFlag(void) { return 0; }
int SetF12DownFlag(void) { return 0; }
int ClearF12DownFlag(void) { return 0; }
int TestAnyInputDown(void) { return 0; }
