// Cursor moves in the play scene, one frame of presses at a time from a
// placed position: the first pressed direction wins, cells are clamped to
// the table, a move onto the other player's cell (its cell, not where its
// cursor is drawn) is undone without a sound, and only a settled cursor
// moves. Esc ends the game in every scene and sub-state.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/game_resources.h"
#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "game_run.h"
#include "movra.h"
#include "platform/host/headless.h"
#include "play_bot.h"

namespace hl = platform::headless;

namespace {

struct Cell {
    int column, row;
};

struct MoveCase {
    const char* what;
    Cell start[2];
    bool settled[2];  // an unsettled cursor is placed two cells away from where it is drawn
    int keys[2];      // player 1's keys (key codes, 0 none), pressed in the same frame
    Press pad;        // player 2's pad
    Cell expect[2];
    bool click;
};

const MoveCase kMoves[] = {
    {"a plain move right", {{1, 1}, {4, 4}}, {true, true}, {kKeyRight, 0}, kNone, {{2, 1}, {4, 4}}, true},
    {"left and up together move left",
     {{2, 2}, {4, 4}},
     {true, true},
     {kKeyLeft, kKeyUp},
     kNone,
     {{1, 2}, {4, 4}},
     true},
    {"right and down together move right",
     {{2, 2}, {4, 4}},
     {true, true},
     {kKeyDown, kKeyRight},
     kNone,
     {{3, 2}, {4, 4}},
     true},
    {"up and down together move up", {{2, 2}, {4, 4}}, {true, true}, {kKeyDown, kKeyUp}, kNone, {{2, 1}, {4, 4}}, true},
    {"left at the edge stays", {{0, 3}, {4, 4}}, {true, true}, {kKeyLeft, 0}, kNone, {{0, 3}, {4, 4}}, false},
    {"down at the bottom stays", {{2, 4}, {4, 4}}, {true, true}, {kKeyDown, 0}, kNone, {{2, 4}, {4, 4}}, false},
    {"player 2 onto player 1 is undone", {{3, 4}, {4, 4}}, {true, true}, {0, 0}, kLeft, {{3, 4}, {4, 4}}, false},
    {"player 1 onto player 2 is undone",
     {{1, 0}, {2, 0}},
     {true, true},
     {kKeyRight, 0},
     kNone,
     {{1, 0}, {2, 0}},
     false},
    // Player 1 moves first, onto the cell player 2 leaves later in the frame.
    {"player 1 first, then player 2 leaves",
     {{1, 0}, {2, 0}},
     {true, true},
     {kKeyRight, 0},
     kRight,
     {{1, 0}, {3, 0}},
     true},
    // Player 2's cursor is still drawn over (1, 0) but its cell is (3, 0).
    {"the other's cell, not its cursor",
     {{0, 0}, {3, 0}},
     {true, false},
     {kKeyRight, 0},
     kNone,
     {{1, 0}, {3, 0}},
     true},
    {"an unsettled cursor does not move",
     {{2, 2}, {4, 4}},
     {false, true},
     {kKeyRight, 0},
     kNone,
     {{2, 2}, {4, 4}},
     false},
};

void Place(PlayerState& p, Cell c, bool settled) {
    p.column = c.column;
    p.row = c.row;
    // Unsettled: drawn two cells to the left (or right, near the left edge).
    int dx = settled ? 0 : (c.column >= 2 ? -2 : 2);
    p.cursorX = (c.column + dx) * 67;
    p.cursorY = c.row * 67;
    p.settled = settled ? 1 : 0;
}

// The keys of the next frame. Only changes are sent, as a keyboard does:
// each is a message, and the pump takes a few a frame.
struct Keys {
    std::map<int, bool> down;
    void Set(int key, bool on) {
        if (down[key] == on) return;
        down[key] = on;
        hl::KeyByCode(key, on);
    }
    void ReleaseAll(int32_t pad) {
        for (int k : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyZ}) Set(k, false);
        hl::SetPadAxis(pad, 0, 0);
        hl::SetPadAxis(pad, 1, 0);
        hl::SetPadButton(pad, 0, false);
    }
};

}  // namespace

TEST(MovesTest, OneFrameOfPressesFromAPlacedPosition) {
    platform::HostPad padInfo;
    padInfo.name = "test pad";
    padInfo.axes = 2;
    padInfo.buttons = 4;
    int32_t pad = hl::PlugPad(padInfo);

    GameRun run;
    size_t next = 0;
    int phase = 0, wait = 0;
    struct Result {
        Cell cell[2];
        bool settled[2];
        bool click;
    };
    std::vector<Result> results;
    Keys keys;
    run.onFrame = [&](int) {
        keys.ReleaseAll(pad);
        if (Game.scene != 2) {
            int f = Game.framesInScene;
            if (f >= 16 && f % 2 == 0 && !(Game.scene == 3 && Options.decided)) keys.Set(kKeyZ, true);
            return f < 3000;
        }
        if (Game.subState != 3 || !BoardAtRest(Play) || Play.roundOver) return Game.framesInScene < 3000;
        if (next == std::size(kMoves)) return false;
        const MoveCase& m = kMoves[next];
        switch (phase) {
            case 0:  // place both players, then let any sound end
                for (int i = 0; i < 2; ++i) Place(Play.players[i], m.start[i], m.settled[i]);
                phase = 1;
                wait = 0;
                break;
            case 1:
                // Keep the placed cursors where they were put while the sounds end.
                for (int i = 0; i < 2; ++i) Place(Play.players[i], m.start[i], m.settled[i]);
                if (++wait < 12) break;
                EXPECT_FALSE(IsSoundHandlePlaying(Resources.click) == 1) << m.what;
                for (int k : m.keys)
                    if (k) keys.Set(k, true);
                hl::SetPadAxis(pad, 0, m.pad == kLeft ? -32768 : m.pad == kRight ? 32767 : 0);
                hl::SetPadAxis(pad, 1, m.pad == kUp ? -32768 : m.pad == kDown ? 32767 : 0);
                phase = 2;
                break;
            case 2: {
                Result r;
                for (int i = 0; i < 2; ++i) {
                    r.cell[i] = {Play.players[i].column, Play.players[i].row};
                    r.settled[i] = Play.players[i].settled;
                }
                r.click = IsSoundHandlePlaying(Resources.click) == 1;
                results.push_back(r);
                phase = 0;
                ++next;
                break;
            }
        }
        return Game.framesInScene < 6000;
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    hl::UnplugPad(pad);

    ASSERT_EQ(results.size(), std::size(kMoves));
    for (size_t n = 0; n < results.size(); ++n) {
        const MoveCase& m = kMoves[n];
        const Result& r = results[n];
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(r.cell[i].column, m.expect[i].column) << m.what << ", player " << i + 1;
            EXPECT_EQ(r.cell[i].row, m.expect[i].row) << m.what << ", player " << i + 1;
            bool moved = m.expect[i].column != m.start[i].column || m.expect[i].row != m.start[i].row;
            // A move unsettles the cursor for its glide of 67 pixels.
            if (moved) {
                EXPECT_FALSE(r.settled[i]) << m.what << ", player " << i + 1;
            }
        }
        EXPECT_EQ(r.click, m.click) << m.what;
    }
}

TEST(EscTest, EndsTheGameInEveryScene) {
    // Scene and sub-state in which Esc goes down.
    const int cases[][2] = {{0, 0}, {1, 0}, {3, 0}, {2, 0}, {2, 3}, {2, 4}};
    for (const auto& c : cases) {
        // No frame after the press.
        EXPECT_EQ(FramesAfterEnding(c[0], c[1], [] { hl::KeyByCode(kKeyEsc, true); }), 0)
            << "scene " << c[0] << " sub-state " << c[1];
        hl::KeyByCode(kKeyEsc, false);
    }
}
