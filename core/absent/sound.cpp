// Stand-ins for sound and MIDI while they are not built: no streamed sounds
// to refill yet and there is no music to stop.
#include "core/subsystem_hooks.h"

int StopMidiMusic(void) { return 0; }
int RefillAllStreamSounds(void) { return -1; }
int HandleMidiMciNotify(void) { return 0; }
