// The game's entry point and its frame counter.
#pragma once

#include <stdint.h>

// Only the command line is read: blank-separated options, later ones win.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
void ApplyCommandLine(const char* commandLine);
// now: the millisecond counter; the frames begun in the last whole second.
int CountFramesPerSecond(int now);
// The millisecond time the last frame began.
uint32_t LastFrameStart();
// Back to the program-start values (for running the game again in one process).
void ResetFrameLoopCounters();
