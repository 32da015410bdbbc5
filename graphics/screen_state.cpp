// The screen record and the blend multiplication table, shared by every drawer.
#include "graphics/screen_state.h"

ScreenState GScreen;
int32_t BlendMulTable[256][256];
