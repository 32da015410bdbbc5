#include "game_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "game/game_state.h"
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

void Observe(void* context) {
    GameRun* run = static_cast<GameRun*>(context);
    if (Game.framesInScene == 0) return;
    if (Game.scene == g_seen.scene && Game.framesInScene == g_seen.framesInScene && LastFrameStart() == g_seen.start)
        return;
    g_seen = Seen{Game.scene, Game.framesInScene, LastFrameStart()};
    int frame = run->framesSeen++;
    bool more = run->onFrame ? run->onFrame(frame) : true;
    if (!more || run->framesSeen >= run->maxFrames) platform::headless::PressCloseButton();
}

}  // namespace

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
        std::string stem = (e.path().parent_path() / e.path().stem()).string();
        std::string whole = e.path().string();
        auto endsWith = [&](const std::string& s) {
            return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
        };
        if (!endsWith(stem) && !endsWith(whole)) fs::create_symlink(e.path(), target);
    }
}

GameRun::~GameRun() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

int GameRun::Start(const char* commandLine) {
    setenv("MOVRA_PROGRAM_FOLDER", folder.c_str(), 1);
    g_seen = Seen{};
    platform::headless::SetPresentObserver(Observe, this);
    int result = WinMain(nullptr, nullptr, commandLine, 1);
    platform::headless::SetPresentObserver(nullptr, nullptr);
    return result;
}
