// Capabilities and faults of the sound device that tests set through the
// headless host (platform/host/headless_audio.h); the real machine keeps the
// defaults.
#pragma once
#include "platform/host/headless_audio.h"

namespace platform {

struct SoundFaults {
    headless::SoundCaps caps;
    bool failDevice = false;
    int bufferCountdown = 0;
    int lockCountdown = 0;
    bool failMusic[3] = {false, false, false};
};

SoundFaults& SoundFaultState();
// Counts one buffer creation or lock down; true when this one is to fail.
bool TakeFault(int& countdown);

}  // namespace platform
