// Music sources that the sound mixer adds to its output: FluidSynth synths and
// decoded music files. One lock guards the list and every source's state, so a
// command from the library thread never meets a half-rendered block.
#pragma once
#include <cstdint>
#include <mutex>

namespace platform {

class MusicSource {
public:
    virtual ~MusicSource() = default;
    // Adds `frames` interleaved stereo frames at `rate` (full scale +-1.0) to
    // `out`. Called with MusicLock() held.
    virtual void MixInto(float* out, int frames, int rate) = 0;
};

std::mutex& MusicLock();
// Both take MusicLock() themselves; after Detach returns no mix uses the source.
void AttachMusicSource(MusicSource* source);
void DetachMusicSource(MusicSource* source);
// The mixer's entry: adds every attached source. Takes MusicLock().
void MixMusicSources(float* out, int frames, int rate);
// The rate of the mixer's output, which new synths render at.
int MusicMixRate();
void SetMusicMixRate(int rate);

// Window messages of the music players (end of MIDI play, filter-graph
// events) go through here to the window system's guarded queue. The poster
// may be called from the mixer's thread.
using MusicMessagePoster = void (*)(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void SetMusicMessagePoster(MusicMessagePoster poster);
void PostMusicMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace platform
