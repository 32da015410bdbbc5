// The rectangle of the platform layer: left and top inclusive, right and
// bottom exclusive, in pixels.
#pragma once
#include <cstdint>

#include "platform/window/window.h"  // RECT

namespace platform {

inline bool SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (!r) return false;
    *r = RECT{left, top, right, bottom};
    return true;
}

}  // namespace platform
