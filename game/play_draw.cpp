// The play screen, redrawn whole every frame from the match state.
#include <stdlib.h>

#include "game/game_resources.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "movra.h"

// Never reset: the glint and the flash come round once every 256 draws.
uint8_t PlayScene::drawCounter = 0;

void PlayScene::DrawCard(int x, int y, int face, int flip, int faceUp) {
    int nearSide = faceUp == 1 ? face : Resources.cardback[0];
    int farSide = faceUp == 1 ? Resources.cardback[0] : face;
    if (flip <= 0) {
        DrawGraph(x, y, nearSide, 1);
        return;
    }
    if (flip >= 256) {
        DrawGraph(x, y, farSide, 1);
        return;
    }
    // Edge-on at 128, so nothing is drawn.
    if (flip == 128) return;
    int w, side;
    if (flip > 128) {
        // Width shrinks toward 128 and grows after it; flip 192 gives w 32, the far side centred
        // at x + 16.
        w = (flip - 128) * 64 / 128;
        side = farSide;
    } else {
        w = (128 - flip) * 64 / 128;
        side = nearSide;
    }
    int left = x + (64 - w) / 2;
    DrawExtendGraph(left, y, left + w, y + 64, side, 1);
}

void PlayScene::Draw() {
    ++drawCounter;
    // Counts 1-7 give glint rows 0, 1, 1, 2, 2, 3, 3; flash runs 1-9 for counts 1-9, choosing
    // light cells 0-8.
    int glintRow = drawCounter < 8 ? (drawCounter / 2) % 4 : 0;
    int flash = drawCounter < 10 ? drawCounter : 0;
    const int* digits = Resources.font + 12 * glintRow;

    ClearDrawTargets();
    ChangeBlendMode(0, 0);
    ChangeBrightColor(brightness, brightness, brightness);
    DrawGraph(0, 0, Resources.wall[0], 0);
    DrawBitmapNumber(digits, Game.framesPerSecond, 3, 605, 0, 11, 0, 0);

    int t = timeLeft;
    // timeLeft is in frames at 60 a second: t 7230 shows 02, 00 and hundredths (30 * 100) / 60 =
    // 50.
    DrawBitmapNumber(digits, (t / 3600) % 100, 2, 276, 10, 11, 0, 0);
    DrawGraph(298, 10, digits[10], 1);
    DrawBitmapNumber(digits, (t / 60) % 60, 2, 309, 10, 11, 0, 1);
    DrawGraph(331, 10, digits[11], 1);
    DrawBitmapNumber(digits, ((t % 60) * 100) / 60, 2, 342, 10, 11, 0, 1);

    // Shade at half the panel alpha is drawn under both player panels.
    ChangeBlendMode(1, panelAlpha / 2);
    DrawGraph(0, 30, Resources.status[0], 1);
    DrawGraph(490, 160, Resources.status[0], 1);
    ChangeBlendMode(1, panelAlpha);
    DrawGraph(0, 30, Resources.status[1], 1);
    DrawGraph(490, 160, Resources.status[2], 1);

    static const int origin[2][2] = {{33, 64}, {523, 194}};
    for (int i = 0; i < 2; ++i) {
        const PlayerState& p = players[i];
        int x0 = origin[i][0], y0 = origin[i][1];
        DrawBitmapNumber(digits, p.roundScoreShown, 5, x0, y0, 10, 0, 0);
        DrawBitmapNumber(digits, p.matchScoreShown, 5, x0, y0 + 40, 10, 0, 0);
        DrawBitmapNumber(digits, p.chainShown, 3, x0, y0 + 80, 10, 0, 0);
        DrawBitmapNumber(digits, p.bestChain, 3, x0 + 52, y0 + 80, 10, 0, 0);
        DrawBitmapNumber(digits, p.wins, 5, x0, y0 + 120, 10, 0, 0);
        if (p.ready) DrawGraph(x0 - 28, y0 + 126, Resources.ok[0], 1);
    }

    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            // Only order positions 0-24 form the table, row-major.
            int c = order[5 * row + column];
            if (c < 0 || c >= kCardCount) continue;
            DrawCard(152 + 67 * column, 30 + 67 * row, Resources.card[c], slots[c].flip, slots[c].onTable);
        }
    }

    if (flash > 0) {
        ChangeBlendMode(2, 255);
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 5; ++column) {
                int c = order[5 * row + column];
                if (c < 0 || c >= kCardCount) continue;
                const CardSlot& s = slots[c];
                // The light shows only on face-up table cards (flip 0) whose main name can follow.
                if (s.mainMatch && s.onTable && s.flip == 0)
                    DrawGraph(152 + 67 * column, 30 + 67 * row, Resources.light[flash - 1], 1);
            }
        }
    }

    // The message strip fades in at two-thirds of band, the cursors and current card at band
    // itself.
    ChangeBlendMode(1, (2 * band) / 3);
    DrawGraph(0, 372, Resources.black[0], 1);
    ChangeBlendMode(1, band);
    for (int i = 0; i < 2; ++i) DrawGraph(152 + players[i].cursorX, 30 + players[i].cursorY, Resources.cursol[i], 1);
    // Past the edge-on point (128) the previous card is drawn, so a turn shows the old card
    // leaving and the new one arriving.
    int shown = currentTurn <= 128 ? currentCard : previousCard;
    if (shown >= 0 && shown < kCardCount) DrawCard(53, 385, Resources.card[shown], currentTurn, currentFaceUp);

    ChangeBlendMode(0, 0);
    // Message text appears only once the band is fully opaque.
    if (band == 255) {
        int y = 375;
        for (int line = 0; line < kMessageLines; ++line) {
            if (messageLines[line][0] == '\0') continue;
            DrawFormattedString(130, y, RgbToScreenColor(255, 255, 255), "%s", messageLines[line]);
            y += 22;
        }
    }

    int T = popupTimer;
    if (popup >= 1 && popup <= 6 && T > 0) {
        // Alpha rises to 256 at T 256 and falls after it; T 128 gives 128.
        ChangeBlendMode(1, 256 - abs(T - 256));
        // Both branches give D 288 at T 224; D 256 at T 256 makes W 640, H 120, placed at (0, 140)
        // in a 640 by 400 area.
        int D = T >= 224 ? 512 - T : 736 - 2 * T;
        int W = 2 * (D * 640 / 512), H = 2 * (D * 120 / 512);
        int x1 = (640 - W) / 2, y1 = (400 - H) / 2;
        DrawExtendGraph(x1, y1, x1 + W, y1 + H, Resources.message[popup - 1], 1);
    }
    // Later drawing starts unblended.
    ChangeBlendMode(0, 0);
}
