// MPEG audio through libmpg123 in feed mode: bytes go in as they come, and
// each call hands out whatever whole frames they completed.
#include <mpg123.h>

#include <mutex>

#include "platform/sound/acm_codec.h"

namespace platform {

namespace {

class MpegDecoder : public AcmCodec {
public:
    explicit MpegDecoder(const WAVEFORMATEX& s) : src_(s) {}
    ~MpegDecoder() override {
        if (handle_) mpg123_delete(handle_);
    }

    bool Open() {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = 0;
        handle_ = mpg123_new(nullptr, &err);
        if (!handle_) return false;
        long flags = MPG123_QUIET | (src_.nChannels == 1 ? MPG123_FORCE_MONO : MPG123_FORCE_STEREO);
        mpg123_param(handle_, MPG123_FLAGS, flags, 0);
        mpg123_format_none(handle_);
        int channels = src_.nChannels == 1 ? MPG123_MONO : MPG123_STEREO;
        if (mpg123_format(handle_, long(src_.nSamplesPerSec), channels, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
        return mpg123_open_feed(handle_) == MPG123_OK;
    }

    uint32_t InputBlock() const override { return 1; }

    uint64_t OutputBound(uint64_t bytes) const override {
        // From the stated bit rate, plus a few frames of slack.
        uint64_t outPerSec = uint64_t(src_.nSamplesPerSec) * Channels() * 2;
        uint64_t avg = src_.nAvgBytesPerSec ? src_.nAvgBytesPerSec : 1000;
        return bytes * outPerSec / avg + 4 * 1152 * Channels() * 2;
    }

    bool Convert(const uint8_t* in, size_t bytes, std::vector<uint8_t>& out) override {
        if (bytes && mpg123_feed(handle_, in, bytes) != MPG123_OK) return false;
        unsigned char buffer[16384];
        for (;;) {
            size_t done = 0;
            int r = mpg123_read(handle_, buffer, sizeof buffer, &done);
            out.insert(out.end(), buffer, buffer + done);
            if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
            // Needs more, or the stream is over; a broken frame is skipped
            // by the decoder itself, anything else ends the output here.
            return r == MPG123_NEED_MORE || r == MPG123_DONE;
        }
    }

private:
    int Channels() const { return src_.nChannels == 1 ? 1 : 2; }
    WAVEFORMATEX src_;
    mpg123_handle* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<AcmCodec> MakeMpegDecoder(const WAVEFORMATEX& source) {
    if (source.nChannels < 1 || source.nChannels > 2) return nullptr;
    if (source.nSamplesPerSec < 8000 || source.nSamplesPerSec > 48000) return nullptr;
    auto d = std::make_unique<MpegDecoder>(source);
    if (!d->Open()) return nullptr;
    return d;
}

}  // namespace platform
