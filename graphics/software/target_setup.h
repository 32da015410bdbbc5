// What every software drawer reads of the screen it draws to: the depth and
// layout of its pixels, the blend mode and parameter, the bright colour and
// the draw area. The frame's snapshot of the screen holds one, and the
// settings of the graph loops, the shapes and the rasteriser start from it.
#pragma once
#include <cstdint>

#include "graphics/draw_box.h"
#include "movra.h"

namespace movra::blit {

// How pixels are written: the screen's depth and layout, the blend and the
// bright colour.
struct PixelSetup {
    int bits = 32;         // screen bits per pixel
    ColorFormat format{};  // screen format (16-bit layouts)
    int32_t blendMode = 0;
    int32_t blendParam = 255;       // 0..255
    uint32_t bright = 0xFFFFFFFFu;  // none
};

// The same with the area drawing stays inside.
struct TargetSetup : PixelSetup {
    Box area{0, 0, 640, 480};
};

}  // namespace movra::blit
