// Whole matches from the game's entry: player 1 on the keyboard, player 2 on
// a pad, a bot that reads the dealt table, and every take checked against
// the scoring arithmetic worked out from the state before it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "game_run.h"
#include "platform/host/headless.h"
#include "play_bot.h"

namespace hl = platform::headless;

namespace {

std::string Joined(const PlayScene& s) {
    std::string all;
    for (int i = 0; i < kMessageLines; ++i) all += s.messageLines[i];
    return all;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What a decide press on the player's cell must do, from the state before it.
struct Expectation {
    bool active = false;
    int player = 0;
    int roundScore[2], matchScore[2], chain[2];
    std::string message;  // expected at the end of the log, or empty
};

Expectation Predict(const PlayScene& s, int player) {
    Expectation e;
    e.active = true;
    e.player = player;
    for (int i = 0; i < 2; ++i) {
        e.roundScore[i] = s.players[i].roundScore;
        e.matchScore[i] = s.players[i].matchScore;
        e.chain[i] = s.players[i].chain;
    }
    const PlayerState& me = s.players[player];
    int c = s.order[5 * me.row + me.column];
    if (!s.slots[c].onTable) return e;  // an empty cell: nothing at all
    int k = FirstMatch(c, s.requiredKana);
    if (k < 0) {
        int p = me.roundScore < 20 ? me.roundScore : 20;
        e.roundScore[player] -= p;
        e.matchScore[player] -= p;
        e.chain[player] = 0;
        return e;
    }
    const CardEntry& entry = CardTable[c][k];
    e.chain[player] += k >= kMainEntries ? 2 : 1;
    e.chain[1 - player] = 0;
    int gain = (e.chain[player] + 1) * 50;
    bool follower = false;
    for (int p = 0; p < kTableCells; ++p) {
        int d = s.order[p];
        if (d != c && s.slots[d].onTable && FirstMatch(d, entry.tail) >= 0) follower = true;
    }
    char text[300];
    if (follower) {
        std::snprintf(text, sizeof text, "次は「%s」の「%s」", entry.name, entry.tail);
    } else {
        gain += 100;
        std::snprintf(text, sizeof text, "最後は「%s」で終了", entry.name);
    }
    e.roundScore[player] += gain;
    e.matchScore[player] += gain;
    e.message = text;
    return e;
}

void Check(const Expectation& e, const PlayScene& s, const char* what) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.players[i].roundScore, e.roundScore[i]) << what << " player " << i;
        EXPECT_EQ(s.players[i].matchScore, e.matchScore[i]) << what << " player " << i;
        EXPECT_EQ(s.players[i].chain, e.chain[i]) << what << " player " << i;
    }
    if (!e.message.empty()) {
        EXPECT_TRUE(EndsWith(Joined(s), e.message)) << what;
    }
}

}  // namespace

// Round 1: player 2 takes a wrong card at 0 points, player 1 takes right
// cards to the round's end (with one press on an emptied cell). Round 2:
// player 2 takes a right card, then wrong ones at 100, 35 and 12 points;
// both press on right cards in one frame; player 1 takes the rest and wins
// the match; both confirm and the title returns. After the last take of a
// round the clock ticks once more, when the board is at rest.
TEST(MatchTest, KeyboardAgainstPadToTheTitle) {
    setenv("MOVRA_RANDOM_SEED", "20240607", 1);
    GameRun run;
    platform::HostPad pad;
    pad.name = "test pad";
    pad.axes = 2;
    pad.buttons = 8;
    Inputs in;
    in.pad = hl::PlugPad(pad);

    int frames = 0, lastScene = -1, lastSub = -1;
    int playFrames = 0, firstSub2 = -1, firstSub3 = -1;
    int round = 0, p1Takes = 0, p2Step = 0;
    bool emptyPressDone = false, bothDone = false, sawLast = false, sawTitleAfterMatch = false;
    bool sawPopup5 = false, sawWinMessage = false;
    // The clock after a last take, and when the round result begins.
    int clockAtLastTake = -1, clockAtResult = -1;
    Expectation pending;
    std::vector<std::string> checks;

    run.onFrame = [&](int) {
        if (Game.framesInScene == 0) return true;
        ++frames;
        in.key = in.button = kNone;
        const PlayScene& s = Play;
        if (pending.active) {
            Check(pending, s, checks.back().c_str());
            pending.active = false;
        }
        if (Game.scene != lastScene && Game.scene == 1 && lastScene == 2) sawTitleAfterMatch = true;
        if (Game.scene == 2 && lastScene == 2 && Game.subState != lastSub) {
            if (Game.subState == 2 && firstSub2 < 0) firstSub2 = Game.framesInScene;
            if (Game.subState == 3 && firstSub3 < 0) firstSub3 = Game.framesInScene;
            if (Game.subState == 3) ++round;
        }
        if (Game.scene == 2 && Game.subState == 3 && s.roundOver == 1 && clockAtLastTake < 0)
            clockAtLastTake = s.timeLeft;
        if (Game.scene == 2 && Game.subState == 4 && clockAtLastTake >= 0 && clockAtResult < 0)
            clockAtResult = s.timeLeft;
        lastScene = Game.scene;
        lastSub = Game.subState;
        if (sawTitleAfterMatch) return false;
        bool even = frames % 2 == 0;

        if (Game.scene == 0 || Game.scene == 1) {
            if (even) in.key = kDecide;
        } else if (Game.scene == 3) {
            if (Game.framesInScene >= 16 && even && !Options.decided) in.key = kDecide;
        } else if (Game.scene == 2) {
            ++playFrames;
            if (s.popup == 5) sawPopup5 = true;
            if (EndsWith(Joined(s), "ＰＬＡＹＥＲ１の勝利！")) sawWinMessage = true;
            if (Game.subState == 4 || Game.subState == 1) {
                // Both confirm on alternate frames.
                if (even)
                    in.key = kDecide;
                else
                    in.button = kDecide;
            } else if (Game.subState == 3 && s.roundOver == 0 && s.band == 255 && even) {
                bool rest = BoardAtRest(s);
                auto act = [&](int player, bool right, const char* what) -> bool {
                    int cell = FindCell(s, player, right);
                    if (cell < 0) return false;
                    const PlayerState& me = s.players[player];
                    Press p = kNone;
                    if (5 * me.row + me.column != cell) {
                        if (me.settled) p = MoveToward(s, player, cell);
                    } else if (me.settled && rest) {
                        p = kDecide;
                        pending = Predict(s, player);
                        checks.push_back(what);
                    }
                    (player == 0 ? in.key : in.button) = p;
                    return p == kDecide;
                };
                if (round == 1) {
                    if (p2Step == 0) {
                        if (act(1, false, "wrong take at 0")) p2Step = 1;
                    } else if (p1Takes == 1 && !emptyPressDone) {
                        if (!rest || !s.players[0].settled) return true;  // stays on the cell just taken
                        in.key = kDecide;                                 // the cell just taken is empty now
                        pending = Predict(s, 0);
                        checks.push_back("press on an empty cell");
                        emptyPressDone = true;
                    } else if (act(0, true, "player 1 right take")) {
                        ++p1Takes;
                        if (pending.message.find("最後は") == 0) sawLast = true;
                    }
                } else if (round == 2) {
                    if (p2Step == 1) {
                        if (act(1, true, "player 2 right take")) p2Step = 2;
                    } else if (p2Step == 2) {
                        if (act(1, false, "wrong take at 100")) p2Step = 3;
                    } else if (p2Step == 3 && rest) {
                        Play.players[1].roundScore = 35;
                        if (act(1, false, "wrong take at 35")) p2Step = 4;
                    } else if (p2Step == 4 && rest) {
                        Play.players[1].roundScore = 12;
                        if (act(1, false, "wrong take at 12")) p2Step = 5;
                    } else if (p2Step == 5 && !bothDone) {
                        // Each on a right card, then both press in one frame.
                        int c1 = FindCell(s, 0, true), c2 = FindCell(s, 1, true);
                        const PlayerState& a = s.players[0];
                        const PlayerState& b = s.players[1];
                        bool there1 = c1 >= 0 && 5 * a.row + a.column == c1;
                        bool there2 = c2 >= 0 && c2 != c1 && 5 * b.row + b.column == c2;
                        if (there1 && there2 && rest && a.settled && b.settled) {
                            in.key = in.button = kDecide;
                            pending = Predict(s, 0);  // player 2's press is not looked at
                            checks.push_back("both press in one frame");
                            bothDone = true;
                        } else {
                            if (!there1 && a.settled && c1 >= 0) in.key = MoveToward(s, 0, c1);
                            int t2 = -1;
                            for (int p = 0; p < kTableCells && t2 < 0; ++p) {
                                int c = s.order[p];
                                if (p != c1 && s.slots[c].onTable && FirstMatch(c, s.requiredKana) >= 0 &&
                                    p != 5 * a.row + a.column)
                                    t2 = p;
                            }
                            if (!there2 && b.settled && t2 >= 0) in.button = MoveToward(s, 1, t2);
                            if (t2 < 0) bothDone = true;  // only one follower: skip this case
                        }
                    } else {
                        act(0, true, "player 1 right take");
                    }
                }
            }
        }
        in.Apply();
        return frames < 60000;
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    hl::UnplugPad(in.pad);

    EXPECT_EQ(firstSub2, 64);  // the fade-in takes 64 frames
    EXPECT_EQ(firstSub3, 65);  // the fresh deal, one frame later
    EXPECT_EQ(round, 2);
    EXPECT_EQ(p2Step, 5);
    EXPECT_TRUE(emptyPressDone);
    EXPECT_TRUE(bothDone);
    EXPECT_TRUE(sawLast);
    // The board turns the taken card at rest first; then the clock ticks once
    // more and the round ends in that frame.
    ASSERT_GE(clockAtLastTake, 0);
    EXPECT_EQ(clockAtResult, clockAtLastTake - 1);
    EXPECT_TRUE(sawPopup5);
    EXPECT_TRUE(sawWinMessage);
    EXPECT_TRUE(sawTitleAfterMatch);
    EXPECT_EQ(Play.players[0].wins, 2);
    EXPECT_EQ(Play.players[1].wins, 0);
}

// TIME 1 and nobody takes: the clock runs 3600 frames once the board is at
// rest, and the next tick ends the round in a draw.
TEST(MatchTest, TimeUpAfter3600RestingFramesIsADraw) {
    GameRun run;
    int frames = 0, ticks = 0, lastTime = -1, zeroAt = -1, endAt = -1;
    bool drawMessage = false, timeUpMessage = false;
    Inputs in;
    in.pad = -1;
    run.onFrame = [&](int) {
        if (Game.framesInScene == 0) return true;
        ++frames;
        in.key = kNone;
        bool even = frames % 2 == 0;
        if (Game.scene == 0 || Game.scene == 1) {
            if (even) in.key = kDecide;
        } else if (Game.scene == 3 && Game.framesInScene >= 16) {
            // Down to TIME, left from 2 to 1, decide: one press every other frame.
            int step = (Game.framesInScene - 16) / 2;
            if (even) in.key = step == 0 ? kDown : step == 1 ? kLeft : kDecide;
        } else if (Game.scene == 2 && Game.subState == 3) {
            if (lastTime >= 0 && Play.timeLeft == lastTime - 1) ++ticks;
            if (Play.timeLeft == 0 && zeroAt < 0) zeroAt = frames;
            lastTime = Play.timeLeft;
        } else if (Game.scene == 2 && Game.subState == 4 && endAt < 0) {
            endAt = frames;
            std::string all = Joined(Play);
            timeUpMessage = all.find("タイム・アップ！") != std::string::npos;
            drawMessage = EndsWith(all, "ＤＲＡＷ　ＧＡＭＥ！");
            return false;
        }
        hl::KeyByCode(kKeyDown, in.key == kDown);
        hl::KeyByCode(kKeyLeft, in.key == kLeft);
        hl::KeyByCode(kKeyZ, in.key == kDecide);
        return frames < 20000;
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    EXPECT_EQ(Play.TIME, 1);
    EXPECT_EQ(ticks, 3600);  // from 3600 down to 0
    EXPECT_EQ(endAt, zeroAt + 1);
    EXPECT_TRUE(timeUpMessage);
    EXPECT_TRUE(drawMessage);
    EXPECT_EQ(Play.players[0].wins, 0);
    EXPECT_EQ(Play.players[1].wins, 0);
}
