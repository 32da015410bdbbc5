// Streamed sounds (private to sound/): segments added to a sound's ring and
// the refill that keeps the ring fed from the message pump.
#pragma once
#include "sound/sound_handle.h"

int AddSreamSound(StreamSourceDescriptor* source, int loopCount, int handle, int kind, int* closeSource,
                  const void* rawData, int rawDataSize, const WAVEFORMATEX* rawFormat, int rawFormatSize);
int PrepareStreamSound(int handle);
int StartStreamSound(int handle, int playType, int restartFlag);
int StopStreamSound(int handle);
int IsStreamSoundPlaying(int handle);
int SetStreamSoundPosition(int bytes, int handle);
int SetStreamSoundTime(int milliseconds, int handle);
int GetStreamSoundPosition(int handle);
int GetStreamSoundTime(int handle);
int RefillStreamSound(int handle);
// Frees what the segments hold (decoders, data, streams, conversions) and the
// staging and input buffers; the ring stays.
void ReleaseStreamSegments(SoundHandleRecord* record);
