// The one WindowSystemState record and the allocator state kept beside it.
#include "core/window_state.h"

namespace movra::core {

WindowSystemState& CoreState() {
    static WindowSystemState state = [] {
        WindowSystemState s{};
        s.windowed = 0;
        return s;
    }();
    return state;
}

MemoryTrackState& MemoryTrack() {
    static MemoryTrackState track{};
    return track;
}

const char* StartUpDirectory() { return AppLog().directory; }

}  // namespace movra::core
