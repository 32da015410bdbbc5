// The game from its entry, headless: scene timings, pacing on the virtual
// clock, and failures, against the frame counts the rules give.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/win_main.h"
#include "game_run.h"
#include "platform/host/headless.h"

namespace hl = platform::headless;

TEST(SceneTimingTest, LogoRuns266FramesAndTheTitle3602BeforeTheLogoReturns) {
    GameRun run;
    std::vector<int> scenes;
    run.onFrame = [&](int) {
        if (Game.framesInScene > 0) scenes.push_back(Game.scene);
        return scenes.size() < 266 + 3602 + 2;
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    ASSERT_GT(scenes.size(), 266u + 3602u);
    for (size_t i = 0; i < scenes.size(); ++i) {
        int expected = i < 266 ? 0 : i < 266 + 3602 ? 1 : 0;
        ASSERT_EQ(scenes[i], expected) << "frame " << i;
    }
}

// Decide on the option screen: its 15-frame fade to white is its last
// frames, and the next frame presented at all is the board's first (the
// tune's start, SoundFont and all, shows no frame of its own in between).
TEST(SceneTimingTest, TheBoardsFirstFrameFollowsTheOptionScreensLastOne) {
    GameRun run;
    int lastOption = -1, firstBoard = -1, boardFramesInScene = -1;
    std::vector<uint32_t> optionPixels, boardPixels;
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false);
        int w = 0, h = 0;
        if (Game.scene == 3 && Game.requestedScene == 2) {
            lastOption = hl::FrameCount();
            optionPixels = hl::LastFrame(&w, &h);
        }
        if (Game.scene == 2) {
            firstBoard = hl::FrameCount();
            boardFramesInScene = Game.framesInScene;
            boardPixels = hl::LastFrame(&w, &h);
            return false;
        }
        if (Game.framesInScene % 2 == 0 && Game.framesInScene >= 16) hl::KeyByCode(kKeyZ, true);
        return Game.framesInScene < 3000;
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    ASSERT_GT(lastOption, 0);
    EXPECT_EQ(firstBoard, lastOption + 1);
    EXPECT_EQ(boardFramesInScene, 1);
    EXPECT_NE(boardPixels, optionPixels);
}

namespace {

// The start times (milliseconds) of the game's frames over about three
// virtual seconds.
std::vector<uint32_t> FrameStarts(const char* commandLine, int refresh, uint64_t clockStart = 0) {
    hl::SetRefreshRate(refresh);
    if (clockStart) hl::SetClockMicroseconds(clockStart);
    GameRun run;
    std::vector<uint32_t> starts;
    run.onFrame = [&](int) {
        if (Game.framesInScene == 0) return true;  // the library's own presents at start-up
        starts.push_back(LastFrameStart());
        return starts.back() - starts.front() < 3000u;
    };
    EXPECT_EQ(run.Start(commandLine), 0);
    return starts;
}

double FramesPerSecond(const std::vector<uint32_t>& t) {
    if (t.size() < 2) return 0;
    return double(t.size() - 1) * 1000.0 / double(uint32_t(t.back() - t.front()));
}

// The figure the frame loop shows: the frames begun in the last period of
// at least a second that ended with a report, from the start times alone.
int ExpectedFigure(const std::vector<uint32_t>& t) {
    uint32_t lastReport = 0;
    int count = 0, report = 0;
    for (uint32_t s : t) {
        ++count;
        if (s - lastReport >= 1000u) lastReport = s, report = count, count = 0;
    }
    return report;
}

}  // namespace

TEST(PacingTest, FullScreenSync2KeepsTheModes60HzOnA240HzDesktop) {
    auto t = FrameStarts("-sync2 -draw2", 240);
    EXPECT_NEAR(FramesPerSecond(t), 60.0, 1.5);
    int figure = ExpectedFigure(t);
    EXPECT_TRUE(figure == 60 || figure == 61) << figure;
    EXPECT_EQ(Game.framesPerSecond, figure);
}

TEST(PacingTest, FullScreenSync3KeepsTheDesktopsRate) {
    auto t = FrameStarts("-sync3 -draw2", 240);
    EXPECT_NEAR(FramesPerSecond(t), 240.0, 12);
}

TEST(PacingTest, WindowSync2FollowsTheDesktop) {
    auto t = FrameStarts("-disp2 -sync2 -draw2", 240);
    EXPECT_NEAR(FramesPerSecond(t), 240.0, 12);
}

TEST(PacingTest, WindowSync1StartsFramesAtLeast16msApart) {
    auto t = FrameStarts("-disp2 -sync1 -draw2", 240);
    ASSERT_GT(t.size(), 150u);
    for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 1], 16u) << i;
}

// The millisecond counter just below 2^31 and 2^32: frames keep coming.
TEST(PacingTest, Sync1RunsAcrossTheSignedWrapOfTheCounter) {
    auto t = FrameStarts("-disp2 -sync1 -draw2", 60, (uint64_t(0x7FFFFFFFu) - 1500) * 1000);
    ASSERT_GT(t.size(), 150u);
    for (size_t i = 1; i < t.size(); ++i) ASSERT_LT(t[i] - t[i - 1], 40u) << i;
}

TEST(PacingTest, Sync1RunsAcrossTheUnsignedWrapOfTheCounter) {
    auto t = FrameStarts("-disp2 -sync1 -draw2", 60, (uint64_t(0xFFFFFFFFu) - 1500) * 1000);
    ASSERT_GT(t.size(), 150u);
    for (size_t i = 1; i < t.size(); ++i) ASSERT_LT(t[i] - t[i - 1], 40u) << i;
}

TEST(FailureTest, AMissingPictureEndsWithStatus0BeforeAnyFrameAndNamesIt) {
    GameRun run("image/card");
    int frames = 0;
    run.onFrame = [&](int) {
        if (Game.framesInScene > 0) ++frames;
        return true;
    };
    testing::internal::CaptureStderr();
    int result = run.Start("-disp2 -draw2");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frames, 0);
    EXPECT_NE(err.find("Resource/image/card"), std::string::npos) << err;
}

TEST(FailureTest, EscEndsTheGameOnTheLogo) {
    GameRun run;
    int frames = 0;
    run.onFrame = [&](int) {
        if (Game.framesInScene > 0 && ++frames == 5) hl::KeyByCode(kKeyEsc, true);
        return frames < 100;
    };
    EXPECT_EQ(run.Start("-disp2 -draw2"), 0);
    EXPECT_EQ(frames, 5);  // the press is read after the pump of the same frame
    hl::KeyByCode(kKeyEsc, false);
}
