// Two runs of the same script with the same seed, each in a process of its
// own, give the same trace of states and the same frames.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "game_run.h"
#include "platform/host/headless.h"

namespace hl = platform::headless;

namespace {

// Folds the bytes into h in order, xor then multiply, so any changed byte of state or pixels
// changes the digest.
uint64_t Mix(uint64_t h, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Presses on a fixed frame pattern through the logo, title, options and
// 1500 frames of play; the digest of every frame's state and pixels.
uint64_t ScriptedDigest() {
    // A fixed seed, overwritten if set, so both children draw the same random sequence.
    setenv("MOVRA_RANDOM_SEED", "777", 1);
    platform::HostPad pad;
    pad.axes = 2, pad.buttons = 4;
    int32_t id = hl::PlugPad(pad);
    GameRun run;
    uint64_t h = 1469598103934665603ull;
    int playFrames = 0;
    run.onFrame = [&](int frame) {
        static const int keys[] = {kKeyRight, kKeyDown, kKeyZ, kKeyLeft, kKeyUp, kKeyZ};
        // Every key and the pad are released first, so only the frame pattern below decides what
        // is held.
        for (int k : keys) hl::KeyByCode(k, false);
        hl::SetPadButton(id, 0, false);
        hl::SetPadAxis(id, 0, 0);
        // For example frame 14 presses keys[(14 / 7) % 6] = keys[2], kKeyZ.
        if (frame % 7 == 0) hl::KeyByCode(keys[(frame / 7) % 6], true);
        if (frame % 11 == 0) hl::SetPadButton(id, 0, true);
        if (frame % 13 == 0) hl::SetPadAxis(id, 0, -32768);
        int state[] = {Game.scene,
                       Game.subState,
                       Game.framesInScene,
                       Play.players[0].roundScore,
                       Play.players[1].roundScore,
                       Play.players[0].chain,
                       Play.timeLeft,
                       Play.currentCard};
        h = Mix(h, state, sizeof state);
        h = Mix(h, Play.messageLines, sizeof Play.messageLines);
        int w = 0, hgt = 0;
        std::vector<uint32_t> pixels = hl::LastFrame(&w, &hgt);
        h = Mix(h, pixels.data(), pixels.size() * 4);
        // Only frames of scene 2 count; returning false ends the run after 1500 of them.
        if (Game.scene == 2) ++playFrames;
        return playFrames < 1500;
    };
    if (run.Start("-disp2 -draw2") != 0) return 0;
    // 0 marks a failed start or a run that never reached 1500 play frames.
    return playFrames >= 1500 ? h : 0;
}

// Forking gives each run a fresh copy of the globals (Game, Play, host state), so the second run
// cannot start from the first's leftovers.
uint64_t DigestInChild() {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        uint64_t h = ScriptedDigest();
        // _exit skips the copied process's exit handlers and test teardown; a short write leaves
        // the parent's read short, so it returns 0.
        if (write(fds[1], &h, sizeof h) != sizeof h) _exit(2);
        _exit(0);
    }
    // The parent drops its write end so read sees end of file if the child dies without writing,
    // instead of waiting forever.
    close(fds[1]);
    uint64_t h = 0;
    if (read(fds[0], &h, sizeof h) != sizeof h) h = 0;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return h;
}

}  // namespace

TEST(RepeatTest, TwoRunsWithOneSeedGiveTheSameTraceAndFrames) {
    uint64_t first = DigestInChild();
    uint64_t second = DigestInChild();
    // Two failed runs both give 0, so equality alone would pass without this check.
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, second);
}
