// The match: fade-in, deal, play, round result and match over, with the
// popup timer, cursor glide and shown values stepping every frame.
#include <stdio.h>
#include <string.h>

#include "game/game_resources.h"
#include "game/game_state.h"
#include "game/input_tracker.h"
#include "game/play_scene.h"
#include "movra.h"

namespace {

InputTracker& TrackerOf(int player) { return player == 0 ? Player1Input : Player2Input; }

int Pressed(int player, int button) { return TrackerOf(player).IsEdgeState(button, 1); }

void Sound(int handle) { PlaySoundHandle(handle, 1, 1); }

int Smaller(int a, int b) { return a < b ? a : b; }

}  // namespace

// The first frame runs Init before the handler; sub-states are 0 fade-in, 1 match over, 2 deal, 3
// play and 4 round result, and any other value requests scene 2. The steps after the switch run
// every frame in every sub-state.
void PlayScene::Run() {
    if (Game.framesInScene == 0) Init();
    switch (Game.subState) {
        case 0: FadeIn(); break;
        case 1: EndMatch(); break;
        case 2: StartRound(); break;
        case 3: Play(); break;
        case 4: ShowRoundResult(); break;
        default: Game.RequestScene(2); break;
    }
    // From ShowPopup's 512 the timer falls 16 a frame to 288, then 1 a frame to 223, then 8 a
    // frame to 0; while it is at 0, popup is cleared.
    if (popupTimer < 224) {
        if (StepToward(&popupTimer, 0, 8)) popup = 0;
    } else if (popupTimer > 288) {
        StepToward(&popupTimer, 0, 16);
    } else {
        StepToward(&popupTimer, 0, 1);
    }
    for (PlayerState& p : players) {
        // Because of the &&, Y moves only after X has arrived, so the cursor glides across first.
        // settled is set only here.
        if (StepToward(&p.cursorX, p.column * 67, 16) && StepToward(&p.cursorY, p.row * 67, 16)) p.settled = 1;
        StepToward(&p.roundScoreShown, p.roundScore, 9);
        StepToward(&p.matchScoreShown, p.matchScore, 9);
        StepToward(&p.chainShown, p.chain, 1);
    }
    Draw();
}

void PlayScene::Init() {
    ChangeBlendMode(0, 0);
    ChangeBrightColor(255, 255, 255);
    panelAlpha = 0;
    brightness = 255;
    for (PlayerState& p : players) {
        p.wins = p.roundScoreShown = p.matchScore = p.matchScoreShown = 0;
        p.chainShown = p.bestChain = 0;
        p.ready = 0;
    }
    for (int k = 0; k < kCardCount; ++k) {
        slots[k].entries = CardTable[k];
        slots[k].onTable = 0;
        slots[k].flip = 0;
        slots[k].anyMatch = slots[k].mainMatch = 0;
    }
    popupTimer = 0;
    matchOver = 0;
    memset(messageLines, 0, sizeof messageLines);
    Deal();
    StartMidiMusic(Resources.musicPath, 3);
}

// Returns 0 while any table card's flip moved this frame, and -1 once all are at rest.
int PlayScene::StepCardFlips(const int32_t* order, CardSlot* slots) {
    int changed = 0;
    for (int p = 0; p < kTableCells; ++p) {
        int c = order[p];
        if (c < 0 || c >= kCardCount) continue;
        int before = slots[c].flip;
        StepToward(&slots[c].flip, 0, 16);
        if (slots[c].flip != before) changed = 1;
    }
    return changed ? 0 : -1;
}

// Returns 0 only once the table flips rest, band is 255 and the current card's turn is 0. A
// face-down current card turns to 0, becomes face up and then turns again from 256.
int PlayScene::StepBoardAnimation() {
    if (currentFaceUp == 0 && StepToward(&currentTurn, 0, 16)) {
        currentFaceUp = 1;
        currentTurn = 256;
    }
    if (StepCardFlips(order, slots) == 0) return -1;
    if (!StepToward(&band, 255, 16)) return -1;
    return StepToward(&currentTurn, 0, 16) ? 0 : -1;
}

void PlayScene::ShowPopup(int k) {
    popup = k;
    popupTimer = 512;
}

void PlayScene::FadeIn() {
    panelAlpha += 4;
    if (panelAlpha > 255) {
        panelAlpha = 255;
        Game.subState = 2;
        ShowPopup(1);
    }
}

void PlayScene::StartRound() {
    Deal();
    Game.subState = 3;
}

// Only a settled cursor moves, one cell per frame, with left taken before right, then up, then
// down.
void PlayScene::Play() {
    if (roundOver == 0 && band == 255) {
        for (int i = 0; i < 2; ++i) {
            PlayerState& p = players[i];
            if (!p.settled) continue;
            int column = p.column, row = p.row;
            if (Pressed(i, kButtonLeft))
                --p.column;
            else if (Pressed(i, kButtonRight))
                ++p.column;
            else if (Pressed(i, kButtonUp))
                --p.row;
            else if (Pressed(i, kButtonDown))
                ++p.row;
            p.column = p.column < 0 ? 0 : p.column > 4 ? 4 : p.column;
            p.row = p.row < 0 ? 0 : p.row > 4 ? 4 : p.row;
            const PlayerState& other = players[1 - i];
            // A move onto the other cursor's cell is undone, so the two never share a cell and no
            // click sounds.
            if (other.column == p.column && other.row == p.row) {
                p.column = column;
                p.row = row;
            }
            if (p.column != column || p.row != row) {
                p.settled = 0;
                Sound(Resources.click);
            }
        }
    }
    // The time limit and card picks wait for the board animation; a round ended on an earlier
    // frame also waits here.
    if (StepBoardAnimation() == -1) return;
    // timeLeft is in frames and counts down only while the board rests; going below 0 ends the
    // round.
    if (!noTimeLimit) {
        --timeLeft;
        if (timeLeft < 0) {
            timeLeft = 0;
            roundOver = 1;
            AddMessage("タイム・アップ！");
        }
    }
    if (roundOver == 1) {
        EndRound();
        return;
    }
    // Player 0 is checked first and a taken card returns at once, so at most one card is taken per
    // frame.
    for (int i = 0; i < 2; ++i) {
        PlayerState& p = players[i];
        if (!Pressed(i, kButtonDecide) || !p.settled) continue;
        int c = order[5 * p.row + p.column];
        if (c < 0 || c >= kCardCount || !slots[c].onTable) continue;
        int k = 0;
        while (k < kEntriesPerCard && strcmp(slots[c].entries[k].head, requiredKana) != 0) ++k;
        // The penalty is at most the round score: a score of 12 loses 12, and a score of 80 loses
        // 20.
        if (k == kEntriesPerCard) {
            Sound(Resources.drop);
            p.chain = 0;
            int penalty = Smaller(20, p.roundScore);
            p.roundScore -= penalty;
            p.matchScore -= penalty;
            continue;
        }
        const CardEntry& entry = slots[c].entries[k];
        // The picked card's tail becomes the kana that the next pick must start with.
        previousCard = currentCard;
        currentCard = c;
        currentTurn = 256;
        currentFaceUp = 0;
        memcpy(currentName, entry.name, sizeof currentName);
        currentName[sizeof currentName - 1] = '\0';
        memcpy(requiredKana, entry.tail, sizeof requiredKana);
        requiredKana[sizeof requiredKana - 1] = '\0';
        slots[c].onTable = 0;
        slots[c].flip = 255;
        // Entries from kMainEntries on add 2 to the chain and the others add 1; for example, chain
        // 0 plus a main entry gives chain 1 and 100 points.
        p.chain += k >= kMainEntries ? 2 : 1;
        p.roundScore += (p.chain + 1) * 50;
        p.matchScore += (p.chain + 1) * 50;
        if (p.chain > p.bestChain) p.bestChain = p.chain;
        players[1 - i].chain = 0;
        // A return of 0 from MarkFollowers ends the round, which adds 100 more points and a
        // closing message.
        roundOver = MarkFollowers(requiredKana, order, slots) == 0 ? 1 : 0;
        // Room for the longest name the table can hold (127 bytes) and the frame.
        char text[256];
        if (!roundOver) {
            snprintf(text, sizeof text, "次は「%s」の「%s」", currentName, requiredKana);
        } else {
            p.roundScore += 100;
            p.matchScore += 100;
            snprintf(text, sizeof text, "最後は「%s」で終了", currentName);
        }
        AddMessage(text);
        Sound(Resources.coin);
        return;
    }
}

// Equal round scores give no win. Cards still on the table are lifted with flip 256, which
// StepCardFlips turns back to 0 in 16 frames.
void PlayScene::EndRound() {
    Game.subState = 4;
    roundOver = 0;
    if (players[0].roundScore > players[1].roundScore) {
        players[0].wins += 1;
        AddMessage("ＰＬＡＹＥＲ１　ポイントアップ！");
    } else if (players[0].roundScore < players[1].roundScore) {
        players[1].wins += 1;
        AddMessage("ＰＬＡＹＥＲ２　ポイントアップ！");
    } else {
        AddMessage("ＤＲＡＷ　ＧＡＭＥ！");
    }
    for (int i = 0; i < 2; ++i) {
        if (players[i].wins >= WIN) {
            matchOver = 1;
            winner = i;
        }
    }
    ShowPopup(matchOver ? 4 : 3);
    for (CardSlot& s : slots) {
        if (s.onTable == 1) {
            s.onTable = 0;
            s.flip = 256;
        }
    }
}

// At match over it waits for the popup timer, then switches to sub-state 1; because it clears the
// ready flags, the rest of this frame returns early.
void PlayScene::ShowRoundResult() {
    if (matchOver == 1) {
        if (popupTimer > 0) return;
        players[0].ready = players[1].ready = 0;
        Game.subState = 1;
        ShowPopup(winner + 5);
        AddMessage(winner == 0 ? "ＰＬＡＹＥＲ１の勝利！" : "ＰＬＡＹＥＲ２の勝利！");
        StopMidiMusic();
    }
    // bothReady holds only on a frame where both players were ready before it began, which is the
    // frame after the second press.
    bool bothReady = true;
    for (int i = 0; i < 2; ++i) {
        if (players[i].ready) continue;
        bothReady = false;
        if (Pressed(i, kButtonDecide)) {
            players[i].ready = 1;
            Sound(Resources.click);
        }
    }
    if (!bothReady) return;
    // At this point a decide press skips the shown round score to 0; otherwise it counts down 199
    // a frame. The next deal waits for the flips, the shown scores and the popup to finish.
    for (int i = 0; i < 2; ++i)
        if (Pressed(i, kButtonDecide)) players[i].roundScoreShown = 0;
    for (PlayerState& p : players) {
        p.roundScore = 0;
        StepToward(&p.roundScoreShown, 0, 199);
    }
    bool settled = StepCardFlips(order, slots) == -1;
    if (settled && players[0].roundScoreShown == 0 && players[1].roundScoreShown == 0 && popupTimer <= 0) {
        players[0].ready = players[1].ready = 0;
        Game.subState = 2;
        ShowPopup(2);
    }
}

// Once both players are ready and the flips rest, brightness fades 8 a frame, reaching 0 from 255
// in 32 frames, and then scene 1 is requested.
void PlayScene::EndMatch() {
    bool bothReady = true;
    for (int i = 0; i < 2; ++i) {
        if (players[i].ready) continue;
        bothReady = false;
        if (Pressed(i, kButtonDecide)) {
            players[i].ready = 1;
            Sound(Resources.click);
        }
    }
    if (!bothReady) return;
    if (StepCardFlips(order, slots) == 0) return;
    memset(messageLines, 0, sizeof messageLines);
    if (StepToward(&brightness, 0, 8)) {
        players[0].ready = players[1].ready = 0;
        Game.RequestScene(1);
    }
}
