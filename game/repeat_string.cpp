// A unit of text repeated into a fixed buffer, or a fallback text.
#include "game/game_resources.h"

#include <string.h>

#include "movra.h"

namespace {

// What the destination holds at most, the terminator included.
const size_t kDestinationBytes = 255;

}  // namespace

void RepeatString(char* destination, int count, const char* unit, const char* fallback) {
    if (!destination) return;
    size_t used = 0;
    if (count > 0) {
        size_t unitLength = unit ? strlen(unit) : 0;
        // Only whole units, so a double-byte character is never cut in two.
        for (int i = 0; i < count && unitLength > 0 && used + unitLength < kDestinationBytes; ++i) {
            memcpy(destination + used, unit, unitLength);
            used += unitLength;
        }
    } else if (fallback) {
        // Cut where a character ends.
        for (size_t i = 0; fallback[i] && i < kDestinationBytes - 1;) {
            size_t width = IsShiftJisLeadByte(fallback + i) && fallback[i + 1] ? 2 : 1;
            if (i + width > kDestinationBytes - 1) break;
            i += width;
            used = i;
        }
        memmove(destination, fallback, used);
    }
    destination[used] = '\0';
}
