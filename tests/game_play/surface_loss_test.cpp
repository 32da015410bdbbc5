// Focus loss and desktop changes while the game runs: it waits inside the
// message pump without presenting, then goes on with its state; in full
// screen the pictures are loaded again, and a picture gone by then ends the
// game with status 0 and its name on standard error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/win_main.h"
#include "game_run.h"
#include "platform/host/headless.h"

namespace hl = platform::headless;

namespace {

struct Trace {
    std::vector<uint32_t> starts;
    std::vector<int> framesInScene;
};

// Loses the focus after 100 game frames and gets it back 500 ms later.
Trace RunWithFocusLoss(const char* commandLine, const std::function<void(GameRun&)>& whileAway = nullptr) {
    GameRun run;
    Trace t;
    run.onFrame = [&](int) {
        if (Game.framesInScene == 0 && t.starts.empty()) return true;
        t.starts.push_back(LastFrameStart());
        t.framesInScene.push_back(Game.framesInScene);
        if (t.starts.size() == 100) {
            hl::SetFocus(false);
            if (whileAway) whileAway(run);
            hl::ScheduleAfter(500, [] { hl::SetFocus(true); });
        }
        return t.starts.size() < 160;
    };
    EXPECT_EQ(run.Start(commandLine), 0);
    return t;
}

void ExpectHeldThenGoingOn(const Trace& t) {
    ASSERT_GE(t.starts.size(), 160u);
    EXPECT_GE(t.starts[100] - t.starts[99], 500u);  // nothing ran while away
    for (size_t i = 1; i < t.starts.size(); ++i) {
        if (i != 100) {
            EXPECT_LT(t.starts[i] - t.starts[i - 1], 100u) << i;
        }
        EXPECT_EQ(t.framesInScene[i], t.framesInScene[i - 1] + 1) << i;  // the logo goes on
    }
}

}  // namespace

TEST(FocusTest, InAWindowTheGameWaitsAndGoesOn) { ExpectHeldThenGoingOn(RunWithFocusLoss("-disp2 -draw2")); }

TEST(FocusTest, InFullScreenTheGameWaitsReloadsAndGoesOn) { ExpectHeldThenGoingOn(RunWithFocusLoss("-draw2")); }

TEST(FocusTest, APictureGoneBeforeTheReloadEndsTheGameNamingIt) {
    testing::internal::CaptureStderr();
    GameRun* seen = nullptr;
    Trace t = RunWithFocusLoss("-draw2", [&](GameRun& run) {
        seen = &run;
        // Replace the link to Resource/ by a copy without the wall.
        std::filesystem::path res = std::filesystem::path(run.folder) / "Resource";
        std::filesystem::path source = std::filesystem::read_symlink(res);
        std::filesystem::remove(res);
        std::filesystem::copy(source, res, std::filesystem::copy_options::recursive);
        std::filesystem::remove(res / "image" / "wall.bmp");
    });
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(seen, nullptr);
    EXPECT_LE(t.starts.size(), 101u);  // at most the frame of the reload
    EXPECT_NE(err.find("Resource/image/wall"), std::string::npos) << err;
}

TEST(FocusTest, ADesktopChangeUnderAWindowKeepsThePlay) {
    GameRun run;
    std::vector<int> framesInScene;
    run.onFrame = [&](int) {
        if (Game.framesInScene == 0 && framesInScene.empty()) return true;
        framesInScene.push_back(Game.framesInScene);
        if (framesInScene.size() == 50) hl::ChangeDesktopMode(1280, 1024, 16);
        return framesInScene.size() < 100;
    };
    EXPECT_EQ(run.Start("-disp2 -draw2"), 0);
    ASSERT_EQ(framesInScene.size(), 100u);
    for (size_t i = 1; i < framesInScene.size(); ++i) EXPECT_EQ(framesInScene[i], framesInScene[i - 1] + 1) << i;
    hl::SetDesktop(1024, 768, 32);
}
