// The game's small machinery against the stated rules: trackers, options,
// the message log's cut, and the frame counter across the counter's wrap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/game_state.h"
#include "game/input_tracker.h"
#include "game/play_scene.h"
#include "game/win_main.h"

TEST(InputTrackerTest, EdgesAndCountsOfAPressHeldThreeFramesAndReleased) {
    InputTracker t;
    // Traced per frame: edge state is 1 on the first pressed frame, 2 while held, 3 on the release
    // frame and 0 after that; the held count climbs 1, 2, 3 and then resets, and the released
    // count starts at 1 on release.
    const int expectEdge[] = {1, 2, 2, 3, 0};
    const int expectHeld[] = {1, 2, 3, 0, 0};
    const int expectReleased[] = {0, 0, 0, 1, 2};
    const int masks[] = {0x10, 0x10, 0x10, 0, 0};
    for (int i = 0; i < 5; ++i) {
        t.UpdateFromMask(masks[i]);
        EXPECT_TRUE(t.IsEdgeState(4, expectEdge[i])) << i;
        EXPECT_EQ(t.GetFrameCount(4, 1), expectHeld[i]) << i;
        EXPECT_EQ(t.GetFrameCount(4, 0), expectReleased[i]) << i;
    }
    // Bits 0x1 to 0x8 are buttons 0 to 3, all pressed in the same frame, so each one shows a fresh
    // edge.
    t.UpdateFromMask(0x8 | 0x1 | 0x2 | 0x4);
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(t.IsEdgeState(b, 1)) << b;  // up down left right
    // Indices outside the tracker, such as 12 and -1, give 0.
    EXPECT_EQ(t.IsEdgeState(12, 1), 0);
    EXPECT_EQ(t.IsEdgeState(-1, 1), 0);
    EXPECT_EQ(t.IsDown(12), 0);
}

TEST(CommandLineTest, BlankRunsSplitExactMatchesApplyAndTheLaterWins) {
    struct Case {
        const char* line;
        int windowed, drawingPath, syncMode, refresh, depth, log;
    } cases[] = {
        {"", 0, 1, 1, 60, 32, 0},
        {"-disp2   -errlg", 1, 1, 1, 60, 32, 1},
        {"-disp2 -disp1", 0, 1, 1, 60, 32, 0},
        {"-DISP2 -draw2 -dpth1", 0, 0, 1, 60, 16, 0},
        {"-sync3", 0, 1, 1, 0, 32, 0},
        {"-sync3 -sync1", 0, 1, 0, 60, 32, 0},
        {"  -dpth1 -dpth2 -disp2x -disp2 ", 1, 1, 1, 60, 32, 0},
    };
    // Matching is exact and case-sensitive, so "-DISP2" and "-disp2x" change nothing; "-sync3"
    // sets refresh to 0, and a later "-sync1" sets syncMode 0 and refresh 60 again.
    for (const Case& c : cases) {
        // Each case starts from defaults because a line sets only the fields its switches name.
        Game = GameState();
        ApplyCommandLine(c.line);
        EXPECT_EQ(Game.windowed, c.windowed) << c.line;
        EXPECT_EQ(Game.drawingPath, c.drawingPath) << c.line;
        EXPECT_EQ(Game.syncMode, c.syncMode) << c.line;
        EXPECT_EQ(Game.refreshRate, c.refresh) << c.line;
        EXPECT_EQ(Game.colorDepth, c.depth) << c.line;
        EXPECT_EQ(Game.log, c.log) << c.line;
    }
}

// A negative request leaves scene and framesInScene untouched; a real request resets subState and
// framesInScene to 0 and sets requestedScene back to -1.
TEST(SceneRequestTest, NegativeMeansNoneAndTheLastRequestWins) {
    Game = GameState();
    Game.RequestScene(-5);
    Game.framesInScene = 7;
    Game.ApplySceneRequest();
    EXPECT_EQ(Game.scene, 0);
    EXPECT_EQ(Game.framesInScene, 7);
    Game.RequestScene(3);
    Game.RequestScene(1);
    Game.subState = 4;
    Game.ApplySceneRequest();
    EXPECT_EQ(Game.scene, 1);
    EXPECT_EQ(Game.subState, 0);
    EXPECT_EQ(Game.framesInScene, 0);
    EXPECT_EQ(Game.requestedScene, -1);
}

// Shift-JIS: 0x82 0xA0 is one double-byte character.
TEST(MessageLogTest, PiecesEndBeforeADoubleByteCharacterCutByTheFiftiethByte) {
    PlayScene scene;
    std::string clean(120, 'a');
    scene.AddMessage(clean.c_str());
    EXPECT_EQ(std::strlen(scene.messageLines[1]), 50u);
    EXPECT_EQ(std::strlen(scene.messageLines[2]), 50u);
    EXPECT_EQ(std::strlen(scene.messageLines[3]), 20u);

    // 49 single bytes, then double-byte characters: the 50th byte would be
    // the first half of one, so the first piece holds 49 bytes.
    std::string mixed(49, 'b');
    // 49 plus 60 bytes: 49 single bytes, then 25 whole characters (50 bytes), then the last 10
    // bytes.
    for (int i = 0; i < 30; ++i) mixed += "\x82\xA0";
    PlayScene s2;
    s2.AddMessage(mixed.c_str());
    EXPECT_EQ(std::string(s2.messageLines[1]), std::string(49, 'b'));
    std::string middle = s2.messageLines[2];
    EXPECT_EQ(middle.size(), 50u);
    EXPECT_EQ(middle.substr(0, 2), "\x82\xA0");
    EXPECT_EQ(std::strlen(s2.messageLines[3]), 10u);

    // Over 200 bytes: at most four pieces, every line terminated within 50.
    std::string longText(1, 'c');
    // 1 plus 300 bytes is more than four 50-byte pieces can hold, so only the line lengths and the
    // first byte are checked.
    for (int i = 0; i < 150; ++i) longText += "\x82\xA0";
    PlayScene s3;
    s3.AddMessage(longText.c_str());
    for (int i = 0; i < 4; ++i) {
        size_t n = std::strlen(s3.messageLines[i]);
        EXPECT_GT(n, 0u);
        EXPECT_LE(n, 50u);
    }
    EXPECT_EQ(std::string(s3.messageLines[0]).substr(0, 1), "c");

    PlayScene s4;
    s4.AddMessage("");
    // An empty message leaves all four lines empty.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s4.messageLines[i][0], '\0');
}

TEST(FramesPerSecondTest, FirstFrameReportsOneAndPeriodsSurviveTheCounterWrap) {
    ResetFrameLoopCounters();
    // 100000 minus the starting report time of 0 is at least 1000, so the first call reports a
    // count of 1.
    EXPECT_EQ(CountFramesPerSecond(100000), 1);  // the last report time starts at 0
    ResetFrameLoopCounters();
    // Started just below 2^31 and 2^32 milliseconds: 60 frames in every second.
    const uint32_t starts[] = {0x7FFFFC00u, 0xFFFFFC00u};
    for (uint32_t start : starts) {
        ResetFrameLoopCounters();
        int report = 0;
        for (int i = 0; i < 60 * 5; ++i) {
            // Truncated steps of 1000/60 put frame 60 exactly 1000 ms after frame 0; casting
            // through int32_t makes the value negative past 2^31, and the test still expects 60 or
            // 61.
            uint32_t now = start + uint32_t(i * 1000 / 60);
            report = CountFramesPerSecond(int(int32_t(now)));
        }
        EXPECT_TRUE(report == 60 || report == 61) << start << " " << report;
    }
}
