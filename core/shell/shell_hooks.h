// What the library core (core/) lets the other subsystems call beyond
// movra.h: the wait with which the public drawing, graph-loading, mask,
// screen and input calls begin. Called by graphics/ and input/.
#pragma once

// While the window is inactive and the program may not keep running, pumps
// messages until it is active again (or WM_QUIT was seen), then restores
// lost graphs; otherwise returns at once.
void WaitWhileInactive(void);
