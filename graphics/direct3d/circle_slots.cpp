// The Direct3D half's circle and ellipse (slots 37, 38): the midpoint walks
// of the software shapes, filled as one two-vertex line per row (each row
// once, by its mark) and outlined as points sent 40 at a time. Steps whose
// spans or points cannot reach the clip rectangle are passed over.
#include <algorithm>
#include <cstdlib>

#include "graphics/direct3d/primitive_send.h"
#include "graphics/shape_walks.h"
#include "platform/non_copyable.h"

using namespace platform;
using namespace movra::d3dprim;
using movra::prim::Box;

namespace {

// The inclusive clip rectangle of circles and ellipses, in target
// coordinates.
struct Clip {
    int64_t left, top, right, bottom;
    Box AsBox() const { return Box{int(left), int(top), int(right + 1), int(bottom + 1)}; }
};

Clip ShapeClip() {
    const DrawState& ds = Draw();
    return Clip{int64_t(ds.DrawArea.left) + ds.TargetPlace.left, int64_t(ds.DrawArea.top) + ds.TargetPlace.top,
                int64_t(ds.DrawArea.right) - 1 + ds.TargetPlace.left,
                int64_t(ds.DrawArea.bottom) - 1 + ds.TargetPlace.top};
}

// Filled shapes: one line per row, each row at most once.
class Spans : platform::NonCopyable {
public:
    Spans(const Clip& clip, uint32_t diffuse) : c_(clip), d_(diffuse) {
        rows_ = c_.bottom >= 0 ? size_t(c_.bottom) + 1 : 0;
        marks_ = static_cast<uint8_t*>(std::calloc(rows_ ? rows_ : 1, 1));
        if (!marks_) FatalErrorExit("メモリの確保に失敗しました in G_D3D_DrawCircle");
    }
    ~Spans() { std::free(marks_); }
    void operator()(int64_t row, int64_t from, int64_t to) {
        if (to < c_.left || from > c_.right || row < c_.top || row > c_.bottom || row < 0 || marks_[row]) return;
        marks_[row] = 1;
        const ScreenColorVertex v[2] = {Raw(std::max(from, c_.left), row, d_),
                                        Raw(std::min(to, c_.right - 1) + 1, row, d_)};
        Send(D3DPT_LINELIST, v, 2);
    }

private:
    Clip c_;
    uint32_t d_;
    size_t rows_;
    uint8_t* marks_;
};

// Outlines: the points inside the clip rectangle, 40 a call.
class Points : platform::NonCopyable {
public:
    Points(const Clip& clip, uint32_t diffuse) : c_(clip), d_(diffuse), run_(D3DPT_POINTLIST) {}
    ~Points() { run_.Finish(); }
    void operator()(int64_t x, int64_t y) {
        if (x >= c_.left && x <= c_.right && y >= c_.top && y <= c_.bottom) run_.Add(Raw(x, y, d_));
    }

private:
    Clip c_;
    uint32_t d_;
    VertexRun<40> run_;
};

}  // namespace

int G_D3D_DrawCircle(int x, int y, int radius, int color, int fill) {
    if (Prologue() == -1) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawCircle(x, y, radius, color, fill);
    // A negative radius has no circle; its walk would only send a span
    // running backwards.
    if (radius < 0) return 0;
    const DrawState& ds = Draw();
    const int64_t cx = int64_t(x) + ds.TargetPlace.left, cy = int64_t(y) + ds.TargetPlace.top, r = radius;
    const Clip clip = ShapeClip();
    BeginPrimitive();
    const uint32_t d = PrimitiveDiffuse(color);
    const movra::prim::CircleWalk w(r);
    if (fill) {
        Spans span(clip, d);
        const auto keep = movra::prim::CircleFilledSteps(w, cx, cy, clip.AsBox());
        movra::prim::RunCircle(w, keep, nullptr, [&](int64_t u, int64_t v, int64_t q) {
            ++StepsTaken;
            span(cy + u, cx - v, cx + v);
            span(cy - u, cx - v, cx + v);
            if (q >= 0) span(cy + v, cx - u, cx + u), span(cy - v, cx - u, cx + u);
        });
    } else {
        Points point(clip, d);
        const auto keep = movra::prim::CircleOutlineSteps(w, cx, cy, clip.AsBox());
        movra::prim::RunCircle(w, keep, nullptr, [&](int64_t u, int64_t v, int64_t) {
            ++StepsTaken;
            if (u == 0) {
                point(cx - r, cy), point(cx + r, cy), point(cx, cy + r), point(cx, cy - r);
                return;
            }
            point(cx - v, cy + u), point(cx + v, cy + u), point(cx + u, cy + v), point(cx - u, cy + v);
            point(cx + v, cy - u), point(cx - v, cy - u), point(cx + u, cy - v), point(cx - u, cy - v);
        });
    }
    return EndPrimitive();
}

int G_D3D_DrawOval(int x, int y, int radiusX, int radiusY, int color, int fill) {
    if (Prologue() == -1) return -1;
    if (radiusX == 0 || radiusY == 0) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawOval(x, y, radiusX, radiusY, color, fill);
    const int64_t rx = std::llabs(int64_t(radiusX)), ry = std::llabs(int64_t(radiusY));
    // The software shapes' limit: past it the walk's moving steps alone
    // would take too long.
    if (rx > movra::prim::kOvalAxisLimit || ry > movra::prim::kOvalAxisLimit) return -1;
    const DrawState& ds = Draw();
    const int64_t cx = int64_t(x) + ds.TargetPlace.left, cy = int64_t(y) + ds.TargetPlace.top;
    const Clip clip = ShapeClip();
    BeginPrimitive();
    const uint32_t d = PrimitiveDiffuse(color);
    movra::prim::OvalWalk w(rx, ry);
    auto walk = [&](auto&& each) {
        for (;;) {
            bool movedH, movedV;
            w.Step(&movedH, &movedV);
            ++StepsTaken;
            if (w.H <= 0) break;
            if (movedH || movedV) each();
        }
    };
    if (fill) {
        Spans span(clip, d);
        span(cy, cx - rx, cx + rx);
        walk([&] { span(cy + w.V, cx - w.H, cx + w.H), span(cy - w.V, cx - w.H, cx + w.H); });
        span(cy - w.V, cx, cx), span(cy + w.V, cx, cx);
    } else {
        Points point(clip, d);
        point(cx - rx, cy), point(cx + rx, cy);
        walk([&] {
            point(cx - w.H, cy + w.V), point(cx + w.H, cy + w.V);
            point(cx - w.H, cy - w.V), point(cx + w.H, cy - w.V);
        });
        point(cx, cy - w.V), point(cx, cy + w.V);
    }
    return EndPrimitive();
}
