// Software mixing: each voice is resampled by linear interpolation at its
// frequency, scaled by its volume and pan (both in hundredths of a decibel),
// summed in floating point and saturated into the output format.
#include "platform/sound/sound_mix.h"

#include <algorithm>
#include <cmath>

#include "platform/music/music_mix.h"

namespace platform {

namespace {

// The voices registered by AddVoice, in the order they were added; the mixer walks them in that
// order. Callers of AddVoice, RemoveVoice and the mixing functions hold SoundMixLock, and
// VoiceCount takes it itself.
std::vector<Voice*>& Voices() {
    static std::vector<Voice*> list;
    return list;
}

// Hundredths of a decibel to a linear amplitude, as 10^(h/2000): -600 gives 10^-0.3, about 0.501.
// At DSBVOLUME_MIN or below the result is exactly 0 rather than 10^-5, and any value of 0 or above
// is clamped to 1.
float DbGain(int32_t hundredths) {
    if (hundredths <= DSBVOLUME_MIN) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    return float(std::pow(10.0, hundredths / 2000.0));
}

template <int Bits>
inline float Sample(const uint8_t* p) {
    // 8-bit PCM is unsigned with 128 as silence, so it is recentred and put on the 16-bit scale:
    // byte 255 gives 32512 and byte 0 gives -32768.
    if (Bits == 8) return float((int(p[0]) - 128) * 256);
    // 16-bit samples are read little-endian byte by byte, so unaligned data is fine.
    return float(int16_t(uint16_t(p[0] | (p[1] << 8))));
}

// Mixes one voice; Channels is the voice's own channel count.
template <int Bits, int Channels>
void MixOne(Voice& v, float* out, int frames, int rate) {
    constexpr int kBytes = Bits / 8 * Channels;
    const uint8_t* data = v.data.data();
    const uint64_t n = v.frames;
    // The end of the data in the same 32.32 fixed point as position: a 100-frame voice ends at 100
    // << 32.
    const uint64_t end = n << 32;
    uint32_t hz = v.frequency ? v.frequency : v.format.nSamplesPerSec;
    // Source frames per output frame in 32.32: an 11025 Hz voice played at 22050 Hz gives a step
    // of 2^31, half a frame per output frame.
    const uint64_t step = (uint64_t(hz) << 32) / uint64_t(rate);
    float gl, gr;
    VoiceGains(v.volume, v.pan, &gl, &gr);
    uint64_t pos = v.position;
    for (int i = 0; i < frames; ++i) {
        // A one-shot voice that reaches its end stops and rewinds to 0; the rest of the block gets
        // nothing added. A looping voice wraps by modulo, which keeps the fraction it overshot by.
        if (pos >= end) {
            if (!v.looping) {
                v.playing = false;
                pos = 0;
                break;
            }
            pos %= end;
        }
        uint64_t idx = pos >> 32;
        uint32_t frac = uint32_t(pos);
        const uint8_t* a = data + idx * kBytes;
        float l = Sample<Bits>(a), r = Channels == 2 ? Sample<Bits>(a + Bits / 8) : l;
        if (frac) {
            const uint8_t* b;
            // The second sample for interpolation is the next frame. On the last frame it is frame
            // 0 when looping; otherwise it is the same frame, so nothing is read past the data.
            if (idx + 1 < n)
                b = a + kBytes;
            else
                b = v.looping ? data : a;
            float t = float(frac) * (1.0f / 4294967296.0f);
            float l1 = Sample<Bits>(b), r1 = Channels == 2 ? Sample<Bits>(b + Bits / 8) : l1;
            l += (l1 - l) * t;
            r += (r1 - r) * t;
        }
        out[2 * i] += l * gl;
        out[2 * i + 1] += r * gr;
        pos += step;
    }
    // Catches a one-shot voice whose final step crossed its end on the last frame of the block, so
    // it stops now rather than in the next block.
    if (v.playing && pos >= end && !v.looping) {
        v.playing = false;
        pos = 0;
    }
    v.position = pos;
}

}  // namespace

std::mutex& SoundMixLock() {
    static std::mutex lock;
    return lock;
}

void AddVoice(Voice* voice) { Voices().push_back(voice); }

void RemoveVoice(Voice* voice) {
    auto& list = Voices();
    // Erase-remove drops every entry for this voice; a voice that is not in the list is left
    // alone.
    list.erase(std::remove(list.begin(), list.end(), voice), list.end());
}

size_t VoiceCount() {
    std::lock_guard<std::mutex> hold(SoundMixLock());
    return Voices().size();
}

// Pan lowers only the opposite side. Pan 2000 keeps the right gain at g and sets the left to g ×
// DbGain(-2000) = g × 0.1. Pan 0 gives g on both sides.
void VoiceGains(int32_t volume, int32_t pan, float* left, float* right) {
    float g = DbGain(volume);
    *left = pan > 0 ? g * DbGain(-pan) : g;
    *right = pan < 0 ? g * DbGain(pan) : g;
}

void MixVoices(float* stereo, int frames, int rate) {
    for (Voice* v : Voices()) {
        // Empty voices are skipped here, so MixOne never wraps by an end of 0.
        if (!v->playing || v->frames == 0) continue;
        // Bits × 10 + channels: 8-bit mono is 81 and 16-bit mono is 161. Every other combination,
        // 16-bit stereo included, takes the default 16-bit stereo path.
        int key = v->format.wBitsPerSample * 10 + v->format.nChannels;
        switch (key) {
            case 81: MixOne<8, 1>(*v, stereo, frames, rate); break;
            case 82: MixOne<8, 2>(*v, stereo, frames, rate); break;
            case 161: MixOne<16, 1>(*v, stereo, frames, rate); break;
            default: MixOne<16, 2>(*v, stereo, frames, rate); break;
        }
    }
}

void MixOutput(void* out, int frames, const MixFormat& format) {
    // Per-thread scratch buffers, reused from block to block so their storage is not reallocated
    // on each call.
    thread_local std::vector<float> acc, music;
    acc.assign(size_t(frames) * 2, 0.0f);
    music.assign(size_t(frames) * 2, 0.0f);
    MixVoices(acc.data(), frames, format.rate);
    MixMusicSources(music.data(), frames, format.rate);
    const int n = frames * 2;
    // Music arrives on a ±1.0 scale and is raised to the voices' 16-bit scale before the two are
    // summed.
    for (int i = 0; i < n; ++i) acc[i] += music[i] * 32768.0f;
    if (format.channels == 1)
        for (int i = 0; i < frames; ++i) acc[i] = (acc[2 * i] + acc[2 * i + 1]) * 0.5f;
    const int samples = frames * format.channels;
    if (format.bits == 8) {
        auto* o = static_cast<uint8_t*>(out);
        for (int i = 0; i < samples; ++i) {
            // Back to unsigned 8-bit. An accumulated 40000 gives lrint(156.25) + 128 = 284, which
            // saturates to 255.
            long s = std::lrint(acc[i] * (1.0f / 256.0f)) + 128;
            o[i] = uint8_t(std::clamp(s, 0L, 255L));
        }
    } else {
        auto* o = static_cast<int16_t*>(out);
        for (int i = 0; i < samples; ++i) o[i] = int16_t(std::clamp(std::lrint(acc[i]), -32768L, 32767L));
    }
}

}  // namespace platform
