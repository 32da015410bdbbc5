// Mixing 1, 32 and 128 voices (half at the output rate, half at half of it,
// so resampled; each with its own volume and pan) into 1024 frames of 16-bit
// stereo: our mixer against what a user of SDL2 would write, an
// SDL_AudioStream per voice for the rate and SDL_MixAudioFormat to sum. The
// share of real time that 1024 frames take is reported as well.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/sound/sound_mix.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 1024;

std::vector<int16_t> Tone(int frames, double hz, int rate) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) s[size_t(i)] = int16_t(8000 * std::sin(2 * M_PI * hz * i / rate));
    return s;
}

// CPU seconds per second of output.
void SetShareOfRealTime(benchmark::State& state) {
    state.counters["share_of_real_time"] = benchmark::Counter(
        double(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int VoiceRate(int i) { return i % 2 ? kRate / 2 : kRate; }

void BM_OurMixer(benchmark::State& state) {
    const int voices = int(state.range(0));
    std::vector<std::unique_ptr<platform::Voice>> list;
    std::lock_guard<std::mutex> hold(platform::SoundMixLock());
    for (int i = 0; i < voices; ++i) {
        auto v = std::make_unique<platform::Voice>();
        int rate = VoiceRate(i);
        std::vector<int16_t> pcm = Tone(rate * 2, 200 + 10 * i, rate);
        v->data.assign(reinterpret_cast<uint8_t*>(pcm.data()), reinterpret_cast<uint8_t*>(pcm.data() + pcm.size()));
        v->format = WAVEFORMATEX{1, 1, uint32_t(rate), uint32_t(rate * 2), 2, 16, 0};
        v->frames = uint32_t(pcm.size());
        v->playing = v->looping = true;
        v->volume = -300 * (i % 5);
        v->pan = (i % 7 - 3) * 1000;
        platform::AddVoice(v.get());
        list.push_back(std::move(v));
    }
    std::vector<int16_t> out(kFrames * 2);
    platform::MixFormat format{kRate, 2, 16};
    for (auto _ : state) {
        platform::MixOutput(out.data(), kFrames, format);
        benchmark::DoNotOptimize(out.data());
    }
    for (auto& v : list) platform::RemoveVoice(v.get());
    SetShareOfRealTime(state);
}

void BM_SdlStreamAndMix(benchmark::State& state) {
    const int voices = int(state.range(0));
    struct SdlVoice {
        SDL_AudioStream* stream;
        std::vector<int16_t> pcm;
        size_t at = 0;
        int volume;
        int rate;
    };
    std::vector<SdlVoice> list;
    for (int i = 0; i < voices; ++i) {
        int rate = VoiceRate(i);
        SdlVoice v{SDL_NewAudioStream(AUDIO_S16SYS, 1, rate, AUDIO_S16SYS, 2, kRate),
                   Tone(rate * 2, 200 + 10 * i, rate), 0, SDL_MIX_MAXVOLUME - 8 * (i % 5), rate};
        list.push_back(std::move(v));
    }
    std::vector<int16_t> out(kFrames * 2), block(kFrames * 2);
    const int bytes = kFrames * 4;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0);
        for (SdlVoice& v : list) {
            // Feed what the voice needs for this block, looping its data.
            while (SDL_AudioStreamAvailable(v.stream) < bytes) {
                size_t n = std::min<size_t>(v.pcm.size() - v.at, size_t(v.rate / 20));
                SDL_AudioStreamPut(v.stream, v.pcm.data() + v.at, int(n * 2));
                v.at = (v.at + n) % v.pcm.size();
            }
            SDL_AudioStreamGet(v.stream, block.data(), bytes);
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(block.data()),
                               AUDIO_S16SYS, bytes, v.volume);
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (SdlVoice& v : list) SDL_FreeAudioStream(v.stream);
    SetShareOfRealTime(state);
}

}  // namespace

BENCHMARK(BM_OurMixer)->Arg(1)->Arg(32)->Arg(128);
BENCHMARK(BM_SdlStreamAndMix)->Arg(1)->Arg(32)->Arg(128);
BENCHMARK_MAIN();
