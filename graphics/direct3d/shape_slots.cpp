// The Direct3D half's box, line, box outline, triangle and pixel (slots 34
// to 36, 39 and 40): untextured vertices at the integer coordinates, sent to
// the current device; the filled box joins the vertex batch instead. Under
// the software fallback each member hands its arguments to the software
// half's member of the same slot.
#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/direct3d/primitive_send.h"
#include "graphics/screen.h"

using namespace platform;
using namespace movra::d3dprim;

namespace {

// A float-to-integer step of the line clip, truncating toward zero; values
// past any screen are held far outside it instead of overflowing.
int64_t Trunc(double v) {
    constexpr double kFar = 4.0e18;
    if (std::isnan(v)) return 0;
    if (v <= -kFar) return -int64_t(4e18);
    if (v >= kFar) return int64_t(4e18);
    return int64_t(v);
}

// A line's or box's two corners as wide integers, swapped when the first
// lies right of or below the second.
struct Ends {
    int64_t x1, y1, x2, y2;
};
Ends Ordered(int ax, int ay, int bx, int by) {
    Ends e{ax, ay, bx, by};
    if (e.x1 > e.x2 || e.y1 > e.y2) std::swap(e.x1, e.x2), std::swap(e.y1, e.y2);
    return e;
}

// Moves one end of the line into [lo, hi] on one axis: `p` its coordinate on
// that axis, `q` the other one, found again by `along` where `p` lands.
template <class Along>
void ClipEnd(int64_t& p, int64_t& q, int64_t lo, int64_t hi, Along along) {
    if (lo > p) p = lo, q = along(lo);
    if (hi <= p) p = hi, q = along(hi);
}

}  // namespace

int G_D3D_DrawFillBox(int x1, int y1, int x2, int y2, int color) {
    if (!GD3D.Object) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawFillBox(x1, y1, x2, y2, color);
    const DrawState& ds = Draw();
    RECT box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    ClipRectTo(&box, ds.DrawArea);
    if (box.left == box.right || box.top == box.bottom) return 0;
    SetDeviceTexture(GD3D.CurrentDevice, nullptr);
    BeginDeviceScene(GD3D.CurrentDevice);
    ScreenVertex* q = GetBatchQuadSlot();
    if (!q) return 0;
    const uint32_t diffuse = PrimitiveDiffuse(color);
    const float l = float(box.left + ds.TargetPlace.left), r = float(box.right + ds.TargetPlace.left);
    const float t = float(box.top + ds.TargetPlace.top), b = float(box.bottom + ds.TargetPlace.top);
    q[0] = ScreenVertex{l, t, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
    q[1] = ScreenVertex{r, t, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
    q[2] = ScreenVertex{l, b, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
    q[3] = ScreenVertex{r, b, 0.0f, 1.0f, diffuse, 0.0f, 0.0f};
    CommitBatchQuad();
    return EndPrimitive();
}

int G_D3D_DrawLine(int ax, int ay, int bx, int by, int color) {
    if (Prologue() == -1) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawLine(ax, ay, bx, by, color);
    auto [x1, y1, x2, y2] = Ordered(ax, ay, bx, by);
    const int64_t dx = x2 - x1, dy = y2 - y1;
    // Each slope only where its axis moves: a vertical line has no s and
    // keeps its x, a horizontal one no t and keeps its y.
    double s = 0.0, t = 0.0;
    int64_t b = 0, a = 0;
    if (dx != 0) s = double(dy) / double(dx), b = Trunc(double(y1) - double(x1) * s);
    if (dy != 0) t = double(dx) / double(dy), a = Trunc(double(x1) - double(y1) * t);
    const RECT& area = Draw().DrawArea;
    const int64_t L = area.left, T = area.top, R = area.right, B = area.bottom;
    if (L > std::max(x1, x2) || T > std::max(y1, y2) || R < std::min(x1, x2) || B < std::min(y1, y2)) return 0;
    auto yAt = [&](int64_t x) { return Trunc(double(x) * s + double(b)); };
    auto xAt = [&](int64_t y) { return Trunc(double(y) * t + double(a)); };
    if (dx != 0) {
        ClipEnd(x1, y1, L, R, yAt);
        ClipEnd(x2, y2, L, R, yAt);
    } else if (x1 == R) {
        return 0;
    }
    if (dy != 0) {
        ClipEnd(y1, x1, T, B, xAt);
        ClipEnd(y2, x2, T, B, xAt);
    } else if (y1 == B) {
        return 0;
    }
    if (x1 == x2 && y1 == y2) return 0;
    BeginPrimitive();
    const uint32_t d = PrimitiveDiffuse(color);
    const ScreenColorVertex v[2] = {At(x1, y1, d), At(x2, y2, d)};
    Send(D3DPT_LINESTRIP, v, 2);
    return EndPrimitive();
}

int G_D3D_DrawBoxOutline(int ax, int ay, int bx, int by, int color) {
    if (Prologue() == -1) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawBoxOutline(ax, ay, bx, by, color);
    auto [x1, y1, x2, y2] = Ordered(ax, ay, bx, by);
    BeginPrimitive();
    const uint32_t d = PrimitiveDiffuse(color);
    const ScreenColorVertex v[8] = {At(x1, y1, d),     At(x2 - 1, y1, d), At(x2 - 1, y1, d), At(x2 - 1, y2 - 1, d),
                                    At(x1, y2 - 1, d), At(x2, y2 - 1, d), At(x1, y1, d),     At(x1, y2 - 1, d)};
    Send(D3DPT_LINELIST, v, 8);
    return EndPrimitive();
}

int G_D3D_DrawTri(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill) {
    if (Prologue() == -1) return -1;
    if (GD3D.SoftwareFallback) return Software().DrawTri(x1, y1, x2, y2, x3, y3, color, fill);
    BeginPrimitive();
    const uint32_t d = PrimitiveDiffuse(color);
    ScreenColorVertex v[4] = {At(x1, y1, d), At(x2, y2, d), At(x3, y3, d), At(x1, y1, d)};
    const double area = (double(y3) - y1) * (double(x2) - x1) - (double(y2) - y1) * (double(x3) - x1);
    if (area <= 0.0) std::swap(v[1], v[2]);
    if (fill)
        Send(D3DPT_TRIANGLELIST, v, 3);
    else
        Send(D3DPT_LINESTRIP, v, 4);
    return EndPrimitive();
}

int G_D3D_DestPixel(int x, int y, int color) {
    if (Prologue() == -1) return -1;
    if (GD3D.SoftwareFallback) return Software().DestPixel(x, y, color);
    BeginPrimitive();
    const ScreenColorVertex v = At(x, y, PrimitiveDiffuse(color));
    Send(D3DPT_POINTLIST, &v, 1);
    return EndPrimitive();
}
