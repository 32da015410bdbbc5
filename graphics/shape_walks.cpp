// Which steps of a circle's walk can reach an area (the rows and columns of
// the area taken back into step numbers), and how far an oval's walk reaches.
#include "graphics/shape_walks.h"

namespace movra::prim {

std::vector<Interval> CircleOutlineSteps(const CircleWalk& w, int64_t x, int64_t y, const Box& a) {
    std::vector<Interval> keep;
    if (WalkWhole(w, a)) {
        keep.push_back({0, w.uEnd});
        return keep;
    }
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
    return Merge(std::move(keep));
}

std::vector<Interval> CircleFilledSteps(const CircleWalk& w, int64_t x, int64_t y, const Box& a) {
    std::vector<Interval> keep;
    if (WalkWhole(w, a)) {
        keep.push_back({0, w.uEnd});
        return keep;
    }
    const int64_t xmin = a.left, xmax = a.right - 1, ymin = a.top, ymax = a.bottom - 1;
    // Spans on rows y ± u reach the columns while v is wide enough.
    Interval rowsU[2];
    Offsets(y, ymin, ymax, rowsU);
    const int64_t vmin = std::max({xmin - x, x - xmax, (int64_t)0});
    const Interval wide = w.WhereV(vmin, w.r);
    for (const Interval& i : rowsU) AddCut(keep, i, wide, w.uEnd);
    // Spans on rows y ± v come from the last step at each v.
    const int64_t umin = vmin;
    for (const Interval& i : rowsU) {
        const int64_t lo = std::max<int64_t>(i.lo, 0), hi = std::min(i.hi, w.r);
        for (int64_t v = lo; v <= hi; ++v) {
            const int64_t u = w.FirstBelow(v) - 1;
            if (u >= umin && u >= 0 && u <= w.uEnd) keep.push_back({u, u});
        }
    }
    keep.push_back({0, 0});
    return Merge(std::move(keep));
}

int64_t OvalReach(int64_t rx, int64_t ry) {
    OvalWalk w(rx, ry);
    bool mh, mv;
    do w.Step(&mh, &mv);
    while (w.H > 0);
    return w.V;
}

}  // namespace movra::prim
