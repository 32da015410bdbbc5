// A player bot for the play scene: each frame's masks of the keyboard and a
// virtual pad, and the reading of the dealt table that finds a cell to take.
#pragma once
#include <cstdint>

#include "game/play_scene.h"

enum Press { kNone = 0, kUp, kDown, kLeft, kRight, kDecide };

// Masks of one frame: directions and decide, for the keyboard or the pad.
struct Inputs {
    int32_t pad = -1;
    Press key = kNone, button = kNone;
    void Apply();
};

// The first entry of the card whose head is the kana, or -1.
int FirstMatch(int card, const char* kana);
// Every table card turned, the band in and the current card face up.
bool BoardAtRest(const PlayScene& s);
// A cell whose card lies on the table and is (right) or is not (wrong) a
// follower, away from the other player's cell; -1 when there is none.
int FindCell(const PlayScene& s, int player, bool right);
// One step toward a cell, around the other player's cell.
Press MoveToward(const PlayScene& s, int player, int cell);
