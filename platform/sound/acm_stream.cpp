// Compression streams: a decoder (or none, for PCM) followed by the PCM
// converter when the destination differs from what the decoder gives. Output
// that did not fit the caller's buffer waits here, with the source bytes it
// came from left unreported, and is handed out first by the next call.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/sound/acm_codec.h"

namespace platform {

// An HACMSTREAM points to one of these. pendingAt never passes pending.size(), and unreported is
// non-zero only while pending still holds output.
struct AcmStream {
    std::unique_ptr<AcmCodec> decoder;    // null for a PCM source
    std::unique_ptr<AcmCodec> converter;  // null when the decoder's output is wanted
    // The unit acmStreamConvert feeds in: the decoder's block, or one source frame for PCM.
    uint32_t inputBlock = 1;
    std::vector<uint8_t> pending;  // converted, not yet delivered
    size_t pendingAt = 0;
    uint32_t unreported = 0;  // source bytes behind `pending`
};

namespace {

constexpr size_t kFeed = 4096;  // source bytes converted at a time

bool IsMpeg(uint16_t tag) { return tag == WAVE_FORMAT_MPEGLAYER3 || tag == WAVE_FORMAT_MPEG; }

// The PCM a decoder gives: 16 bits at the source's rate and channels.
WAVEFORMATEX DecodedPcm(const WAVEFORMATEX& s) {
    // For example, a stereo 44100 Hz source gives block align 4 and 176400 bytes per second.
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = s.nChannels;
    f.nSamplesPerSec = s.nSamplesPerSec;
    f.wBitsPerSample = 16;
    f.nBlockAlign = uint16_t(s.nChannels * 2);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return f;
}

// Tag and block align are not compared; both sides are PCM wherever this is used.
bool SameShape(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample;
}

bool Decodable(const WAVEFORMATEX* s) { return IsPcmFormat(*s) || IsMpeg(s->wFormatTag) || IsWaveCodec(s->wFormatTag); }

// Chains decoder and converter through a temporary buffer. A failure in the decoder skips the
// converter.
bool Convert(AcmStream& st, const uint8_t* in, size_t bytes, std::vector<uint8_t>& out) {
    if (!st.decoder) return st.converter->Convert(in, bytes, out);
    if (!st.converter) return st.decoder->Convert(in, bytes, out);
    std::vector<uint8_t> middle;
    return st.decoder->Convert(in, bytes, middle) && st.converter->Convert(middle.data(), middle.size(), out);
}

}  // namespace

// Starts from the PCM source itself or from the decoder's 16-bit output, caps it to 16 bits and
// two channels, then overrides fields the flags name from the destination. The result must still
// be valid PCM. For example, 24-bit six-channel PCM at 48000 becomes 16-bit stereo at 48000 with
// block align 4.
MMRESULT acmFormatSuggest(void* driver, const WAVEFORMATEX* source, WAVEFORMATEX* destination, uint32_t size,
                          uint32_t flags) {
    if (driver || !source || !destination || size < sizeof(WAVEFORMATEX)) return MMSYSERR_INVALPARAM;
    if ((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && destination->wFormatTag != WAVE_FORMAT_PCM)
        return ACMERR_NOTPOSSIBLE;
    if (!Decodable(source) || source->nChannels == 0 || source->nSamplesPerSec == 0) return ACMERR_NOTPOSSIBLE;
    WAVEFORMATEX f = IsPcmFormat(*source) ? *source : DecodedPcm(*source);
    if (f.wBitsPerSample > 16) f.wBitsPerSample = 16;
    if (f.nChannels > 2) f.nChannels = 2;
    if (flags & ACM_FORMATSUGGESTF_NCHANNELS) f.nChannels = destination->nChannels;
    if (flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) f.nSamplesPerSec = destination->nSamplesPerSec;
    if (flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) f.wBitsPerSample = destination->wBitsPerSample;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nBlockAlign = uint16_t(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.cbSize = 0;
    if (!IsPcmFormat(f) || f.wBitsPerSample > 16 || f.nChannels > 2) return ACMERR_NOTPOSSIBLE;
    std::memcpy(destination, &f, sizeof f);
    // A caller buffer larger than WAVEFORMATEX has its extra bytes zeroed.
    if (size > sizeof f) std::memset(reinterpret_cast<uint8_t*>(destination) + sizeof f, 0, size - sizeof f);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* stream, void* driver, const WAVEFORMATEX* source, const WAVEFORMATEX* destination,
                       const void* filter, uintptr_t callback, uintptr_t instance, uint32_t flags) {
    // The handle is cleared first, so every failure leaves it null.
    if (stream) *stream = nullptr;
    if (driver || filter || callback || instance || !source || !destination) return MMSYSERR_INVALPARAM;
    if (!IsPcmFormat(*destination) || destination->wBitsPerSample > 16 || destination->nChannels > 2)
        return ACMERR_NOTPOSSIBLE;
    auto st = std::unique_ptr<AcmStream>(new (std::nothrow) AcmStream);
    if (!st) return MMSYSERR_NOMEM;
    WAVEFORMATEX middle = *source;
    if (IsMpeg(source->wFormatTag)) {
        st->decoder = MakeMpegDecoder(*source);
        middle = DecodedPcm(*source);
    } else if (IsWaveCodec(source->wFormatTag)) {
        st->decoder = MakeWaveCodecDecoder(source);
        middle = DecodedPcm(*source);
    } else if (!IsPcmFormat(*source)) {
        return ACMERR_NOTPOSSIBLE;
    }
    // A decoder factory returns null for parameters it refuses, such as an MPEG rate outside 8000
    // to 48000, so a compressed tag without a decoder fails here.
    if (source->wFormatTag != WAVE_FORMAT_PCM && !st->decoder) return ACMERR_NOTPOSSIBLE;
    // A PCM source always gets a converter, even one of the same shape, since it is the only
    // stage. A decoder gets one only when its 16-bit output differs from the destination.
    if (!st->decoder || !SameShape(middle, *destination)) {
        st->converter = MakePcmConverter(middle, *destination);
        if (!st->converter) return ACMERR_NOTPOSSIBLE;
    }
    st->inputBlock = st->decoder ? st->decoder->InputBlock() : st->converter->InputBlock();
    if (st->inputBlock == 0) return ACMERR_NOTPOSSIBLE;
    // A query only checks that the stream could be built; st is freed on return.
    if (flags & ACM_STREAMOPENF_QUERY) return MMSYSERR_NOERROR;
    if (!stream) return MMSYSERR_INVALPARAM;
    *stream = st.release();
    return MMSYSERR_NOERROR;
}

// Chains the stages' bounds, feeding raw bytes to the converter for PCM, and caps the result at
// 0x7FFFFFFF.
MMRESULT acmStreamSize(HACMSTREAM stream, uint32_t input, uint32_t* output, uint32_t flags) {
    if (!stream || !output) return MMSYSERR_INVALPARAM;
    if (flags != ACM_STREAMSIZEF_SOURCE) return MMSYSERR_INVALFLAG;
    uint64_t bound = stream->decoder ? stream->decoder->OutputBound(input) : input;
    if (stream->converter) bound = stream->converter->OutputBound(bound);
    *output = uint32_t(std::min<uint64_t>(bound, 0x7FFFFFFF));
    return MMSYSERR_NOERROR;
}

// Preparing only checks the pointers and sets the flag; the buffers are used in place during
// conversion.
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* h, uint32_t) {
    if (!stream || !h || h->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if ((!h->pbSrc && h->cbSrcLength) || (!h->pbDst && h->cbDstLength)) return MMSYSERR_INVALPARAM;
    h->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* h, uint32_t) {
    if (!stream || !h) return MMSYSERR_INVALPARAM;
    if (!(h->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    h->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

// Each round converts up to kFeed source bytes, rounded down to whole input blocks, into pending,
// then copies what fits into the destination. Source bytes count as used only once all their
// output has been delivered.
MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* h, uint32_t flags) {
    if (!stream || !h) return MMSYSERR_INVALPARAM;
    if (!(h->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    AcmStream& st = *stream;
    h->cbSrcLengthUsed = 0;
    h->cbDstLengthUsed = 0;
    uint32_t used = 0, made = 0;
    // Returns true once pending is empty, and only then adds the bytes it came from to used.
    auto deliver = [&]() {
        size_t n = std::min<size_t>(st.pending.size() - st.pendingAt, h->cbDstLength - made);
        if (n) std::memcpy(h->pbDst + made, st.pending.data() + st.pendingAt, n);
        st.pendingAt += n;
        made += uint32_t(n);
        if (st.pendingAt < st.pending.size()) return false;
        st.pending.clear();
        st.pendingAt = 0;
        used += st.unreported;
        st.unreported = 0;
        return true;
    };
    // What waits came from the first `unreported` bytes of this source.
    if (st.unreported > h->cbSrcLength) {
        st.pending.clear();
        st.pendingAt = 0;
        st.unreported = 0;
    }
    bool ok = true;
    if (deliver()) {
        while (made < h->cbDstLength && used < h->cbSrcLength) {
            uint32_t left = h->cbSrcLength - used;
            // For example, a block of 65 feeds 4096 / 65 = 63 blocks, 4095 bytes. The max keeps
            // one block when the block is larger than kFeed.
            uint32_t n = std::min<uint32_t>(left, std::max<uint32_t>(kFeed / st.inputBlock, 1) * st.inputBlock);
            n -= n % st.inputBlock;
            if (n == 0) break;  // a partial block waits for more (or is dropped at the end)
            ok = Convert(st, h->pbSrc + used, n, st.pending);
            if (!ok) break;
            // Recorded before delivery so a partial delivery leaves these bytes unreported for the
            // next call.
            st.unreported = n;
            if (!deliver()) break;
        }
    }
    (void)flags;
    // On failure the lengths still report what was delivered before it.
    h->cbSrcLengthUsed = used;
    h->cbDstLengthUsed = made;
    h->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return ok ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, uint32_t) {
    if (!stream) return MMSYSERR_INVALHANDLE;
    // Any undelivered pending output is discarded with the stream.
    delete stream;
    return MMSYSERR_NOERROR;
}

}  // namespace platform
