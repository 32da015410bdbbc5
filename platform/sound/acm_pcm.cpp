// The PCM converter: sample width, channel count and rate. Rates change by
// linear interpolation whose position carries across calls, so a stream cut
// into pieces converts as one.
#include <algorithm>
#include <cmath>

#include "platform/sound/acm_codec.h"

namespace platform {

namespace {

class PcmConverter : public AcmCodec {
public:
    // step_ is source frames per output frame: 22050 to 44100 gives 0.5, so each source frame
    // yields about two output frames.
    PcmConverter(const WAVEFORMATEX& s, const WAVEFORMATEX& d)
        : src_(s), dst_(d), step_(double(s.nSamplesPerSec) / double(d.nSamplesPerSec)) {}

    uint32_t InputBlock() const override { return src_.nBlockAlign; }

    // Whole source frames divided by the step, plus two frames of slack for interpolation carried
    // over from earlier calls. With 16-bit stereo at 44100 to 22050, 1000 bytes are 250 frames at
    // step 2, giving 127 output frames.
    uint64_t OutputBound(uint64_t bytes) const override {
        uint64_t frames = bytes / src_.nBlockAlign;
        uint64_t out = uint64_t(std::ceil(double(frames) / step_)) + 2;
        return out * dst_.nBlockAlign;
    }

    bool Convert(const uint8_t* in, size_t bytes, std::vector<uint8_t>& out) override {
        const size_t frames = bytes / src_.nBlockAlign;
        const int dch = dst_.nChannels;
        // At equal rates every source frame gives exactly one output frame and history_ is never
        // touched.
        if (src_.nSamplesPerSec == dst_.nSamplesPerSec) {
            float f[2];
            for (size_t i = 0; i < frames; ++i) {
                Frame(in + i * src_.nBlockAlign, f);
                Put(f, out);
            }
            return true;
        }
        for (size_t i = 0; i < frames; ++i) {
            float f[2];
            Frame(in + i * src_.nBlockAlign, f);
            history_.insert(history_.end(), f, f + dch);
        }
        size_t have = history_.size() / dch;
        // Interpolation needs frames i and i + 1, so output stops once t_ + 1 reaches the frames
        // held. The rest waits for the next call.
        while (have >= 2 && t_ + 1.0 < double(have)) {
            size_t i = size_t(t_);
            float frac = float(t_ - double(i));
            float f[2];
            for (int c = 0; c < dch; ++c) {
                float a = history_[i * dch + c], b = history_[(i + 1) * dch + c];
                f[c] = a + (b - a) * frac;
            }
            Put(f, out);
            t_ += step_;
        }
        // Frames before floor(t_) are never needed again, but the last frame is always kept as the
        // left side of the next pair. With 10 frames held and t_ at 10.5, 9 are dropped and t_
        // becomes 1.5.
        size_t drop = std::min(size_t(t_), have > 0 ? have - 1 : 0);
        history_.erase(history_.begin(), history_.begin() + drop * dch);
        t_ -= double(drop);
        return true;
    }

private:
    // Returns the sample on a 16-bit scale. 8-bit 0xFF gives 127 * 256 = 32512. 24-bit data is
    // shifted into the top bytes and arithmetically shifted back to extend the sign, then divided
    // by 256. 32-bit data is divided by 65536.
    float Sample(const uint8_t* p) const {
        switch (src_.wBitsPerSample) {
            case 8: return float((int(p[0]) - 128) * 256);
            case 16: return float(int16_t(uint16_t(p[0] | (p[1] << 8))));
            case 24: return float(int32_t(uint32_t(p[0] << 8 | p[1] << 16 | uint32_t(p[2]) << 24)) >> 8) / 256.0f;
            default: return float(int32_t(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24))) / 65536.0f;
        }
    }
    // One source frame as the destination's channels (16-bit scale).
    void Frame(const uint8_t* p, float* f) const {
        // A mono destination averages every source channel. A stereo destination doubles a mono
        // source, or takes the first two channels of a wider one.
        const int sch = src_.nChannels, bytes = src_.wBitsPerSample / 8;
        if (dst_.nChannels == 1) {
            float sum = 0;
            for (int c = 0; c < sch; ++c) sum += Sample(p + c * bytes);
            f[0] = sum / float(sch);
        } else if (sch == 1) {
            f[0] = f[1] = Sample(p);
        } else {
            // Two or more: the first pair is the front left and right.
            f[0] = Sample(p);
            f[1] = Sample(p + bytes);
        }
    }
    // Rounds and clamps to the output range. For 8 bits the value is scaled down by 256 and offset
    // by 128, so -32768 becomes 0. 16-bit output is written little-endian.
    void Put(const float* f, std::vector<uint8_t>& out) const {
        for (int c = 0; c < dst_.nChannels; ++c) {
            if (dst_.wBitsPerSample == 8) {
                out.push_back(uint8_t(std::clamp(std::lrint(f[c] / 256.0f) + 128, 0L, 255L)));
            } else {
                auto v = uint16_t(int16_t(std::clamp(std::lrint(f[c]), -32768L, 32767L)));
                out.push_back(uint8_t(v));
                out.push_back(uint8_t(v >> 8));
            }
        }
    }

    WAVEFORMATEX src_, dst_;
    double step_;
    // history_ holds dst_.nChannels floats per frame, matching what Frame fills.
    std::vector<float> history_;  // frames not yet passed, destination channels
    double t_ = 0;                // position in history_, in frames
};

}  // namespace

// The destination is limited to 16 bits and two channels because Frame fills a two-element array
// and Put writes only 8- or 16-bit samples.
std::unique_ptr<AcmCodec> MakePcmConverter(const WAVEFORMATEX& source, const WAVEFORMATEX& destination) {
    if (!IsPcmFormat(source) || !IsPcmFormat(destination)) return nullptr;
    if (destination.wBitsPerSample > 16 || destination.nChannels > 2) return nullptr;
    return std::make_unique<PcmConverter>(source, destination);
}

}  // namespace platform
