// Clocks of the platform layer: the millisecond system timer (wrapping at
// 2^32), the performance counter and sleeping. The host chosen at start-up
// may replace them with its own (the headless host's virtual clock).
#pragma once
#include <cstdint>

namespace platform {

uint32_t timeGetTime();
bool QueryPerformanceFrequency(int64_t* frequency);
bool QueryPerformanceCounter(int64_t* count);
void Sleep(uint32_t milliseconds);

}  // namespace platform
