// Construction of the play scene's record: everything zero and every slot
// pointing at its card's entries, so the rules can run before the first Init.
#include "game/play_scene.h"

#include <string.h>

PlayScene::PlayScene() {
    memset(order, 0, sizeof order);
    memset(slots, 0, sizeof slots);
    memset(players, 0, sizeof players);
    popup = popupTimer = 0;
    roundOver = matchOver = 0;
    winner = 0;
    memset(messageLines, 0, sizeof messageLines);
    timeLeft = 0;
    noTimeLimit = 0;
    currentCard = previousCard = 0;
    currentTurn = 0;
    currentFaceUp = 0;
    memset(currentName, 0, sizeof currentName);
    memset(requiredKana, 0, sizeof requiredKana);
    panelAlpha = band = brightness = 0;
    WIN = TIME = 0;
    for (int k = 0; k < kCardCount; ++k) slots[k].entries = CardTable[k];
}
