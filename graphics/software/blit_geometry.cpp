// Stretch and rotation geometry. Steps and positions are kept in 64 bits so
// that huge rectangles, scales and positions far off screen cannot overflow;
// within the usual ranges every value equals its 32-bit counterpart.
#include "graphics/software/blit_geometry.h"

#include <algorithm>
#include <cmath>

namespace movra::blit {

namespace {
int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Floor division for a non-negative numerator and positive divisor.
int64_t FloorDiv(int64_t n, int64_t d) { return n / d; }

// Whole pixels of a 14.18 value, truncated toward zero (not a shift).
int64_t Whole18(int64_t v) { return v / 262144; }
}  // namespace

// An edge beyond the area collapses onto its border, so a rectangle wholly outside comes back with
// zero width or height; for example, left -50 and right -10 against an area from 0 to 640 both
// become 0.
Box ClampBox(int64_t left, int64_t top, int64_t right, int64_t bottom, const Box& a) {
    Box b;
    b.left = (int)Clamp64(left, a.left, a.right);
    b.right = (int)Clamp64(right, a.left, a.right);
    b.top = (int)Clamp64(top, a.top, a.bottom);
    b.bottom = (int)Clamp64(bottom, a.top, a.bottom);
    return b;
}

StretchPlan PlanStretch(int x1, int y1, int x2, int y2, int w, int h, const Box& area) {
    StretchPlan p;
    int64_t l = x1, t = y1, r = x2, b = y2;
    // A reversed pair on an axis marks that axis as mirrored. The plan then works on the sorted
    // edges.
    if (l > r) std::swap(l, r), p.mirrorX = true;
    if (t > b) std::swap(t, b), p.mirrorY = true;
    p.x1 = l;
    p.y1 = t;
    p.W = r - l;
    p.H = b - t;
    // A zero-sized rectangle or graph leaves the outcome Empty, with no steps computed.
    if (p.W == 0 || p.H == 0 || w <= 0 || h <= 0) return p;
    if (p.W == w && p.H == h && !p.mirrorX && !p.mirrorY) {
        p.outcome = StretchOutcome::Unscaled;
        return p;
    }
    // The step is destination pixels per graph pixel in 16.16. For example, W 200 over w 100 gives
    // 131072, which is 2.0.
    p.stepX = FloorDiv(p.W * 65536, w);
    p.stepY = FloorDiv(p.H * 65536, h);
    p.clip = ClampBox(l, t, r, b, area);
    p.cw = p.clip.right - p.clip.left;
    p.ch = p.clip.bottom - p.clip.top;
    if (p.cw <= 0 || p.ch <= 0) return p;

    // The offset clipped off the left picks the first graph column and the counter left at it.
    // With lx 5 and stepX 131072, firstCol is 2 and startX is 65536: destination column 5 is the
    // second half of graph column 2.
    int64_t lx = p.clip.left - l, ly = p.clip.top - t;
    p.firstCol = FloorDiv(lx * 65536, p.stepX);
    p.firstRow = FloorDiv(ly * 65536, p.stepY);
    p.startX = p.stepX - (lx * 65536) % p.stepX;
    p.startY = p.stepY - (ly * 65536) % p.stepY;
    int64_t lastCol = FloorDiv((lx + p.cw - 1) * 65536, p.stepX);
    int64_t lastRow = FloorDiv((ly + p.ch - 1) * 65536, p.stepY);
    // The truncated steps keep these below w and h; clamping only guards.
    lastCol = std::min<int64_t>(lastCol, w - 1);
    lastRow = std::min<int64_t>(lastRow, h - 1);
    // On a mirrored axis the sampled range is counted from the graph's far edge.
    p.colLo = (int)(p.mirrorX ? w - 1 - lastCol : p.firstCol);
    p.colHi = (int)(p.mirrorX ? w - 1 - p.firstCol : lastCol);
    p.rowLo = (int)(p.mirrorY ? h - 1 - lastRow : p.firstRow);
    p.rowHi = (int)(p.mirrorY ? h - 1 - p.firstRow : lastRow);
    // A mirrored walk steps by -1, so it starts from the high end.
    p.srcCol = p.mirrorX ? p.colHi : p.colLo;
    p.srcRow = p.mirrorY ? p.rowHi : p.rowLo;
    p.outcome = StretchOutcome::Draw;
    return p;
}

int64_t TruncToInt(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::trunc(v);
    // 9223372036854775807.0 rounds to 2^63 as a double, so >= rejects exactly the values int64_t
    // cannot hold.
    if (v >= 9223372036854775807.0 || v < -9223372036854775808.0) return 0;
    return (int64_t)v;
}

int CornerPixel(int64_t v) { return (int)Clamp64(Whole18(v), -(1 << 30), 1 << 30); }

RotaPlan PlanRota(int x, int y, double scale, double angle, int w, int h, const Box& area) {
    RotaPlan p;
    // 262144 is 2^18, so C and S are the cosine and sine in 14.18.
    const int64_t C = TruncToInt(std::cos(angle) * 262144.0);
    const int64_t S = TruncToInt(std::sin(angle) * 262144.0);
    // Half sizes beyond 2^40 pixels are off any target anyway; the bound
    // keeps the 14.18 products inside 64 bits.
    const int64_t lim = int64_t(1) << 40;
    const int64_t hw = Clamp64(TruncToInt(w * scale * 0.5), -lim, lim);
    const int64_t hh = Clamp64(TruncToInt(h * scale * 0.5), -lim, lim);
    const int64_t px = (int64_t)x * 262144, py = (int64_t)y * 262144;
    // Each corner is the centre plus the half-size offset turned by the angle.
    p.cx[0] = px - hw * C + hh * S;
    p.cy[0] = py - hw * S - hh * C;
    p.cx[1] = px - hw * C - hh * S;
    p.cy[1] = py - hw * S + hh * C;
    p.cx[2] = px + hw * C - hh * S;
    p.cy[2] = py + hw * S + hh * C;
    p.cx[3] = px + hw * C + hh * S;
    p.cy[3] = py + hw * S - hh * C;

    // These are the source steps per destination column, from the inverse rotation shrunk by the
    // scale.
    p.du = TruncToInt((double)C / scale);
    p.dv = TruncToInt((double)-S / scale);

    int64_t minX = *std::min_element(p.cx, p.cx + 4), maxX = *std::max_element(p.cx, p.cx + 4);
    int64_t minY = *std::min_element(p.cy, p.cy + 4), maxY = *std::max_element(p.cy, p.cy + 4);
    // The scan box adds a margin of 2 pixels before and 4 after the corners' whole-pixel extent.
    p.box = ClampBox(Whole18(minX) - 2, Whole18(minY) - 2, Whole18(maxX) + 4, Whole18(maxY) + 4, area);
    if (p.box.left >= p.box.right || p.box.top >= p.box.bottom) return p;

    const int64_t cu = (int64_t)(w >> 1) * 262144, cv = (int64_t)(h >> 1) * 262144;
    const int64_t lx = (int64_t)p.box.left - x;
    // The sum is wrapped through unsigned arithmetic, so an overflow wraps instead of being
    // undefined.
    auto add = [](int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); };
    auto u = [&](int64_t r) { return add(TruncToInt((double)(lx * C + (r - y) * S) / scale), cu); };
    auto v = [&](int64_t r) { return add(TruncToInt((double)((r - y) * C - lx * S) / scale), cv); };
    p.uT = u(p.box.top);
    p.vT = v(p.box.top);
    // The per-row steps split the top-to-bottom change evenly over the rows. n is positive here,
    // and the 128-bit difference cannot overflow.
    const __int128 n = p.box.bottom - p.box.top;
    p.dU = (int64_t)(uint64_t)(((__int128)u(p.box.bottom) - p.uT) / n);
    p.dV = (int64_t)(uint64_t)(((__int128)v(p.box.bottom) - p.vT) / n);
    p.empty = false;
    return p;
}

}  // namespace movra::blit
