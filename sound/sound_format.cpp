// The check of a wave format where it enters the sound handles. Every
// product is taken in 64 bits, so that no field can wrap another into
// agreement.
#include "sound/sound_format.h"

#include <cinttypes>
#include <cstdio>

#include "platform/sound/sound_device.h"

namespace pf = platform;

namespace {

// Compressed sources never take more bytes a second than 32-bit PCM would.
constexpr uint64_t kMaxCompressedBytesPerSample = 4;

// Writes what is wrong with the format into `why`; false when nothing is.
bool Fault(const WAVEFORMATEX* f, FormatUse use, char* why, size_t size) {
    // A null format gets its own message, so no field below is ever read through a null pointer.
    if (!f) {
        std::snprintf(why, size, "フォーマットがありません");
        return true;
    }
    const bool pcm = f->wFormatTag == pf::WAVE_FORMAT_PCM;
    const bool buffer = use == FormatUse::Buffer;
    const uint32_t channels = f->nChannels, rate = f->nSamplesPerSec, bits = f->wBitsPerSample;
    const uint32_t align = f->nBlockAlign, average = f->nAvgBytesPerSec;
    if (buffer && !pcm) {
        std::snprintf(why, size, "wFormatTag が %u です（サウンドバッファは PCM の 1 のみです）",
                      unsigned(f->wFormatTag));
        return true;
    }
    // A PCM source has no upper channel limit here; only buffers and compressed sources are held
    // to one or two channels.
    if (channels < 1 || ((buffer || !pcm) && channels > 2)) {
        std::snprintf(why, size, "nChannels が %u です（1 か 2 のはずです）", channels);
        return true;
    }
    if (rate < pf::DSBFREQUENCY_MIN || rate > pf::DSBFREQUENCY_MAX) {
        std::snprintf(why, size, "nSamplesPerSec が %u です（%u から %u までのはずです）", rate,
                      unsigned(pf::DSBFREQUENCY_MIN), unsigned(pf::DSBFREQUENCY_MAX));
        return true;
    }
    if (!pcm) {
        // The ceiling is 32-bit PCM's rate: 44100 Hz stereo gives 44100 × 2 × 4 = 352800 bytes a
        // second, reckoned in 64 bits so a huge rate cannot wrap it small.
        const uint64_t most = uint64_t(rate) * channels * kMaxCompressedBytesPerSample;
        if (align < 1) {
            std::snprintf(why, size, "nBlockAlign が 0 です");
            return true;
        }
        if (average < 1 || average > most) {
            std::snprintf(why, size, "nAvgBytesPerSec が %u です（1 から %" PRIu64 " までのはずです）", average, most);
            return true;
        }
        // A compressed format is accepted here without any check of its bit width or of its block
        // align against the other fields.
        return false;
    }
    const bool bitsFit = bits == 8 || bits == 16 || (!buffer && (bits == 24 || bits == 32));
    if (!bitsFit) {
        std::snprintf(why, size, "wBitsPerSample が %u です（%s のはずです）", bits,
                      buffer ? "8 か 16" : "8、16、24 か 32");
        return true;
    }
    // For example, 2 channels of 16 bits give a block align of 4; at 44100 Hz the average must
    // then be 44100 × 4 = 176400.
    const uint64_t wantAlign = uint64_t(channels) * bits / 8;
    if (align != wantAlign) {
        std::snprintf(why, size,
                      "nBlockAlign が %u です（nChannels %u × wBitsPerSample %u / 8 = %" PRIu64 " のはずです）", align,
                      channels, bits, wantAlign);
        return true;
    }
    const uint64_t wantAverage = uint64_t(rate) * align;
    if (average != wantAverage) {
        std::snprintf(why, size,
                      "nAvgBytesPerSec が %u です（nSamplesPerSec %u × nBlockAlign %u = %" PRIu64 " のはずです）",
                      average, rate, align, wantAverage);
        return true;
    }
    return false;
}

}  // namespace

bool CheckSoundFormat(const WAVEFORMATEX* format, FormatUse use) {
    char why[256];
    // Fault answers true when something is wrong, so the format passes only when it finds nothing.
    if (!Fault(format, use, why, sizeof why)) return true;
    WriteAppLogFormat("サウンドデータのフォーマットが正しくありません：%s", why);
    return false;
}

bool IsSoundFormatFit(const WAVEFORMATEX* format, FormatUse use) {
    char why[256];
    // The reason is still written into `why`, but it is dropped without a log line.
    return !Fault(format, use, why, sizeof why);
}
