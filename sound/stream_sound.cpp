// Streamed sounds: no loader makes stream-like records yet.
#include "sound/stream_sound.h"

int StartStreamSound(int, int, int) { return -1; }
int StopStreamSound(int) { return -1; }
int IsStreamSoundPlaying(int) { return -1; }
int SetStreamSoundPosition(int, int) { return -1; }
int SetStreamSoundTime(int, int) { return -1; }
int GetStreamSoundPosition(int) { return -1; }
int GetStreamSoundTime(int) { return -1; }
void ReleaseStreamSegments(SoundHandleRecord*) {}
int PrepareStreamSound(int) { return -1; }
int AddStreamSegmentFromFile(const char*, int, int, int) { return -1; }
int AddStreamSegmentFromMemory(const void*, int, int, int, int) { return -1; }
