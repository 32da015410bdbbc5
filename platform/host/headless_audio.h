// Test interface of the headless sound output: the device's capabilities,
// faults on purpose, and the captured output.
#pragma once
#include <cstdint>
#include <vector>

namespace platform::headless {

struct SoundCaps {
    int minRate = 100;
    int maxRate = 48000;
    bool stereo = true;      // else mono only
    bool sixteenBit = true;  // else 8-bit only
};
void SetSoundCaps(const SoundCaps& caps);

// Faults, cleared by ResetSoundFaults: the device cannot be made; the n-th
// buffer created from now (1 = the next) fails; the n-th lock from now fails;
// a step of the mode-1 music set-up fails.
enum class MusicStep { Loader, Performance, InitAudio };
void FailSoundDevice(bool fail);
void FailNthSoundBuffer(int n);
void FailNthSoundLock(int n);
void FailMusicStep(MusicStep step, bool fail);
void ResetSoundFaults();

// What the output played since it was opened or last taken, mixed up to the
// virtual clock first. Bytes in the output format.
struct SoundCapture {
    int rate = 0, channels = 0, bits = 0;
    std::vector<uint8_t> bytes;
};
SoundCapture TakeSoundCapture();
bool SoundOutputOpen();

}  // namespace platform::headless

namespace platform {

// The capabilities and faults set above, kept by the headless host and read
// by the sound device and the music set-up; the real machine keeps the
// defaults.
struct SoundFaults {
    headless::SoundCaps caps;
    bool failDevice = false;
    int bufferCountdown = 0;
    int lockCountdown = 0;
    bool failMusic[3] = {false, false, false};
};
SoundFaults& SoundFaultState();

}  // namespace platform
