// The rectangle both drawing halves clip to: left and top inclusive, right
// and bottom exclusive.
#pragma once

namespace movra::blit {

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
};

}  // namespace movra::blit
