// Adding segments to a streamed sound: PCM decoded into memory, compressed
// data kept in memory and converted while playing, or a stream read while
// playing. The first segment fixes the ring's format; every segment gets the
// staging and input room it needs.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/sound_format.h"
#include "sound/sound_source.h"
#include "sound/stream_sound.h"

namespace pf = platform;

namespace {

// The most compressed bytes read ahead at a time while playing.
constexpr int64_t kMaxInput = 1 << 20;

WAVEFORMATEX* CopyFormat(const WAVEFORMATEX& f) {
    auto* c = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX)));
    if (c) {
        *c = f;
        c->cbSize = 0;
    }
    return c;
}

// The PCM the decoder proposes for a source, checked like every format.
bool SuggestPcm(const WAVEFORMATEX* source, WAVEFORMATEX* out) {
    std::memset(out, 0, sizeof *out);
    out->wFormatTag = pf::WAVE_FORMAT_PCM;
    return pf::acmFormatSuggest(nullptr, source, out, sizeof *out, pf::ACM_FORMATSUGGESTF_WFORMATTAG) ==
               pf::MMSYSERR_NOERROR &&
           CheckSoundFormat(out, FormatUse::Buffer);
}

// Whole-source PCM for a kind-0 segment: in the ring's format for a later
// segment, in a format the buffers take for the first.
int DecodeWhole(StreamSourceDescriptor* source, const WAVEFORMATEX* ring, const void* rawData, int rawDataSize,
                const WAVEFORMATEX* rawFormat, int rawFormatSize, uint8_t** data, WAVEFORMATEX** format) {
    void* d = nullptr;
    WAVEFORMATEX* f = nullptr;
    int size =
        DecodeSoundData(source, &d, &f, 1, ring, rawData, rawDataSize, rawFormat, rawFormatSize, nullptr, nullptr);
    if (size < 0) return -1;
    if (!IsBufferFormat(f)) {
        WAVEFORMATEX target;
        void* c = nullptr;
        WAVEFORMATEX* cf = nullptr;
        int n = SuggestPcm(f, &target) ? DecodeSoundData(nullptr, &c, &cf, 1, &target, d, size, f,
                                                         int(sizeof(WAVEFORMATEX) + f->cbSize), nullptr, nullptr)
                                       : -1;
        std::free(d);
        std::free(f);
        if (n < 0) return -1;
        d = c, f = cf, size = n;
    }
    *data = static_cast<uint8_t*>(d);
    *format = f;
    return AlignToFormatBlock(size, f);
}

bool Grow(uint8_t** buffer, int32_t* size, int want) {
    if (want <= *size) return true;
    auto* b = static_cast<uint8_t*>(std::realloc(*buffer, size_t(want)));
    if (!b) return false;
    *buffer = b;
    *size = want;
    return true;
}

// The staging and input room a segment needs while playing. The ring's
// rate is a checked one (at most 400000 bytes a second); the source's is
// read from its file, so its eighth of a second is held to kMaxInput.
bool MakeRoom(SoundHandleRecord* r, const StreamSegmentRecord& s) {
    const int32_t B = r->bytesPerSecond;
    int staging = 0, input = 0;
    if (s.kind == 1 && s.oggFlag) {
        staging = AlignToRingBlock(B / 8, r);
    } else if (s.kind == 1 || s.kind == 2) {
        staging = B;
        if (s.kind == 2 && !s.sameFormat && !s.oggFlag) {
            const WAVEFORMATEX* f = s.sourceFormat;
            int64_t eighth = std::min<int64_t>(f->nAvgBytesPerSec / 8, kMaxInput);
            input = AlignToFormatBlock(int(eighth), f);
            input = std::max(input, int(f->nBlockAlign) * 2);
            input = std::max(input, 4096);
        }
    }
    return Grow(&r->staging, &r->stagingSize, staging) && Grow(&r->input, &r->inputSize, input);
}

void ReleaseSegment(StreamSegmentRecord& s) {
    if (s.oggFlag) ov_clear(&s.ogg);
    std::free(s.data);
    std::free(s.sourceFormat);
    if (s.acm) pf::acmStreamClose(s.acm, 0);
    std::memset(&s, 0, sizeof s);
}

// Nothing of a refused first segment stays in the record: no ring, no
// format, no staging room.
void ForgetRing(SoundHandleRecord* r) {
    if (r->buffers[0]) r->buffers[0]->Release();
    r->buffers[0] = nullptr;
    r->bufferCount = 0;
    r->kind = 0;
    r->bytesPerSecond = 0;
    r->ringSize = 0;
    std::free(r->bufferFormat);
    r->bufferFormat = nullptr;
    std::free(r->staging);
    std::free(r->input);
    r->staging = r->input = nullptr;
    r->stagingSize = r->inputSize = 0;
}

// Reads the rest of the stream (from 0) into a new block.
int ReadWhole(StreamSourceDescriptor* source, uint8_t** data) {
    if (source->ops.Seek(source->stream, 0, SEEK_END) != 0) return -1;
    long size = source->ops.Tell(source->stream);
    source->ops.Seek(source->stream, 0, SEEK_SET);
    if (size <= 0 || size > INT32_MAX) return -1;
    *data = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!*data) return -1;
    return int(source->ops.Read(*data, 1, size_t(size), source->stream));
}

// Kind 1 from a compressed (or Ogg) source; the segment may end up kind 0.
int AddConverted(StreamSegmentRecord& s, StreamSourceDescriptor* source, const WAVEFORMATEX* ring, bool first,
                 const void* rawData, int rawDataSize, const WAVEFORMATEX* rawFormat, int rawFormatSize) {
    const bool raw = rawData && rawDataSize > 0 && rawFormat && rawFormatSize > 0;
    WAVEFORMATEX* probed = nullptr;
    if (!raw) {
        if (ProbeSoundSource(source, &probed, nullptr, &s.oggFlag, &s.ogg) < 0) return -1;
        source->ops.Seek(source->stream, 0, SEEK_SET);
    }
    if (s.oggFlag) {
        ov_clear(&s.ogg);
        s.oggFlag = 0;
        s.oggSampleWidth = SoundState().oggSampleWidth;
        if (!first && !SameWaveFormat(probed, ring)) {
            std::free(probed);
            s.kind = 0;
            int n = DecodeWhole(source, ring, nullptr, 0, nullptr, 0, &s.data, &s.sourceFormat);
            if (n < 0) return -1;
            s.dataBytes = n;
            return 0;
        }
        s.sourceFormat = probed;
        int n = ReadWhole(source, &s.data);
        if (n <= 0) return -1;
        s.dataBytes = n;
        MemoryStream* m = OpenMemoryStream(s.data, n);
        if (!m) return -1;
        s.source = StreamSourceDescriptor{*GetMemoryStreamOps(), m};
        s.dataSize = ProbeSoundSource(&s.source, nullptr, nullptr, &s.oggFlag, &s.ogg);
        if (s.dataSize < 0 || !s.oggFlag) return -1;
        s.dataStart = int32_t(s.source.ops.Tell(s.source.stream));
        s.kind = 1;
        return 0;
    }
    std::free(probed);
    void* d = nullptr;
    WAVEFORMATEX* f = nullptr;
    int size = DecodeSoundData(raw ? nullptr : source, &d, &f, 0, nullptr, rawData, rawDataSize, rawFormat,
                               rawFormatSize, nullptr, nullptr);
    if (size < 0) return -1;
    bool pcm = f->wFormatTag == pf::WAVE_FORMAT_PCM;
    if ((first && pcm) || (!first && SameWaveFormat(f, ring))) {
        // PCM already: hold it as such (converted to the ring's format).
        std::free(d);
        std::free(f);
        source->ops.Seek(source->stream, 0, SEEK_SET);
        s.kind = 0;
        int n = DecodeWhole(raw ? nullptr : source, first ? nullptr : ring, rawData, rawDataSize, rawFormat,
                            rawFormatSize, &s.data, &f);
        if (n < 0) return -1;
        s.dataBytes = n;
        s.sourceFormat = f;
        return 0;
    }
    s.kind = 1;
    s.data = static_cast<uint8_t*>(d);
    s.dataBytes = size;
    s.sourceFormat = f;
    return 0;
}

// Adds a segment read from an opened source, which the segment then owns;
// false, with the source closed, when the segment cannot be set up.
bool AddOpenedSegment(StreamSourceDescriptor source, int loopCount, int handle, int kind) {
    int close = 1;
    if (AddSreamSound(&source, loopCount, handle, kind, &close, nullptr, 0, nullptr, 0) != 0) {
        source.ops.Close(source.stream);
        return false;
    }
    if (close == 1) source.ops.Close(source.stream);
    SoundHandleRecord* r = SoundRecord(handle);
    r->closeSource[r->segmentCount - 1] = 1;
    return true;
}

}  // namespace

int AddSreamSound(StreamSourceDescriptor* source, int loopCount, int handle, int kind, int* closeSource,
                  const void* rawData, int rawDataSize, const WAVEFORMATEX* rawFormat, int rawFormatSize) {
    SoundHandleRecord* r = SoundRecord(handle);
    if (closeSource) *closeSource = 1;
    if (!r) return -1;
    const bool first = r->segmentCount == 0;
    if (!first || r->bufferCount > 0) {
        if (r->kind != 1) {
            WriteAppLog("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
            return -1;
        }
        uint32_t status = 0;
        if (r->buffers[0]->GetStatus(&status) != pf::DS_OK || (status & pf::DSBSTATUS_PLAYING)) {
            WriteAppLog("既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
            return -1;
        }
        if (r->segmentCount >= kMaxStreamSegments) {
            WriteAppLog("ストリーム風サウンドの制御データ領域がいっぱいです\n");
            return -1;
        }
    }
    const bool raw = rawData && rawDataSize > 0 && rawFormat && rawFormatSize > 0;
    if (!raw && !source) return -1;
    if (source) source->ops.Seek(source->stream, 0, SEEK_SET);
    if (kind == 2 && raw) kind = 1;
    if (kind < 0 || kind > 2) return -1;
    const WAVEFORMATEX* ring = first ? nullptr : r->bufferFormat;
    StreamSegmentRecord& s = r->segments[r->segmentCount];
    std::memset(&s, 0, sizeof s);
    int close = 1;
    int result = 0;
    WAVEFORMATEX* decodedFormat = nullptr;
    if (kind == 0) {
        s.kind = 0;
        int n = DecodeWhole(raw ? nullptr : source, ring, rawData, rawDataSize, rawFormat, rawFormatSize, &s.data,
                            &decodedFormat);
        result = n < 0 ? -1 : 0;
        s.dataBytes = std::max(n, 0);
        s.sourceFormat = decodedFormat;
    } else if (kind == 1) {
        result = AddConverted(s, source, ring, first, rawData, rawDataSize, rawFormat, rawFormatSize);
    } else {
        s.kind = 2;
        s.source = *source;
        WAVEFORMATEX* f = nullptr;
        s.dataSize = ProbeSoundSource(&s.source, &f, nullptr, &s.oggFlag, &s.ogg);
        s.sourceFormat = f;
        s.oggSampleWidth = SoundState().oggSampleWidth;
        if (s.dataSize < 0) {
            result = -1;
        } else if (s.oggFlag && !first && !SameWaveFormat(f, ring)) {
            // Decoded Ogg goes to the ring as it comes: another format is
            // converted whole instead.
            ReleaseSegment(s);
            result = AddConverted(s, source, ring, first, nullptr, 0, nullptr, 0);
        } else {
            s.dataStart = int32_t(s.source.ops.Tell(s.source.stream));
            s.sameFormat = uint8_t(first ? IsBufferFormat(f) : SameWaveFormat(f, ring));
            close = 0;
        }
    }
    if (result == 0 && first) {
        // The ring's format, from the first segment.
        WAVEFORMATEX ringFormat{};
        bool ok = true;
        if (s.kind == 0 || (s.kind == 2 && s.sameFormat) || s.oggFlag)
            ok = s.sourceFormat && IsBufferFormat(s.sourceFormat);
        if (ok) {
            if (s.kind == 0 || s.sameFormat || s.oggFlag)
                ringFormat = *s.sourceFormat;
            else
                ok = SuggestPcm(s.sourceFormat, &ringFormat);
        }
        r->bufferFormat = ok ? CopyFormat(ringFormat) : nullptr;
        if (!r->bufferFormat || CreateSoundBuffers(r->bufferFormat, 0, 1, 1, handle) != 0)
            result = -1;
        else
            r->ringSize = int32_t(RingBytes(r->bufferFormat));
    }
    if (result == 0 && s.kind == 0) {
        s.dataBytes = AlignToRingBlock(s.dataBytes, r);
        // Held in the ring's format: the source format is not needed.
        std::free(s.sourceFormat);
        s.sourceFormat = nullptr;
    }
    if (result == 0 && !MakeRoom(r, s)) result = -1;
    if (result != 0) {
        if (close == 0) s.source = StreamSourceDescriptor{};  // the caller's stream stays the caller's
        if (s.source.stream && s.kind == 1) s.source.ops.Close(s.source.stream);
        ReleaseSegment(s);
        if (first) ForgetRing(r);
        if (closeSource) *closeSource = 1;
        return -1;
    }
    s.loopCount = int8_t(loopCount);
    if (closeSource) *closeSource = close;
    ++r->segmentCount;
    // The ring's queued data no longer tells what follows; a sound that has
    // not played yet starts from its first segment.
    r->prepared = 0;
    if (r->playedBytes == 0) {
        r->currentSegment = 0;
        r->plays = 0;
        r->positionInSegment = 0;
        r->ranThrough = 0;
    }
    return 0;
}

int AddStreamSegmentFromFile(const char* fileName, int loopCount, int handle, int kind) {
    if (!SoundRecord(handle) || !fileName) return -1;
    void* file = OpenDataFile(fileName);
    if (!file) {
        WriteAppLogFormat("右記のＷＡＶファイルのロードに失敗しました：%s \n", fileName);
        return -1;
    }
    if (!AddOpenedSegment({*GetFileStreamOps(), file}, loopCount, handle, kind)) {
        WriteAppLogFormat("右記のＷＡＶファイルのセットアップに失敗しました：%s \n", fileName);
        return -1;
    }
    return 0;
}

int AddStreamSegmentFromMemory(const void* image, int size, int loopCount, int handle, int kind) {
    if (!SoundRecord(handle)) return -1;
    if (kind == 2) kind = 1;
    MemoryStream* stream = image && size > 0 ? OpenMemoryStream(image, size) : nullptr;
    if (!stream) {
        WriteAppLog("ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n");
        return -1;
    }
    if (!AddOpenedSegment({*GetMemoryStreamOps(), stream}, loopCount, handle, kind)) {
        WriteAppLog("ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n");
        return -1;
    }
    return 0;
}

int LoadIntroLoopSoundToHandle(const char* introFile, const char* loopFile) {
    if (IsSoundDown()) return -1;
    int type = SoundState().loadDataType;
    int handle = AddSoundData();
    if (AddStreamSegmentFromFile(introFile, 0, handle, type) != 0 ||
        AddStreamSegmentFromFile(loopFile, -1, handle, type) != 0) {
        DeleteSoundHandle(handle, 0);
        return -1;
    }
    PrepareStreamSound(handle);
    return handle;
}

int LoadIntroLoopSoundMemToHandle(const void* intro, int introSize, const void* loop, int loopSize) {
    if (IsSoundDown()) return -1;
    int type = SoundState().loadDataType;
    int handle = AddSoundData();
    if (AddStreamSegmentFromMemory(intro, introSize, 0, handle, type) != 0 ||
        AddStreamSegmentFromMemory(loop, loopSize, -1, handle, type) != 0) {
        DeleteSoundHandle(handle, 0);
        return -1;
    }
    PrepareStreamSound(handle);
    return handle;
}
