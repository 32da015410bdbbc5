// Sound file sources (private to sound/): recognising RIFF WAVE, Ogg Vorbis
// and MPEG audio in a stream, and decoding a whole source into PCM.
#pragma once
#include "sound/sound_handle.h"

int ProbeSoundSource(StreamSourceDescriptor* source, WAVEFORMATEX** format, int* formatSize, int* oggFlag,
                     OggVorbis_File* decoder);
int OpenOggSource(StreamSourceDescriptor* source, WAVEFORMATEX** format, int* formatSize, OggVorbis_File* decoder);
int ParseMpegAudioSource(StreamSourceDescriptor* source, WAVEFORMATEX** format, int* formatSize);
int DecodeSoundData(StreamSourceDescriptor* source, void** data, WAVEFORMATEX** format, int convert,
                    const WAVEFORMATEX* target, const void* rawData, int rawDataSize, const WAVEFORMATEX* rawFormat,
                    int rawFormatSize, int* oggFlag, OggVorbis_File* decoder);
int AlignToRingBlock(int bytes, const SoundHandleRecord* record);
int AlignToFormatBlock(int bytes, const WAVEFORMATEX* format);

// The libvorbisfile callbacks over a descriptor.
size_t OggReadCallback(void* buffer, size_t size, size_t count, void* source);
int OggSeekCallback(void* source, ogg_int64_t offset, int whence);
int OggCloseCallback(void* source);
long OggTellCallback(void* source);

// The first 16 bytes (every field but cbSize) are equal.
bool SameWaveFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b);
// A PCM format the sound buffers take: 1 or 2 channels of 8 or 16 bits at
// 100..100000 Hz with a matching block align.
bool IsBufferFormat(const WAVEFORMATEX* format);
// Decodes up to `bytes` of PCM from an open Ogg decoder; the bytes made, or
// -1 on a broken stream. Stops early (short count) at the stream's end.
int ReadOggPcm(OggVorbis_File* decoder, uint8_t* out, int bytes, int sampleWidth);
