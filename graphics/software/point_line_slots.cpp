// The software half's point and line arrays (slots 41, 42): plain colours
// written into the locked target, or into the mask surface while the mask is
// in use.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/software/shapes.h"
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
        if (bytes == 1)
            *p = uint8_t(color);
        else if (bytes == 2) {
            uint16_t v = uint16_t(color);
            std::memcpy(p, &v, 2);
        } else if (bytes == 4)
            std::memcpy(p, &color, 4);
    }
};

int DepthBytes() {
    int bits = GScreen.ScreenBits;
    return bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 4 : 0;
}

// Common start of both array drawers; null when the draw is refused.
Surface* BeginArray(uint32_t lockFlags, const char* message, Locked* out) {
    if (GScreen.SoftwareTargetOff) return nullptr;
    FlushDirect3DBatch();
    Surface* s = WrittenSurface();
    if (!GScreen.DirectDrawObject || !s) return nullptr;
    if (GScreen.EndSceneBeforeLock) EndDirect3DScene();
    SurfaceDesc d{};
    d.size = sizeof d;
    if (s->Lock(nullptr, &d, lockFlags, nullptr) != DD_OK) FatalErrorExit(message);
    const DrawState& ds = GGraphics.Draw;
    *out = Locked{static_cast<uint8_t*>(d.surface), d.pitch, DepthBytes(), int(ds.TargetPlace.left),
                  int(ds.TargetPlace.top)};
    return s;
}

// The line's clip (truncated intercepts) and stepping are the line
// member's; the line is drawn when it meets the area.
void DrawOneLine(const Locked& L, const Clip& c, LineRecord line) {
    movra::prim::ClippedLine l;
    if (!movra::prim::ClipLine(movra::blit::Box{c.left, c.top, c.right, c.bottom}, line.x1, line.y1, line.x2, line.y2,
                               true, &l))
        return;
    const bool xMajor = l.dx >= l.dy;
    const int n = xMajor ? l.dx : l.dy, minor = xMajor ? l.dy : l.dx;
    int x = l.x1, y = l.y1, err = 0;
    for (int i = 0; i < n; ++i) {
        L.Put(x, y, line.color);
        if (xMajor)
            x += l.sx;
        else
            y += l.sy;
        err += minor;
        if (err >= n) {
            if (xMajor)
                y += l.sy;
            else
                x += l.sx;
            err -= n;
        }
    }
}

}  // namespace

int G_DDraw_DrawPixel(const PointRecord* points, int count) {
    Locked L{};
    Surface* s =
        BeginArray(DDLOCK_WAIT | DDLOCK_WRITEONLY, "転送先サーフェスのロックに失敗しました in G_DDraw_DrawPixel ", &L);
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
    Surface* s = BeginArray(DDLOCK_WRITEONLY, "転送先サーフェスのロックに失敗しました in G_DDraw_DrawLine ", &L);
    if (!s) return -1;
    const Clip c = ClipFor(s);
    for (int i = 0; lines && i < count; ++i) DrawOneLine(L, c, lines[i]);
    s->Unlock(nullptr);
    return 0;
}
