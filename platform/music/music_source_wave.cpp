// RIFF WAVE music: 8/16/24/32-bit PCM and 32-bit float, one or two channels,
// read from the file as it plays. A data chunk longer than the file ends early.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/music/music_source.h"

namespace platform {

namespace {

// Builds the value low byte first, so the result does not depend on the host's byte order.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Open must succeed before Read or Rewind is called, since both use f_ without checking it; Open
// also fills the base's channels and rate.
class WaveMusic : public MusicFileSource {
public:
    ~WaveMusic() override {
        if (f_) std::fclose(f_);
    }
    // Walks the chunks after the 12-byte RIFF header, whose bytes are not checked, and stops at
    // the first data chunk that follows a fmt chunk, leaving the file at its first sample byte. On
    // failure f_ may stay open; the destructor closes it.
    bool Open(const std::string& path) {
        f_ = std::fopen(path.c_str(), "rb");
        if (!f_) return false;
        uint8_t riff[12];
        if (std::fread(riff, 1, 12, f_) != 12) return false;
        bool haveFormat = false;
        uint8_t chunk[8];
        while (std::fread(chunk, 1, 8, f_) == 8) {
            uint32_t len = Le32(chunk + 4);
            // Offset of the chunk body, used both as the data start and as the base for skipping
            // the chunk.
            long here = std::ftell(f_);
            if (!std::memcmp(chunk, "fmt ", 4)) {
                uint8_t fmt[40] = {};
                // At most 40 bytes are read; a longer fmt body is skipped by the seek below, and
                // fewer than 16 bytes cannot hold the basic fields.
                size_t got = std::fread(fmt, 1, std::min<uint32_t>(len, sizeof fmt), f_);
                if (got < 16) return false;
                int tag = Le16(fmt);
                channels = Le16(fmt + 2);
                rate = int(Le32(fmt + 4));
                bits_ = Le16(fmt + 14);
                if (tag == 0xFFFE && got >= 26) tag = Le16(fmt + 24);  // extensible: the sub-format
                isFloat_ = tag == 3;
                // PCM (tag 1) is taken at any width allowed below; float (tag 3) only at 32 bits.
                if (!(tag == 1 || (tag == 3 && bits_ == 32))) return false;
                if (channels < 1 || channels > 2 || rate < 1000 || rate > 384000) return false;
                if (bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32) return false;
                haveFormat = true;
            } else if (!std::memcmp(chunk, "data", 4)) {
                if (!haveFormat) return false;
                dataStart_ = here;
                // Example: stereo 24-bit gives 2 * 3 = 6 bytes a frame, so a 600001-byte chunk
                // yields 100000 frames, the trailing partial frame dropped by the division.
                frameBytes_ = channels * (bits_ / 8);
                framesLeft_ = totalFrames_ = len / uint32_t(frameBytes_);
                return true;
            }
            // Chunk bodies are padded to an even length, so a body of 5 bytes skips 6.
            if (std::fseek(f_, here + long(len) + long(len & 1), SEEK_SET) != 0) return false;
        }
        return false;
    }

    // A short read, when the file ends before the chunk does, zeroes framesLeft_, so the next call
    // returns 0.
    int Read(int16_t* out, int frames) override {
        int want = int(std::min<uint64_t>(uint64_t(frames), framesLeft_));
        if (want <= 0) return 0;
        raw_.resize(size_t(want) * frameBytes_);
        int got = int(std::fread(raw_.data(), size_t(frameBytes_), size_t(want), f_));
        framesLeft_ = got < want ? 0 : framesLeft_ - uint32_t(got);
        const uint8_t* p = raw_.data();
        // Each sample keeps its top 16 bits: 8-bit is unsigned, so 0xFF becomes 127 * 256 = 32512.
        // 24-bit takes bytes 1 and 2, and 32-bit integer takes bytes 2 and 3, dropping the low
        // bytes without rounding. Float is clamped to -1..1 and scaled by 32767, and NaN or
        // infinity becomes 0.
        for (int i = 0; i < got * channels; ++i) {
            int v;
            switch (bits_) {
                case 8: v = (int(*p) - 128) * 256; break;
                case 16: v = int16_t(Le16(p)); break;
                case 24: v = int16_t(Le16(p + 1)); break;
                default:
                    if (isFloat_) {
                        float x;
                        std::memcpy(&x, p, 4);
                        v = std::isfinite(x) ? int(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f)) : 0;
                    } else {
                        v = int16_t(Le16(p + 2));
                    }
            }
            p += bits_ / 8;
            *out++ = int16_t(v);
        }
        return got;
    }

    // Restores the full frame count, then seeks to the first sample; the result is only whether
    // that seek worked.
    bool Rewind() override {
        framesLeft_ = totalFrames_;
        return std::fseek(f_, dataStart_, SEEK_SET) == 0;
    }

private:
    FILE* f_ = nullptr;
    int bits_ = 0;
    bool isFloat_ = false;
    int frameBytes_ = 0;
    long dataStart_ = 0;
    uint32_t totalFrames_ = 0, framesLeft_ = 0;
    std::vector<uint8_t> raw_;
};

}  // namespace

std::unique_ptr<MusicFileSource> OpenWaveMusic(const std::string& hostPath) {
    return OpenMusicSource<WaveMusic>(hostPath);
}

}  // namespace platform
