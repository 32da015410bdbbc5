// Fuzz target: any bytes as MPEG audio: the frame walk, then the compression
// stream over libmpg123 fed in pieces whose sizes the input chooses, with
// small output blocks so that output waits between calls.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sound/acm.h"
#include "sound/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs under 2 bytes or over 1 MiB are skipped.
    if (size < 2 || size > (1 << 20)) return 0;
    // The first two bytes choose the source piece size (1..4081 bytes) and the output block size
    // (64..8224 bytes).
    const int piece = 1 + data[0] * 16, out = 64 + data[1] * 32;
    data += 2, size -= 2;
    // The frame walk runs first over a memory stream, which is closed before conversion. The
    // format it allocates is freed at the end.
    MemoryStream* m = OpenMemoryStream(data, int(size));
    if (!m) return 0;
    StreamSourceDescriptor s{*GetMemoryStreamOps(), m};
    WAVEFORMATEX* format = nullptr;
    int parsed = ParseMpegAudioSource(&s, &format, nullptr);
    CloseMemoryStream(m);
    if (parsed < 0) return 0;
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = 1;
    platform::HACMSTREAM acm = nullptr;
    // A PCM format is suggested from the parsed MPEG format before the stream is opened.
    if (platform::acmFormatSuggest(nullptr, format, &pcm, sizeof pcm, platform::ACM_FORMATSUGGESTF_WFORMATTAG) == 0 &&
        platform::acmStreamOpen(&acm, nullptr, format, &pcm, nullptr, 0, 0, 0) == 0) {
        std::vector<uint8_t> dst(static_cast<size_t>(out));
        size_t at = 0;
        // The guard caps the number of convert calls at 100000.
        for (int guard = 0; at < size && guard < 100000; ++guard) {
            platform::ACMSTREAMHEADER h{};
            h.cbStruct = sizeof h;
            h.pbSrc = const_cast<uint8_t*>(data) + at;
            h.cbSrcLength = uint32_t(std::min<size_t>(size - at, size_t(piece)));
            h.pbDst = dst.data();
            h.cbDstLength = uint32_t(dst.size());
            platform::acmStreamPrepareHeader(acm, &h, 0);
            if (platform::acmStreamConvert(acm, &h, platform::ACM_STREAMCONVERTF_BLOCKALIGN) != 0) break;
            platform::acmStreamUnprepareHeader(acm, &h, 0);
            // A call that used no input and made no output ends the loop.
            if (h.cbSrcLengthUsed == 0 && h.cbDstLengthUsed == 0) break;
            // Only used source bytes are skipped, so any input left unused is offered again on the
            // next call.
            at += h.cbSrcLengthUsed;
        }
        platform::acmStreamClose(acm, 0);
    }
    std::free(format);
    return 0;
}
