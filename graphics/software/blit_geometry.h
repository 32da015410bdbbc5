// Geometry of the stretching and rotating drawers: normalised rectangles,
// 16.16 steps with their clipped start counters, and the 14.18 rotation with
// its corners, margin box and row set-up. Pure integer work on numbers.
#pragma once
#include <cstdint>

#include "graphics/draw_box.h"

namespace movra::blit {

// Clamps each edge of r into `area`.
Box ClampBox(int64_t left, int64_t top, int64_t right, int64_t bottom, const Box& area);

enum class StretchOutcome { Draw, Empty, Unscaled };

struct StretchPlan {
    StretchOutcome outcome = StretchOutcome::Empty;
    bool mirrorX = false, mirrorY = false;
    int64_t x1 = 0, y1 = 0, W = 0, H = 0;  // normalised, unclipped
    int64_t stepX = 0, stepY = 0;          // floor(W * 65536 / w), 64-bit
    Box clip{};                            // visible destination rectangle
    int cw = 0, ch = 0;
    int64_t firstCol = 0, firstRow = 0;              // unmirrored graph column/row of the first visible pixel
    int64_t startX = 0, startY = 0;                  // counters at the first visible pixel
    int colLo = 0, colHi = 0, rowLo = 0, rowHi = 0;  // graph pixels sampled, inclusive
    int srcCol = 0, srcRow = 0;                      // graph column/row read first (mirrored when set)
};

// Plans a draw of a w x h graph onto (x1, y1, x2, y2), either order on each
// axis, clipped into `area`.
StretchPlan PlanStretch(int x1, int y1, int x2, int y2, int w, int h, const Box& area);

// Truncates a double toward zero; infinite, NaN and out-of-range values give 0.
int64_t TruncToInt(double v);

struct RotaPlan {
    bool empty = true;
    int64_t cx[4] = {}, cy[4] = {};  // corners, 14.18: top-left, bottom-left, bottom-right, top-right
    Box box{};                       // clipped scan box
    int64_t uT = 0, vT = 0, dU = 0, dV = 0, du = 0, dv = 0;
};

// Plans a rotated draw of a w x h graph centred on (x, y).
RotaPlan PlanRota(int x, int y, double scale, double angle, int w, int h, const Box& area);

// A corner of the plan in whole pixels, truncated toward zero.
int CornerPixel(int64_t v);

}  // namespace movra::blit
