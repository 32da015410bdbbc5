// Streamed sounds: up to nine segments played in turn into a six-second
// ring, refilled an eighth of a second at a time from the message pump so
// that about four seconds stay queued ahead of the play cursor.
#include "sound/stream_sound.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sound/sound_hooks.h"
#include "sound/sound_source.h"

namespace pf = platform;

namespace {

struct RingLockState {
    int32_t start;
    uint8_t* region1;
    uint8_t* region2;
    int32_t size1, size2;
    int32_t written1, written2;
    int32_t left1, left2;
};

constexpr int32_t kNotWritten = -800;
constexpr int kMaxAdvances = 512;

// Segment ends met so far; a refill compares it before and after a piece.
uint64_t g_advances = 0;

int32_t Step(const SoundHandleRecord* r) { return AlignToRingBlock(r->bytesPerSecond / 8, r); }
int32_t Queue(const SoundHandleRecord* r) { return r->bytesPerSecond * 4; }

bool IsConverted(const StreamSegmentRecord& s) { return !s.oggFlag && (s.kind == 1 || (s.kind == 2 && !s.sameFormat)); }

bool HasStream(const StreamSegmentRecord& s) { return s.source.stream != nullptr && s.source.ops.Close != nullptr; }

void CloseAcm(StreamSegmentRecord& s) {
    if (s.acm) pf::acmStreamClose(s.acm, 0);
    s.acm = nullptr;
}

bool OpenAcm(StreamSegmentRecord& s, const WAVEFORMATEX* ring) {
    CloseAcm(s);
    return pf::acmStreamOpen(&s.acm, nullptr, s.sourceFormat, ring, nullptr, 0, 0, pf::ACM_STREAMOPENF_NONREALTIME) ==
           pf::MMSYSERR_NOERROR;
}

// The segment's length in the units of its position (bytes of its data, or
// of decoded PCM for Ogg Vorbis and for data read while playing).
int64_t SegmentLength(const StreamSegmentRecord& s) {
    if (s.kind == 2 || s.oggFlag) return s.dataSize;
    return s.dataBytes;
}

const WAVEFORMATEX* SegmentFormat(const SoundHandleRecord* r, const StreamSegmentRecord& s) {
    return s.kind == 0 ? r->bufferFormat : s.sourceFormat;
}

int64_t DurationMs(int64_t bytes, const WAVEFORMATEX* f) {
    int64_t perSecond = int64_t(f->nBlockAlign) * f->nSamplesPerSec;
    return perSecond ? bytes * 1000 / perSecond : 0;
}

int PlayCursor(SoundHandleRecord* r) {
    uint32_t play = 0;
    if (r->buffers[0]->GetCurrentPosition(&play, nullptr) != pf::DS_OK) return -1;
    return int(play);
}

// Puts an Ogg Vorbis segment's decoder at `bytes` of its PCM: opened anew
// over its stream and decoded up to there. libvorbisfile's own seek
// (ov_pcm_seek) runs over memory it does not own on some damaged streams;
// opening again and reading on gives the same samples on sound ones. A
// stream that no longer opens is left closed (it reads as ended).
bool PositionOgg(StreamSegmentRecord& s, int64_t bytes) {
    ov_clear(&s.ogg);
    if (s.source.ops.Seek(s.source.stream, 0, SEEK_SET) != 0 ||
        OpenOggSource(&s.source, nullptr, nullptr, &s.ogg) < 0) {
        std::memset(&s.ogg, 0, sizeof s.ogg);
        return false;
    }
    const int align = std::max<int>(s.sourceFormat ? s.sourceFormat->nBlockAlign : 1, 1);
    bytes -= bytes % align;
    uint8_t scratch[4096];
    while (bytes > 0) {
        int n = ReadOggPcm(&s.ogg, scratch, int(std::min<int64_t>(bytes, sizeof scratch - sizeof scratch % align)),
                           s.oggSampleWidth);
        if (n <= 0) return false;
        bytes -= n;
    }
    return true;
}

// Moves the current segment to its position in segment, ready to read.
bool PositionSegment(SoundHandleRecord* r) {
    if (r->currentSegment >= r->segmentCount) return true;
    StreamSegmentRecord& s = r->segments[r->currentSegment];
    if (s.oggFlag) {
        if (!PositionOgg(s, r->positionInSegment)) return false;
    } else if (IsConverted(s)) {
        if (!OpenAcm(s, r->bufferFormat)) return false;
    }
    if (s.kind == 2 && !s.oggFlag)
        return s.source.ops.Seek(s.source.stream, long(s.dataStart) + r->positionInSegment, SEEK_SET) == 0;
    return true;
}

void Rewind(SoundHandleRecord* r) {
    r->stagingOffset = r->stagingLeft = 0;
    r->inputOffset = r->inputLeft = 0;
    r->positionInSegment = 0;
    PositionSegment(r);
}

void BackToTop(SoundHandleRecord* r) {
    r->playedBytes = 0;
    r->plays = 0;
    r->currentSegment = 0;
    r->positionInSegment = 0;
    r->prepared = 0;
}

void WriteToLock(RingLockState* l, const uint8_t* source, int bytes, int fill) {
    while (bytes > 0 && (l->left1 > 0 || l->left2 > 0)) {
        bool first = l->left1 > 0;
        uint8_t* at = first ? l->region1 + l->written1 : l->region2 + l->written2;
        int n = std::min(bytes, first ? l->left1 : l->left2);
        if (source) {
            std::memcpy(at, source, size_t(n));
            source += n;
        } else {
            std::memset(at, fill, size_t(n));
        }
        (first ? l->written1 : l->written2) += n;
        (first ? l->left1 : l->left2) -= n;
        bytes -= n;
    }
}

int LockLeft(const RingLockState* l) { return l->left1 + l->left2; }

int Silence(const SoundHandleRecord* r) { return r->bufferFormat->wBitsPerSample == 8 ? 0x80 : 0x00; }

}  // namespace

// ---- pieces named by the interface --------------------------------------------

void FillRingWithSilence(SoundHandleRecord* r, RingLockState* lock, int bytes) {
    WriteToLock(lock, nullptr, bytes, Silence(r));
}

void CopyToRingLock(RingLockState* lock, const void* source, int bytes) {
    WriteToLock(lock, static_cast<const uint8_t*>(source), bytes, 0);
}

void UpdateStreamPlayedBytes(int handle, int playCursor) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r || r->kind != 1 || !r->prepared) return;
    if (playCursor == -1) playCursor = PlayCursor(r);
    if (playCursor < 0 || playCursor == r->lastPlayCursor) return;
    int64_t advance = playCursor > r->lastPlayCursor ? playCursor - r->lastPlayCursor
                                                     : int64_t(r->ringSize) - r->lastPlayCursor + playCursor;
    r->playedBytes = int32_t(std::min<int64_t>(int64_t(r->playedBytes) + advance, INT32_MAX));
    r->lastPlayCursor = playCursor;
}

namespace {

// The end of the sound: silence after the last byte, and the place where the
// ring is to stop.
int EndSound(SoundHandleRecord* r, RingLockState* lock, int playCursor) {
    r->endReached = 1;
    r->endCursor = lock->written2 == 0 ? (lock->start + lock->written1) % r->ringSize : lock->written2;
    r->playCursorAtEnd = playCursor;
    FillRingWithSilence(r, lock, std::min(LockLeft(lock), Step(r)));
    return -1;
}

// How many segment ends can pass without a byte between them before the
// sound is taken to have nothing left: one round of every play.
int IdleAdvanceLimit(const SoundHandleRecord* r) {
    int plays = 1;
    for (int i = 0; i < r->segmentCount; ++i) plays += r->segments[i].loopCount < 0 ? 1 : r->segments[i].loopCount + 1;
    return plays;
}

}  // namespace

int AdvanceStreamSegment(SoundHandleRecord* r, RingLockState* lock, int playCursor) {
    ++g_advances;
    StreamSegmentRecord& current = r->segments[r->currentSegment];
    r->plays = uint8_t(r->plays + 1);
    if (int8_t(r->plays) > current.loopCount && current.loopCount != -1) {
        r->plays = 0;
        if (++r->currentSegment >= r->segmentCount) {
            r->ranThrough = 1;
            if (r->playType != 3) return EndSound(r, lock, playCursor);
            r->currentSegment = 0;
        }
    }
    Rewind(r);
    return 0;
}

namespace {

// Converts from `source` into the staging buffer; false when nothing moved.
bool ConvertIntoStaging(SoundHandleRecord* r, StreamSegmentRecord& s, uint8_t* source, int bytes, int* used) {
    pf::ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = source;
    h.cbSrcLength = uint32_t(bytes);
    h.pbDst = r->staging;
    h.cbDstLength = uint32_t(r->stagingSize);
    *used = 0;
    if (!s.acm || pf::acmStreamPrepareHeader(s.acm, &h, 0) != pf::MMSYSERR_NOERROR) return false;
    pf::acmStreamConvert(s.acm, &h, pf::ACM_STREAMCONVERTF_BLOCKALIGN);
    pf::acmStreamUnprepareHeader(s.acm, &h, 0);
    // Whole blocks only, so the ring never loses its frame alignment.
    r->stagingOffset = 0;
    r->stagingLeft = AlignToRingBlock(int(h.cbDstLengthUsed), r);
    *used = int(h.cbSrcLengthUsed);
    return h.cbDstLengthUsed > 0 || h.cbSrcLengthUsed > 0;
}

// One piece of the fill; -1 once the sound has ended.
int FillPiece(SoundHandleRecord* r, RingLockState* lock, int playCursor) {
    StreamSegmentRecord& s = r->segments[r->currentSegment];
    int room = LockLeft(lock);
    if (s.kind == 0) {
        int left = s.dataBytes - r->positionInSegment;
        if (left <= 0) return AdvanceStreamSegment(r, lock, playCursor);
        int n = std::min(left, room);
        CopyToRingLock(lock, s.data + r->positionInSegment, n);
        r->positionInSegment += n;
        return 0;
    }
    if (r->stagingLeft > 0) {
        int n = std::min(r->stagingLeft, room);
        CopyToRingLock(lock, r->staging + r->stagingOffset, n);
        r->stagingOffset += n;
        r->stagingLeft -= n;
        return 0;
    }
    if (s.oggFlag) {
        int want = std::min(r->stagingSize, s.dataSize - r->positionInSegment);
        int made = want > 0 ? ReadOggPcm(&s.ogg, r->staging, want, s.oggSampleWidth) : 0;
        made = AlignToRingBlock(std::max(made, 0), r);
        // The end of the data, or a stream that yields nothing more.
        if (made <= 0) return AdvanceStreamSegment(r, lock, playCursor);
        r->stagingOffset = 0;
        r->stagingLeft = made;
        r->positionInSegment += made;
        return 0;
    }
    if (s.kind == 1) {
        int left = s.dataBytes - r->positionInSegment;
        int used = 0;
        if (left <= 0 || !ConvertIntoStaging(r, s, s.data + r->positionInSegment, left, &used))
            return AdvanceStreamSegment(r, lock, playCursor);
        r->positionInSegment += used;
        return 0;
    }
    if (s.sameFormat) {
        int want = std::min(r->stagingSize, s.dataSize - r->positionInSegment);
        int got = want > 0 ? int(s.source.ops.Read(r->staging, 1, size_t(want), s.source.stream)) : 0;
        got = AlignToRingBlock(got, r);
        if (got <= 0) return AdvanceStreamSegment(r, lock, playCursor);
        r->stagingOffset = 0;
        r->stagingLeft = got;
        r->positionInSegment += got;
        return 0;
    }
    // Read while playing and converted.
    if (r->inputLeft > 0) {
        int used = 0;
        if (ConvertIntoStaging(r, s, r->input + r->inputOffset, r->inputLeft, &used)) {
            r->inputOffset += used;
            r->inputLeft -= used;
            return 0;
        }
        // A part block: keep it in front of the next read, or drop it at the end.
        std::memmove(r->input, r->input + r->inputOffset, size_t(r->inputLeft));
        r->inputOffset = 0;
        if (r->positionInSegment >= s.dataSize || r->inputLeft >= r->inputSize) {
            r->inputLeft = 0;
            return AdvanceStreamSegment(r, lock, playCursor);
        }
    }
    int want = std::min(r->inputSize - r->inputLeft, s.dataSize - r->positionInSegment);
    int got = want > 0 ? int(s.source.ops.Read(r->input + r->inputLeft, 1, size_t(want), s.source.stream)) : 0;
    if (got <= 0) {
        r->inputLeft = 0;
        return AdvanceStreamSegment(r, lock, playCursor);
    }
    if (r->inputLeft == 0) r->inputOffset = 0;
    r->inputLeft += got;
    r->positionInSegment += got;
    return 0;
}

bool WindowOpen(const SoundHandleRecord* r, int play) {
    int w = r->writePosition, s = r->safeMark;
    if (w >= s) return s <= play && play <= w;
    return !(w < play && play < s);
}

void AdvanceWrite(SoundHandleRecord* r, int amount, bool first) {
    if (first) {
        r->safeMark = 0;
        r->writePosition = Queue(r);
        return;
    }
    r->writePosition += amount;
    if (r->writePosition >= r->ringSize) r->writePosition -= r->ringSize;
    r->safeMark = r->writePosition - Queue(r);
    if (r->safeMark < 0) r->safeMark += r->ringSize;
}

bool LockRing(SoundHandleRecord* r, int offset, int amount, RingLockState* l) {
    std::memset(l, 0, sizeof *l);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (r->buffers[0]->Lock(uint32_t(offset), uint32_t(amount), &p1, &n1, &p2, &n2, 0) != pf::DS_OK) return false;
    l->start = offset;
    l->region1 = static_cast<uint8_t*>(p1);
    l->region2 = static_cast<uint8_t*>(p2);
    l->size1 = l->left1 = int32_t(n1);
    l->size2 = l->left2 = int32_t(n2);
    return true;
}

void UnlockRing(SoundHandleRecord* r, RingLockState* l) {
    r->buffers[0]->Unlock(l->region1, uint32_t(l->size1), l->region2, uint32_t(l->size2));
}

}  // namespace

int RefillStreamSound(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind != 1 || !r->prepared) return 0;
    UpdateStreamPlayedBytes(handle, -1);
    pf::SoundBuffer* ring = r->buffers[0];
    const int step = Step(r);
    if (r->endReached) {
        int play = PlayCursor(r);
        if (play < 0) return -1;
        // Measured from where the cursor stood when the end came, so that a
        // wrap of the cursor past the ring's end still counts as passing.
        int toEnd = (r->endCursor - r->playCursorAtEnd + r->ringSize) % r->ringSize;
        int played = (play - r->playCursorAtEnd + r->ringSize) % r->ringSize;
        if (played > toEnd) {
            ring->Stop();
            r->endReached = 0;
            return 0;
        }
        if (!WindowOpen(r, play)) return -1;
        RingLockState l;
        if (!LockRing(r, r->writePosition, step, &l)) return -1;
        FillRingWithSilence(r, &l, step);
        UnlockRing(r, &l);
        AdvanceWrite(r, step, false);
        return 0;
    }
    uint32_t status = 0;
    if (ring->GetStatus(&status) != pf::DS_OK) return -1;
    int offset, amount, play = 0;
    bool first = false;
    if (status & pf::DSBSTATUS_PLAYING) {
        play = PlayCursor(r);
        if (play < 0 || r->writePosition < 0 || !WindowOpen(r, play)) return -1;
        offset = r->writePosition;
        amount = step;
    } else {
        if (r->writePosition != kNotWritten) return 0;
        first = true;
        offset = 0;
        amount = AlignToRingBlock(Queue(r), r);
    }
    RingLockState l;
    if (!LockRing(r, offset, amount, &l)) return -1;
    // Segments that give nothing (empty, or data that does not decode) would
    // go round for ever: after a whole round without a byte the sound ends.
    // Segments of a few frames each would take thousands of rounds to fill a
    // step: past kMaxAdvances in one refill the rest of it is silence.
    int idle = 0, advances = 0, left = LockLeft(&l);
    const int limit = IdleAdvanceLimit(r);
    while (LockLeft(&l) > 0 && !r->endReached) {
        uint64_t before = g_advances;
        if (FillPiece(r, &l, play) < 0) break;
        bool advanced = g_advances != before;
        if (LockLeft(&l) != left) {
            left = LockLeft(&l);
            idle = 0;
        } else if (advanced && ++idle > limit) {
            EndSound(r, &l, play);
            break;
        }
        if (advanced && ++advances > kMaxAdvances) {
            FillRingWithSilence(r, &l, LockLeft(&l));
            break;
        }
    }
    UnlockRing(r, &l);
    AdvanceWrite(r, amount, first);
    return 0;
}

int RefillAllStreamSounds(void) {
    SoundSystemState& s = SoundState();
    if (IsSoundDown()) return -1;
    int seen = 0;
    for (int slot = 0; slot < kSoundHandleSlots && seen < s.handles.liveCount; ++slot) {
        SoundHandleRecord* r = s.handles.slots[slot];
        if (!r) continue;
        ++seen;
        if (r->kind == 1) RefillStreamSound(s.handles.HandleOf(slot));
    }
    return 0;
}

// ---- starting and stopping ---------------------------------------------------

int PrepareStreamSound(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->kind != 1 || r->prepared || !r->buffers[0]) return 0;
    uint32_t status = 0;
    if (r->buffers[0]->GetStatus(&status) != pf::DS_OK || (status & pf::DSBSTATUS_PLAYING)) return 0;
    r->buffers[0]->SetCurrentPosition(0);
    r->lastPlayCursor = 0;
    r->writePosition = kNotWritten;
    r->safeMark = -1;
    r->endReached = 0;
    r->stagingOffset = r->stagingLeft = 0;
    r->inputOffset = r->inputLeft = 0;
    if (r->currentSegment >= r->segmentCount) BackToTop(r);
    PositionSegment(r);
    r->prepared = 1;
    RefillStreamSound(handle);
    return 0;
}

int StopStreamSound(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    UpdateStreamPlayedBytes(handle, -1);
    uint32_t status = 0;
    if (r->buffers[0]->GetStatus(&status) != pf::DS_OK) return -1;
    if (status & pf::DSBSTATUS_PLAYING) r->buffers[0]->Stop();
    return 0;
}

int IsStreamSoundPlaying(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    uint32_t status = 0;
    if (r->buffers[0]->GetStatus(&status) != pf::DS_OK) return -1;
    return (status & pf::DSBSTATUS_PLAYING) ? 1 : 0;
}

int StartStreamSound(int handle, int playType, int restartFlag) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (!restartFlag && IsStreamSoundPlaying(handle) == 1) return 0;
    StopStreamSound(handle);
    if (((playType ^ r->playType) & 2) && r->ranThrough) {
        r->ranThrough = 0;
        BackToTop(r);
    }
    if (restartFlag == 1) {
        r->ranThrough = 0;
        if (r->playedBytes != 0) BackToTop(r);
    }
    // A sound that has ended has nothing left where it stands: the top.
    if (r->currentSegment >= r->segmentCount) {
        r->ranThrough = 0;
        BackToTop(r);
    }
    r->playType = uint8_t(playType);
    PrepareStreamSound(handle);
    if (r->buffers[0]->Play(0, 0, pf::DSBPLAY_LOOPING) != pf::DS_OK) return -1;
    if (playType == 0)
        while (PumpMessages() == 0 && IsSoundHandlePlaying(handle) == 1) {}
    return 0;
}

// ---- positions ------------------------------------------------------------------

int SetStreamSoundPosition(int bytes, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r || bytes < 0) return -1;
    int64_t left = bytes;
    for (int i = 0; i < r->segmentCount; ++i) {
        int64_t length = SegmentLength(r->segments[i]);
        if (left < length) {
            r->currentSegment = i;
            r->plays = 0;
            r->positionInSegment = int32_t(left);
            r->playedBytes = 1;
            r->prepared = 0;
            return 0;
        }
        left -= length;
    }
    return -1;
}

int SetStreamSoundTime(int milliseconds, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r || milliseconds < 0) return -1;
    int64_t left = milliseconds;
    for (int i = 0; i < r->segmentCount; ++i) {
        const WAVEFORMATEX* f = SegmentFormat(r, r->segments[i]);
        int64_t duration = DurationMs(SegmentLength(r->segments[i]), f);
        if (left < duration) {
            r->currentSegment = i;
            r->plays = 0;
            r->positionInSegment = int32_t(left * f->nSamplesPerSec / 1000 * f->nBlockAlign);
            r->playedBytes = 1;
            r->prepared = 0;
            return 0;
        }
        left -= duration;
    }
    return -1;
}

int GetStreamSoundPosition(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    int64_t total = r->positionInSegment;
    for (int i = 0; i < std::min(r->currentSegment, r->segmentCount); ++i) total += SegmentLength(r->segments[i]);
    return int(std::min<int64_t>(total, INT_MAX));
}

int GetStreamSoundTime(int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    int64_t total = 0;
    int n = std::min(r->currentSegment, r->segmentCount);
    for (int i = 0; i < n; ++i) total += DurationMs(SegmentLength(r->segments[i]), SegmentFormat(r, r->segments[i]));
    if (n < r->segmentCount) total += DurationMs(r->positionInSegment, SegmentFormat(r, r->segments[n]));
    return int(std::min<int64_t>(total, INT_MAX));
}

void ReleaseStreamSegments(SoundHandleRecord* r) {
    // The slot after the last segment is empty unless a segment was being
    // added when the program ended (a device refusing the ring): its pieces
    // go too.
    int slots = std::min(r->segmentCount + 1, kMaxStreamSegments);
    for (int i = 0; i < slots; ++i) {
        StreamSegmentRecord& s = r->segments[i];
        if (s.oggFlag) ov_clear(&s.ogg);
        std::free(s.data);
        if (r->closeSource[i] && HasStream(s)) s.source.ops.Close(s.source.stream);
        CloseAcm(s);
        std::free(s.sourceFormat);
        std::memset(&s, 0, sizeof s);
    }
    r->segmentCount = 0;
    std::free(r->staging);
    std::free(r->input);
    r->staging = r->input = nullptr;
}
