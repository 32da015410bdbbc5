// The shape walks. Coordinates that the arguments can push past 32 bits
// (centres plus radii, decision values) are 64-bit; steps that cannot reach
// the draw area are passed over in closed form, so the work a shape costs is
// bounded by the area and its own size, never by a radius far outside.
#include "graphics/software/shapes.h"

#include "graphics/shape_walks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/software/raster_triangle.h"
#include "graphics/software/shape_rules.h"

namespace movra::prim {

namespace {

// Calls f with the rule of the layout and mode (Index8 writes the index
// whatever the mode).
template <bool AllowDirect, Layout L, class F>
void ByMode(Mode m, bool direct, F&& f) {
    // At 8 bits only TableRule<Index8, Copy> is built, so the colour index is written whatever the
    // mode or parameter.
    if constexpr (L == Layout::Index8) {
        f(TableRule<L, Mode::Copy>{});
    } else {
        // A direct rule is taken only when the template allows it and the caller asks for it. With
        // AllowDirect false that branch is compiled out, so f is only instantiated with table
        // rules.
        auto pick = [&](auto table, auto dir) {
            if constexpr (AllowDirect) {
                if (direct) return f(dir);
            }
            f(table);
        };
        switch (m) {
            case Mode::Copy: pick(TableRule<L, Mode::Copy>{}, DirectRule<L, Mode::Copy>{}); break;
            case Mode::Alpha: pick(TableRule<L, Mode::Alpha>{}, DirectRule<L, Mode::Alpha>{}); break;
            case Mode::Add: pick(TableRule<L, Mode::Add>{}, DirectRule<L, Mode::Add>{}); break;
            case Mode::Sub: pick(TableRule<L, Mode::Sub>{}, DirectRule<L, Mode::Sub>{}); break;
            case Mode::Mul: pick(TableRule<L, Mode::Mul>{}, DirectRule<L, Mode::Mul>{}); break;
        }
    }
}

// RuleLayout recovers the layout, the mode and whether a rule is direct from the rule type the
// generic lambdas receive. Put, Span and StepLineOn use it to pick the pixel size and fast paths
// at compile time.
template <class R>
struct RuleLayout;
template <Layout L, Mode M>
struct RuleLayout<TableRule<L, M>> {
    static constexpr Layout kL = L;
    static constexpr Mode kM = M;
    static constexpr bool kDirect = false;
};
template <Layout L, Mode M>
struct RuleLayout<DirectRule<L, M>> {
    static constexpr Layout kL = L;
    static constexpr Mode kM = M;
    static constexpr bool kDirect = true;
};

// Prepares the draw's values and calls f with its rule; false when the
// setting writes nothing (modes outside 0 to 4, p = 0, other depths).
template <bool AllowDirect, class F>
bool WithRule(const ShapeSetup& s, uint32_t color, bool direct, ShapeCtx* c, F&& f) {
    // Any depth other than 8, 16 or 32 draws nothing.
    if (s.bits != 8 && s.bits != 16 && s.bits != 32) return false;
    const Layout l = LayoutOf(s.bits, s.format);
    Mode m = Mode::Copy;
    // At 8 bits the mode check is skipped, so every mode and parameter draws. At 16 and 32 bits an
    // unknown mode, or parameter 0 in modes 1 to 3, returns false before any pixel is touched.
    if (l != Layout::Index8 && !ShapeModeOf(s.blendMode, s.blendParam, &m)) return false;
    // ShapeModeOf saw the unclamped parameter; only the weights use the clamped one. Mode 1 with
    // parameter 300 therefore becomes Alpha, not Copy, and runs with p = 255 and q = 0.
    const uint32_t p = (uint32_t)std::clamp<int32_t>(s.blendParam, 0, 255);
    *c = MakeShapeCtx(l, s.format, color, p);
    switch (l) {
        case Layout::Bits32: ByMode<AllowDirect, Layout::Bits32>(m, direct, f); break;
        case Layout::R5G6B5: ByMode<AllowDirect, Layout::R5G6B5>(m, direct, f); break;
        case Layout::R5G5B5: ByMode<AllowDirect, Layout::R5G5B5>(m, direct, f); break;
        case Layout::Other16: ByMode<AllowDirect, Layout::Other16>(m, direct, f); break;
        case Layout::Index8: ByMode<AllowDirect, Layout::Index8>(m, direct, f); break;
    }
    return true;
}

template <class R>
inline void Put(const ShapeCtx& c, const ShapeSurface& m, int64_t x, int64_t y) {
    constexpr Layout L = RuleLayout<R>::kL;
    constexpr int B = kBytes<L>;
    // No bounds check is made here; callers pass coordinates already inside the area.
    uint8_t* d = m.dst + (ptrdiff_t)y * m.pitch + (ptrdiff_t)x * B;
    uint32_t old = 0;
    // The old pixel is read only by rules that read, at the same coordinates in the old surface,
    // which is either the target itself or its read-back copy. Other rules get 0.
    if constexpr (R::kReads) old = Load<L>(m.old + (ptrdiff_t)y * m.oldPitch + (ptrdiff_t)x * B);
    Store<L>(d, R::Apply(c, old));
}

// Pixels x0..x1 of a row, both included.
template <class R>
inline void Span(const ShapeCtx& c, const ShapeSurface& m, int64_t y, int64_t x0, int64_t x1) {
    constexpr Layout L = RuleLayout<R>::kL;
    constexpr Mode M = RuleLayout<R>::kM;
    constexpr int B = kBytes<L>;
    // Both ends are included, so x0 = 3 and x1 = 7 give n = 5.
    const int n = (int)(x1 - x0 + 1);
    uint8_t* d = m.dst + (ptrdiff_t)y * m.pitch + (ptrdiff_t)x0 * B;
    const uint8_t* o = m.old + (ptrdiff_t)y * m.oldPitch + (ptrdiff_t)x0 * B;
    // Copy and table Alpha on the fixed layouts go to the row helpers. These use the pre-scaled
    // packed colour S and weight q, as TableRule does. Direct alpha and every other case falls to
    // the per-pixel loop.
    if constexpr (L == Layout::Bits32 && M == Mode::Copy) {
        FillRow32(reinterpret_cast<uint32_t*>(d), n, c.s);
    } else if constexpr (L == Layout::Bits32 && M == Mode::Alpha && !RuleLayout<R>::kDirect) {
        BlendRow32(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(o), n, c.S, c.q);
    } else if constexpr ((L == Layout::R5G6B5 || L == Layout::R5G5B5) && M == Mode::Copy) {
        FillRow16(reinterpret_cast<uint16_t*>(d), n, (uint16_t)c.s);
    } else if constexpr ((L == Layout::R5G6B5 || L == Layout::R5G5B5) && M == Mode::Alpha && !RuleLayout<R>::kDirect) {
        // Only the 5-6-5 choice changes the constants passed; the other arguments are the same for
        // both fixed 16-bit layouts.
        const bool six = L == Layout::R5G6B5;
        BlendRow16(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(o), n, (uint16_t)c.S,
                   (uint16_t)c.q, six ? 11 : 10, 5, six ? 63 : 31);
    } else {
        for (int i = 0; i < n; ++i) {
            uint32_t old = 0;
            if constexpr (R::kReads) old = Load<L>(o + i * B);
            Store<L>(d + i * B, R::Apply(c, old));
        }
    }
}

inline bool Inside(const Box& a, int64_t x, int64_t y) {
    // The area is half-open: right and bottom are the first columns and rows outside it.
    return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
}

// An outline's pixel, where it lies inside the area.
template <class R>
inline void PutInside(const ShapeCtx& c, const ShapeSurface& m, const Box& a, int64_t x, int64_t y) {
    if (Inside(a, x, y)) Put<R>(c, m, x, y);
}

// A filled shape's span x0..x1 of a row, clipped to the area. The walks reach
// a row more than once; only the first span to reach it is drawn.
template <class R>
inline void MarkedSpan(const ShapeCtx& c, const ShapeSurface& m, const Box& a, uint8_t* marks, int64_t row, int64_t x0,
                       int64_t x1) {
    // xmax is the last column inside, so the clamped span stays within the area.
    const int64_t xmin = a.left, xmax = a.right - 1;
    // The row is checked against the area before marks is indexed, so marks only needs entries up
    // to the area's bottom.
    if (x1 < xmin || x0 > xmax || row < a.top || row >= a.bottom || marks[row]) return;
    // The row is marked before it is drawn, so later spans reaching it are skipped. Without this,
    // the Add, Sub or Alpha rules would be applied twice to the same pixels.
    marks[row] = 1;
    Span<R>(c, m, row, std::max(x0, xmin), std::min(x1, xmax));
}

// ---- circle ----

// The outline (without `marks`) or the filled circle: the walk's steps that
// can reach the area, each drawn as its eight points or its spans.
void Circle(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t r, uint32_t color, uint8_t* marks,
            ShapeCounts* counts) {
    ShapeCtx c;
    const Box& a = s.area;
    const CircleWalk w(r);
    // The steps that can reach the area are found before the rule is chosen. The filled and
    // outline forms keep different step sets, since a fill reaches rows the outline's points do
    // not.
    const std::vector<Interval> keep = marks ? CircleFilledSteps(w, x, y, a) : CircleOutlineSteps(w, x, y, a);
    WithRule<false>(s, color, false, &c, [&](auto rule) {
        using R = decltype(rule);
        auto plot = [&](int64_t px, int64_t py) { PutInside<R>(c, m, a, px, py); };
        auto span = [&](int64_t row, int64_t x0, int64_t x1) { MarkedSpan<R>(c, m, a, marks, row, x0, x1); };
        RunCircle(w, keep, counts, [&](int64_t u, int64_t v, int64_t q) {
            if (marks) {
                span(y + u, x - v, x + v);
                span(y - u, x - v, x + v);
                // The spans at rows y ± v are drawn only when q is non-negative; the marks still
                // stop any row from being drawn twice.
                if (q >= 0) {
                    span(y + v, x - u, x + u);
                    span(y - v, x - u, x + u);
                }
            } else if (u == 0) {
                // With u = 0 the eight-point form would hit the same pixel twice (y + 0 and y -
                // 0), blending it twice in reading modes. Only the four axis points at distance r
                // are plotted.
                plot(x - r, y), plot(x + r, y), plot(x, y + r), plot(x, y - r);
            } else {
                plot(x - v, y + u), plot(x + v, y + u), plot(x - v, y - u), plot(x + v, y - u);
                plot(x - u, y + v), plot(x + u, y + v), plot(x - u, y - v), plot(x + u, y - v);
            }
        });
    });
}

// ---- oval ----

// The outline (without `marks`) or the filled oval, one walk for both: the
// outline plots the four points of every step that moves, the fill draws the
// spans of the steps that move vertically.
void Oval(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t rx, int64_t ry, uint32_t color,
          uint8_t* marks, ShapeCounts* counts) {
    ShapeCtx c;
    const Box& a = s.area;
    WithRule<false>(s, color, false, &c, [&](auto rule) {
        using R = decltype(rule);
        auto plot = [&](int64_t px, int64_t py) { PutInside<R>(c, m, a, px, py); };
        auto span = [&](int64_t row, int64_t x0, int64_t x1) { MarkedSpan<R>(c, m, a, marks, row, x0, x1); };
        OvalWalk w(rx, ry);
        // The centre row is drawn before the walk starts, as a span in the fill or as its two end
        // points in the outline.
        if (marks)
            span(y, x - rx, x + rx);
        else
            plot(x - rx, y), plot(x + rx, y);
        // Each Step updates H and V and reports which one moved. Every step is counted, including
        // the one that ends the walk once H reaches 0 or below.
        for (;;) {
            bool mh, mv;
            w.Step(&mh, &mv);
            if (counts) ++counts->steps;
            if (w.H <= 0) break;
            if (marks) {
                // The fill draws only on vertical moves, so each row pair is reached once per row
                // change rather than once per step.
                if (mv) span(y + w.V, x - w.H, x + w.H), span(y - w.V, x - w.H, x + w.H);
            } else if (mh || mv) {
                plot(x - w.H, y + w.V), plot(x + w.H, y + w.V), plot(x - w.H, y - w.V), plot(x + w.H, y - w.V);
            }
        }
        // After the walk, its last position is drawn: the fill spans rows y ± V, and the outline
        // plots two of that position's points.
        if (marks)
            span(y - w.V, x - w.H, x + w.H), span(y + w.V, x - w.H, x + w.H);
        else
            plot(x + w.H, y - w.V), plot(x - w.H, y + w.V);
    });
}

// A coordinate from the clip's double arithmetic, held where the clamps
// that follow still see its side of the area.
int64_t ToInt64(double v) {
    // NaN fails both comparisons and lands here as -2^62. Values past ±4e18 become ±2^62, which
    // still converts to int64 and stays on the correct side of any area for the clamps in
    // ClipLine.
    if (!(v > -4e18)) return -(int64_t(1) << 62);
    if (!(v < 4e18)) return int64_t(1) << 62;
    return (int64_t)v;
}

}  // namespace

void FillBoxOn(const ShapeSetup& s, const ShapeSurface& m, const Box& box, uint32_t color, bool direct) {
    // An empty or inverted box draws nothing, and no rule is set up.
    if (box.right <= box.left || box.bottom <= box.top) return;
    ShapeCtx c;
    WithRule<true>(s, color, direct, &c, [&](auto rule) {
        using R = decltype(rule);
        for (int y = box.top; y < box.bottom; ++y) Span<R>(c, m, y, box.left, box.right - 1);
    });
}

void PixelOn(const ShapeSetup& s, const ShapeSurface& m, int x, int y, uint32_t color) {
    ShapeCtx c;
    // A single pixel always uses the direct rules whenever the layout has them.
    WithRule<true>(s, color, true, &c, [&](auto rule) { Put<decltype(rule)>(c, m, x, y); });
}

bool SegmentMeetsArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Box& a) {
    const int64_t L = a.left, R = (int64_t)a.right - 1, T = a.top, B = (int64_t)a.bottom - 1;
    // An empty area meets nothing.
    if (R < L || B < T) return false;
    // This bounding-box test settles every case the corner test below cannot. Together they give
    // an exact answer for the segment rather than for the infinite line.
    if (std::max(x1, x2) < L || std::min(x1, x2) > R || std::max(y1, y2) < T || std::min(y1, y2) > B) return false;
    // The differences can span nearly 2^64, and their products need 128 bits.
    const i128 ex = x2 - x1, ey = y2 - y1;
    int pos = 0, neg = 0;
    for (int64_t cx : {L, R})
        for (int64_t cy : {T, B}) {
            // Each corner's cross-product sign tells which side of the line it lies on. The line
            // misses only when all four corners are strictly on one side; a zero means a corner
            // lies on the line, which counts as meeting.
            const i128 f = ex * (cy - y1) - ey * (cx - x1);
            pos += f > 0;
            neg += f < 0;
        }
    return !(pos == 4 || neg == 4);
}

bool ClipLine(const Box& a, int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool truncated, ClippedLine* out) {
    if (!SegmentMeetsArea(x1, y1, x2, y2, a)) return false;
    // For a horizontal line kx is 0, but xAt is never used then. A horizontal segment with y
    // outside the area already failed SegmentMeetsArea, so the y clamps never fire.
    const double kx = y1 != y2 ? double(x2 - x1) / double(y2 - y1) : 0.0;
    const double ky = x1 != x2 ? double(y2 - y1) / double(x2 - x1) : 0.0;
    // cx is the line's x at y = 0, and cy is its y at x = 0.
    double cx = (double)x1 - kx * (double)y1, cy = (double)y1 - ky * (double)x1;
    if (truncated) cx = std::trunc(cx), cy = std::trunc(cy);
    auto yAt = [&](int64_t X) { return ToInt64(std::trunc(cy + ky * (double)X)); };
    auto xAt = [&](int64_t Y) { return ToInt64(std::trunc(kx * (double)Y + cx)); };
    const int64_t left = a.left, right = a.right, top = a.top, bottom = a.bottom;
    // The start moves to its first pixel inside and the end to one pixel outside, x before y, and
    // the y step may move x again. For example, with left 0, the line (-10, 0) to (10, 20) has ky
    // 1 and cy 10, so its start becomes (0, 10).
    if (x1 < left) x1 = left, y1 = yAt(left);
    if (x1 >= right) x1 = right - 1, y1 = yAt(right - 1);
    if (x2 < left) x2 = left - 1, y2 = yAt(left - 1);
    if (x2 >= right) x2 = right, y2 = yAt(right);
    if (y1 < top) y1 = top, x1 = xAt(top);
    if (y1 >= bottom) y1 = bottom - 1, x1 = xAt(bottom - 1);
    if (y2 < top) y2 = top - 1, x2 = xAt(top - 1);
    if (y2 >= bottom) y2 = bottom, x2 = xAt(bottom);
    // The interpolated points can land off by truncation. These clamps keep the start inside the
    // area and the end within one pixel of it, so the int casts below fit.
    x1 = std::clamp<int64_t>(x1, left, right - 1);
    y1 = std::clamp<int64_t>(y1, top, bottom - 1);
    x2 = std::clamp<int64_t>(x2, left - 1, right);
    y2 = std::clamp<int64_t>(y2, top - 1, bottom);
    const int dx = (int)(x2 - x1), dy = (int)(y2 - y1);
    // A line that clips to zero length draws nothing.
    if (dx == 0 && dy == 0) return false;
    out->x1 = (int)x1, out->y1 = (int)y1;
    out->sx = dx < 0 ? -1 : 1;
    out->sy = dy < 0 ? -1 : 1;
    out->dx = dx < 0 ? -dx : dx;
    out->dy = dy < 0 ? -dy : dy;
    return true;
}

Box LineRect(const ClippedLine& l) {
    // A zero length counts as one pixel. For example, sx = -1, x1 = 10 and dx = 4 give left 7 and
    // right 11, covering the pixels 10, 9, 8 and 7 that StepLineOn draws.
    const int w = std::max(l.dx, 1), h = std::max(l.dy, 1);
    Box b;
    b.left = l.sx > 0 ? l.x1 : l.x1 + 1 - w;
    b.right = b.left + w;
    b.top = l.sy > 0 ? l.y1 : l.y1 + 1 - h;
    b.bottom = b.top + h;
    return b;
}

void StepLineOn(const ShapeSetup& s, const ShapeSurface& m, const ClippedLine& l, uint32_t color) {
    ShapeCtx c;
    WithRule<false>(s, color, false, &c, [&](auto rule) {
        using R = decltype(rule);
        constexpr int B = kBytes<RuleLayout<R>::kL>;
        // On a tie, x is the major axis.
        const bool xMajor = l.dx >= l.dy;
        const int n = xMajor ? l.dx : l.dy, minor = xMajor ? l.dy : l.dx;
        const ptrdiff_t stepX = (ptrdiff_t)l.sx * B;
        uint8_t* d = m.dst + (ptrdiff_t)l.y1 * m.pitch + (ptrdiff_t)l.x1 * B;
        const uint8_t* o = m.old + (ptrdiff_t)l.y1 * m.oldPitch + (ptrdiff_t)l.x1 * B;
        const ptrdiff_t dMajor = xMajor ? stepX : l.sy * m.pitch, dMinor = xMajor ? l.sy * m.pitch : stepX;
        const ptrdiff_t oMajor = xMajor ? stepX : l.sy * m.oldPitch, oMinor = xMajor ? l.sy * m.oldPitch : stepX;
        // e gains minor at each pixel, and the pointers take a minor step when e reaches n. For dx
        // = 4 and dy = 2 the minor offsets of the four pixels are 0, 0, 1, 1.
        int e = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t old = 0;
            if constexpr (R::kReads) old = Load<RuleLayout<R>::kL>(o);
            Store<RuleLayout<R>::kL>(d, R::Apply(c, old));
            d += dMajor, o += oMajor;
            e += minor;
            if (e >= n) d += dMinor, o += oMinor, e -= n;
        }
    });
}

void CircleOn(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t r, uint32_t color,
              uint8_t* marks, ShapeCounts* counts) {
    // A negative radius draws nothing; radius 0 still runs the walk.
    if (r < 0) return;
    Circle(s, m, x, y, r, color, marks, counts);
}

void OvalOn(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t rx, int64_t ry, uint32_t color,
            uint8_t* marks, ShapeCounts* counts) {
    // The axes are taken as absolute values. A zero axis, or one over kOvalAxisLimit, draws
    // nothing.
    rx = rx < 0 ? -rx : rx;
    ry = ry < 0 ? -ry : ry;
    if (rx == 0 || ry == 0 || rx > kOvalAxisLimit || ry > kOvalAxisLimit) return;
    Oval(s, m, x, y, rx, ry, color, marks, counts);
}

}  // namespace movra::prim
