// The platform clocks, read through the host (the headless host's clock is
// virtual), and the real monotonic clock the sdl host uses.
#include "platform/system/clock.h"

#include <cerrno>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "platform/host/host_backends.h"

namespace platform {

namespace real_clock {

// CLOCK_MONOTONIC is not moved by changes to the wall clock; the result is in nanoseconds.
static uint64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Truncated to 32 bits, so the value wraps every 2^32 ms, about 49.7 days.
uint32_t Milliseconds() { return uint32_t(MonotonicNs() / 1000000ull); }
int64_t Frequency() { return 1000000000; }
int64_t Counter() { return int64_t(MonotonicNs()); }
void Sleep(uint32_t milliseconds) {
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // When interrupted, nanosleep writes the time still left into ts, so the loop sleeps only for
    // the remainder.
    while (nanosleep(&ts, &ts) != 0) {}
}

void SleepUntil(int64_t counter) {
    // counter is on the monotonic nanosecond scale of Counter(). An absolute wake-up time keeps
    // interruptions from adding drift.
    if (counter <= 0) return;
    timespec at{time_t(counter / 1000000000), long(counter % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
}

}  // namespace real_clock

uint32_t timeGetTime() { return CurrentHost().Milliseconds(); }

bool QueryPerformanceFrequency(int64_t* frequency) {
    if (!frequency) return false;
    *frequency = CurrentHost().PerformanceFrequency();
    // A host reporting a frequency of 0 makes this return false.
    return *frequency != 0;
}

bool QueryPerformanceCounter(int64_t* count) {
    if (!count) return false;
    *count = CurrentHost().PerformanceCounter();
    return true;
}

void Sleep(uint32_t milliseconds) { CurrentHost().Sleep(milliseconds); }

bool timeGetDevCaps(TimeCaps* caps) {
    if (!caps) return false;
    caps->periodMin = 1;
    caps->periodMax = 1000000;
    return true;
}

// The period is accepted and ignored.
bool timeBeginPeriod(uint32_t) { return true; }

uint64_t ReadCycleCounter() {
#if defined(__x86_64__) || defined(__i386__)
    const Host& host = CurrentHost();
    if (!host.virtualClock) return __rdtsc();
    // Calibrated once: spins for Frequency()/500 ns (2 ms) and counts TSC ticks per second. At 3e9
    // cycles/s, a virtual counter at 1.5 s then reads 4.5e9.
    static const double cyclesPerSecond = [] {
        uint64_t t0 = __rdtsc();
        int64_t c0 = real_clock::Counter();
        while (real_clock::Counter() - c0 < real_clock::Frequency() / 500) {}
        return double(__rdtsc() - t0) * double(real_clock::Frequency()) / double(real_clock::Counter() - c0);
    }();
    return uint64_t(double(host.PerformanceCounter()) * cyclesPerSecond / double(host.PerformanceFrequency()));
#else
    return 0;
#endif
}

}  // namespace platform
