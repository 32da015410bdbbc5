// The list of music sources mixed into the sound output, and the hand-over of
// music messages to the window system.
#include "platform/music/music_mix.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/host/host_audio.h"
#include "platform/sound/sound_mix.h"
#include "platform/window/window.h"

namespace platform {

namespace {
std::vector<MusicSource*>& Sources() {
    static std::vector<MusicSource*> list;
    return list;
}
std::atomic<int> g_rate{44100};
struct Pending {
    uintptr_t window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
std::mutex g_pendingLock;
std::vector<Pending> g_pending;
std::atomic<bool> g_anyPending{false};
}  // namespace

std::mutex& MusicLock() {
    static std::mutex lock;
    return lock;
}

void AttachMusicSource(MusicSource* source) {
    std::lock_guard<std::mutex> hold(MusicLock());
    auto& list = Sources();
    if (std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void DetachMusicSource(MusicSource* source) {
    std::lock_guard<std::mutex> hold(MusicLock());
    auto& list = Sources();
    list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

void MixMusicSources(float* out, int frames, int rate) {
    std::lock_guard<std::mutex> hold(MusicLock());
    for (MusicSource* s : Sources()) s->MixInto(out, frames, rate);
}

int MusicMixRate() { return g_rate.load(); }
void SetMusicMixRate(int rate) {
    if (rate > 0) g_rate.store(rate);
}

void PollSoundOutput() {
    std::lock_guard<std::mutex> hold(SoundMixLock());
    CurrentHostAudio().Poll();
    CurrentHostAudio().CatchUp();
}

void PostMusicMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(g_pendingLock);
    g_pending.push_back({window, message, wParam, lParam});
    g_anyPending.store(true);
}

namespace {

// A virtual-clock output mixes only when asked: every look at the queue
// asks, so music ends (and announces it) in a loop that only pumps and
// waits; then the notices the music players left from the mixer's thread.
const bool kPolled = RegisterQueuePoller(kMusicPollRank, [] {
    PollSoundOutput();
    DeliverMusicMessages();
});

}  // namespace

void DeliverMusicMessages() {
    if (!g_anyPending.load()) return;
    std::vector<Pending> take;
    {
        std::lock_guard<std::mutex> hold(g_pendingLock);
        take.swap(g_pending);
        g_anyPending.store(false);
    }
    for (const Pending& p : take) PostMessageA(reinterpret_cast<HWND>(p.window), p.message, p.wParam, p.lParam);
}

void DropMusicMessages(uint32_t message, intptr_t lParam) {
    {
        std::lock_guard<std::mutex> hold(g_pendingLock);
        g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(),
                                       [&](const Pending& p) { return p.message == message && p.lParam == lParam; }),
                        g_pending.end());
    }
    // Take them out of the queue; other messages of the same number go back.
    std::vector<MSG> others;
    MSG m;
    while (PeekMessageA(&m, nullptr, message, message, PM_REMOVE))
        if (m.lParam != lParam) others.push_back(m);
    for (const MSG& o : others) PostMessageA(o.hwnd, o.message, o.wParam, o.lParam);
}

}  // namespace platform
