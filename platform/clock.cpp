// Real clocks over CLOCK_MONOTONIC.
#include "platform/clock.h"

#include <ctime>

namespace platform {

static uint64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds from the monotonic clock's own starting point.
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Milliseconds truncated to 32 bits, so it wraps every 2^32 ms (about 49.7 days).
uint32_t timeGetTime() { return uint32_t(MonotonicNs() / 1000000ull); }

bool QueryPerformanceFrequency(int64_t* frequency) {
    *frequency = 1000000000;
    return true;
}

bool QueryPerformanceCounter(int64_t* count) {
    *count = int64_t(MonotonicNs());
    return true;
}

void Sleep(uint32_t milliseconds) {
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in ts, so the loop sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace platform
