// The headless sound output: mixing follows the virtual clock, one catch-up
// whenever the library touches a voice, into a capture that tests read.
#include "platform/host/headless_audio.h"

#include <algorithm>

#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/host/host_audio.h"
#include "platform/sound/sound_faults.h"

namespace platform {

namespace {

constexpr size_t kCaptureLimit = size_t(64) << 20;
constexpr uint64_t kMaxCatchUpSeconds = 30;  // a longer jump is skipped silent

struct Output {
    bool open = false;
    MixFormat format;
    uint64_t openedAt = 0;  // virtual microseconds
    uint64_t mixed = 0;     // frames
    std::vector<uint8_t> capture;
};

Output& O() {
    static Output o;
    return o;
}

bool Open(const MixFormat& format) {
    std::lock_guard<std::mutex> hold(SoundMixLock());
    Output& o = O();
    o.open = true;
    o.format = format;
    o.openedAt = headless::ClockMicroseconds();
    o.mixed = 0;
    o.capture.clear();
    return true;
}

void Close() {
    std::lock_guard<std::mutex> hold(SoundMixLock());
    O().open = false;
}

void CatchUp() {
    Output& o = O();
    if (!o.open) return;
    uint64_t now = headless::ClockMicroseconds();
    uint64_t target = (now - o.openedAt) * uint64_t(o.format.rate) / 1000000;
    if (target <= o.mixed) return;
    uint64_t limit = kMaxCatchUpSeconds * uint64_t(o.format.rate);
    if (target - o.mixed > limit) o.mixed = target - limit;
    const int block = 4096;
    std::vector<uint8_t> out(size_t(block) * o.format.BlockAlign());
    while (o.mixed < target) {
        int n = int(std::min<uint64_t>(block, target - o.mixed));
        MixOutput(out.data(), n, o.format);
        size_t bytes = size_t(n) * o.format.BlockAlign();
        if (o.capture.size() + bytes <= kCaptureLimit) o.capture.insert(o.capture.end(), out.begin(), out.begin() + bytes);
        o.mixed += n;
    }
}

void Poll() { CurrentHost().PerformanceCounter(); }

std::vector<std::string> Outputs() { return {"headless capture"}; }

const HostAudio kHeadlessAudio = {"headless", Open, Close, CatchUp, Poll, Outputs};

}  // namespace

const HostAudio* HeadlessAudio() { return &kHeadlessAudio; }

namespace headless {

void SetSoundCaps(const SoundCaps& caps) { SoundFaultState().caps = caps; }
void FailSoundDevice(bool fail) { SoundFaultState().failDevice = fail; }
void FailNthSoundBuffer(int n) { SoundFaultState().bufferCountdown = n; }
void FailNthSoundLock(int n) { SoundFaultState().lockCountdown = n; }
void FailMusicStep(MusicStep step, bool fail) { SoundFaultState().failMusic[int(step)] = fail; }
void ResetSoundFaults() { SoundFaultState() = SoundFaults{}; }

SoundCapture TakeSoundCapture() {
    std::lock_guard<std::mutex> hold(SoundMixLock());
    CatchUp();
    Output& o = O();
    SoundCapture c;
    c.rate = o.format.rate;
    c.channels = o.format.channels;
    c.bits = o.format.bits;
    c.bytes.swap(o.capture);
    return c;
}

bool SoundOutputOpen() {
    std::lock_guard<std::mutex> hold(SoundMixLock());
    return O().open;
}

}  // namespace headless

}  // namespace platform
