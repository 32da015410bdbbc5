// Clocks of the platform layer: the millisecond system timer (wrapping at
// 2^32), the performance counter, sleeping and the multimedia timer's
// capabilities. All read the host's clock (virtual on the headless host).
#pragma once
#include <cstdint>

namespace platform {

struct TimeCaps {
    uint32_t periodMin;
    uint32_t periodMax;
};

uint32_t timeGetTime();
bool QueryPerformanceFrequency(int64_t* frequency);
bool QueryPerformanceCounter(int64_t* count);
void Sleep(uint32_t milliseconds);
bool timeGetDevCaps(TimeCaps* caps);
bool timeBeginPeriod(uint32_t period);

}  // namespace platform
