// The sound handle table: 512 slots, handles of kind 2 with an 11-bit check
// id, their records and buffers, and deletion (one or all).
#include <cstdlib>
#include <cstring>

#include "sound/sound_format.h"
#include "sound/sound_handle.h"
#include "sound/stream_sound.h"

namespace pf = platform;

namespace {

constexpr uint32_t kStaticFlags = pf::DSBCAPS_STATIC | pf::DSBCAPS_CTRLFREQUENCY | pf::DSBCAPS_CTRLPAN |
                                  pf::DSBCAPS_CTRLVOLUME | pf::DSBCAPS_GLOBALFOCUS;                           // 0x80E2
constexpr uint32_t kStaticFallbackFlags = pf::DSBCAPS_STATIC | pf::DSBCAPS_CTRLPAN | pf::DSBCAPS_CTRLVOLUME;  // 0xC2
constexpr uint32_t kRingFlags = kStaticFlags | pf::DSBCAPS_GETCURRENTPOSITION2;                               // 0x180E2

pf::SoundBuffer* MakeBuffer(const WAVEFORMATEX* format, int size, uint32_t flags) {
    pf::DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = uint32_t(size);
    desc.lpwfxFormat = format;
    pf::SoundBuffer* buffer = nullptr;
    if (SoundState().device->CreateSoundBuffer(&desc, &buffer) != pf::DS_OK) return nullptr;
    return buffer;
}

}  // namespace

int64_t RingBytes(const WAVEFORMATEX* format) { return int64_t(format->nAvgBytesPerSec) * kRingSeconds; }

SoundHandleRecord* SoundRecord(int handle) {
    if (IsSoundDown()) return nullptr;
    return SoundState().handles.Lookup(handle);
}

int AddSoundData(void) {
    SoundHandleTable& t = SoundState().handles;
    int slot = t.FreeSlotFromZero();
    if (slot < 0) FatalErrorExit("サウンドの数が許容量を越えました終了します");
    auto* r = static_cast<SoundHandleRecord*>(std::calloc(1, sizeof(SoundHandleRecord)));
    if (!r) FatalErrorExit("メモリ領域の確保に失敗しました in AddSoundData");
    r->CheckId = t.TakeCheckId();
    return t.Place(slot, r);
}

int CreateSoundBuffers(const WAVEFORMATEX* format, int size, int kind, int copies, int handle) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r || !format) return -1;
    // A format the library cannot accept is refused here with its own log
    // line; the exits below are for a device that will not make a buffer
    // of a format that has passed.
    if ((kind == 0 || kind == 1) && !CheckSoundFormat(format, FormatUse::Buffer)) return -1;
    if (kind == 0) {
        if (size < 1 || size > kMaxSoundBytes || copies > kMaxSoundCopies) return -1;
        for (int i = 0; i < copies; ++i) {
            pf::SoundBuffer* b = MakeBuffer(format, size, kStaticFlags);
            if (!b) b = MakeBuffer(format, size, kStaticFallbackFlags);
            if (!b) {
                for (int j = 0; j < i; ++j) {
                    r->buffers[j]->Release();
                    r->buffers[j] = nullptr;
                }
                FatalErrorExit("DirectSoundBuffer の作成に失敗しました");
            }
            r->buffers[i] = b;
        }
        r->bufferCount = copies;
    } else if (kind == 1) {
        pf::SoundBuffer* b = MakeBuffer(format, int(RingBytes(format)), kRingFlags);
        if (!b) FatalErrorExit("ストリーム風サウンドバッファの作成に失敗しました");
        r->buffers[0] = b;
        r->bufferCount = 1;
    } else {
        return 0;
    }
    r->bytesPerSecond = int32_t(format->nAvgBytesPerSec);
    r->kind = uint8_t(kind);
    return 0;
}

int DeleteSoundHandle(int handle, int logFlag) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (!r) return -1;
    if (r->buffers[0]) StopSoundHandle(handle);
    if (r->kind == 0) {
        for (int i = 0; i < r->bufferCount && i < kMaxSoundCopies; ++i)
            if (r->buffers[i]) r->buffers[i]->Release();
    } else if (r->buffers[0]) {
        r->buffers[0]->Release();
    }
    // A static record has none; one whose first segment was being added
    // when the program ended still holds that segment.
    ReleaseStreamSegments(r);
    if (logFlag) WriteAppLogFormat("サウンドデータ %s の削除", r->fileName);
    std::free(r->bufferFormat);
    SoundState().handles.Vacate(movra::HandleSlot(handle));
    std::free(r);
    return 0;
}

int DeleteAllSoundHandles(int logFlag) {
    SoundSystemState& s = SoundState();
    if (IsSoundDown()) return -1;
    for (int slot = 0; slot < kSoundHandleSlots; ++slot)
        if (s.handles.slots[slot]) DeleteSoundHandle(s.handles.HandleOf(slot), logFlag);
    s.fileSlotHandle = -1;
    return 0;
}

int SetSoundLoadDataType(int type) {
    if (IsSoundDown() || type < 0 || type > 2) return -1;
    SoundState().loadDataType = type;
    return 0;
}
