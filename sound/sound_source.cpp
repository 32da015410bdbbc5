// Recognising a sound source and decoding it whole: RIFF WAVE chunks, Ogg
// Vorbis through libvorbisfile, MPEG audio by its frame headers; everything
// that is not PCM is converted by the compression streams.
#include "sound/sound_source.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sound/sound_format.h"

namespace pf = platform;

namespace {

// Upper bound on the size of the "fmt " chunk, so that a damaged size field cannot ask for a huge
// allocation.
constexpr int kMaxFmtChunk = 1 << 16;
// Vorbis packs well under 1:200; a stream that claims more PCM is damaged.
constexpr int64_t kMaxOggExpansion = 200;
// The first block a whole-source conversion writes into; it doubles as the
// output comes, up to the most a sound may hold.
constexpr int64_t kFirstOutputBlock = 16 << 20;

// These helpers call through the descriptor's function table; Read passes an element size of 1, so
// its result counts bytes.
size_t Read(StreamSourceDescriptor* s, void* buffer, size_t bytes) { return s->ops.Read(buffer, 1, bytes, s->stream); }
long Tell(StreamSourceDescriptor* s) { return s->ops.Tell(s->stream); }
int Seek(StreamSourceDescriptor* s, long offset, int origin) { return s->ops.Seek(s->stream, offset, origin); }

// Little-endian 32-bit read; the bytes 10 00 00 00 give 16.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes from the current position to the end; the position is kept.
int64_t Remaining(StreamSourceDescriptor* s) {
    // Returns -1 when the tell or the seek to the end fails, and 0 when the end lies before the
    // current position; the seek back is not checked.
    long here = Tell(s);
    if (here < 0 || Seek(s, 0, SEEK_END) != 0) return -1;
    long end = Tell(s);
    Seek(s, here, SEEK_SET);
    return end < here ? 0 : int64_t(end) - here;
}

// Expects the caller to have read "RIFF" and its size already. It reads the fmt chunk, then skips
// chunks until "data", and returns that chunk's length, bounded by the bytes actually left and by
// INT_MAX. The stream is left at the start of the sample data.
int ProbeRiff(StreamSourceDescriptor* s, WAVEFORMATEX** format, int* formatSize) {
    uint8_t h[8];
    if (Read(s, h, 4) != 4 || std::memcmp(h, "WAVE", 4) != 0) return -1;
    if (Read(s, h, 8) != 8 || std::memcmp(h, "fmt ", 4) != 0) return -1;
    uint32_t fmtSize = Le32(h + 4);
    if (fmtSize > uint32_t(kMaxFmtChunk)) return -1;
    // The block is never smaller than WAVEFORMATEX, so every field can be read even from a 16-byte
    // fmt chunk; calloc zeroes the bytes the chunk does not fill.
    size_t alloc = std::max<size_t>(fmtSize, sizeof(WAVEFORMATEX));
    auto* f = static_cast<WAVEFORMATEX*>(std::calloc(1, alloc));
    if (!f) return -1;
    if (Read(s, f, fmtSize) != fmtSize) {
        std::free(f);
        return -1;
    }
    // A chunk shorter than the full structure holds at most part of cbSize (17 bytes gives one
    // byte of it), so it is set to 0 outright.
    if (fmtSize < sizeof(WAVEFORMATEX)) f->cbSize = 0;
    // Never let cbSize promise more bytes than the block holds.
    f->cbSize = uint16_t(std::min<size_t>(f->cbSize, alloc - sizeof(WAVEFORMATEX)));
    // RIFF chunks are padded to an even length, so an odd fmt chunk is followed by one pad byte.
    if (fmtSize & 1) Seek(s, 1, SEEK_CUR);
    for (;;) {
        if (s->ops.Eof(s->stream) || Read(s, h, 8) != 8) {
            std::free(f);
            return -1;  // no "data" chunk
        }
        uint32_t size = Le32(h + 4);
        if (std::memcmp(h, "data", 4) == 0) {
            int64_t left = Remaining(s);
            // A truncated file reports only the bytes it really holds, not the size its header
            // claims.
            int64_t data = std::min<int64_t>(size, std::max<int64_t>(left, 0));
            if (data > INT_MAX) data = INT_MAX;
            if (format)
                *format = f;
            else
                std::free(f);
            // Reports the allocated block size, which can be larger than the chunk's own size.
            if (formatSize) *formatSize = int(alloc);
            return int(data);
        }
        // The skip includes the pad byte of an odd-sized chunk.
        int64_t skip = int64_t(size) + (size & 1);
        if (skip > LONG_MAX || Seek(s, long(skip), SEEK_CUR) != 0) {
            std::free(f);
            return -1;
        }
        // When a skipped chunk reaches the end of the stream, there is no "data" chunk to find.
        int64_t left = Remaining(s);
        if (left <= 0) {
            std::free(f);
            return -1;
        }
    }
}

// ---- MPEG audio frames ----------------------------------------------------

const int kBitRates[2][3][15] = {
    // MPEG-1: layers I, II, III
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 lower sampling frequencies: layer I, layers II and III
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
// Indexed as [mpeg2][rateIndex]. ScanHeader only matches headers with all twelve sync bits set, so
// only MPEG-1 and MPEG-2 rows are needed.
const int kSampleRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

struct FrameHeader {
    bool mpeg2;
    int layer;  // 0 I, 1 II, 2 III, 3 reserved
    int bitRateIndex, rateIndex, padding, channelMode;
    // start is the stream offset of the header's first byte, which is where FrameLength counts
    // from.
    long start;
};

// Finds the next header from the current position; false at the end.
bool ScanHeader(StreamSourceDescriptor* s, FrameHeader* h) {
    // Scans one byte at a time for 0xFF followed by a byte whose top four bits are all set. The
    // fields are not checked here; HeaderValid does that.
    uint8_t b[4];
    for (;;) {
        if (Read(s, b, 1) != 1) return false;
        if (b[0] != 0xFF) continue;
        if (Read(s, b + 1, 1) != 1) return false;
        if ((b[1] & 0xF0) != 0xF0) continue;
        if (Read(s, b + 2, 2) != 2) return false;
        break;
    }
    // The position is now just past the four header bytes.
    h->start = Tell(s) - 4;
    // A clear version bit means MPEG-2, the only other version that has full sync.
    h->mpeg2 = (b[1] & 0x08) == 0;
    // The two layer bits 11, 10, 01 and 00 become 0 (I), 1 (II), 2 (III) and 3 (reserved); for
    // example, 01 gives 3 - 1 = 2.
    h->layer = 3 - ((b[1] >> 1) & 3);
    h->bitRateIndex = b[2] >> 4;
    h->rateIndex = (b[2] >> 2) & 3;
    h->padding = (b[2] >> 1) & 1;
    // Mode 3 is the single-channel mode, which sets nChannels to 1 further down.
    h->channelMode = b[3] >> 6;
    return true;
}

bool HeaderValid(const FrameHeader& h) {
    // Free format (bit-rate index 0) has no length of its own to walk by.
    return h.layer != 3 && h.bitRateIndex != 15 && h.bitRateIndex != 0 && h.rateIndex != 3;
}

// The mpeg2 flag indexes the tables as 0 or 1, and layer 2 selects the layer III rows.
int BitRate(const FrameHeader& h) { return kBitRates[h.mpeg2][h.layer][h.bitRateIndex]; }
int SampleRate(const FrameHeader& h) { return kSampleRates[h.mpeg2][h.rateIndex]; }

int FrameLength(const FrameHeader& h) {
    int br = BitRate(h), rate = SampleRate(h);
    if (h.layer == 0) return (br * 12000 / rate + h.padding) * 4;
    // Layer II keeps 1152 samples a frame in both versions; only layer III
    // halves them in MPEG-2.
    if (h.layer == 2 && h.mpeg2) return br * 72000 / rate + h.padding;
    return br * 144000 / rate + h.padding;
}

}  // namespace

// ---- public pieces ----------------------------------------------------------

bool SameWaveFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b) { return std::memcmp(a, b, 16) == 0; }

// Whether the format already suits a playback buffer; ToBufferFormat skips conversion when this is
// true.
bool IsBufferFormat(const WAVEFORMATEX* f) { return IsSoundFormatFit(f, FormatUse::Buffer); }

// Rounds down to whole blocks: 1001 bytes with 4-byte blocks gives 1000. A null format or a zero
// block size returns the count unchanged.
int AlignToFormatBlock(int bytes, const WAVEFORMATEX* format) {
    if (!format || format->nBlockAlign == 0) return bytes;
    return bytes / format->nBlockAlign * format->nBlockAlign;
}

int AlignToRingBlock(int bytes, const SoundHandleRecord* record) {
    return AlignToFormatBlock(bytes, record->bufferFormat);
}

// The read, seek, close and tell callbacks let libvorbisfile read through a StreamSourceDescriptor
// passed as its data source.
size_t OggReadCallback(void* buffer, size_t size, size_t count, void* source) {
    auto* s = static_cast<StreamSourceDescriptor*>(source);
    if (!s) return size_t(-1);
    return s->ops.Read(buffer, size, count, s->stream);
}

int OggSeekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<StreamSourceDescriptor*>(source);
    if (!s) return -1;
    // The 64-bit offset is passed on as its low 32 bits, sign-extended to long.
    return s->ops.Seek(s->stream, long(int32_t(offset)), whence);
}

// Closing does nothing, so ov_clear leaves the stream to its owner; DecodeSoundFile and
// DecodeSoundMemory close it themselves.
int OggCloseCallback(void*) { return 0; }

long OggTellCallback(void* source) {
    auto* s = static_cast<StreamSourceDescriptor*>(source);
    if (!s) return -1;
    return s->ops.Tell(s->stream);
}

// Decodes at most 4096 bytes per ov_read call, as little-endian (0) signed (1) samples of
// sampleWidth bytes. It stops at the end of the stream (0) and returns the bytes made, which may
// be fewer than asked; any negative result gives -1.
int ReadOggPcm(OggVorbis_File* decoder, uint8_t* out, int bytes, int sampleWidth) {
    int made = 0;
    while (made < bytes) {
        int section = 0;
        long r = ov_read(decoder, reinterpret_cast<char*>(out + made), std::min(4096, bytes - made), 0, sampleWidth, 1,
                         &section);
        if (r == 0) break;
        if (r == OV_HOLE || r == OV_EBADLINK || r < 0) return -1;
        made += int(r);
    }
    return made;
}

int OpenOggSource(StreamSourceDescriptor* source, WAVEFORMATEX** format, int* formatSize, OggVorbis_File* decoder) {
    ov_callbacks callbacks{};
    callbacks.read_func = OggReadCallback;
    callbacks.seek_func = OggSeekCallback;
    callbacks.close_func = OggCloseCallback;
    callbacks.tell_func = OggTellCallback;
    if (ov_open_callbacks(source, decoder, nullptr, 0, callbacks) != 0) return -1;
    vorbis_info* info = ov_info(decoder, -1);
    // The sample width comes from shared state and sets both bits per sample and block align.
    // ReadOggPcm later decodes with the width these fields give.
    int width = SoundState().oggSampleWidth;
    ogg_int64_t total = ov_pcm_total(decoder, -1);
    // The whole stream's length, its current position plus what remains, never less than 1; it
    // bounds how much PCM the stream may claim.
    int64_t compressed = std::max<int64_t>(Remaining(source) + Tell(source), 1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1 || info->rate > 100000 || total < 0) {
        ov_clear(decoder);
        return -1;
    }
    // PCM bytes are samples times channels times width; 10 s of stereo at 44100 Hz with 2-byte
    // samples is 441000 × 2 × 2 = 1764000.
    int64_t bytes = int64_t(total) * info->channels * width;
    // The allowed size is the larger of 200 times the stream's length and 16 MiB: a 50 KB file may
    // claim up to 16 MiB, a 1 MB file up to 200 MB, and nothing may exceed INT_MAX.
    if (bytes > INT_MAX || bytes > std::max<int64_t>(compressed * kMaxOggExpansion, 16 << 20)) {
        ov_clear(decoder);
        return -1;
    }
    if (format) {
        auto* f = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
        if (!f) {
            ov_clear(decoder);
            return -1;
        }
        f->wFormatTag = pf::WAVE_FORMAT_PCM;
        f->nChannels = uint16_t(info->channels);
        f->nSamplesPerSec = uint32_t(info->rate);
        f->wBitsPerSample = uint16_t(8 * width);
        f->nBlockAlign = uint16_t(width * info->channels);
        f->nAvgBytesPerSec = f->nBlockAlign * f->nSamplesPerSec;
        *format = f;
    }
    // The size is reported even when no format is asked for.
    if (formatSize) *formatSize = sizeof(WAVEFORMATEX);
    return int(bytes);
}

// Steps past an ID3v2 tag at the start and an ID3v1 tag at the end, and checks every frame header
// between them. The format is built from the first frame. The stream is left at that frame, and
// the whole file's size, capped at INT_MAX, is returned.
int ParseMpegAudioSource(StreamSourceDescriptor* s, WAVEFORMATEX** format, int* formatSize) {
    if (Seek(s, 0, SEEK_END) != 0) return -1;
    long size = Tell(s);
    if (size < 4 || Seek(s, 0, SEEK_SET) != 0) return -1;
    long audioStart = 0;
    uint8_t id3[10];
    if (Read(s, id3, 10) == 10 && std::memcmp(id3, "ID3", 3) == 0) {
        // The ID3v2 size holds 7 bits per byte; the size bytes 00 00 02 01 give 2 × 128 + 1 = 257,
        // and with the 10-byte header the audio starts at 267.
        audioStart =
            (((long(id3[6] & 0x7F) * 128 + (id3[7] & 0x7F)) * 128 + (id3[8] & 0x7F)) * 128 + (id3[9] & 0x7F)) + 10;
        // A version 4 tag with the footer flag (0x10) has a further 10-byte footer.
        if (id3[3] == 4 && (id3[5] & 0x10)) audioStart += 10;
    }
    long audioEnd = size;
    uint8_t tag[3];
    // An ID3v1 tag fills the last 128 bytes and starts with "TAG".
    if (size > 128 && Seek(s, size - 128, SEEK_SET) == 0 && Read(s, tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0)
        audioEnd = size - 128;
    if (audioStart >= audioEnd) return -1;
    // Walk the frames: each header must be valid up to the audio's end.
    Seek(s, audioStart, SEEK_SET);
    FrameHeader h{};
    // ScanHeader can step over bytes between frames. Any invalid header rejects the whole source.
    // The walk stops once the next frame would start at or past the audio's end, or when a seek
    // fails.
    while (ScanHeader(s, &h)) {
        if (!HeaderValid(h)) return -1;
        long next = h.start + FrameLength(h);
        if (next >= audioEnd) break;
        if (Seek(s, next, SEEK_SET) != 0) break;
    }
    Seek(s, audioStart, SEEK_SET);
    // Every format field comes from the first frame's header alone.
    if (!ScanHeader(s, &h) || !HeaderValid(h)) return -1;
    auto* m = static_cast<pf::MPEGLAYER3WAVEFORMAT*>(std::calloc(1, sizeof(pf::MPEGLAYER3WAVEFORMAT)));
    if (!m) return -1;
    m->wfx.wFormatTag = pf::WAVE_FORMAT_MPEGLAYER3;
    m->wfx.nChannels = h.channelMode == 3 ? 1 : 2;
    m->wfx.nSamplesPerSec = uint32_t(SampleRate(h));
    // kbit/s times 125 is bytes per second: 128 gives 16000.
    m->wfx.nAvgBytesPerSec = uint32_t(BitRate(h) * 125);
    m->wfx.nBlockAlign = 1;
    m->wfx.wBitsPerSample = 0;
    m->wfx.cbSize = 12;
    m->wID = 1;
    m->fdwFlags = 0;
    m->nBlockSize = uint16_t(FrameLength(h) + 4);
    m->nFramesPerBlock = 1;
    m->nCodecDelay = 1393;
    Seek(s, h.start, SEEK_SET);
    if (format)
        *format = &m->wfx;
    else
        std::free(m);
    if (formatSize) *formatSize = sizeof(pf::MPEGLAYER3WAVEFORMAT);
    // The whole file's size is returned, but DecodeSoundData reads from the first frame and keeps
    // only the byte count it actually reads.
    return int(std::min<long>(size, INT_MAX));
}

// Tries RIFF first. Ogg is tried only when a flag and a decoder are given, and MPEG audio only
// when a format out is given. Each result passes through handOut, which checks the format and then
// hands it out or frees it.
int ProbeSoundSource(StreamSourceDescriptor* source, WAVEFORMATEX** format, int* formatSize, int* oggFlag,
                     OggVorbis_File* decoder) {
    // Every format a reader reports is checked here, before anything is made
    // from it; the Ogg decoder's own too (a stream opened again without a
    // format out has been checked when it was first probed).
    WAVEFORMATEX* found = nullptr;
    auto handOut = [&](int size) {
        // A format that fails CheckSoundFormat turns the size into -1, and the format is freed.
        if (size >= 0 && found && !CheckSoundFormat(found, FormatUse::Source)) size = -1;
        if (size >= 0 && format)
            *format = found;
        else
            std::free(found);
        return size;
    };
    uint8_t h[8];
    if (Read(source, h, 8) == 8 && std::memcmp(h, "RIFF", 4) == 0) {
        if (oggFlag) *oggFlag = 0;
        return handOut(ProbeRiff(source, &found, formatSize));
    }
    // The RIFF test has read 8 bytes, so the stream is rewound before the Ogg and MPEG attempts.
    if (Seek(source, 0, SEEK_SET) != 0) return -1;
    if (oggFlag && decoder) {
        int size = OpenOggSource(source, format ? &found : nullptr, formatSize, decoder);
        if (size >= 0) {
            if (handOut(size) < 0) {
                // An Ogg stream whose format is refused has its decoder cleared, so it does not
                // stay open.
                ov_clear(decoder);
                *oggFlag = 0;
                return -1;
            }
            *oggFlag = 1;
            return size;
        }
        // A failed Ogg open may have read part of the stream, so the stream is rewound before the
        // MPEG attempt.
        Seek(source, 0, SEEK_SET);
    }
    if (oggFlag) *oggFlag = 0;
    if (!format) return -1;  // only an Ogg stream may be probed without one
    return handOut(ParseMpegAudioSource(source, &found, formatSize));
}

// Takes raw data or a source and returns data and format through the out pointers. It converts
// through ACM when convert is set and the data is not PCM, or when a target is given that differs.
// Every exit goes either through fail(), which frees everything and clears *formatOut, or hands
// out or frees each block it owns.
int DecodeSoundData(StreamSourceDescriptor* source, void** dataOut, WAVEFORMATEX** formatOut, int convert,
                    const WAVEFORMATEX* target, const void* rawData, int rawDataSize, const WAVEFORMATEX* rawFormat,
                    int rawFormatSize, int* oggFlagIn, OggVorbis_File* decoderIn) {
    OggVorbis_File localDecoder;
    int localFlag = 0;
    // With a caller's flag and decoder, an Ogg decoder opened here stays in the caller's hands
    // unless conversion decodes it to PCM.
    const bool keepDecoder = oggFlagIn && decoderIn;
    OggVorbis_File* decoder = keepDecoder ? decoderIn : &localDecoder;
    int* oggFlag = keepDecoder ? oggFlagIn : &localFlag;
    if (!keepDecoder) *oggFlag = 0;
    if (dataOut) *dataOut = nullptr;
    if (formatOut) *formatOut = nullptr;

    uint8_t* data = nullptr;
    WAVEFORMATEX* format = nullptr;
    uint8_t* output = nullptr;
    pf::HACMSTREAM acm = nullptr;
    int size = -1;
    auto fail = [&]() {
        if (*oggFlag) {
            ov_clear(decoder);
            *oggFlag = 0;
        }
        if (acm) pf::acmStreamClose(acm, 0);
        std::free(data);
        std::free(format);
        std::free(output);
        if (formatOut) *formatOut = nullptr;
        return -1;
    };

    if (rawData && rawDataSize > 0 && rawFormat && rawFormatSize > 0) {
        // As in ProbeRiff: the block is at least one WAVEFORMATEX in size, and cbSize is clamped
        // to the bytes the block holds.
        size_t fs = std::max<size_t>(size_t(rawFormatSize), sizeof(WAVEFORMATEX));
        format = static_cast<WAVEFORMATEX*>(std::calloc(1, fs));
        data = static_cast<uint8_t*>(std::malloc(size_t(rawDataSize)));
        if (!format || !data) return fail();
        std::memcpy(format, rawFormat, size_t(rawFormatSize));
        if (size_t(rawFormatSize) < sizeof(WAVEFORMATEX)) format->cbSize = 0;
        format->cbSize = uint16_t(std::min<size_t>(format->cbSize, fs - sizeof(WAVEFORMATEX)));
        std::memcpy(data, rawData, size_t(rawDataSize));
        size = rawDataSize;
        if (size > kMaxSoundBytes || !CheckSoundFormat(format, FormatUse::Source)) return fail();
    } else {
        if (!source) return fail();
        size = ProbeSoundSource(source, &format, nullptr, oggFlag, decoder);
        if (size < 0 || size > kMaxSoundBytes) return fail();
        data = static_cast<uint8_t*>(std::malloc(size_t(std::max(size, 1))));
        if (!data) return fail();
        // Non-Ogg data is read directly, and a short read shrinks size to the bytes that came. For
        // Ogg, size is the PCM byte count, and the data is filled from the decoder below.
        if (!*oggFlag) size = int(Read(source, data, size_t(size)));  // what the stream really held
    }

    // Ogg is decoded to PCM whenever conversion is asked or the decoder is local. A caller-kept
    // decoder with convert 0 stays open, with its flag still set.
    if (*oggFlag && (convert || !keepDecoder)) {
        int made = ReadOggPcm(decoder, data, size, format ? format->wBitsPerSample / 8 : 2);
        if (made < 0) return fail();
        size = made;
        ov_clear(decoder);
        *oggFlag = 0;
    }

    // Returned as it is when it is already PCM, or conversion is off, and no target was given or
    // the target's first 16 bytes (tag through bits per sample, cbSize excluded) match.
    if ((format->wFormatTag == pf::WAVE_FORMAT_PCM || !convert) && (!target || SameWaveFormat(target, format))) {
        if (dataOut)
            *dataOut = data;
        else
            std::free(data);
        if (formatOut)
            *formatOut = format;
        else
            std::free(format);
        return size;
    }

    // The PCM the conversion makes (the target, or what the decoder
    // proposes) is checked like any other format before it is used.
    WAVEFORMATEX destination{};
    if (target) {
        destination = *target;
        // The target is copied with cbSize 0, since the PCM destination carries no extra bytes.
        destination.cbSize = 0;
    } else {
        destination.wFormatTag = pf::WAVE_FORMAT_PCM;
        if (pf::acmFormatSuggest(nullptr, format, &destination, sizeof destination, pf::ACM_FORMATSUGGESTF_WFORMATTAG))
            return fail();
    }
    // The destination must suit a playback buffer, whether it came from the caller's target or
    // from ACM's suggestion.
    if (!CheckSoundFormat(&destination, FormatUse::Buffer)) return fail();
    if (pf::acmStreamOpen(&acm, nullptr, format, &destination, nullptr, 0, 0, pf::ACM_STREAMOPENF_NONREALTIME))
        return fail();
    uint32_t outSize = 0;
    if (pf::acmStreamSize(acm, uint32_t(size), &outSize, pf::ACM_STREAMSIZEF_SOURCE)) return fail();
    // The stated size comes from the file's fields: start from at most a
    // first block of it and grow with what really comes out.
    outSize = uint32_t(std::min<int64_t>(outSize, kFirstOutputBlock));
    outSize = std::max<uint32_t>(outSize, destination.nBlockAlign);
    output = static_cast<uint8_t*>(std::malloc(outSize));
    if (!output) return fail();
    // One conversion normally does it all; a source that gives more than its
    // stated rate promises (variable bit rate) goes on into a larger block.
    uint32_t made = 0, used = 0;
    // Each pass converts the source that is left into the output room that is left. The loop stops
    // when the source is used up, the output was not filled, or nothing was consumed. Otherwise
    // the block doubles (16, 32, 64 MiB...) up to kMaxSoundBytes, and conversion resumes.
    for (;;) {
        pf::ACMSTREAMHEADER header{};
        header.cbStruct = sizeof header;
        header.pbSrc = data + used;
        header.cbSrcLength = uint32_t(size) - used;
        header.pbDst = output + made;
        header.cbDstLength = outSize - made;
        if (pf::acmStreamPrepareHeader(acm, &header, 0)) return fail();
        if (pf::acmStreamConvert(acm, &header, pf::ACM_STREAMCONVERTF_BLOCKALIGN)) {
            pf::acmStreamUnprepareHeader(acm, &header, 0);
            return fail();
        }
        made += header.cbDstLengthUsed;
        used += header.cbSrcLengthUsed;
        // Messages are pumped during a long conversion, and a nonzero result aborts. The unprepare
        // is retried while ACM reports busy.
        if (PumpMessages() != 0) return fail();
        pf::MMRESULT r;
        while ((r = pf::acmStreamUnprepareHeader(acm, &header, 0)) == pf::ACMERR_BUSY)
            if (PumpMessages() != 0) break;
        if (r != pf::MMSYSERR_NOERROR) return fail();
        // Output left unfilled means the converter stopped on its own, so the result is complete.
        if (used >= uint32_t(size) || made < outSize || header.cbSrcLengthUsed == 0) break;
        if (outSize >= kMaxSoundBytes) return fail();
        uint32_t larger = uint32_t(std::min<int64_t>(int64_t(outSize) * 2, kMaxSoundBytes));
        auto* grown = static_cast<uint8_t*>(std::realloc(output, larger));
        if (!grown) return fail();
        output = grown;
        outSize = larger;
    }
    if (pf::acmStreamClose(acm, 0)) {
        // Cleared before fail() so that the stream is not closed a second time.
        acm = nullptr;
        return fail();
    }
    acm = nullptr;
    std::free(data);
    std::free(format);
    data = nullptr;
    format = nullptr;
    if (formatOut) {
        // The format handed out is a fresh heap copy of the destination.
        auto* f = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX)));
        if (!f) return fail();
        *f = destination;
        *formatOut = f;
    }
    if (dataOut)
        *dataOut = output;
    else
        std::free(output);
    return int(made);
}

int DecodeSoundFile(const char* fileName, void** data, WAVEFORMATEX** format, int convert, const WAVEFORMATEX* target) {
    if (!fileName) return -1;
    // Decodes with conversion on, the caller's target, and a local Ogg decoder; the file is closed
    // whatever the outcome.
    void* file = OpenDataFile(fileName);
    if (!file) return -1;
    StreamSourceDescriptor source{*GetFileStreamOps(), file};
    int size = DecodeSoundData(&source, data, format, convert, target, nullptr, 0, nullptr, 0, nullptr, nullptr);
    CloseDataFile(file);
    return size;
}

int DecodeSoundMemory(const void* image, int imageSize, void** data, WAVEFORMATEX** format, const void* rawData,
                      int rawDataSize, const WAVEFORMATEX* rawFormat, int rawFormatSize) {
    const bool raw = rawData && rawDataSize > 0 && rawFormat && rawFormatSize > 0;
    MemoryStream* stream = nullptr;
    // Raw data needs no stream, so the descriptor then holds a null stream, and DecodeSoundData
    // gets no source; conversion is always on, with no target.
    if (!raw) {
        if (!image || imageSize <= 0) return -1;
        stream = OpenMemoryStream(image, imageSize);
        if (!stream) return -1;
    }
    StreamSourceDescriptor source{*GetMemoryStreamOps(), stream};
    int size = DecodeSoundData(raw ? nullptr : &source, data, format, 1, nullptr, rawData, rawDataSize, rawFormat,
                               rawFormatSize, nullptr, nullptr);
    if (stream) CloseMemoryStream(stream);
    return size;
}
