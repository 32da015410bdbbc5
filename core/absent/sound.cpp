// Stand-ins for MIDI while it is not built: there is no music to stop.
#include "core/subsystem_hooks.h"

int StopMidiMusic(void) { return 0; }
int HandleMidiMciNotify(void) { return 0; }
