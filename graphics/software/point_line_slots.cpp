// The software half's point and line arrays (slots 41, 42): plain colours
// written into the locked target, or into the mask surface while the mask is
// in use.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/software/slots_internal.h"

using namespace platform;
using namespace movra::software;

namespace {

// The draw area, also cut to what the written surface holds at the place.
struct Clip {
    int left, top, right, bottom;
};
Clip ClipFor(const Surface* s) {
    const DrawState& ds = GGraphics.Draw;
    const int px = ds.TargetPlace.left, py = ds.TargetPlace.top;
    Clip c{ds.DrawArea.left, ds.DrawArea.top, ds.DrawArea.right, ds.DrawArea.bottom};
    c.left = std::max(c.left, -px), c.top = std::max(c.top, -py);
    c.right = std::min(c.right, s->Width() - px), c.bottom = std::min(c.bottom, s->Height() - py);
    return c;
}

struct Locked {
    uint8_t* bits;
    int pitch;
    int bytes;  // 1, 2 or 4; 0 writes nothing
    int px, py;
    void Put(int x, int y, int color) const {
        uint8_t* p = bits + ptrdiff_t(y + py) * pitch + ptrdiff_t(x + px) * bytes;
        if (bytes == 1) *p = uint8_t(color);
        else if (bytes == 2) { uint16_t v = uint16_t(color); std::memcpy(p, &v, 2); }
        else if (bytes == 4) std::memcpy(p, &color, 4);
    }
};

int DepthBytes() {
    int bits = GScreen.ScreenBits;
    return bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 4 : 0;
}

// Common start of both array drawers; null when the draw is refused.
Surface* BeginArray(uint32_t lockFlags, const char* message, Locked* out) {
    if (GScreen.SoftwareTargetOff) return nullptr;
    FlushVertexBatch();
    Surface* s = WrittenSurface();
    if (!GScreen.DirectDrawObject || !s) return nullptr;
    if (GScreen.EndSceneBeforeLock) EndCurrentScene();
    SurfaceDesc d{};
    d.size = sizeof d;
    if (s->Lock(nullptr, &d, lockFlags, nullptr) != DD_OK) FatalErrorExit(message);
    const DrawState& ds = GGraphics.Draw;
    *out = Locked{static_cast<uint8_t*>(d.surface), d.pitch, DepthBytes(), int(ds.TargetPlace.left),
                  int(ds.TargetPlace.top)};
    return s;
}

// A point of the line at x = X or y = Y, from the slope and intercept in
// double precision, held inside the int range.
int AtCoordinate(double v, double k, double b) {
    double r = std::trunc(v * k + b);
    return r > 1e9 ? 1000000000 : r < -1e9 ? -1000000000 : int(r);
}

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void DrawOneLine(const Locked& L, const Clip& c, LineRecord line) {
    int x1 = line.x1, y1 = line.y1, x2 = line.x2, y2 = line.y2;
    auto inX = [&](int x) { return x >= c.left && x < c.right; };
    auto inY = [&](int y) { return y >= c.top && y < c.bottom; };
    if (!inX(x1) && !inX(x2) && !inY(y1) && !inY(y2)) return;
    // A vertical or horizontal line has no slope on that side; its clip
    // never needs one, since the bounding-box test below keeps it inside.
    double ky = x2 != x1 ? double(y2 - y1) / double(x2 - x1) : 0.0;
    double kx = y2 != y1 ? double(x2 - x1) / double(y2 - y1) : 0.0;
    double by = std::trunc(y1 - x1 * ky), bx = std::trunc(x1 - y1 * kx);
    if (c.left > std::max(x1, x2) || c.top > std::max(y1, y2) || c.right <= std::min(x1, x2) ||
        c.bottom <= std::min(y1, y2))
        return;
    auto yAt = [&](int X, int keep) { return x2 != x1 ? AtCoordinate(X, ky, by) : keep; };
    auto xAt = [&](int Y, int keep) { return y2 != y1 ? AtCoordinate(Y, kx, bx) : keep; };
    if (x1 < c.left) x1 = c.left, y1 = yAt(x1, y1);
    else if (x1 >= c.right) x1 = c.right - 1, y1 = yAt(x1, y1);
    if (x2 < c.left) x2 = c.left - 1, y2 = yAt(x2, y2);
    else if (x2 >= c.right) x2 = c.right, y2 = yAt(x2, y2);
    if (y1 < c.top) y1 = c.top, x1 = xAt(y1, x1);
    else if (y1 >= c.bottom) y1 = c.bottom - 1, x1 = xAt(y1, x1);
    if (y2 < c.top) y2 = c.top - 1, x2 = xAt(y2, x2);
    else if (y2 >= c.bottom) y2 = c.bottom, x2 = xAt(y2, x2);
    x1 = std::min(std::max(x1, c.left), c.right - 1);
    x2 = std::min(std::max(x2, c.left - 1), c.right);
    y1 = std::min(std::max(y1, c.top), c.bottom - 1);
    y2 = std::min(std::max(y2, c.top - 1), c.bottom);
    const int dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) return;
    const int ax = std::abs(dx), ay = std::abs(dy);
    int x = x1, y = y1, err = 0;
    if (ax >= ay) {
        const int sx = Sign(dx), sy = dy == 0 ? 1 : Sign(dy);
        for (int i = 0; i < ax; ++i) {
            L.Put(x, y, line.color);
            x += sx;
            err += ay;
            if (err >= ax) y += sy, err -= ax;
        }
    } else {
        const int sy = Sign(dy), sx = dx == 0 ? 1 : Sign(dx);
        for (int i = 0; i < ay; ++i) {
            L.Put(x, y, line.color);
            y += sy;
            err += ax;
            if (err >= ay) x += sx, err -= ay;
        }
    }
}

}  // namespace

int G_DDraw_DrawPixel(const PointRecord* points, int count) {
    Locked L{};
    Surface* s = BeginArray(DDLOCK_WAIT | DDLOCK_WRITEONLY,
                            "転送先サーフェスのロックに失敗しました in G_DDraw_DrawPixel ", &L);
    if (!s) return -1;
    const Clip c = ClipFor(s);
    for (int i = 0; points && i < count; ++i) {
        const PointRecord& p = points[i];
        if (p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom) L.Put(p.x, p.y, p.color);
    }
    s->Unlock(nullptr);
    return 0;
}

int G_DDraw_DrawLineArray(const LineRecord* lines, int count) {
    Locked L{};
    Surface* s = BeginArray(DDLOCK_WRITEONLY,
                            "転送先サーフェスのロックに失敗しました in G_DDraw_DrawLine ", &L);
    if (!s) return -1;
    const Clip c = ClipFor(s);
    for (int i = 0; lines && i < count; ++i) DrawOneLine(L, c, lines[i]);
    s->Unlock(nullptr);
    return 0;
}
