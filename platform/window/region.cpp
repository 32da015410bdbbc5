// Regions: sets of pixels kept as lists of rectangles. Union appends; the
// other combinations are worked out on the grid of all rectangle edges.
#include <algorithm>
#include <vector>

#include "platform/window/window_internal.h"

namespace platform {

struct RegionRecord {
    // The rectangles may overlap, so the count of rectangles is not a measure of area.
    std::vector<RECT> rects;  // may overlap; empty rectangles are never kept
};

namespace {

// Edges are half-open: the left and top edges are inside, the right and bottom edges are outside.
bool Inside(const std::vector<RECT>& rs, int x, int y) {
    for (const RECT& r : rs)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Cuts the plane into cells on every distinct edge of both lists. Each cell is wholly in or out of
// each source, so testing its top-left corner decides the whole cell. Runs of included cells in
// each band become one rectangle.
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    std::vector<int> xs, ys;
    for (const auto* list : {&a, &b})
        for (const RECT& r : *list) {
            xs.push_back(r.left), xs.push_back(r.right);
            ys.push_back(r.top), ys.push_back(r.bottom);
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> out;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        int runStart = 0;
        bool inRun = false;
        // The extra last step forces in to false, closing any run still open at the right edge.
        // For example, XOR of {0,0,10,10} and {5,0,15,10} gives xs 0,5,10,15 and yields {0,0,5,10}
        // and {10,0,15,10}.
        for (size_t i = 0; i + 1 <= xs.size(); ++i) {
            bool in = false;
            if (i + 1 < xs.size()) {
                bool ina = Inside(a, xs[i], ys[j]), inb = Inside(b, xs[i], ys[j]);
                in = mode == RGN_AND ? (ina && inb) : mode == RGN_XOR ? (ina != inb) : (ina && !inb);
            }
            if (in && !inRun) runStart = xs[i], inRun = true;
            if (!in && inRun) out.push_back(RECT{runStart, ys[j], xs[i], ys[j + 1]}), inRun = false;
        }
    }
    return out;
}

// Counts stored rectangles, so two overlapping rectangles joined with RGN_OR report COMPLEXREGION
// even when one covers the other.
int Kind(const RegionRecord* r) {
    return r->rects.empty() ? NULLREGION : r->rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new RegionRecord;
    // Swapped edges are put in order, so (10,0,0,5) becomes {0,0,10,5}. A zero width or height
    // leaves the region empty.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left < right && top < bottom) r->rects.push_back(RECT{left, top, right, bottom});
    return r;
}

int CombineRgn(HRGN dst, HRGN s1, HRGN s2, int mode) {
    if (!dst || !s1 || (mode != RGN_COPY && !s2)) return RGN_ERROR;
    // The result is built in a temporary before being moved into dst, so dst may also be s1 or s2.
    std::vector<RECT> result;
    switch (mode) {
        case RGN_COPY: result = s1->rects; break;
        case RGN_OR:
            // Union just concatenates the lists, keeping any overlap between them.
            result = s1->rects;
            result.insert(result.end(), s2->rects.begin(), s2->rects.end());
            break;
        case RGN_AND:
        case RGN_XOR:
        case RGN_DIFF: result = Combine(s1->rects, s2->rects, mode); break;
        default: return RGN_ERROR;
    }
    dst->rects = std::move(result);
    return Kind(dst);
}

bool DeleteRegion(HRGN region) {
    if (!region) return false;
    auto& ws = Windows();
    for (HWND w : ws.windows)
        if (w->region == region) return false;  // a window owns it
    delete region;
    return true;
}

bool PtInRegion(HRGN region, int x, int y) { return region && Inside(region->rects, x, y); }

int GetRegionRectCount(HRGN region) { return region ? int(region->rects.size()) : 0; }

int SetWindowRgn(HWND w, HRGN region, bool) {
    if (!IsLive(w)) return 0;
    // The region passed in is stored as-is and freed later by ReleaseWindowRegion. Passing the
    // same region again keeps it; the redraw flag is not used.
    if (w->region && w->region != region) delete w->region;
    w->region = region;
    RecordAction("window region %s %s", w->className.c_str(), region ? "set" : "removed");
    return 1;
}

HRGN GetWindowRegion(HWND w) { return IsLive(w) ? w->region : nullptr; }

void ReleaseWindowRegion(HWND w) {
    // Runs from DestroyWindow, after the window is flagged destroyed, to free the region it owned.
    delete w->region;
    w->region = nullptr;
}

}  // namespace platform
