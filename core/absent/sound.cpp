// Stand-ins for sound and MIDI while they are not built: the sound device
// never starts (which start-up tolerates) and there is no music to stop.
#include "core/subsystem_hooks.h"

int StartUpDirectSound(void) { return -1; }
int ShutDownDirectSound(void) { return -1; }
int StopMidiMusic(void) { return 0; }
int RefillAllStreamSounds(void) { return -1; }
int HandleMidiMciNotify(void) { return 0; }
