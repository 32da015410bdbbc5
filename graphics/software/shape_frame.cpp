// The primitive members and the quadrilateral drawer: each keeps its own
// order of refusals, its rectangle for the read-back copy and its lock
// messages, then hands locked memory to the shape walks or the rasteriser.
#include "graphics/software/shape_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/software/raster_triangle.h"
#include "graphics/software/shapes.h"
#include "platform/non_copyable.h"

namespace movra::prim {

namespace {

using movra::blit::Destination;
using movra::blit::FrameLocks;
using movra::blit::FramePart;
using movra::blit::FrameScreen;
using movra::blit::kLockWait;
using movra::blit::LockMessages;
using movra::blit::Surf;

const LockMessages kBoxMessages{"転送先サーフェスのロックに失敗しました in G_DDraw_DrawFillBox ", nullptr,
                                "転送元サーフェスのロックに失敗しました in G_DDraw_DrawFillBox "};
const LockMessages kLineMessages{"転送先サーフェスのロックに失敗しました in G_DDraw_DrawLine ", nullptr,
                                 "転送元サーフェスのロックに失敗しました in G_DDraw_DrawLine"};
const LockMessages kCircleMessages{"転送先サーフェスのロックに失敗しました in G_DDraw_DrawCircle ", nullptr,
                                   "転送元サーフェスのロックに失敗しました in G_DDraw_DrawCircle"};
const LockMessages kOvalMessages{"転送先サーフェスのロックに失敗しました in G_DDraw_DrawOval ", nullptr,
                                 "転送元サーフェスのロックに失敗しました in G_DDraw_DrawOval"};
const LockMessages kPixelMessages{"転送先サーフェスのロックに失敗しました in G_DDraw_DestPixel ", nullptr, nullptr};
const LockMessages kModiMessages{"転送先サーフェスのロックに失敗しました in G_DDraw_DrawModiGraph ",
                                 "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawModiGraph ",
                                 "転送元サーフェス２のロックに失敗しました in G_DDraw_DrawModiGraph "};
const char kMarksMessage[] = "メモリの確保に失敗しました in G_DDraw_DrawCircle";

// The colour with the bright colour applied per channel (x b / 255). On a
// palette screen the colour's low byte is the index split.
uint32_t ColorOf(const FrameEnv& env, int color) {
    const FrameScreen& s = env.screen;
    int r = 0, g = 0, b = 0;
    const uint32_t v = s.bits == 8 ? (uint32_t)color & 0xFF : (uint32_t)color;
    if (env.ops->screenToRgb(v, &r, &g, &b) != 0) r = g = b = 0;
    const uint32_t br = (s.bright >> 16) & 0xFF, bg = (s.bright >> 8) & 0xFF, bb = s.bright & 0xFF;
    r = (int)((uint32_t)r * br / 255), g = (int)((uint32_t)g * bg / 255), b = (int)((uint32_t)b * bb / 255);
    return env.ops->rgbToScreen((uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b);
}

Box Clip(int64_t l, int64_t t, int64_t r, int64_t b, const Box& area) {
    return movra::blit::ClampBox(l, t, r, b, area);
}

// Whether old pixels come from a copy in the first work surface. The copy
// holds the rectangle at its own position, so a rectangle past the work
// surface (a target larger than the screen) is read in place. Members that
// write each pixel once may read in place on host memory: the copy would
// hold the same bytes.
bool WantsCopy(const FrameEnv& env, const Destination& to, const Box& r, bool writesOnce) {
    const FrameScreen& s = env.screen;
    if (s.blendMode == 0 || s.bits == 8 || !s.work1) return false;
    if (!(s.targetInVideo || movra::blit::MaskInVideo(s, to))) return false;
    if (writesOnce && s.hostMemory) return false;
    return r.right <= s.width && r.bottom <= s.height;
}

void CopyOut(const FrameEnv& env, Surf target, const Box& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    const FrameScreen& s = env.screen;
    env.ops->copyRect(s.work1, target, r.left, r.top,
                      Box{r.left + s.placeLeft, r.top + s.placeTop, r.right + s.placeLeft, r.bottom + s.placeTop});
}

// Locks the target and, with a copy, the first work surface; the memory of
// drawing coordinate (0, 0) in both.
struct Held {
    FrameLocks locks;
    ShapeSurface m;
    Held(const FrameEnv& env, const LockMessages& msgs) : locks(env, msgs) {}
    bool Take(const FrameEnv& env, Surf target, bool copied) {
        if (!locks.Acquire(target, kLockWait, nullptr, 0, copied ? env.screen.work1 : nullptr, kLockWait)) return false;
        const FrameScreen& s = env.screen;
        const int bpp = s.bits / 8;
        const auto& d = locks.Drawing();
        m.dst = d.bits + (ptrdiff_t)s.placeTop * d.pitch + (ptrdiff_t)s.placeLeft * bpp;
        m.pitch = d.pitch;
        m.old = copied ? locks.Old().bits : m.dst;
        m.oldPitch = copied ? locks.Old().pitch : d.pitch;
        return true;
    }
    // The read-back copy of `r` where WantsCopy asks for one, then the locks.
    bool CopyAndTake(const FrameEnv& env, const Destination& to, const Box& r, bool writesOnce) {
        const bool copied = WantsCopy(env, to, r, writesOnce);
        if (copied) CopyOut(env, to.surface, r);
        return Take(env, to.surface, copied);
    }
};

// The filled walks' mark byte for every scanline from 0 to the area's bottom
// edge, zeroed; none for an outline. Failing to get them ends the program.
class RowMarks : platform::NonCopyable {
public:
    RowMarks(const FrameEnv& env, bool fill) {
        if (!fill) return;
        bytes_ = static_cast<uint8_t*>(std::calloc((size_t)std::max(env.screen.area.bottom, 1), 1));
        if (!bytes_) env.ops->fatal(kMarksMessage);
    }
    ~RowMarks() { std::free(bytes_); }
    uint8_t* Bytes() const { return bytes_; }

private:
    uint8_t* bytes_ = nullptr;
};

bool Drawable(int bits) { return bits == 8 || bits == 16 || bits == 32; }

}  // namespace

int FillBoxFrame(const FrameEnv& env, int x1, int y1, int x2, int y2, int color) {
    const FrameScreen& s = env.screen;
    Destination to;
    if (!movra::blit::OpenDrawing(env, true, &to)) return -1;
    const uint32_t c = ColorOf(env, color);
    const Box box = Clip(x1, y1, x2, y2, s.area);
    const bool empty = box.right <= box.left || box.bottom <= box.top;
    const Box moved{box.left + s.placeLeft, box.top + s.placeTop, box.right + s.placeLeft, box.bottom + s.placeTop};
    if (s.blendMode == 0 || s.bits == 8) {
        if (!empty) env.ops->colorFill(to.surface, moved, c);
        return 0;
    }
    Held h(env, kBoxMessages);
    if (!h.CopyAndTake(env, to, box, true)) return -1;
    if (s.blendMode == 1 && s.blendParam == 255) {
        h.locks.Release();
        if (!empty) env.ops->colorFill(to.surface, moved, c);
        return 0;
    }
    if (Drawable(s.bits) && !empty) {
        const bool direct = s.bits == 16 && movra::blit::LayoutOf16(s.format) == movra::blit::Layout::Other16;
        FillBoxOn(s, h.m, box, c, direct);
    }
    return 0;
}

int LineFrame(const FrameEnv& env, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int color) {
    const FrameScreen& s = env.screen;
    if (s.softwareTargetOff) return -1;
    env.ops->flushBatch();
    // A line is drawn when the segment meets the area, wherever its ends lie.
    if (!SegmentMeetsArea(x1, y1, x2, y2, s.area)) return 0;
    Destination to;
    if (!movra::blit::OpenDrawing(env, false, &to)) return -1;
    const uint32_t c = ColorOf(env, color);
    ClippedLine l;
    if (!ClipLine(s.area, x1, y1, x2, y2, false, &l)) return 0;
    const Box rb = LineRect(l);
    const Box r = Clip(rb.left, rb.top, rb.right, rb.bottom, s.area);
    Held h(env, kLineMessages);
    if (!h.CopyAndTake(env, to, r, true)) return -1;
    if (Drawable(s.bits)) StepLineOn(s, h.m, l, c);
    return 0;
}

int BoxOutlineFrame(const FrameEnv& env, int x1, int y1, int x2, int y2, int color) {
    const FrameScreen& s = env.screen;
    if (!s.hasDirectDraw) return -1;
    if (s.endSceneBeforeLock) env.ops->endScene();
    const int64_t X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
    LineFrame(env, X1, Y1, X2, Y1, color);
    LineFrame(env, X2 - 1, Y1, X2, Y2, color);
    LineFrame(env, X2 - 1, Y2 - 1, X1, Y2, color);
    LineFrame(env, X1, Y2 - 1, X1, Y1, color);
    return 0;
}

int CircleFrame(const FrameEnv& env, int x, int y, int r, int color, int fill) {
    const FrameScreen& s = env.screen;
    Destination to;
    if (!movra::blit::OpenDrawing(env, true, &to)) return -1;
    const uint32_t c = ColorOf(env, color);
    const int64_t X = x, Y = y, R = r;
    const Box box = Clip(X - R - 1, Y - R - 1, X + R + 1, Y + R + 1, s.area);
    Held h(env, kCircleMessages);
    if (!h.CopyAndTake(env, to, box, fill != 0)) return -1;
    const RowMarks marks(env, fill != 0);
    if (Drawable(s.bits) && r >= 0) CircleOn(s, h.m, X, Y, R, c, marks.Bytes());
    return 0;
}

int OvalFrame(const FrameEnv& env, int x, int y, int rx, int ry, int color, int fill) {
    const FrameScreen& s = env.screen;
    if (rx == 0 || ry == 0) return -1;
    // Past this the walk's decisions leave their range; INT_MIN has no
    // magnitude at all.
    if (rx < -kOvalAxisLimit || rx > kOvalAxisLimit || ry < -kOvalAxisLimit || ry > kOvalAxisLimit) return -1;
    Destination to;
    if (!movra::blit::OpenDrawing(env, true, &to)) return -1;
    const uint32_t c = ColorOf(env, color);
    const int64_t X = x, Y = y, RX = std::abs(rx), RY = std::abs(ry);
    const Box box = Clip(X - RX - 1, Y - RY - 1, X + RX + 1, Y + RY + 1, s.area);
    // A tall oval steps past its half-axis; the copy covers its rows too.
    bool copied = WantsCopy(env, to, box, fill != 0);
    if (copied) {
        const int64_t reach = std::max(OvalReach(RX, RY), RY);
        const Box rows = Clip(X - RX - 1, Y - reach - 1, X + RX + 1, Y + reach + 1, s.area);
        copied = WantsCopy(env, to, rows, fill != 0);
        if (copied) CopyOut(env, to.surface, rows);
    }
    Held h(env, kOvalMessages);
    if (!h.Take(env, to.surface, copied)) return -1;
    const RowMarks marks(env, fill != 0);
    if (Drawable(s.bits)) OvalOn(s, h.m, X, Y, RX, RY, c, marks.Bytes());
    return 0;
}

int TriFrame(const FrameEnv& env, int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill,
             LineArrayFn lineArray) {
    const FrameScreen& s = env.screen;
    if (s.softwareTargetOff) return -1;
    env.ops->flushBatch();
    if (!fill) {
        const ArrayLine lines[3] = {
            {x1, y1, x2, y2, color, 255}, {x2, y2, x3, y3, color, 255}, {x3, y3, x1, y1, color, 255}};
        lineArray(lines, 3);
        return 0;
    }
    Destination to;
    if (!movra::blit::OpenDrawing(env, false, &to)) return -1;
    const uint32_t c = ColorOf(env, color);
    // Spans end on the column and row their vertex truncates to, so the copy
    // reaches one past the greatest x (column 0 for x = -1) and y.
    const int64_t minx = std::min({x1, x2, x3}), miny = std::min({y1, y2, y3});
    const int64_t maxx = std::max({x1, x2, x3}), maxy = std::max({y1, y2, y3});
    const Box box = Clip(minx, miny, std::max<int64_t>(maxx, 0) + 1, std::max<int64_t>(maxy, 0) + 1, s.area);
    Held h(env, kOvalMessages);
    if (!h.CopyAndTake(env, to, box, false)) return -1;
    // The colour already carries the bright colour: the rasteriser adds none
    // and multiplies like the other shapes.
    RasterSetup rs{s};
    rs.bright = 0xFFFFFFFFu;
    rs.flatMultiply = true;
    const RasterVertex v[3] = {{x1, y1, 0, 0}, {x2, y2, 0, 0}, {x3, y3, 0, 0}};
    RasterTriangleOn(rs, v, nullptr, h.m.dst, h.m.pitch, h.m.old, h.m.oldPitch, c);
    return 0;
}

int PixelFrame(const FrameEnv& env, int x, int y, int color) {
    const FrameScreen& s = env.screen;
    Destination to;
    if (!movra::blit::OpenDrawing(env, true, &to)) return -1;
    if (!(x >= s.area.left && x < s.area.right && y >= s.area.top && y < s.area.bottom)) return -1;
    Held h(env, kPixelMessages);
    if (!h.Take(env, to.surface, false)) return -1;
    const uint32_t c = ColorOf(env, color);
    if (Drawable(s.bits)) PixelOn(s, h.m, x, y, c);
    return 0;
}

bool CornerOf(double v, int64_t* out) {
    if (!std::isfinite(v)) return false;
    const double lim = 1073741824.0;
    *out = (int64_t)std::trunc(std::clamp(v, -lim, lim));
    return true;
}

int ModiFloatFrame(const FrameEnv& env, const float xy[8], const FrameGraph& g, int trans) {
    int64_t c[8];
    for (int i = 0; i < 8; ++i)
        if (!CornerOf(xy[i], &c[i])) return -1;
    return ModiFrame(env, c, g, trans);
}

int ModiFrame(const FrameEnv& env, const int64_t xy[8], const FrameGraph& g, int trans) {
    const FrameScreen& s = env.screen;
    if (s.softwareTargetOff || !s.hasDirectDraw) return -1;
    env.ops->flushBatch();
    if (s.endSceneBeforeLock) env.ops->endScene();
    const Destination to = movra::blit::DrawingSurface(env);
    FramePart part;
    if (!movra::blit::ResolvePart(env, g.part, &part)) return -1;
    const int64_t minx = std::min({xy[0], xy[2], xy[4], xy[6]}), maxx = std::max({xy[0], xy[2], xy[4], xy[6]});
    const int64_t miny = std::min({xy[1], xy[3], xy[5], xy[7]}), maxy = std::max({xy[1], xy[3], xy[5], xy[7]});
    const Box box = Clip(minx - 2, miny - 2, maxx + 4, maxy + 4, s.area);
    if (box.left == box.right || box.top == box.bottom) return 0;
    // Old pixels: the diagonal is written by both triangles, so the copy is
    // kept wherever the frame would make it.
    bool copied = false;
    if (s.blendMode != 0 && s.bits != 8 && s.work1 &&
        (s.targetInVideo || part.alphaCh || movra::blit::MaskInVideo(s, to)) && box.right <= s.width &&
        box.bottom <= s.height) {
        copied = true;
        CopyOut(env, to.surface, box);
    }
    Surf source = part.surface;
    const bool wantSource = !part.systemMem && part.w <= s.width && part.h <= s.height && s.work2;
    const bool viaWork2 = movra::blit::CopySource(s, wantSource, source, to.surface);
    if (viaWork2) {
        env.ops->copyRect(s.work2, part.surface, 0, 0, Box{part.x, part.y, part.x + part.w, part.y + part.h});
        source = s.work2;
    }
    FrameLocks locks(env, kModiMessages);
    if (!locks.Acquire(to.surface, kLockWait, source, kLockWait, copied ? s.work1 : nullptr, kLockWait)) return -1;
    const int bpp = s.bits / 8;
    uint8_t* dst = locks.Drawing().bits + (ptrdiff_t)s.placeTop * locks.Drawing().pitch + (ptrdiff_t)s.placeLeft * bpp;
    const uint8_t* back = copied ? locks.Old().bits : dst;
    const ptrdiff_t backPitch = copied ? locks.Old().pitch : locks.Drawing().pitch;
    RasterTexture tex;
    tex.pitch = locks.Source().pitch;
    tex.texels =
        viaWork2 ? locks.Source().bits : locks.Source().bits + (ptrdiff_t)part.y * tex.pitch + (ptrdiff_t)part.x * bpp;
    tex.w = (uint32_t)std::max(g.w, 0);
    tex.h = (uint32_t)std::max(g.h, 0);
    if (part.alphaCh) {
        tex.alpha = part.alphaPlane + (ptrdiff_t)part.y * part.alphaPitch + part.x;
        tex.alphaPitch = part.alphaPitch;
    }
    tex.key = env.ops->rgbToScreen(part.colorKey);
    tex.trans = trans;
    const RasterSetup rs{s};
    const int64_t W = g.w, H = g.h;
    const RasterVertex first[3] = {{xy[0], xy[1], 0, 0}, {xy[2], xy[3], W, 0}, {xy[4], xy[5], 0, H}};
    const RasterVertex second[3] = {{xy[2], xy[3], W, 0}, {xy[4], xy[5], 0, H}, {xy[6], xy[7], W, H}};
    RasterTriangleOn(rs, first, &tex, dst, locks.Drawing().pitch, back, backPitch, 0);
    RasterTriangleOn(rs, second, &tex, dst, locks.Drawing().pitch, back, backPitch, 0);
    return 0;
}

}  // namespace movra::prim
