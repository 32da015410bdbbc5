// The wait for the first match: the whole game from its entry, headless, its
// frames paced at 60 a second in real time as a display would show them,
// played as a player does (the logo runs out, the title is pressed once it is
// bright, the option screen decided after two thirds of a second), and as a
// player in a hurry does (decide pressed every other frame from the first, so
// the board comes as early as the game lets it: the SoundFont's load, begun
// on its thread at start-up, has the least time). Measured: the real time
// from the present of the option screen's last frame to the present of the
// board's first, with the game's SoundFont (FluidR3, or $MOVRA_SOUNDFONT)
// dropped from the page cache before the game starts; the time from the
// game's entry to the board is shown beside.
// Beside it, what a program that loads the SoundFont when its match starts
// waits: a FluidSynth synth made, the same SoundFont loaded cold and the
// tune's first block rendered. Goal: at most 0.3 s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/run_times.h"
#include "game/game_state.h"
#include "game/win_main.h"
#include "platform/host/headless.h"
#include "platform/music/midi_synth.h"

namespace {

namespace hl = platform::headless;
using Clock = std::chrono::steady_clock;

constexpr double kGoalSeconds = 0.3;
constexpr int kKeyZ = 0x2C;
const char kTune[] = MOVRA_SOURCE_DIR "/Resource/sound/PSML067.mid";

std::string SoundFont() {
    const char* env = std::getenv("MOVRA_SOUNDFONT");
    return env && *env ? env : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

// Drops the file from the page cache (no privilege needed for one file).
bool MakeCold(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    fdatasync(fd);
    bool ok = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return ok;
}

struct Player {
    bool hurried = false;
    Clock::time_point nextFrame;
    Clock::time_point optionLast, boardFirst;
    bool measured = false;
    int lastScene = -1, lastFrameInScene = -1;
};

// After every present: keys for the next frame, the pacing, the times.
void Observe(void* context) {
    auto* p = static_cast<Player*>(context);
    const Clock::time_point now = Clock::now();
    // The library's own presents (start-up) and repeated presents of a frame.
    if (Game.framesInScene == 0 || (Game.scene == p->lastScene && Game.framesInScene == p->lastFrameInScene)) return;
    p->lastScene = Game.scene;
    p->lastFrameInScene = Game.framesInScene;
    if (Game.scene == 2) {
        p->boardFirst = now;
        p->measured = true;
        hl::PressCloseButton();
        return;
    }
    hl::KeyByCode(kKeyZ, p->hurried ? Game.framesInScene % 2 == 1
                                    : (Game.scene == 1 && Game.framesInScene == 80) ||
                                          (Game.scene == 3 && Game.framesInScene == 40));
    if (Game.scene == 3 && Game.requestedScene == 2) {
        p->optionLast = now;  // the next frame is the board's: no wait before it
        return;
    }
    // A display shows a frame every sixtieth of a second.
    p->nextFrame = std::max(p->nextFrame + std::chrono::microseconds(16667), now - std::chrono::milliseconds(50));
    std::this_thread::sleep_until(p->nextFrame);
}

// What one game measured: the wait before the board and the time from the
// game's entry to the board, in seconds; negative when it failed.
struct Times {
    double wait = -1, fromEntry = -1;
};

// One game in a child process of its own (a synth, once made, stays for the
// process, as FluidSynth's cache keeps its samples).
Times FirstMatchInAChild(bool hurried) {
    Times t;
    int fds[2];
    if (pipe(fds) != 0) return t;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Game = GameState();
        Player p;
        p.hurried = hurried;
        const Clock::time_point entry = Clock::now();
        p.nextFrame = entry;
        hl::SetPresentObserver(Observe, &p);
        if (WinMain(nullptr, nullptr, "", 1) == 0 && p.measured) {
            t.wait = std::chrono::duration<double>(p.boardFirst - p.optionLast).count();
            t.fromEntry = std::chrono::duration<double>(p.boardFirst - entry).count();
        }
        if (write(fds[1], &t, sizeof t) != sizeof t) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    if (child < 0 || read(fds[0], &t, sizeof t) != sizeof t) t = Times();
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return t;
}

void BM_FirstMatch(benchmark::State& state, bool hurried) {
    setenv("MOVRA_SOUNDFONT", SoundFont().c_str(), 1);
    setenv("MOVRA_PROGRAM_FOLDER", MOVRA_SOURCE_DIR, 1);
    double fromEntry = 0;
    for (auto _ : state) {
        if (!MakeCold(SoundFont())) return state.SkipWithError("SoundFont missing (fluid-soundfont-gm)");
        const Times t = FirstMatchInAChild(hurried);
        if (t.wait < 0) return state.SkipWithError("the game did not reach the board");
        state.SetIterationTime(t.wait);
        fromEntry += t.fromEntry;
    }
    state.counters["entry_to_board_s"] = fromEntry / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_FirstMatch, player, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstMatch, hurried, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void Quiet(int, const char*, void*) {}

void BM_LoadAtMatchStart(benchmark::State& state) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, Quiet, nullptr);
    float block[2 * 512];
    for (auto _ : state) {
        if (!MakeCold(SoundFont())) return state.SkipWithError("SoundFont missing (fluid-soundfont-gm)");
        const Clock::time_point start = Clock::now();
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", 44100);
        fluid_synth_t* synth = new_fluid_synth(settings);
        fluid_synth_sfload(synth, SoundFont().c_str(), 1);
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add(player, kTune);
        fluid_player_play(player);
        fluid_synth_write_float(synth, 512, block, 0, 2, block, 1, 2);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        delete_fluid_player(player);
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
}
BENCHMARK(BM_LoadAtMatchStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The synth the library's loader thread makes (the SoundFont read whole
// through its file functions), cold, beside the plain load above.
void BM_LoadAhead(benchmark::State& state) {
    setenv("MOVRA_SOUNDFONT", SoundFont().c_str(), 1);
    for (auto _ : state) {
        if (!MakeCold(SoundFont())) return state.SkipWithError("SoundFont missing (fluid-soundfont-gm)");
        const Clock::time_point start = Clock::now();
        std::unique_ptr<platform::MidiSynth> synth = platform::MidiSynth::Make(44100);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!synth) return state.SkipWithError("the SoundFont did not load");
    }
}
BENCHMARK(BM_LoadAhead)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

class FirstMatchReporter : public RunTimeReporter {
public:
    double Seconds(const std::string& name) const { return RealTime(name) / 1000.0; }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("MOVRA_HOST", "headless", 1);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    benchmark::Initialize(&argc, argv);
    FirstMatchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Seconds("BM_LoadAtMatchStart/iterations:3/manual_time");
    const double ahead = reporter.Seconds("BM_LoadAhead/iterations:3/manual_time");
    std::printf("SoundFont %s, cold\n", SoundFont().c_str());
    if (ahead > 0 && plain > 0)
        std::printf("the loader thread's load: %.3f s, a plain FluidSynth load and first block: %.3f s\n", ahead,
                    plain);
    for (const char* who : {"player", "hurried"}) {
        const double ours = reporter.Seconds(std::string("BM_FirstMatch/") + who + "/iterations:3/manual_time");
        if (ours < 0) continue;
        std::printf("%s: option screen's last frame to the board's first: %.3f s, goal %.1f s: %s\n", who, ours,
                    kGoalSeconds, ours <= kGoalSeconds ? "met" : "MISSED");
        if (plain > 0)
            std::printf("  against a SoundFont loaded at the match's start (%.3f s): %.3f\n", plain, ours / plain);
    }
    return 0;
}
