// MIDI rendering: 30 seconds of a tune through our music mix (checked file,
// sample-clocked player, end tracking, float mix) against FluidSynth's own
// fast file renderer on the same SoundFont; the time is also a share of the
// 30 seconds of music.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/music/midi_file.h"
#include "platform/music/midi_synth.h"
#include "platform/music/music_mix.h"

namespace {

// Renders the first 30 seconds of a MIDI file each iteration, once through the library's music mix
// and once through FluidSynth's file renderer writing raw samples to /dev/null, both at 44100 Hz
// with the SoundFont named by MOVRA_SOUNDFONT. The benchmark argument is the index into kFiles.
constexpr int kRate = 44100;
constexpr double kSeconds = 30.0;

// Cuts __FILE__ at its last "/bench/" to reach the source tree's root; without that part rfind
// gives npos and the whole path comes back.
std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

const char* kFiles[] = {"Resource/sound/PSML067.mid", "/usr/share/planetblupi/music/music004.mid"};
// What to install when a file is missing: the Debian file's package.
const char kFilesMissing[] = "file missing (the Debian one comes with planetblupi-music-midi)";
const char kSoundFontMissing[] = "SoundFont missing (the default comes with timgm6mb-soundfont)";

// Absolute entries stand as they are; relative ones hang off the source root, so the working
// directory does not matter.
std::string PathOf(int i) {
    std::string p = kFiles[i];
    return p[0] == '/' ? p : SourceDir() + "/" + p;
}

// Fills MOVRA_SOUNDFONT only when it is unset, so a SoundFont the caller chose wins; both
// benchmarks read it.
void SetFont() {
    if (!std::getenv("MOVRA_SOUNDFONT")) setenv("MOVRA_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);
}

void BM_OurMix(benchmark::State& state) {
    SetFont();
    auto info = std::make_shared<platform::MidiFileInfo>();
    if (!platform::ReadMidiFilePath(PathOf(int(state.range(0))), info.get())) {
        state.SkipWithError(kFilesMissing);
        return;
    }
    auto synth = platform::MidiSynth::Create(kRate);
    if (!synth) return state.SkipWithError(kSoundFontMissing);
    platform::AttachMusicSource(synth.get());
    // Room for 512 frames of two floats; the mix is never asked for more than 512 frames a call.
    std::vector<float> block(2 * 512);
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> hold(platform::MusicLock());
            synth->Play(info, -1, nullptr);
        }
        // 30 s at 44100 Hz is 1323000 frames: 2583 full blocks of 512, then a last call for the
        // remaining 504.
        for (int left = int(kSeconds * kRate); left > 0; left -= 512) {
            // Zeroed before every call so no block starts with the previous block's samples.
            std::fill(block.begin(), block.end(), 0.0f);
            platform::MixMusicSources(block.data(), std::min(left, 512), kRate);
        }
        benchmark::DoNotOptimize(block.data());
    }
    platform::DetachMusicSource(synth.get());
    // Rate and invert make this measured time over seconds of music: 600 ms an iteration gives 0.6
    // / 30 = 0.02, a fiftieth of real time.
    state.counters["realtime_share"] = benchmark::Counter(kSeconds * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FluidFastRender(benchmark::State& state) {
    SetFont();
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setnum(settings, "synth.gain", 0.6);
    fluid_settings_setstr(settings, "audio.file.name", "/dev/null");
    fluid_settings_setstr(settings, "audio.file.type", "raw");
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (fluid_synth_sfload(synth, std::getenv("MOVRA_SOUNDFONT"), 1) == FLUID_FAILED)
        state.SkipWithError(kSoundFontMissing);
    std::string path = PathOf(int(state.range(0)));
    if (access(path.c_str(), R_OK) != 0) state.SkipWithError(kFilesMissing);
    int period = 64;
    fluid_settings_getint(settings, "audio.period-size", &period);
    for (auto _ : state) {
        fluid_player_t* player = new_fluid_player(synth);
        if (fluid_player_add(player, path.c_str()) != FLUID_OK) {
            state.SkipWithError(kFilesMissing);
            delete_fluid_player(player);
            break;
        }
        fluid_player_play(player);
        fluid_file_renderer_t* renderer = new_fluid_file_renderer(synth);
        // Each block renders one period; with the default 64, kept if the setting cannot be read,
        // that is 20672 blocks, 1323008 frames, just past 30 s.
        for (long left = long(kSeconds * kRate); left > 0; left -= period) fluid_file_renderer_process_block(renderer);
        delete_fluid_file_renderer(renderer);
        delete_fluid_player(player);
        // Clears voices and controllers the player left so each iteration starts from the same
        // synth state.
        fluid_synth_system_reset(synth);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    state.counters["realtime_share"] = benchmark::Counter(kSeconds * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_OurMix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FluidFastRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
