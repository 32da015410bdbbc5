// The circle and oval walks that both halves step: the midpoint circle as
// closed-form steps (so that the steps which cannot reach an area are passed
// over) and the oval's quarter walk with its runs that move nothing taken at
// once. The software shapes, the Direct3D primitives and the shape front end
// (an oval's reach) share them.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/draw_box.h"

namespace movra::prim {

using movra::blit::Box;
using i128 = __int128;

// Steps the circle and oval walks took, for tests that bound the work.
struct ShapeCounts {
    uint64_t steps = 0;
};

// Half-axes past this return -1 before anything is locked.
constexpr int64_t kOvalAxisLimit = 32767;

// The decision the midpoint walk holds at step u: v is the largest w with
// 2u² + w² + (w - 1)² < 2r² (0 for r = 0) and q = 2(u + 1)² + v² + (v - 1)²
// - 2r², exactly what the step-by-step walk reaches.
inline int64_t CircleV(int64_t r, int64_t u) {
    if (r == 0) return 0;
    const i128 M = (i128)r * r - (i128)u * u - 1;  // w(w - 1) <= M
    if (M < 0) return 0;
    int64_t w = (int64_t)((1.0L + std::sqrt((long double)(1 + 4 * M))) / 2.0L);
    while (w > 0 && (i128)w * (w - 1) > M) --w;
    while ((i128)(w + 1) * w <= M) ++w;
    return w;
}
inline int64_t CircleQ(int64_t r, int64_t u, int64_t v) {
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
            if (mid <= CircleV(r, mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        uEnd = lo;
    }
    // First u in [0, uEnd + 1] with V(u) < v (V never rises with u).
    int64_t FirstBelow(int64_t v) const {
        int64_t lo = 0, hi = uEnd + 1;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (CircleV(r, mid) < v)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    // The steps whose v lies in [vlo, vhi].
    Interval WhereV(int64_t vlo, int64_t vhi) const {
        if (vhi < vlo) return {1, 0};
        return {FirstBelow(vhi + 1), FirstBelow(vlo) - 1};
    }
};

inline void AddCut(std::vector<Interval>& out, Interval a, Interval b, int64_t uEnd) {
    const Interval c{std::max({a.lo, b.lo, (int64_t)0}), std::min({a.hi, b.hi, uEnd})};
    if (c.lo <= c.hi) out.push_back(c);
}

// Both ways a coordinate offset d from the centre c can land in [lo, hi].
inline void Offsets(int64_t c, int64_t lo, int64_t hi, Interval out[2]) {
    out[0] = {lo - c, hi - c};
    out[1] = {c - hi, c - lo};
}

inline std::vector<Interval> Merge(std::vector<Interval> v) {
    std::sort(v.begin(), v.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    std::vector<Interval> out;
    for (const Interval& i : v) {
        if (!out.empty() && i.lo <= out.back().hi + 1)
            out.back().hi = std::max(out.back().hi, i.hi);
        else
            out.push_back(i);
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
inline bool WalkWhole(const CircleWalk& w, const Box& a) {
    return w.uEnd <= 4 * ((int64_t)(a.right - a.left) + (a.bottom - a.top)) + 64;
}

// The steps of a circle's walk whose points (outline) or spans (filled)
// can land in the area: all of them for a small circle, else only those the
// area's rows and columns reach, and step 0 always.
std::vector<Interval> CircleOutlineSteps(const CircleWalk& w, int64_t x, int64_t y, const Box& a);
std::vector<Interval> CircleFilledSteps(const CircleWalk& w, int64_t x, int64_t y, const Box& a);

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

// The last vertical offset the oval's walk reaches (past ry in tall ovals).
int64_t OvalReach(int64_t rx, int64_t ry);

}  // namespace movra::prim
