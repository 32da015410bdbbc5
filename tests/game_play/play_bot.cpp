/*
 * Drives a bot through the play scene by reading a PlayScene and pressing keys and a pad in the
 * headless host. Inputs::Apply sets one frame's chosen key and pad direction. BoardAtRest holds
 * decisions back until no table card or current card is turning. FindCell picks a table position
 * whose card does or does not match the required kana, and MoveToward gives one step toward it.
 * Positions index order on a five-column grid.
 */
#include "play_bot.h"

#include <cstring>

#include "game_run.h"
#include "platform/host/headless.h"

namespace hl = platform::headless;

void Inputs::Apply() {
    static const int keyCodes[] = {0, kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyZ};
    // Entry 0 pads the table so Press values 1 to 5 index it directly; every key is set each call,
    // so one held last frame is released.
    for (int k = 1; k <= 5; ++k) hl::KeyByCode(keyCodes[k], key == k);
    hl::SetPadAxis(pad, 0, button == kLeft ? -32768 : button == kRight ? 32767 : 0);
    hl::SetPadAxis(pad, 1, button == kUp ? -32768 : button == kDown ? 32767 : 0);
    hl::SetPadButton(pad, 0, button == kDecide);
}

int FirstMatch(int card, const char* kana) {
    for (int k = 0; k < kEntriesPerCard; ++k)
        if (std::strcmp(CardTable[card][k].head, kana) == 0) return k;
    return -1;
}

bool BoardAtRest(const PlayScene& s) {
    for (int p = 0; p < kTableCells; ++p)
        if (s.slots[s.order[p]].flip != 0) return false;
    return s.band == 255 && s.currentFaceUp == 1 && s.currentTurn == 0;
}

int FindCell(const PlayScene& s, int player, bool right) {
    const PlayerState& other = s.players[1 - player];
    for (int p = 0; p < kTableCells; ++p) {
        int c = s.order[p];
        // Position p is row p / 5, column p % 5; the other player's position is never returned.
        if (!s.slots[c].onTable || p == 5 * other.row + other.column) continue;
        if ((FirstMatch(c, s.requiredKana) >= 0) == right) return p;
    }
    return -1;
}

Press MoveToward(const PlayScene& s, int player, int cell) {
    const PlayerState& me = s.players[player];
    const PlayerState& other = s.players[1 - player];
    // For example cell 7 gives column 2, row 1.
    int tc = cell % 5, tr = cell / 5;
    auto blocked = [&](int c, int r) { return other.column == c && other.row == r; };
    // Columns are closed first, then rows, each only when the next square is free.
    if (tc != me.column) {
        int c = me.column + (tc > me.column ? 1 : -1);
        if (!blocked(c, me.row)) return tc > me.column ? kRight : kLeft;
    }
    if (tr != me.row) {
        int r = me.row + (tr > me.row ? 1 : -1);
        if (!blocked(me.column, r)) return tr > me.row ? kDown : kUp;
    }
    // The other player stands in the way: step aside.
    if (tc != me.column) return me.row < 4 ? kDown : kUp;
    // Same column but a blocked row: sidestep right, or left from column 4.
    return tc == me.column && tr == me.row ? kNone : (me.column < 4 ? kRight : kLeft);
    return kNone;
}
