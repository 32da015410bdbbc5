// The shape walks. Coordinates that the arguments can push past 32 bits
// (centres plus radii, decision values) are 64-bit; steps that cannot reach
// the draw area are passed over in closed form, so the work a shape costs is
// bounded by the area and its own size, never by a radius far outside.
#include "graphics/software/shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/software/raster_triangle.h"
#include "graphics/software/shape_rules.h"

namespace movra::prim {

namespace {

using i128 = __int128;

// Calls f with the rule of the layout and mode (Index8 writes the index
// whatever the mode).
template <bool AllowDirect, Layout L, class F>
void ByMode(Mode m, bool direct, F&& f) {
    if constexpr (L == Layout::Index8) {
        f(TableRule<L, Mode::Copy>{});
    } else {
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
    if (s.bits != 8 && s.bits != 16 && s.bits != 32) return false;
    const Layout l = LayoutOf(s.bits, s.format);
    Mode m = Mode::Copy;
    if (l != Layout::Index8 && !ShapeModeOf(s.blendMode, s.blendParam, &m)) return false;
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
    uint8_t* d = m.dst + (ptrdiff_t)y * m.pitch + (ptrdiff_t)x * B;
    uint32_t old = 0;
    if constexpr (R::kReads) old = Load<L>(m.old + (ptrdiff_t)y * m.oldPitch + (ptrdiff_t)x * B);
    Store<L>(d, R::Apply(c, old));
}

// Pixels x0..x1 of a row, both included.
template <class R>
inline void Span(const ShapeCtx& c, const ShapeSurface& m, int64_t y, int64_t x0, int64_t x1) {
    constexpr Layout L = RuleLayout<R>::kL;
    constexpr Mode M = RuleLayout<R>::kM;
    constexpr int B = kBytes<L>;
    const int n = (int)(x1 - x0 + 1);
    uint8_t* d = m.dst + (ptrdiff_t)y * m.pitch + (ptrdiff_t)x0 * B;
    const uint8_t* o = m.old + (ptrdiff_t)y * m.oldPitch + (ptrdiff_t)x0 * B;
    if constexpr (L == Layout::Bits32 && M == Mode::Copy) {
        FillRow32(reinterpret_cast<uint32_t*>(d), n, c.s);
    } else if constexpr (L == Layout::Bits32 && M == Mode::Alpha && !RuleLayout<R>::kDirect) {
        BlendRow32(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(o), n, c.S, c.q);
    } else if constexpr ((L == Layout::R5G6B5 || L == Layout::R5G5B5) && M == Mode::Copy) {
        FillRow16(reinterpret_cast<uint16_t*>(d), n, (uint16_t)c.s);
    } else if constexpr ((L == Layout::R5G6B5 || L == Layout::R5G5B5) && M == Mode::Alpha &&
                         !RuleLayout<R>::kDirect) {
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
    return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
}

// ---- circle ----

// The decision the midpoint walk holds at step u: v is the largest w with
// 2u² + w² + (w - 1)² < 2r² (0 for r = 0) and q = 2(u + 1)² + v² + (v - 1)²
// - 2r², exactly what the step-by-step walk reaches.
int64_t CircleV(int64_t r, int64_t u) {
    if (r == 0) return 0;
    const i128 M = (i128)r * r - (i128)u * u - 1;  // w(w - 1) <= M
    if (M < 0) return 0;
    int64_t w = (int64_t)((1.0L + std::sqrt((long double)(1 + 4 * M))) / 2.0L);
    while (w > 0 && (i128)w * (w - 1) > M) --w;
    while ((i128)(w + 1) * w <= M) ++w;
    return w;
}
int64_t CircleQ(int64_t r, int64_t u, int64_t v) {
    return (int64_t)(2 * (i128)(u + 1) * (u + 1) + (i128)v * v + (i128)(v - 1) * (v - 1) - 2 * (i128)r * r);
}

struct Interval {
    int64_t lo, hi;
};

struct CircleWalk {
    int64_t r;
    int64_t uEnd;  // the last step's u
    explicit CircleWalk(int64_t radius) : r(radius) {
        int64_t lo = 0, hi = r;  // the last u with u <= V(u)
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo + 1) / 2;
            if (mid <= CircleV(r, mid)) lo = mid;
            else hi = mid - 1;
        }
        uEnd = lo;
    }
    // First u in [0, uEnd + 1] with V(u) < v (V never rises with u).
    int64_t FirstBelow(int64_t v) const {
        int64_t lo = 0, hi = uEnd + 1;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (CircleV(r, mid) < v) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    }
    // The steps whose v lies in [vlo, vhi].
    Interval WhereV(int64_t vlo, int64_t vhi) const {
        if (vhi < vlo) return {1, 0};
        return {FirstBelow(vhi + 1), FirstBelow(vlo) - 1};
    }
};

void AddCut(std::vector<Interval>& out, Interval a, Interval b, int64_t uEnd) {
    const Interval c{std::max({a.lo, b.lo, (int64_t)0}), std::min({a.hi, b.hi, uEnd})};
    if (c.lo <= c.hi) out.push_back(c);
}

// Both ways a coordinate offset d from the centre c can land in [lo, hi].
void Offsets(int64_t c, int64_t lo, int64_t hi, Interval out[2]) {
    out[0] = {lo - c, hi - c};
    out[1] = {c - hi, c - lo};
}

std::vector<Interval> Merge(std::vector<Interval> v) {
    std::sort(v.begin(), v.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    std::vector<Interval> out;
    for (const Interval& i : v) {
        if (!out.empty() && i.lo <= out.back().hi + 1) out.back().hi = std::max(out.back().hi, i.hi);
        else out.push_back(i);
    }
    return out;
}

// Runs `step(u, v, q)` over the walk's steps in order, skipping those left
// out of `keep` (all steps when keep is empty and `all` is set).
template <class Step>
void RunCircle(const CircleWalk& w, const std::vector<Interval>& keep, ShapeCounts* counts, Step&& step) {
    for (const Interval& i : keep) {
        int64_t u = i.lo, v = CircleV(w.r, u), q = CircleQ(w.r, u, v);
        for (; u <= i.hi && u <= v; ++u) {
            if (counts) ++counts->steps;
            step(u, v, q);
            if (q >= 0) {
                q += 4 * (u - v) + 10;
                --v;
            } else {
                q += 4 * u + 6;
            }
        }
    }
}

// Small circles walk every step; larger ones only those that can reach the
// area.
bool WalkWhole(const CircleWalk& w, const Box& a) {
    return w.uEnd <= 4 * ((int64_t)(a.right - a.left) + (a.bottom - a.top)) + 64;
}

void CircleOutline(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t r, uint32_t color,
                   ShapeCounts* counts) {
    ShapeCtx c;
    const Box& a = s.area;
    const CircleWalk w(r);
    std::vector<Interval> keep;
    if (WalkWhole(w, a)) {
        keep.push_back({0, w.uEnd});
    } else {
        Interval rowsU[2], colsU[2], rowsV[2], colsV[2];
        Offsets(y, a.top, a.bottom - 1, rowsU);
        Offsets(x, a.left, a.right - 1, colsU);
        for (int i = 0; i < 2; ++i) {
            rowsV[i] = w.WhereV(std::max<int64_t>(rowsU[i].lo, 0), rowsU[i].hi);
            colsV[i] = w.WhereV(std::max<int64_t>(colsU[i].lo, 0), colsU[i].hi);
        }
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                AddCut(keep, rowsU[i], colsV[j], w.uEnd);
                AddCut(keep, colsU[i], rowsV[j], w.uEnd);
            }
        keep.push_back({0, 0});
        keep = Merge(std::move(keep));
    }
    WithRule<false>(s, color, false, &c, [&](auto rule) {
        using R = decltype(rule);
        auto plot = [&](int64_t px, int64_t py) {
            if (Inside(a, px, py)) Put<R>(c, m, px, py);
        };
        RunCircle(w, keep, counts, [&](int64_t u, int64_t v, int64_t) {
            if (u == 0) {
                plot(x - r, y), plot(x + r, y), plot(x, y + r), plot(x, y - r);
                return;
            }
            plot(x - v, y + u), plot(x + v, y + u), plot(x - v, y - u), plot(x + v, y - u);
            plot(x - u, y + v), plot(x + u, y + v), plot(x - u, y - v), plot(x + u, y - v);
        });
    });
}

void CircleFilled(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t r, uint32_t color,
                  uint8_t* marks, ShapeCounts* counts) {
    ShapeCtx c;
    const Box& a = s.area;
    const int64_t xmin = a.left, xmax = a.right - 1, ymin = a.top, ymax = a.bottom - 1;
    const CircleWalk w(r);
    std::vector<Interval> keep;
    if (WalkWhole(w, a)) {
        keep.push_back({0, w.uEnd});
    } else {
        // Spans on rows y ± u reach the columns while v is wide enough.
        Interval rowsU[2];
        Offsets(y, ymin, ymax, rowsU);
        const int64_t vmin = std::max({xmin - x, x - xmax, (int64_t)0});
        const Interval wide = w.WhereV(vmin, r);
        for (const Interval& i : rowsU) AddCut(keep, i, wide, w.uEnd);
        // Spans on rows y ± v come from the last step at each v.
        const int64_t umin = std::max({xmin - x, x - xmax, (int64_t)0});
        for (const Interval& i : rowsU) {
            const int64_t lo = std::max<int64_t>(i.lo, 0), hi = std::min(i.hi, r);
            for (int64_t v = lo; v <= hi; ++v) {
                const int64_t u = w.FirstBelow(v) - 1;
                if (u >= umin && u >= 0 && u <= w.uEnd) keep.push_back({u, u});
            }
        }
        keep.push_back({0, 0});
        keep = Merge(std::move(keep));
    }
    WithRule<false>(s, color, false, &c, [&](auto rule) {
        using R = decltype(rule);
        auto span = [&](int64_t row, int64_t x0, int64_t x1) {
            if (x1 < xmin || x0 > xmax || row < ymin || row > ymax || marks[row]) return;
            marks[row] = 1;
            Span<R>(c, m, row, std::max(x0, xmin), std::min(x1, xmax));
        };
        RunCircle(w, keep, counts, [&](int64_t u, int64_t v, int64_t q) {
            span(y + u, x - v, x + v);
            span(y - u, x - v, x + v);
            if (q >= 0) {
                span(y + v, x - u, x + u);
                span(y - v, x - u, x + u);
            }
        });
    });
}

// ---- oval ----

// The oval's walk over one quarter: the wide stepping (rx >= ry) slows V by
// the accumulator, the tall one H. Runs of steps that move neither are taken
// at once; they change only the accumulator and the decisions.
struct OvalWalk {
    int64_t rx, ry, H, V = 0, A = 0, d1, d2, K;
    bool wide;
    OvalWalk(int64_t x, int64_t y)
        : rx(x), ry(y), H(x), d1(3 - 2 * x), d2(3 - 4 * x), K(x >= y ? x * x / y : y * y / x), wide(x >= y) {}

    // One step, or a run of steps that move nothing. Reports whether H or V
    // changed.
    void Step(bool* movedH, bool* movedV) {
        *movedH = *movedV = false;
        if (wide && d1 < 0) {
            const int64_t j = std::min((-d1 + 4 * V + 1) / (4 * V + 2), (K - 1 - A) / ry);
            if (j >= 1) {
                A += j * ry, d1 += j * (4 * V + 2), d2 += j * 4 * V;
                return;
            }
        } else if (!wide && d1 >= 0 && d2 >= 0 && H >= 1) {
            const int64_t j = std::min({d1 / (4 * H) + 1, d2 / (4 * H - 2) + 1, (K - 1 - A) / rx});
            if (j >= 1) {
                A += j * rx, d1 -= j * 4 * H, d2 += j * (2 - 4 * H);
                return;
            }
        }
        if (wide) {
            if (d1 < 0) {
                A += ry;
                if (A >= K) A -= K, ++V, *movedV = true;
                d1 += 4 * V + 2, d2 += 4 * V;
            } else if (d2 >= 0) {
                --H, *movedH = true;
                d1 -= 4 * H, d2 += 2 - 4 * H;
            } else {
                --H, *movedH = true;
                A += ry;
                if (A >= K) A -= K, ++V, *movedV = true;
                d1 += 4 * (V - H) + 2, d2 += 4 * (V - H) + 2;
            }
        } else {
            if (d1 < 0) {
                ++V, *movedV = true;
                d1 += 4 * V + 2, d2 += 4 * V;
            } else if (d2 >= 0) {
                A += rx;
                if (A >= K) A -= K, --H, *movedH = true;
                d1 -= 4 * H, d2 += 2 - 4 * H;
            } else {
                A += rx;
                if (A >= K) A -= K, --H, *movedH = true;
                ++V, *movedV = true;
                d1 += 4 * (V - H) + 2, d2 += 4 * (V - H) + 2;
            }
        }
    }
};

void OvalOutline(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t rx, int64_t ry,
                 uint32_t color, ShapeCounts* counts) {
    ShapeCtx c;
    const Box& a = s.area;
    WithRule<false>(s, color, false, &c, [&](auto rule) {
        using R = decltype(rule);
        auto plot = [&](int64_t px, int64_t py) {
            if (Inside(a, px, py)) Put<R>(c, m, px, py);
        };
        OvalWalk w(rx, ry);
        plot(x - rx, y), plot(x + rx, y);
        for (;;) {
            bool mh, mv;
            w.Step(&mh, &mv);
            if (counts) ++counts->steps;
            if (w.H <= 0) break;
            if (mh || mv) {
                plot(x - w.H, y + w.V), plot(x + w.H, y + w.V), plot(x - w.H, y - w.V), plot(x + w.H, y - w.V);
            }
        }
        plot(x + w.H, y - w.V), plot(x - w.H, y + w.V);
    });
}

void OvalFilled(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t rx, int64_t ry,
                uint32_t color, uint8_t* marks, ShapeCounts* counts) {
    ShapeCtx c;
    const Box& a = s.area;
    const int64_t L = a.left, R = a.right - 1, T = a.top, B = a.bottom - 1;
    WithRule<false>(s, color, false, &c, [&](auto rule) {
        using Ru = decltype(rule);
        auto span = [&](int64_t row, int64_t x0, int64_t x1) {
            if (x1 < L || x0 > R || row < T || row > B || marks[row]) return;
            marks[row] = 1;
            Span<Ru>(c, m, row, std::max(x0, L), std::min(x1, R));
        };
        OvalWalk w(rx, ry);
        span(y, x - rx, x + rx);
        for (;;) {
            bool mh, mv;
            w.Step(&mh, &mv);
            if (counts) ++counts->steps;
            if (w.H <= 0) break;
            if (mv) span(y + w.V, x - w.H, x + w.H), span(y - w.V, x - w.H, x + w.H);
        }
        span(y - w.V, x - w.H, x + w.H), span(y + w.V, x - w.H, x + w.H);
    });
}

// A coordinate from the clip's double arithmetic, held where the clamps
// that follow still see its side of the area.
int64_t ToInt64(double v) {
    if (!(v > -4e18)) return -(int64_t(1) << 62);
    if (!(v < 4e18)) return int64_t(1) << 62;
    return (int64_t)v;
}

}  // namespace

void FillBoxOn(const ShapeSetup& s, const ShapeSurface& m, const Box& box, uint32_t color, bool direct) {
    if (box.right <= box.left || box.bottom <= box.top) return;
    ShapeCtx c;
    WithRule<true>(s, color, direct, &c, [&](auto rule) {
        using R = decltype(rule);
        for (int y = box.top; y < box.bottom; ++y) Span<R>(c, m, y, box.left, box.right - 1);
    });
}

void PixelOn(const ShapeSetup& s, const ShapeSurface& m, int x, int y, uint32_t color) {
    ShapeCtx c;
    WithRule<true>(s, color, true, &c, [&](auto rule) { Put<decltype(rule)>(c, m, x, y); });
}

bool SegmentMeetsArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Box& a) {
    const int64_t L = a.left, R = (int64_t)a.right - 1, T = a.top, B = (int64_t)a.bottom - 1;
    if (R < L || B < T) return false;
    if (std::max(x1, x2) < L || std::min(x1, x2) > R || std::max(y1, y2) < T || std::min(y1, y2) > B) return false;
    const i128 ex = x2 - x1, ey = y2 - y1;
    int pos = 0, neg = 0;
    for (int64_t cx : {L, R})
        for (int64_t cy : {T, B}) {
            const i128 f = ex * (cy - y1) - ey * (cx - x1);
            pos += f > 0;
            neg += f < 0;
        }
    return !(pos == 4 || neg == 4);
}

bool ClipLine(const Box& a, int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool truncated, ClippedLine* out) {
    if (!SegmentMeetsArea(x1, y1, x2, y2, a)) return false;
    const double kx = y1 != y2 ? double(x2 - x1) / double(y2 - y1) : 0.0;
    const double ky = x1 != x2 ? double(y2 - y1) / double(x2 - x1) : 0.0;
    double cx = (double)x1 - kx * (double)y1, cy = (double)y1 - ky * (double)x1;
    if (truncated) cx = std::trunc(cx), cy = std::trunc(cy);
    auto yAt = [&](int64_t X) { return ToInt64(std::trunc(cy + ky * (double)X)); };
    auto xAt = [&](int64_t Y) { return ToInt64(std::trunc(kx * (double)Y + cx)); };
    const int64_t left = a.left, right = a.right, top = a.top, bottom = a.bottom;
    if (x1 < left) x1 = left, y1 = yAt(left);
    if (x1 >= right) x1 = right - 1, y1 = yAt(right - 1);
    if (x2 < left) x2 = left - 1, y2 = yAt(left - 1);
    if (x2 >= right) x2 = right, y2 = yAt(right);
    if (y1 < top) y1 = top, x1 = xAt(top);
    if (y1 >= bottom) y1 = bottom - 1, x1 = xAt(bottom - 1);
    if (y2 < top) y2 = top - 1, x2 = xAt(top - 1);
    if (y2 >= bottom) y2 = bottom, x2 = xAt(bottom);
    x1 = std::clamp<int64_t>(x1, left, right - 1);
    y1 = std::clamp<int64_t>(y1, top, bottom - 1);
    x2 = std::clamp<int64_t>(x2, left - 1, right);
    y2 = std::clamp<int64_t>(y2, top - 1, bottom);
    const int dx = (int)(x2 - x1), dy = (int)(y2 - y1);
    if (dx == 0 && dy == 0) return false;
    out->x1 = (int)x1, out->y1 = (int)y1;
    out->sx = dx < 0 ? -1 : 1;
    out->sy = dy < 0 ? -1 : 1;
    out->dx = dx < 0 ? -dx : dx;
    out->dy = dy < 0 ? -dy : dy;
    return true;
}

Box LineRect(const ClippedLine& l) {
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
        const bool xMajor = l.dx >= l.dy;
        const int n = xMajor ? l.dx : l.dy, minor = xMajor ? l.dy : l.dx;
        const ptrdiff_t stepX = (ptrdiff_t)l.sx * B;
        uint8_t* d = m.dst + (ptrdiff_t)l.y1 * m.pitch + (ptrdiff_t)l.x1 * B;
        const uint8_t* o = m.old + (ptrdiff_t)l.y1 * m.oldPitch + (ptrdiff_t)l.x1 * B;
        const ptrdiff_t dMajor = xMajor ? stepX : l.sy * m.pitch, dMinor = xMajor ? l.sy * m.pitch : stepX;
        const ptrdiff_t oMajor = xMajor ? stepX : l.sy * m.oldPitch, oMinor = xMajor ? l.sy * m.oldPitch : stepX;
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
    if (r < 0) return;
    if (marks) CircleFilled(s, m, x, y, r, color, marks, counts);
    else CircleOutline(s, m, x, y, r, color, counts);
}

int64_t OvalReach(int64_t rx, int64_t ry) {
    OvalWalk w(rx, ry);
    bool mh, mv;
    do w.Step(&mh, &mv);
    while (w.H > 0);
    return w.V;
}

void OvalOn(const ShapeSetup& s, const ShapeSurface& m, int64_t x, int64_t y, int64_t rx, int64_t ry,
            uint32_t color, uint8_t* marks, ShapeCounts* counts) {
    rx = rx < 0 ? -rx : rx;
    ry = ry < 0 ? -ry : ry;
    if (rx == 0 || ry == 0 || rx > kOvalAxisLimit || ry > kOvalAxisLimit) return;
    if (marks) OvalFilled(s, m, x, y, rx, ry, color, marks, counts);
    else OvalOutline(s, m, x, y, rx, ry, color, counts);
}

}  // namespace movra::prim
