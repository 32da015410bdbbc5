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

// The processor's time-stamp counter (0 where there is none). On a virtual
// clock it counts the virtual time at the processor's real cycle rate, so a
// speed measured against the millisecond timer stays true.
uint64_t ReadCycleCounter();

}  // namespace platform
