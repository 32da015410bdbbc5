// The option screen's device assignment and the frame loop's routing of the
// keyboard and pads to the players; the close box and start-up failure,
// also without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "game_run.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "support/child_run.h"

namespace hl = platform::headless;

namespace {

struct Devices {
    int32_t pad1 = -1, pad2 = -1;
    Devices() {
        platform::HostPad pad;
        pad.axes = 2, pad.buttons = 4, pad.name = "pad one";
        pad1 = hl::PlugPad(pad);
        pad.name = "pad two";
        pad2 = hl::PlugPad(pad);
    }
    ~Devices() {
        hl::UnplugPad(pad1);
        hl::UnplugPad(pad2);
    }
};

// Goes to the option screen, moves to DEVICE and presses left `lefts`
// times (from 1: one press gives 0, two give 2), enters the match, and once
// the board has settled sends each move of `moves` (a device and a
// direction) in its own frame; returns both players' cells afterwards.
struct Move {
    int device;  // 0 keyboard, 1 pad 1, 2 pad 2
    int dx;
};

std::vector<int> PlayWithDevices(int lefts, const std::vector<Move>& moves, int* device) {
    Devices d;
    GameRun run;
    size_t next = 0;
    int settledFrames = 0;
    std::vector<int> cells;
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false), hl::KeyByCode(kKeyUp, false), hl::KeyByCode(kKeyLeft, false);
        hl::KeyByCode(kKeyRight, false);
        hl::SetPadAxis(d.pad1, 0, 0), hl::SetPadAxis(d.pad2, 0, 0);
        int f = Game.framesInScene;
        if (Game.scene == 0 && f == 2) hl::KeyByCode(kKeyZ, true);
        if (Game.scene == 1 && (f == 2 || f == 4)) hl::KeyByCode(kKeyZ, true);
        if (Game.scene == 3 && f >= 20 && f % 2 == 0) {
            int step = (f - 20) / 2;
            if (step == 0)
                hl::KeyByCode(kKeyUp, true);  // WIN wraps up to DEVICE
            else if (step <= lefts)
                hl::KeyByCode(kKeyLeft, true);
            else if (step == lefts + 1)
                hl::KeyByCode(kKeyZ, true);
        }
        if (Game.scene == 2 && Game.subState == 3 && Play.band == 255) {
            if (++settledFrames % 20 == 0) {
                if (next < moves.size()) {
                    const Move& m = moves[next++];
                    if (m.device == 0)
                        hl::KeyByCode(m.dx < 0 ? kKeyLeft : kKeyRight, true);
                    else
                        hl::SetPadAxis(m.device == 1 ? d.pad1 : d.pad2, 0, m.dx < 0 ? -32768 : 32767);
                } else {
                    cells = {Play.players[0].column, Play.players[1].column};
                    return false;
                }
            }
        }
        return Game.framesInScene < 2000;
    };
    EXPECT_EQ(run.Start("-disp2 -draw2"), 0);
    *device = Game.deviceAssignment;
    return cells;
}

}  // namespace

TEST(RoutingTest, AssignmentZeroGivesPlayerOneThePadAndKeyboardAndPlayerTwoPadTwo) {
    int device = -1;
    // Player 1 starts in column 0, player 2 in column 4.
    auto cells = PlayWithDevices(1, {{0, +1}, {1, +1}, {2, -1}}, &device);
    EXPECT_EQ(device, 0);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], 2);
    EXPECT_EQ(cells[1], 3);
}

TEST(RoutingTest, AssignmentTwoGivesPlayerOnePadOneAndPlayerTwoTheKeyboard) {
    int device = -1;
    auto cells = PlayWithDevices(2, {{0, -1}, {1, +1}, {2, +1}}, &device);
    EXPECT_EQ(device, 2);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], 1);  // pad 2 steers nobody
    EXPECT_EQ(cells[1], 3);
}

TEST(CloseBoxTest, EndsTheGameInEveryScene) {
    // Scene and sub-state at which the close box is pressed.
    const int cases[][2] = {{0, 0}, {1, 0}, {3, 0}, {2, 0}, {2, 3}};
    for (const auto& c : cases)  // no frame after the close
        EXPECT_EQ(FramesAfterEnding(c[0], c[1], [] { platform::headless::PressCloseButton(); }), 0)
            << "scene " << c[0] << " sub-state " << c[1];
}

TEST(StartUpFailureTest, ShowsTheBoxAndReturnsMinusOne) {
    hl::FailInputStep(hl::InputStep::CreateObject, -1);
    GameRun run;
    int result = run.Start("-disp2 -draw2");
    hl::ClearInputFaults();
    EXPECT_EQ(result, -1);
    std::vector<std::string> boxes = hl::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(),
              std::string(u8"エラー|ごめんなさいっっ、初期化に失敗しちゃいました…っ"));  // as the host got it
}

// Run by StartUpFailureTest.WithoutADisplayTheGameSaysSoAndEnds in a child
// that has no display to reach and does not ask for the headless host.
TEST(NoDisplayChild, DISABLED_StartUpFailsAtTheWindow) {
    ASSERT_NE(platform::MissingDisplay(), nullptr);
    ASSERT_STREQ(platform::HostName(), "sdl");
    GameRun run;
    EXPECT_EQ(run.Start("-disp2 -errlg"), -1);
    std::ifstream in(run.folder + "/AppLog.txt", std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("ウインドウの作成に失敗しました"), std::string::npos) << log.str();
}

TEST(StartUpFailureTest, WithoutADisplayTheGameSaysSoAndEnds) {
    // A display number no server answers on.
    int free = 90;
    while (free < 200 && (access(("/tmp/.X11-unix/X" + std::to_string(free)).c_str(), F_OK) == 0 ||
                          access(("/tmp/.X" + std::to_string(free) + "-lock").c_str(), F_OK) == 0))
        ++free;
    const std::string none = "MOVRA_HOST= DISPLAY= WAYLAND_DISPLAY=";
    const struct {
        std::string env, named;
    } cases[] = {
        {none, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // Without a runtime folder a Wayland client would add a complaint of its own.
        {"MOVRA_HOST= WAYLAND_DISPLAY= XDG_RUNTIME_DIR= DISPLAY=:" + std::to_string(free),
         "no display: the X display \":" + std::to_string(free) + "\" does not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        const std::string out = RunSelfInChild("NoDisplayChild.*", c.env);
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        EXPECT_NE(out.find("movra: no window: " + c.named), std::string::npos) << out;
        EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
        // The failure box of a host without a display goes to stderr, in UTF-8.
        EXPECT_NE(out.find(u8"エラー: ごめんなさいっっ、初期化に失敗しちゃいました…っ"), std::string::npos) << out;
    }
}

TEST(PlaySceneTest, AnUnknownSubStateRestartsTheScene) {
    GameRun run;
    int setAt = -1;
    std::vector<std::pair<int, int>> after;  // frames in scene, sub-state
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false);
        if (setAt >= 0) {
            after.push_back({Game.framesInScene, Game.subState});
            return after.size() < 3;
        }
        if (Game.scene == 2 && Game.subState == 3 && Game.framesInScene > 100) {
            Game.subState = 9;
            setAt = Game.framesInScene;
            return true;
        }
        if (Game.scene != 2 && Game.framesInScene >= 16 && Game.framesInScene % 2 == 0) hl::KeyByCode(kKeyZ, true);
        return Game.framesInScene < 3000;
    };
    EXPECT_EQ(run.Start("-disp2 -draw2"), 0);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], std::make_pair(setAt + 1, 9));  // the request is made in this frame
    EXPECT_EQ(after[1], std::make_pair(1, 0));          // Init and the fade-in again
    EXPECT_EQ(Game.scene, 2);
}
