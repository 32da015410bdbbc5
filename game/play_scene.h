// The play scene's record: the dealt table, the card slots, both players and
// the round's display state, with the rule operations that work on them.
#pragma once

#include <stdint.h>

#include "game/card_table.h"
#include "game/game_scene.h"

enum {
    kTableCells = 25,  // positions 0-24 of the order are the 5 x 5 table
    kStartCardPosition = 99,
    kTablePatterns = 7,  // ways the dealt cards turn face up
    kMessageLines = 4,
    kMessageLineBytes = 64,
};

struct CardSlot {
    const CardEntry* entries;  // the card's 20 entries in CardTable
    uint8_t onTable;
    uint8_t anyMatch;   // some entry's head is the required kana
    uint8_t mainMatch;  // the same for main names only
    int32_t flip;       // turn-over counter, 0 at rest
};

struct PlayerState {
    int32_t column, row;
    int32_t cursorX, cursorY;  // pixels from the table's top-left corner
    int32_t wins;
    int32_t roundScore, roundScoreShown;
    int32_t matchScore, matchScoreShown;
    int32_t chain, chainShown;
    int32_t bestChain;
    uint8_t ready;
    uint8_t settled;
};

class PlayScene : public GameScene {
public:
    PlayScene();

    int32_t order[100];  // card numbers: table cells row by row, start card at 99
    CardSlot slots[kCardCount];
    PlayerState players[2];
    int32_t popup;
    int32_t popupTimer;
    uint8_t roundOver;
    uint8_t matchOver;
    int32_t winner;
    char messageLines[kMessageLines][kMessageLineBytes];  // line 3 is the newest
    int32_t timeLeft;                                     // frames
    uint8_t noTimeLimit;
    int32_t currentCard, previousCard;
    int32_t currentTurn;
    uint8_t currentFaceUp;
    char currentName[128];
    char requiredKana[4];
    int32_t panelAlpha;
    int32_t band;
    int32_t brightness;
    int32_t WIN;   // rounds needed to win the match
    int32_t TIME;  // minutes per round, 0 for no limit

    void Run() override;
    void Init() override;
    void Draw() override;
    static void DrawCard(int x, int y, int face, int flip, int faceUp);
    static uint8_t drawCounter;  // advanced by every Draw, wrapping at 256

    void Deal();
    static void PlaceTableCards(const int32_t* order, CardSlot* slots, int pattern);
    static int MarkFollowers(const char* requiredKana, const int32_t* order, CardSlot* slots);
    static int StepCardFlips(const int32_t* order, CardSlot* slots);
    int StepBoardAnimation();
    void ShowPopup(int k);
    void AddMessage(const char* text);
    void FadeIn();
    void StartRound();
    void Play();
    void EndRound();
    void ShowRoundResult();
    void EndMatch();
};
