// Stepping a value toward a target: every fade, zoom and turn of the game,
// and the same on a ring of positions.
#include "game/game_resources.h"

#include <stdint.h>

namespace {

// Wide sums, so a step near the int range lands on the target instead of
// wrapping past it, and a ring as large as the int range still fits.
int64_t Step(int64_t value, int64_t target, int64_t step) {
    if (value < target) {
        value += step;
        if (value >= target) value = target;
    } else if (value > target) {
        value -= step;
        if (value <= target) value = target;
    }
    return value;
}

int64_t Wrap(int64_t value, int64_t n) {
    value %= n;
    return value < 0 ? value + n : value;
}

}  // namespace

int StepToward(int* value, int target, int step) {
    if (!value) return 0;
    int64_t v = Step(*value, target, step);
    if (v < INT32_MIN) v = INT32_MIN;  // only a negative step walks away this far
    if (v > INT32_MAX) v = INT32_MAX;
    *value = int(v);
    return *value == target ? 1 : 0;
}

int StepTowardOnRing(int* value, int target, int step, int n) {
    if (n <= 0) return StepToward(value, target, step);
    if (!value) return 0;
    int64_t v = Wrap(*value, n), t = Wrap(target, n);
    // On equal distances the way that does not wrap is taken.
    int64_t direct = t > v ? t - v : v - t;
    if (direct > n - direct) t += t > v ? -int64_t(n) : int64_t(n);
    v = Step(v, t, step);
    *value = int(Wrap(v, n));
    return v == t ? 1 : 0;
}
