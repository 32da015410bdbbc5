// The game state's values at program start, filled before the entry point runs.
#include "game/game_state.h"

GameState Game;

GameState::GameState() : running(1) {}
