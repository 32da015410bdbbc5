// The software shapes on memory: filled box, line, single pixel, circle and
// oval, outline and filled, each a walk over drawing coordinates that hands
// its pixels to the per-pixel rules chosen once per draw. The frame members
// lock surfaces and call these; model tests and the benchmark call them on
// plain buffers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/shape_walks.h"
#include "graphics/software/blit_geometry.h"
#include "graphics/software/target_setup.h"
#include "movra.h"

namespace movra::prim {

using movra::blit::Box;

// Memory of one draw. Both addresses are of drawing coordinate (0, 0): the
// target's pixels and those old pixels are read from (the target itself or
// the read-back copy).
struct ShapeSurface {
    uint8_t* dst = nullptr;
    ptrdiff_t pitch = 0;
    const uint8_t* old = nullptr;
    ptrdiff_t oldPitch = 0;
};

// The screen's settings; the colours the shapes take already carry the
// bright colour, so `bright` is not read. The area is never empty when a
// shape runs.
using ShapeSetup = movra::blit::TargetSetup;

// Fills the box, already clipped to the area, pixel by pixel. `direct` picks
// the per-channel rules (the filled box on other 16-bit layouts).
void FillBoxOn(const ShapeSetup& s, const ShapeSurface& m, const Box& box, uint32_t color, bool direct);

// One pixel inside the area, by the direct rules.
void PixelOn(const ShapeSetup& s, const ShapeSurface& m, int x, int y, uint32_t color);

// A line after its clip: start, absolute lengths and steps.
struct ClippedLine {
    int x1 = 0, y1 = 0;
    int dx = 0, dy = 0;  // absolute
    int sx = 1, sy = 1;
};

// Whether the segment meets the closed box [left, right - 1] x [top,
// bottom - 1], exactly.
bool SegmentMeetsArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Box& area);

// Clips a line to the area: the start to its first pixel inside, the end to
// one pixel outside. Points on the line are found from the slopes in double
// precision; `truncatedIntercepts` truncates the intercepts first, as the
// line array does. False when nothing is left to draw.
bool ClipLine(const Box& area, int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool truncatedIntercepts,
              ClippedLine* out);

// The rectangle a clipped line touches: max(dx, 1) x max(dy, 1) pixels from
// its start in the direction of its steps.
Box LineRect(const ClippedLine& l);

// Steps the clipped line, the start drawn and the end not.
void StepLineOn(const ShapeSetup& s, const ShapeSurface& m, const ClippedLine& l, uint32_t color);

// Circles and ovals. The filled forms take a zeroed mark byte for every
// scanline from 0 to the area's bottom edge.
void CircleOn(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t r, uint32_t color,
              uint8_t* marks, ShapeCounts* counts = nullptr);
void OvalOn(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t rx, int64_t ry, uint32_t color,
            uint8_t* marks, ShapeCounts* counts = nullptr);

}  // namespace movra::prim
