// Sound handles (private to sound/): the record of one loaded sound, static
// copies or a streamed ring with its segments, the stream source over the
// library's stream operations, and the functions the sound files share.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstdint>

#include "movra.h"
#include "platform/sound/acm.h"
#include "platform/sound/sound_device.h"
#include "sound/sound_system.h"

using platform::WAVEFORMATEX;

constexpr int kMaxSoundCopies = 10;
constexpr int kMaxStreamSegments = 9;
constexpr int kSoundFileNameSize = 168;
constexpr int kRingSeconds = 6;

// The stream operations and the stream they work on.
struct StreamSourceDescriptor {
    StreamOps ops;
    void* stream;
};

struct StreamSegmentRecord {
    int8_t loopCount;  // further plays after the first; -1 endless
    int32_t kind;      // 0 PCM in memory, 1 converted from memory, 2 read while playing
    StreamSourceDescriptor source;
    int32_t dataStart;
    int32_t dataSize;
    WAVEFORMATEX* sourceFormat;
    uint8_t sameFormat;
    uint8_t* data;
    int32_t dataBytes;
    platform::HACMSTREAM acm;
    OggVorbis_File ogg;
    int32_t oggFlag;
    int32_t oggSampleWidth;
};

struct SoundHandleRecord {
    int32_t CheckId;
    char loadDirectory[261];  // the longest data directory (259 characters) and its "\"
    char fileName[kSoundFileNameSize];
    platform::SoundBuffer* buffers[kMaxSoundCopies];
    int32_t bufferCount;
    WAVEFORMATEX* bufferFormat;
    uint8_t kind;  // 0 static, 1 stream-like
    StreamSegmentRecord segments[kMaxStreamSegments];
    uint8_t closeSource[kMaxStreamSegments];
    int32_t segmentCount;
    int32_t currentSegment;
    uint8_t plays;
    int32_t ringSize;
    int32_t writePosition;
    int32_t safeMark;
    int32_t positionInSegment;
    int32_t playedBytes;
    int32_t lastPlayCursor;
    uint8_t* staging;
    int32_t stagingSize, stagingOffset, stagingLeft;
    uint8_t* input;
    int32_t inputSize, inputOffset, inputLeft;
    uint8_t prepared;
    uint8_t playType;
    uint8_t ranThrough;
    uint8_t endReached;
    int32_t endCursor;
    int32_t playCursorAtEnd;
    int32_t bytesPerSecond;
};

// The record of a valid sound handle, or null (also while sound is down).
SoundHandleRecord* SoundRecord(int handle);

int AddSoundData(void);
int CreateSoundBuffers(const WAVEFORMATEX* format, int size, int kind, int copies, int handle);
// The bytes of a streamed sound's ring in this (checked) format: six seconds.
int64_t RingBytes(const WAVEFORMATEX* format);
int DeleteSoundHandle(int handle, int logFlag);
int DeleteAllSoundHandles(int logFlag);

// Start-up's own pieces.
int CreateBeepBuffer(int frequency);
int SoundDeviceEnumCallback(const void* guid, const char* description, const char* module, void* context);
