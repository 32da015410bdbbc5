// What sound and MIDI (sound/) let the others call: DirectSound's start-up
// and shutdown and the refill of streamed sounds. Called by the core's
// start-up, shutdown, pump and inactive wait.
#pragma once

int StartUpDirectSound(void);
int ShutDownDirectSound(void);
int RefillAllStreamSounds(void);
