/*
 * Sets each run up in a fresh temporary folder that links to the source Resource tree, points the
 * game at that folder through MOVRA_PROGRAM_FOLDER, and calls WinMain in this process. For the
 * length of that call, a present observer filters the headless host's presents down to new
 * frame-loop frames and passes each one to onFrame. When onFrame returns false or maxFrames is
 * reached, the observer presses the close button. The file-scope g_seen is reset by every Start
 * and the observer is global, so only one run can be active at a time.
 */
#include "game_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "game/win_main.h"
#include "platform/host/headless.h"

namespace fs = std::filesystem;

namespace {

// The library presents on its own too (start-up, restoring the screen);
// only the frame loop's presents count, each with a new frame in scene.
struct Seen {
    int scene = -1, framesInScene = -1;
    uint32_t start = 0;
} g_seen;

// A present counts only when the scene, framesInScene and frame start differ from the last counted
// one, so a library present that shows no new frame is ignored.
void Observe(void* context) {
    GameRun* run = static_cast<GameRun*>(context);
    if (Game.framesInScene == 0) return;
    if (Game.scene == g_seen.scene && Game.framesInScene == g_seen.framesInScene && LastFrameStart() == g_seen.start)
        return;
    g_seen = Seen{Game.scene, Game.framesInScene, LastFrameStart()};
    int frame = run->framesSeen++;
    bool more = run->onFrame ? run->onFrame(frame) : true;
    // framesSeen is incremented before this check, so with maxFrames 20000 onFrame sees indices 0
    // to 19999 and the close is pressed on the last of them.
    if (!more || run->framesSeen >= run->maxFrames) platform::headless::PressCloseButton();
}

}  // namespace

// mkdtemp fills in the XXXXXX of the local array in place, and the result is copied into folder.
GameRun::GameRun(const char* missing) {
    char pattern[] = "/tmp/game_play_XXXXXX";
    folder = mkdtemp(pattern);
    fs::path source = fs::path(MOVRA_SOURCE_DIR) / "Resource";
    if (!missing) {
        fs::create_directory_symlink(source, fs::path(folder) / "Resource");
        return;
    }
    // Links to every file but the one left out, whose path ends in "missing".
    std::string end = std::string("/") + missing;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        fs::path target = fs::path(folder) / "Resource" / fs::relative(e.path(), source);
        if (e.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        // Both the extensionless path and the full path are tested, so "image/card" drops
        // image/card.png in any extension while "sound/coin.wav" drops only that file; the leading
        // "/" keeps "myimage/card" from matching.
        std::string stem = (e.path().parent_path() / e.path().stem()).string();
        std::string whole = e.path().string();
        auto endsWith = [&](const std::string& s) {
            return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
        };
        // Directories are created as real folders so that single files can be left out of them.
        if (!endsWith(stem) && !endsWith(whole)) fs::create_symlink(e.path(), target);
    }
}

GameRun::~GameRun() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(folder, ignored);
}

int GameRun::Start(const char* commandLine) {
    setenv("MOVRA_PROGRAM_FOLDER", folder.c_str(), 1);
    // Reset so that the first frame of a new run is not mistaken for a repeat of the previous
    // run's last frame.
    g_seen = Seen{};
    platform::headless::SetPresentObserver(Observe, this);
    int result = WinMain(nullptr, nullptr, commandLine, 1);
    // Cleared so that presents after Start returns no longer reach this object.
    platform::headless::SetPresentObserver(nullptr, nullptr);
    return result;
}

int FramesAfterEnding(int scene, int subState, const std::function<void()>& end) {
    namespace hl = platform::headless;
    // Starts from default state rather than whatever a previous run left behind.
    Game = GameState();
    GameRun run;
    int after = -1;
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false);
        if (after >= 0) {
            ++after;
            return after < 50;
        }
        if (Game.scene == scene && Game.subState == subState && Game.framesInScene >= 20) {
            end();
            after = 0;
            return true;
        }
        // Cutting the clock to 1 ends the round by time-up at the next tick, which leads into
        // sub-state 4.
        if (subState == 4 && Game.scene == 2 && Game.subState == 3 && Play.timeLeft > 1) Play.timeLeft = 1;
        // Z goes down on even frames and is released at the top of every callback, which makes
        // fresh press edges; it stops once the target scene is reached so the game stays there.
        if (Game.framesInScene % 2 == 0 && Game.framesInScene >= 16 && Game.scene != scene) hl::KeyByCode(kKeyZ, true);
        return Game.framesInScene < 3000;
    };
    if (run.Start("-disp2 -draw2") != 0) return -2;
    return after;
}
