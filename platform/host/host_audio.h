// The audio half of a host: where the mixed output goes. SDL2 audio pulled
// by SDL's callback, or the headless capture that follows the virtual clock.
// The half knows nothing of the mixer: it is opened with the function that
// pulls mixed blocks and the lock to hold while pulling.
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct HostAudioFormat {
    int rate = 22050;
    int channels = 2;
    int bits = 8;
    int BlockAlign() const { return channels * bits / 8; }
};

// Where the output's blocks come from: Pull writes `frames` frames in the
// opened format and is called only with Lock() held.
struct HostAudioFeed {
    void (*Pull)(void* out, int frames) = nullptr;
    std::mutex& (*Lock)() = nullptr;
};

struct HostAudio {
    const char* name;
    // Starts output in `format`, pulling blocks from `feed`. Called without
    // the feed's lock held.
    bool (*Open)(const HostAudioFormat& format, const HostAudioFeed& feed);
    void (*Close)();
    // With the feed's lock held, before the library reads or changes a
    // voice: the headless host pulls up to the virtual clock here.
    void (*CatchUp)();
    // A status or cursor read: the headless host counts it as a clock read
    // (its clock creeps), so a wait that only polls a buffer still ends.
    void (*Poll)();
    // The machine's outputs, for the device list.
    std::vector<std::string> (*Outputs)();
};

// The audio half of CurrentHost().
const HostAudio& CurrentHostAudio();

}  // namespace platform
