// MPEG audio music through libmpg123, decoded to 16-bit at the stream's own
// rate; a stream whose first frame does not decode is refused.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/music/music_source.h"

namespace platform {

namespace {

// Output is held to signed 16-bit at the rates listed in Open, so every decoded frame has one
// layout.
class MpegMusic : public MusicFileSource {
public:
    ~MpegMusic() override {
        if (h_) {
            mpg123_close(h_);
            mpg123_delete(h_);
        }
    }
    // mpg123_init runs once per process. When Open returns false, h_ may already be set; the
    // destructor closes and deletes it.
    bool Open(const std::string& path) {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = 0;
        h_ = mpg123_new(nullptr, &err);
        if (!h_) return false;
        mpg123_param(h_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(h_);
        for (long r : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(h_, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(h_, path.c_str()) != MPG123_OK) return false;
        long r = 0;
        int ch = 0, enc = 0;
        // Reading the format decodes the first frame, so a stream whose first frame fails is
        // refused here.
        if (mpg123_getformat(h_, &r, &ch, &enc) != MPG123_OK) return false;
        if (ch < 1 || ch > 2 || enc != MPG123_ENC_SIGNED_16 || r <= 0) return false;
        rate = int(r);
        channels = ch;
        return true;
    }
    // The request is counted in bytes: 1024 stereo frames are 4096 bytes. Only whole frames are
    // reported.
    int Read(int16_t* out, int frames) override {
        size_t want = size_t(frames) * size_t(channels) * 2, done = 0;
        uint8_t* dst = reinterpret_cast<uint8_t*>(out);
        while (done < want && !ended_) {
            size_t got = 0;
            int rc = mpg123_read(h_, dst + done, want - done, &got);
            done += got;
            // The bytes read before the new format are kept. Only a change of rate or channels
            // ends the stream.
            if (rc == MPG123_NEW_FORMAT) {
                long r;
                int ch, enc;
                mpg123_getformat(h_, &r, &ch, &enc);
                if (ch != channels || r != rate) ended_ = true;  // a change mid-stream ends it
                continue;
            }
            // NEED_MORE with data keeps reading. DONE, an error, or NEED_MORE without data ends
            // the stream.
            if (rc != MPG123_OK) ended_ = rc != MPG123_NEED_MORE || got == 0;
        }
        return int(done / (size_t(channels) * 2));
    }
    // Seeks to sample 0 and allows reading again.
    bool Rewind() override {
        ended_ = false;
        return mpg123_seek(h_, 0, SEEK_SET) >= 0;
    }

private:
    mpg123_handle* h_ = nullptr;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<MusicFileSource> OpenMpegMusic(const std::string& hostPath) {
    return OpenMusicSource<MpegMusic>(hostPath);
}

}  // namespace platform
