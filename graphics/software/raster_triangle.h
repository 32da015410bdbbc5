// The software triangle rasteriser on memory: 14.18 set-up, scan conversion
// with both span ends drawn and the bottom row left out, texture planes
// recomputed at every row, and one specialised span loop per setting. The
// back-end slot and the quadrilateral drawer call it on locked surfaces; the
// model tests and the benchmark call it on plain buffers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/software/blit_geometry.h"
#include "graphics/software/target_setup.h"
#include "movra.h"

namespace movra::prim {

using movra::blit::Box;

// The screen's settings, and how a flat triangle multiplies.
struct RasterSetup : movra::blit::TargetSetup {
    // A flat triangle in blend mode 4 multiplies like the other shapes; the
    // primitive dispatch leaves it undrawn.
    bool flatMultiply = false;
};

// Vertices in whole pixels and texels. Wider than the public int so that
// texel coordinates scaled by a graph's size keep their value.
struct RasterVertex {
    int64_t x, y, u, v;
};

struct RasterTexture {
    const uint8_t* texels = nullptr;  // texel (0, 0)
    ptrdiff_t pitch = 0;
    uint32_t w = 0, h = 0;
    const uint8_t* alpha = nullptr;  // alpha byte of texel (0, 0), or null
    ptrdiff_t alphaPitch = 0;
    uint32_t key = 0;  // transparent value as a screen pixel
    int trans = 0;
};

// Counts of the work a triangle took, for tests that bound it.
struct RasterCounts {
    uint64_t rows = 0;   // rows handled one by one
    uint64_t jumps = 0;  // runs of rows above the area passed at once
};

// Returns -1 for three collinear vertices, else 0 (also when the setting
// draws nothing). Writes only pixels inside `area`; reads old pixels through
// `back`, which may be `dst` itself.
int RasterTriangleOn(const RasterSetup& s, const RasterVertex v[3], const RasterTexture* tex, uint8_t* dst,
                     ptrdiff_t dstPitch, const uint8_t* back, ptrdiff_t backPitch, uint32_t color,
                     RasterCounts* counts = nullptr);

// One row of a flat fill at 32 bits in blend mode 0 or the alpha blend, the
// vector kernels and the plain loops that check them.
void FillRow32(uint32_t* dst, int n, uint32_t value);
void BlendRow32(uint32_t* dst, const uint32_t* old, int n, uint32_t premul, uint32_t q);
void BlendRow32Plain(uint32_t* dst, const uint32_t* old, int n, uint32_t premul, uint32_t q);
// The same at 16 bits, 5:6:5 (red at 11, green 6 bits) or 5:5:5.
void FillRow16(uint16_t* dst, int n, uint16_t value);
void BlendRow16(uint16_t* dst, const uint16_t* old, int n, uint16_t premul, uint16_t q, int redShift, int greenShift,
                uint16_t greenMask);
void BlendRow16Plain(uint16_t* dst, const uint16_t* old, int n, uint16_t premul, uint16_t q, int redShift,
                     int greenShift, uint16_t greenMask);

}  // namespace movra::prim
