// The software half's point and line arrays (slots 41, 42) and its primitive
// dispatch (slot 21): plain colours written into the locked target, or into
// the mask surface while the mask is in use; triangles go to the rasteriser.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/subsystem_hooks.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "graphics/screen_state.h"

using namespace platform;

namespace {

Surface* WrittenSurface() {
    if (GGraphics.Draw.MaskUse && GetMaskSurface()) return GetMaskSurface();
    return GScreen.TargetSurface;
}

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

namespace {

int ScreenColorOf(uint32_t diffuse) {
    return RgbToScreenColor(int(diffuse >> 16 & 0xFF), int(diffuse >> 8 & 0xFF), int(diffuse & 0xFF));
}

int DrawTriangles(const ScreenVertex* v, int count, int type, GraphRecord* graph, int trans,
                  SurfaceData* texture, const ImagePart* part) {
    std::vector<RasterTriangle> tris;
    const int W = graph ? graph->Width : 0, H = graph ? graph->Height : 0;
    auto corner = [&](int i) {
        return RasterTriangleVertex{int(v[i].x), int(v[i].y), int(W * v[i].u), int(H * v[i].v)};
    };
    auto add = [&](int a, int b, int c) { tris.push_back(RasterTriangle{{corner(a), corner(b), corner(c)}}); };
    if (type == 4)
        for (int i = 0; i + 2 < count; i += 3) add(i, i + 1, i + 2);
    else if (type == 5)
        for (int i = 0; i + 2 < count; ++i) add(i, i + 1, i + 2);
    else
        for (int i = 1; i + 1 < count; ++i) add(0, i, i + 1);
    if (tris.empty()) return 0;

    const DrawState& ds = GGraphics.Draw;
    Surface* target = WrittenSurface();
    if (!target) return -1;
    const bool maskOn = ds.MaskUse && GetMaskSurface();
    Surface* work = GScreen.WorkSurface1;
    // The read-back copy goes to the screen-sized work surface; a target
    // larger than that is read in place.
    bool readBack = ds.BlendMode != 0 && GScreen.ScreenBits != 8 &&
                    (ds.TargetInVideoMemory || (texture && texture->Format.AlphaChFlag == 1) ||
                     (maskOn && ds.MaskSurfaceInVideoMemory)) &&
                    work && ds.TargetWidth <= work->Width() && ds.TargetHeight <= work->Height();
    const int px = ds.TargetPlace.left, py = ds.TargetPlace.top;
    if (readBack) {
        RECT r{px, py, px + ds.TargetWidth, py + ds.TargetHeight};
        CopySurfaceRect(work, target, 0, 0, &r);
    }
    SurfaceDesc dd{}, td{}, wd{};
    dd.size = td.size = wd.size = sizeof dd;
    if (target->Lock(nullptr, &dd, DDLOCK_WAIT, nullptr) != DD_OK)
        FatalErrorExit("転送先サーフェスのロックに失敗しました in G_DDraw_DrawPrimitive");
    if (texture && texture->Surface->Lock(nullptr, &td, DDLOCK_WAIT, nullptr) != DD_OK) {
        target->Unlock(nullptr);
        FatalErrorExit("転送元サーフェス１のロックに失敗しました in G_DDraw_DrawPrimitive");
    }
    if (readBack && work->Lock(nullptr, &wd, DDLOCK_WAIT, nullptr) != DD_OK) {
        if (texture) texture->Surface->Unlock(nullptr);
        target->Unlock(nullptr);
        FatalErrorExit("転送元サーフェス２のロックに失敗しました in G_DDraw_DrawPrimitive");
    }
    const int bits = GScreen.ScreenBits;
    uint8_t* dest = static_cast<uint8_t*>(dd.surface) + ptrdiff_t(py) * dd.pitch + (px * bits) / 8;
    const uint8_t* texels =
        texture ? static_cast<uint8_t*>(td.surface) + ptrdiff_t(part->YInSurface) * td.pitch +
                      (part->XInSurface * bits) / 8
                : nullptr;
    const void* back = readBack ? wd.surface : dest;
    int backPitch = readBack ? wd.pitch : dd.pitch;
    for (const RasterTriangle& t : tris)
        G_DDraw_RasterTriangle(&t, graph, trans, dest, dd.pitch, texels, texture ? td.pitch : 0, back,
                               backPitch, 0);
    if (readBack) work->Unlock(nullptr);
    if (texture) texture->Surface->Unlock(nullptr);
    target->Unlock(nullptr);
    return 0;
}

}  // namespace

int G_DDraw_DrawPrimitive(const ScreenVertex* vertices, int count, int type, GraphRecord* graph,
                          int trans) {
    if (!GScreen.DirectDrawObject) return -1;
    if (GScreen.EndSceneBeforeLock) EndCurrentScene();
    FlushVertexBatch();
    SurfaceData* texture = nullptr;
    const ImagePart* part = nullptr;
    if (graph) {
        part = graph->StorageCount ? GetImagePartRecord(graph->StorageHandles[0]) : nullptr;
        texture = part ? GetSurfaceData(part->Surface) : nullptr;
        if (!texture || !texture->Surface) return -1;
    }
    if (!vertices || count <= 0) return 0;
    if (type == 1) {
        std::vector<PointRecord> points(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            points[size_t(i)] = PointRecord{int(vertices[i].x), int(vertices[i].y),
                                            ScreenColorOf(vertices[i].diffuse),
                                            int(vertices[i].diffuse & 0xFF000000u)};
        G_DDraw_DrawPixel(points.data(), count);
    } else if (type == 2 || type == 3) {
        std::vector<LineRecord> lines;
        auto add = [&](int a, int b) {
            lines.push_back(LineRecord{int(vertices[a].x), int(vertices[a].y), int(vertices[b].x),
                                       int(vertices[b].y), ScreenColorOf(vertices[a].diffuse),
                                       int(vertices[a].diffuse & 0xFF000000u)});
        };
        if (type == 2)
            for (int i = 0; i + 1 < count; i += 2) add(i, i + 1);
        else
            for (int i = 0; i + 1 < count; ++i) add(i, i + 1);
        if (!lines.empty()) G_DDraw_DrawLineArray(lines.data(), int(lines.size()));
    } else if (type >= 4 && type <= 6) {
        return DrawTriangles(vertices, count, type, graph, trans, texture, part);
    }
    return 0;
}
