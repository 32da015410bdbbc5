// The audio half of a host: where the mixer's output goes. Chosen to match
// the host (HostName()): SDL2 audio pulled by SDL's callback, or the headless
// capture that follows the virtual clock.
#pragma once
#include <string>
#include <vector>

#include "platform/sound/sound_mix.h"

namespace platform {

struct HostAudio {
    const char* name;
    // Starts output in `format`; the host pulls blocks with MixOutput under
    // SoundMixLock(). Called without the lock held.
    bool (*Open)(const MixFormat& format);
    void (*Close)();
    // With the lock held, before the library reads or changes a voice: the
    // headless host mixes up to the virtual clock here.
    void (*CatchUp)();
    // A status or cursor read: the headless host counts it as a clock read
    // (its clock creeps), so a wait that only polls a buffer still ends.
    void (*Poll)();
    // The machine's outputs, for the device list.
    std::vector<std::string> (*Outputs)();
};

const HostAudio& CurrentHostAudio();
const HostAudio* HeadlessAudio();
const HostAudio* SdlAudio();

}  // namespace platform
