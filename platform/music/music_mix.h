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

// Lets the sound output catch up before a wait looks at the music again: a
// host whose output follows a virtual clock only mixes when asked (a real
// output mixes on its own thread and this costs nothing).
void PollSoundOutput();

// Window messages of the music players (end of a MIDI play, music-file
// events). Posting may happen on the mixer's thread: the message waits in a
// guarded list until the library thread next looks at its queue
// (DeliverMusicMessages, called by PeekMessageA).
void PostMusicMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void DeliverMusicMessages();
// Drops every not yet handled `message` with this lParam, waiting or queued.
void DropMusicMessages(uint32_t message, intptr_t lParam);

}  // namespace platform
