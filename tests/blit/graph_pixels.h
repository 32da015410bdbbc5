// Pixels of graphs and screens through the public lock, as a program would
// write and read them, and alpha bytes straight into a graph's alpha plane.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/draw_state.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/surface_data.h"
#include "model.h"
#include "movra.h"

namespace graphpixels {

// Where the draw target's pixels start in what the lock gives: the front
// buffer of a window is the desktop's, its client area at the target place.
inline uint8_t* Origin(int target, void* bits, int pitch, int bpp) {
    if (target != GetDrawScreenHandle()) return static_cast<uint8_t*>(bits);
    const platform::RECT place = GetDrawState()->TargetPlace;
    return static_cast<uint8_t*>(bits) + (size_t)place.top * pitch + (size_t)place.left * bpp;
}

inline model::Image Read(int target, int w, int h, int bpp) {
    model::Image im;
    im.w = w, im.h = h, im.bpp = bpp;
    im.px.resize((size_t)w * h * bpp);
    int pitch = 0;
    void* bits = nullptr;
    EXPECT_EQ(LockGraphPixels(target, &pitch, &bits), 0);
    if (!bits) return im;
    const uint8_t* origin = Origin(target, bits, pitch, bpp);
    for (int y = 0; y < h; ++y) std::memcpy(&im.px[(size_t)y * w * bpp], origin + (size_t)y * pitch, (size_t)w * bpp);
    UnlockGraphPixels(target);
    return im;
}

// The picture's colours, and its alpha bytes (when it has them) at the
// graph's place in its surface's alpha plane.
inline void Write(int target, const model::Image& im) {
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(target, &pitch, &bits), 0);
    uint8_t* origin = Origin(target, bits, pitch, im.bpp);
    for (int y = 0; y < im.h; ++y)
        std::memcpy(origin + (size_t)y * pitch, &im.px[(size_t)y * im.w * im.bpp], (size_t)im.w * im.bpp);
    UnlockGraphPixels(target);
    if (im.alpha.empty()) return;
    const ImagePart* part = GetImagePartRecord(GetGraphRecord(target)->StorageHandles[0]);
    ASSERT_NE(part, nullptr);
    const SurfaceData* sd = GetSurfaceData(part->Surface);
    ASSERT_NE(sd->AlphaPlane, nullptr);
    for (int y = 0; y < im.h; ++y)
        std::memcpy(sd->AlphaPlane + (size_t)(part->YInSurface + y) * sd->AlphaPitch + part->XInSurface,
                    &im.alpha[(size_t)y * im.w], (size_t)im.w);
}

}  // namespace graphpixels
