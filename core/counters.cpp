// Millisecond and microsecond counters.
#include "movra.h"
#include "platform/clock.h"

int GetMsCounter(int) { return int(platform::timeGetTime()); }

int64_t GetUsCounter(int) {
    int64_t freq = 0, count = 0;
    if (platform::QueryPerformanceFrequency(&freq) && freq && platform::QueryPerformanceCounter(&count))
        return int64_t(double(count) * 1000000.0 / double(freq));
    return int64_t(platform::timeGetTime()) * 1000;
}
