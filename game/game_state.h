// The game's one state record. It holds what the game has needed so far:
// the flag that keeps the frame loop turning. Scenes, counters and settings
// join it as the parts of the game that use them arrive.
#ifndef NUMAROKIPE_GAME_STATE_H
#define NUMAROKIPE_GAME_STATE_H

#include <stdint.h>

class GameState {
public:
    GameState();

    uint8_t running;  // the frame loop continues while this is 1
};

extern GameState Game;

#endif
