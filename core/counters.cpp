// The millisecond and microsecond counters and the local date.
#include <ctime>

#include "core/window_state.h"
#include "movra.h"
#include "platform/system/clock.h"

int GetMsCounter(int) { return int(platform::timeGetTime()); }

// Uses the high-resolution counter when the core state says it exists and has a frequency,
// otherwise the millisecond clock times 1000. For example, a count of 3,000,000 at 10 MHz gives
// 300,000 µs.
int64_t GetUsCounter(int) {
    const auto& st = movra::core::CoreState();
    int64_t count = 0;
    if (st.highResCounter && st.counterFrequency && platform::QueryPerformanceCounter(&count))
        return int64_t(double(count) * 1000000.0 / double(st.counterFrequency));
    return int64_t(platform::timeGetTime()) * 1000;
}

// Fills out[0..5] with the local year, month 1-12, day, hour, minute and second.
int GetLocalDate(int* out) {
    if (!out) return -1;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    out[0] = t.tm_year + 1900;
    out[1] = t.tm_mon + 1;
    out[2] = t.tm_mday;
    out[3] = t.tm_hour;
    out[4] = t.tm_min;
    out[5] = t.tm_sec;
    return 0;
}
