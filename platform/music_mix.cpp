// The list of music sources mixed into the sound output, and the hand-over of
// music messages to the window system.
#include "platform/music_mix.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace platform {

namespace {
// Built at first use and guarded by MusicLock(), not by a lock of its own.
std::vector<MusicSource*>& Sources() {
    static std::vector<MusicSource*> list;
    return list;
}
std::atomic<int> g_rate{44100};
std::atomic<MusicMessagePoster> g_poster{nullptr};
}  // namespace

std::mutex& MusicLock() {
    static std::mutex lock;
    return lock;
}

void AttachMusicSource(MusicSource* source) {
    std::lock_guard<std::mutex> hold(MusicLock());
    auto& list = Sources();
    // Attaching a source twice keeps a single entry.
    if (std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void DetachMusicSource(MusicSource* source) {
    std::lock_guard<std::mutex> hold(MusicLock());
    auto& list = Sources();
    list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

void MixMusicSources(float* out, int frames, int rate) {
    std::lock_guard<std::mutex> hold(MusicLock());
    // Sources add into out in attach order. Because the lock is held, MixInto must not attach,
    // detach or take MusicLock() again, since std::mutex is not recursive.
    for (MusicSource* s : Sources()) s->MixInto(out, frames, rate);
}

int MusicMixRate() { return g_rate.load(); }
void SetMusicMixRate(int rate) {
    // Rates of zero or below are ignored, keeping the previous rate (44100 at start).
    if (rate > 0) g_rate.store(rate);
}

void SetMusicMessagePoster(MusicMessagePoster poster) { g_poster.store(poster); }

void PostMusicMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // With no poster set, the message is dropped.
    if (MusicMessagePoster p = g_poster.load()) p(window, message, wParam, lParam);
}

}  // namespace platform
