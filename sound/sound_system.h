// The sound system's module state, shared by the sound files and the MIDI
// music interface: the device (null while sound is down), the device mode
// (0 plain device, 1 through the music performance), the mode-1 loader and
// performance, the MIDI fields and the sound handle table.
#pragma once
#include <cstdint>

#include "core/handle_table.h"
#include "platform/music/sound_performance.h"
#include "platform/sound/sound_device.h"

struct SoundHandleRecord;

constexpr int kSoundHandleKind = 2;
constexpr int kSoundHandleSlots = 512;
using SoundHandleTable = movra::HandleTable<SoundHandleRecord, kSoundHandleKind, kSoundHandleSlots>;

struct SoundSystemState {
    uint32_t mciDeviceId = 0;
    int32_t loopFlag = 0;  // MIDI music repeats
    platform::MusicSegment* segment = nullptr;
    platform::MusicLoader* loader = nullptr;            // mode 1 only
    platform::MusicPerformance* performance = nullptr;  // mode 1 only
    platform::SoundDevice* device = nullptr;            // null: sound is down
    platform::SoundBuffer* primaryBuffer = nullptr;     // mode 0 only
    platform::SoundBuffer* beepBuffer = nullptr;
    int32_t fileSlotHandle = -1;
    platform::SoundBuffer* silentBuffer = nullptr;
    int32_t deviceMode = 0;  // kept across shutdown and start-up
    SoundHandleTable handles = {};
    int32_t masterVolume = 0;  // the performance's, read at mode-1 start-up
    int32_t loadDataType = 0;
    int32_t oggSampleWidth = 2;
    int32_t midiPlaying = 0;  // MCI music open
};

SoundSystemState& SoundState();

// Every public sound function returns -1 and does nothing while this is true.
inline bool IsSoundDown() { return SoundState().device == nullptr; }
