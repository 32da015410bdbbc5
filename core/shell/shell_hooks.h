// What the shell (core/shell/) lets the subsystems call beyond movra.h: the
// wait with which the public drawing, graph-loading, mask, screen and input
// calls begin. It lives with the pump because it pumps; graphics/ and input/
// call up to it.
#pragma once

// While the window is inactive and the program may not keep running, pumps
// messages until it is active again (or WM_QUIT was seen), then restores
// lost graphs; otherwise returns at once.
void WaitWhileInactive(void);
