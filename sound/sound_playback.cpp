// Playing sound handles: the copy to use, play, stop, state, volume, pan,
// frequency and position; stream-like sounds hand over to the streamed-sound
// functions.
#include <algorithm>
#include <cstdint>

#include "sound/sound_handle.h"
#include "sound/stream_sound.h"

namespace pf = platform;

namespace {

// Reads one buffer's status; false when GetStatus fails, and *playing is then left untouched,
// otherwise it becomes 1 or 0 from the DSBSTATUS_PLAYING bit.
bool IsCopyPlaying(pf::SoundBuffer* b, int* playing) {
    uint32_t status = 0;
    if (b->GetStatus(&status) != pf::DS_OK) return false;
    *playing = (status & pf::DSBSTATUS_PLAYING) ? 1 : 0;
    return true;
}

// The first copy from `from` on that is playing (or, with `playing` false,
// idle); -1 when there is none, -2 on a failed read.
int FindCopy(SoundHandleRecord* r, bool playing, int from = 0) {
    // The scan starts at `from` so that StopSoundHandle can resume after the copy it just stopped;
    // a failed status read ends the scan at once with -2, even if later copies could still be
    // read.
    for (int i = from; i < r->bufferCount; ++i) {
        int state = 0;
        if (!IsCopyPlaying(r->buffers[i], &state)) return -2;
        if ((state != 0) == playing) return i;
    }
    return -1;
}

// Divides by 1000 before multiplying by nBlockAlign, so the result always falls on a whole block:
// 500 ms at 44100 Hz with 4-byte blocks gives 22050 frames, which is 88200 bytes. The 64-bit
// product keeps a large millisecond count from overflowing.
int64_t BytesOfTime(const WAVEFORMATEX* f, int milliseconds) {
    return int64_t(f->nSamplesPerSec) * milliseconds / 1000 * f->nBlockAlign;
}

}  // namespace

// Kind 1 goes to the streamed-sound code. Otherwise the first idle copy is used, or, when every
// copy plays, the one furthest in. playType 3 loops, and playType 0 waits here until the sound
// ends.
int PlaySoundHandle(int handle, int playType, int restartFlag) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind == 1) return StartStreamSound(handle, playType, restartFlag);
    if (r->bufferCount <= 0) return -1;
    int copy = FindCopy(r, false);
    if (copy == -2) return -1;
    if (copy == -1) {
        // Every copy plays: take the one furthest into the sound.
        uint32_t best = 0;
        for (int i = 0; i < r->bufferCount; ++i) {
            uint32_t cursor = 0;
            if (r->buffers[i]->GetCurrentPosition(&cursor, nullptr) != pf::DS_OK) return -1;
            // The first copy is always taken, because copy is still -1; after that only a strictly
            // larger cursor replaces it, so on a tie the lower index wins.
            if (copy < 0 || cursor > best) copy = i, best = cursor;
        }
    }
    pf::SoundBuffer* b = r->buffers[copy];
    int playing = 0;
    if (!IsCopyPlaying(b, &playing)) return -1;
    if (playing) b->Stop();
    // Without restartFlag the copy plays on from wherever its cursor rests, for example from where
    // an earlier stop left it.
    if (restartFlag) b->SetCurrentPosition(0);
    if (b->Play(0, 0, playType == 3 ? pf::DSBPLAY_LOOPING : 0) != pf::DS_OK) return -1;
    // Blocks until PumpMessages reports nonzero or the handle stops reporting 1; a failed status
    // read (-1) also ends the wait.
    if (playType == 0)
        while (PumpMessages() == 0 && IsSoundHandlePlaying(handle) == 1) {}
    return 0;
}

int StopSoundHandle(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind == 1) return StopStreamSound(handle);
    int copy = FindCopy(r, true);
    // Each FindCopy call begins just after the copy it stopped. The loop ends on -1 (none left) or
    // -2 (a failed read); -2 yields -1 even though earlier copies may already have been stopped.
    for (; copy >= 0; copy = FindCopy(r, true, copy + 1)) r->buffers[copy]->Stop();
    return copy == -2 ? -1 : 0;
}

int IsSoundHandlePlaying(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind == 1) return IsStreamSoundPlaying(handle);
    int copy = FindCopy(r, true);
    // Maps -2 to -1, any playing copy to 1 and none to 0.
    return copy == -2 ? -1 : copy >= 0 ? 1 : 0;
}

int SetSoundHandlePan(int pan, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    // No kind check is made: the clamped pan goes to every buffer the record holds, and 0 is
    // returned whatever SetPan reports.
    pan = std::clamp(pan, -10000, 10000);
    for (int i = 0; i < r->bufferCount; ++i) r->buffers[i]->SetPan(pan);
    return 0;
}

int SetSoundHandleVolume(int volume, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    // Volume runs from 0 to 10000 and becomes an attenuation of volume - 10000, clamped to
    // [-10000, 0]. For example, 10000 gives 0, 7000 gives -3000, and anything at or below 0 gives
    // -10000. The 64-bit subtraction keeps INT_MIN from wrapping.
    int attenuation = int(std::clamp<int64_t>(int64_t(volume) - 10000, -10000, 0));
    for (int i = 0; i < r->bufferCount; ++i) r->buffers[i]->SetVolume(attenuation);
    return 0;
}

int SetSoundHandleFrequency(int frequency, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    // Only -1 is turned into 0; any other negative value is passed on as its unsigned bit pattern.
    if (frequency == -1) frequency = 0;
    for (int i = 0; i < r->bufferCount; ++i) r->buffers[i]->SetFrequency(uint32_t(frequency));
    return 0;
}

int SetSoundHandlePosition(int position, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind == 1) return SetStreamSoundPosition(position, handle);
    // The byte position is set on the first idle copy only; when every copy plays, or a read
    // fails, nothing is set and -1 is returned.
    int copy = FindCopy(r, false);
    if (copy < 0) return -1;
    return r->buffers[copy]->SetCurrentPosition(uint32_t(position)) == pf::DS_OK ? 0 : -1;
}

int GetSoundHandlePosition(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind == 1) return GetStreamSoundPosition(handle);
    if (r->bufferCount <= 0) return -1;
    uint32_t cursor = 0;
    // Always reads copy 0, whichever copy is playing; if the read fails, cursor stays 0.
    r->buffers[0]->GetCurrentPosition(&cursor, nullptr);
    return int(cursor);
}

int SetSoundHandleTime(int milliseconds, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind == 1) return SetStreamSoundTime(milliseconds, handle);
    if (!r->bufferFormat) return -1;
    int64_t bytes = BytesOfTime(r->bufferFormat, milliseconds);
    // Negative milliseconds, or a time whose byte offset exceeds INT32_MAX, are rejected before
    // any position is set.
    if (bytes < 0 || bytes > INT32_MAX) return -1;
    return SetSoundHandlePosition(int(bytes), handle);
}

int GetSoundHandleTime(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind == 1) return GetStreamSoundTime(handle);
    if (r->bufferCount <= 0 || !r->bufferFormat) return -1;
    uint32_t cursor = 0;
    r->buffers[0]->GetCurrentPosition(&cursor, nullptr);
    const WAVEFORMATEX* f = r->bufferFormat;
    // Turns the byte cursor back into milliseconds: 88200 bytes at 44100 Hz with 4-byte blocks
    // gives 88200000 / 176400 = 500.
    return int(int64_t(cursor) * 1000 / (int64_t(f->nBlockAlign) * f->nSamplesPerSec));
}
