// The deal: shuffle the deck, lay 25 cards in one of seven turn-over patterns
// and pick the start card, again and again until a main name can follow it.
#include "game/play_scene.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "game/shuffle_ints.h"

// Frames each dealt card waits, in units of 16, before it turns face up.
static int TurnDelay(int pattern, int row, int column) {
    int p = 5 * row + column;
    switch (pattern) {
        case 0: return 12 - abs(12 - p);
        case 1: return 12 - abs(12 - (5 * column + row));
        case 2: return row + 5 * (p % 2);
        case 3: return row + column;
        case 4: return 8 - row - column;
        case 5: return (row % 2 == 0) ? column : 4 - column;
        case 6: return (row % 2 == 0) ? column : 9 - column;
        default: return 0;
    }
}

void PlayScene::PlaceTableCards(const int32_t* order, CardSlot* slots, int pattern) {
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            int c = order[5 * row + column];
            if (c < 0 || c >= kCardCount) continue;
            slots[c].onTable = 1;
            slots[c].flip = 512 + 256 * TurnDelay(pattern, row, column);
        }
    }
}

void PlayScene::Deal() {
    roundOver = 0;
    band = 0;
    timeLeft = TIME * 3600;
    noTimeLimit = TIME == 0 ? 1 : 0;

    static const int start[2][2] = {{0, 0}, {4, 4}};
    for (int i = 0; i < 2; ++i) {
        PlayerState& p = players[i];
        p.column = start[i][0];
        p.row = start[i][1];
        p.cursorX = p.column * 67;
        p.cursorY = p.row * 67;
        p.roundScore = 0;
        p.chain = 0;
        p.ready = 0;
        p.settled = 1;
    }
    for (int k = 0; k < kCardCount; ++k) {
        slots[k].onTable = 0;
        slots[k].anyMatch = 0;
        slots[k].mainMatch = 0;
        slots[k].flip = 0;
    }

    // Cards of an earlier try may keep their on-table byte; only positions
    // 0-24 are read as the table, and the next deal clears them all.
    do {
        for (int i = 0; i < kCardCount; ++i) order[i] = i;
        ShuffleInts(order, kCardCount);
        int pattern = GameRandomUpTo(kTablePatterns - 1);
        PlaceTableCards(order, slots, pattern);
        currentCard = order[kStartCardPosition];
        currentTurn = 256;
        currentFaceUp = 1;
        const CardEntry& first = CardTable[currentCard][0];
        memcpy(currentName, first.name, sizeof currentName);
        currentName[sizeof currentName - 1] = '\0';
        memcpy(requiredKana, first.tail, sizeof requiredKana);
        requiredKana[sizeof requiredKana - 1] = '\0';
    } while (MarkFollowers(requiredKana, order, slots) != 2);

    memset(messageLines, 0, sizeof messageLines);
    char text[256];
    snprintf(text, sizeof text, "まずは「%s」の「%s」", currentName, requiredKana);
    AddMessage(text);
}
