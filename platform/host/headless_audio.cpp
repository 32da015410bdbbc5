// The headless sound output: mixing follows the virtual clock, one catch-up
// whenever the library touches a voice, into a capture that tests read.
#include "platform/host/headless_audio.h"

#include <algorithm>

#include "platform/host/headless.h"
#include "platform/host/host_audio.h"
#include "platform/host/host_backends.h"

namespace platform {

namespace {

// Once the capture would pass 64 MiB, further blocks are still pulled from the feed but not kept,
// so the capture stays a prefix of the output.
constexpr size_t kCaptureLimit = size_t(64) << 20;
constexpr uint64_t kMaxCatchUpSeconds = 30;  // a longer jump is skipped silent

// mixed counts frames pulled since Open; capture holds their raw bytes in the format's block
// layout.
struct Output {
    bool open = false;
    HostAudioFormat format;
    HostAudioFeed feed;
    uint64_t openedAt = 0;  // virtual microseconds
    uint64_t mixed = 0;     // frames
    std::vector<uint8_t> capture;
};

Output& HeadlessAudioState() {
    static Output o;
    return o;
}

// The feed's lock is held while the state is reset, so a concurrent CatchUp never sees half-set
// fields.
bool Open(const HostAudioFormat& format, const HostAudioFeed& feed) {
    std::lock_guard<std::mutex> hold(feed.Lock());
    Output& o = HeadlessAudioState();
    o.open = true;
    o.format = format;
    o.feed = feed;
    o.openedAt = headless::ClockMicroseconds();
    o.mixed = 0;
    o.capture.clear();
    return true;
}

// Without a lock function the output was never opened. The capture survives Close for the test to
// take.
void Close() {
    if (!HeadlessAudioState().feed.Lock) return;
    std::lock_guard<std::mutex> hold(HeadlessAudioState().feed.Lock());
    HeadlessAudioState().open = false;
}

void CatchUp() {
    Output& o = HeadlessAudioState();
    if (!o.open) return;
    uint64_t now = headless::ClockMicroseconds();
    // Elapsed microseconds times the rate: at 44100 Hz, 500,000 us after Open gives 22050 frames
    // owed.
    uint64_t target = (now - o.openedAt) * uint64_t(o.format.rate) / 1000000;
    if (target <= o.mixed) return;
    uint64_t limit = kMaxCatchUpSeconds * uint64_t(o.format.rate);
    // At 44100 Hz the limit is 1,323,000 frames; older frames are never pulled, and only the last
    // 30 s are mixed.
    if (target - o.mixed > limit) o.mixed = target - limit;
    const int block = 4096;
    // Sized to the catch-up: the queue is read often, each time a few frames.
    std::vector<uint8_t> out(size_t(std::min<uint64_t>(block, target - o.mixed)) * o.format.BlockAlign());
    while (o.mixed < target) {
        int n = int(std::min<uint64_t>(block, target - o.mixed));
        // Pulled in blocks of at most 4096 frames through one reused buffer.
        o.feed.Pull(out.data(), n);
        size_t bytes = size_t(n) * o.format.BlockAlign();
        if (o.capture.size() + bytes <= kCaptureLimit)
            o.capture.insert(o.capture.end(), out.begin(), out.begin() + bytes);
        o.mixed += n;
    }
}

// Reads the current host's performance counter; under the headless host each read creeps the
// virtual clock by one tick.
void Poll() { CurrentHost().PerformanceCounter(); }

std::vector<std::string> Outputs() { return {"headless capture"}; }

const HostAudio kHeadlessAudio = {"headless", Open, Close, CatchUp, Poll, Outputs};

}  // namespace

const HostAudio* HeadlessAudio() { return &kHeadlessAudio; }

SoundFaults& SoundFaultState() {
    static SoundFaults f;
    return f;
}

namespace headless {

void SetSoundCaps(const SoundCaps& caps) { SoundFaultState().caps = caps; }
void FailSoundDevice(bool fail) { SoundFaultState().failDevice = fail; }
void FailNthSoundBuffer(int n) { SoundFaultState().bufferCountdown = n; }
void FailNthSoundLock(int n) { SoundFaultState().lockCountdown = n; }
void FailMusicStep(MusicStep step, bool fail) { SoundFaultState().failMusic[int(step)] = fail; }
void ResetSoundFaults() { SoundFaultState() = SoundFaults{}; }

// Mixes up to the current virtual time under the feed's lock, when one exists, then swaps the
// bytes out, so the next take starts empty.
SoundCapture TakeSoundCapture() {
    Output& o = HeadlessAudioState();
    std::unique_lock<std::mutex> hold;
    if (o.feed.Lock) hold = std::unique_lock<std::mutex>(o.feed.Lock());
    CatchUp();
    SoundCapture c;
    c.rate = o.format.rate;
    c.channels = o.format.channels;
    c.bits = o.format.bits;
    c.bytes.swap(o.capture);
    return c;
}

bool SoundOutputOpen() {
    if (!HeadlessAudioState().feed.Lock) return false;  // never opened
    std::lock_guard<std::mutex> hold(HeadlessAudioState().feed.Lock());
    return HeadlessAudioState().open;
}

}  // namespace headless

}  // namespace platform
