// The single-slot file player: one sound loaded by name, replaced by the next.
#include "sound/sound_handle.h"

// ---- the single-slot file player ----------------------------------------

int PlaySoundFile(const char* fileName, int playType) {
    // Loading first deletes the handle already in the slot (with no log line), so only one sound
    // holds the slot; if the new load fails the slot stays at -1, and the state, stop and volume
    // calls below then answer 0 instead of touching a deleted handle.
    SoundSystemState& s = SoundState();
    if (IsSoundDown()) return -1;
    if (s.fileSlotHandle != -1) DeleteSoundHandle(s.fileSlotHandle, 0);
    s.fileSlotHandle = LoadSoundToHandle(fileName);
    if (s.fileSlotHandle == -1) return -1;
    PlaySoundHandle(s.fileSlotHandle, playType, 1);
    return 0;
}

int IsSoundFilePlaying(void) {
    SoundSystemState& s = SoundState();
    if (IsSoundDown()) return -1;
    // An empty slot reads as not playing (0), not as an error.
    return s.fileSlotHandle == -1 ? 0 : IsSoundHandlePlaying(s.fileSlotHandle);
}

int StopSoundFile(void) {
    SoundSystemState& s = SoundState();
    if (IsSoundDown()) return -1;
    return s.fileSlotHandle == -1 ? 0 : StopSoundHandle(s.fileSlotHandle);
}

int SetSoundFileVolume(int volume) {
    SoundSystemState& s = SoundState();
    if (IsSoundDown()) return -1;
    return s.fileSlotHandle == -1 ? 0 : SetSoundHandleVolume(volume, s.fileSlotHandle);
}
