// The software mixer behind the sound device (private to platform/): voices
// are the secondary buffers; the output is the device's primary format. The
// library thread and the host's audio thread meet under SoundMixLock().
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sound/sound_device.h"

namespace platform {

struct Voice {
    std::vector<uint8_t> data;
    WAVEFORMATEX format{};
    uint32_t flags = 0;
    uint32_t frames = 0;  // whole frames in the buffer
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;   // frames, 32.32 fixed point
    int32_t volume = 0;      // hundredths of a dB, -10000..0
    int32_t pan = 0;         // -10000..10000
    uint32_t frequency = 0;  // 0: the format's rate
};

struct MixFormat {
    int rate = 22050;
    int channels = 2;
    int bits = 8;
    int BlockAlign() const { return channels * bits / 8; }
};

std::mutex& SoundMixLock();
// With the lock held.
void AddVoice(Voice* voice);
void RemoveVoice(Voice* voice);
// The voices alive (every secondary buffer); takes the lock.
size_t VoiceCount();
// Adds every playing voice into `stereo` (interleaved, 16-bit scale) at
// `rate`, moving their positions on; voices that run out stop.
void MixVoices(float* stereo, int frames, int rate);
// One block of output in `format`: the voices, then the music sources, with
// saturation. The lock must be held.
void MixOutput(void* out, int frames, const MixFormat& format);
// The linear gains of a volume and pan, as the mixer applies them.
void VoiceGains(int32_t volume, int32_t pan, float* left, float* right);

}  // namespace platform
