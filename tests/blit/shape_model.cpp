// The shapes' model: coverage and per-pixel arithmetic from the stated rules.
#include "shape_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace shapemodel {

Fmt Fmt32() { return Fmt{}; }
// Each format lists masks, shifts and widths for red, green and blue; the 8-bit one is all zeros
// because ShapePixel and TrianglePixel return its low byte before reading them.
Fmt Fmt565() { return Fmt{16, {0xF800, 0x07E0, 0x001F}, {11, 5, 0}, {5, 6, 5}}; }
Fmt Fmt555() { return Fmt{16, {0x7C00, 0x03E0, 0x001F}, {10, 5, 0}, {5, 5, 5}}; }
Fmt Fmt444() { return Fmt{16, {0x0F00, 0x00F0, 0x000F}, {8, 4, 0}, {4, 4, 4}}; }
Fmt Fmt8() { return Fmt{8, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; }

// Copies bpp bytes into a zeroed word; x and y must lie inside the buffer.
uint32_t Buf::Get(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, px.data() + ((size_t)y * w + x) * bpp, bpp);
    return v;
}
void Buf::Set(int x, int y, uint32_t v) { std::memcpy(px.data() + ((size_t)y * w + x) * bpp, &v, bpp); }

Buf MakeBuf(int w, int h, int bpp, uint32_t seed) {
    Buf b{w, h, bpp, std::vector<uint8_t>((size_t)w * h * bpp)};
    // An xorshift generator fills every byte, so equal seeds give equal buffers; the + 1 makes
    // seed 0 start from 1 rather than from 0, where xorshift would stay.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b.px) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = (uint8_t)(x >> 8);
    }
    return b;
}

namespace {

uint32_t Ch(const Fmt& f, uint32_t v, int i) { return (v & f.mask[i]) >> f.shift[i]; }
uint32_t Max(const Fmt& f, int i) { return (1u << f.width[i]) - 1; }

// Three channels added side by side in one word: body holds the bits that take part in the sum,
// guard the bit just above each channel, low the lowest channel bits Add takes from the inputs
// instead of the sum, k the shift from a guard to the bottom of the run filled under it, keep the
// pixel's stored bits.
struct Packed {
    uint32_t body, guard, low;
    int k;
    uint32_t keep;  // the pixel's stored bits
};
Packed PackedOf(const Fmt& f) {
    if (f.bits == 32) return {0xFEFEFF, 0x1010100, 0x010100, 8, 0xFFFFFFFFu};
    if (f.mask[0] == 0xF800 && f.mask[1] == 0x07E0 && f.mask[2] == 0x1F) return {0xF7DF, 0x10820, 0x0820, 5, 0xFFFF};
    if (f.mask[0] == 0x7C00 && f.mask[1] == 0x03E0 && f.mask[2] == 0x1F) return {0x7BDF, 0x8420, 0x0420, 5, 0xFFFF};
    // Other formats derive the fields, e.g. 444 (shifts 8, 4, 0, width 4): guard 0x1110, low
    // 0x111, body 0x0FFF & ~0x1110 = 0x0EEF, k 4.
    Packed p{0, 0, 0, f.width[0], 0xFFFF};
    for (int i = 0; i < 3; ++i) {
        p.guard |= 1u << (f.shift[i] + f.width[i]);
        p.low |= 1u << f.shift[i];
    }
    p.body = (f.mask[0] | f.mask[1] | f.mask[2]) & ~p.guard;
    return p;
}
uint32_t Add(const Fmt& f, uint32_t d, uint32_t S) {
    const Packed k = PackedOf(f);
    // Leaving the guard bits out of body makes a channel's overflow land in its guard bit; m keeps
    // just those carries.
    const uint32_t e = (d & k.body) + (S & k.body), m = e & k.guard;
    // m - (m >> k) turns a carry at bit g into ones over bits g-k to g-1, saturating that channel;
    // the low bits are ORed back from d | S.
    return (e | (m - (m >> k.k)) | ((d | S) & k.low)) & k.keep;
}
uint32_t Sub(const Fmt& f, uint32_t d, uint32_t S) {
    const Packed k = PackedOf(f);
    // Setting each guard in d before subtracting lets a channel that goes below zero borrow from
    // its own guard; guards still set in m mark channels that did not.
    const uint32_t c = (d | k.guard) - (S & ~k.guard), m = c & k.guard;
    // The run of ones keeps those channels and zeroes each one that borrowed, e.g. 444 blue 3 - 5
    // clears guard bit 4, so blue becomes 0.
    return (c & (m - (m >> k.k))) & k.keep;
}
// Scales a channel by a / 256 rounding down, e.g. T(128, 31) = 15.
uint32_t T(uint32_t a, uint32_t v) { return a * v / 256; }

}  // namespace

// Table and Direct differ in modes 1 to 3: Direct blends each channel in 64-bit arithmetic and
// saturates itself, Table scales the source by p first and uses the packed Add and Sub.
int64_t ShapePixel(const Fmt& f, Family fam, int mode, int p, uint32_t s, uint32_t d) {
    if (f.bits == 8) return s & 0xFF;
    if (mode < 0 || mode > 4) return -1;
    if (mode >= 1 && mode <= 3 && p == 0) return -1;
    // Mode 0, and mode 1 at full strength, copy the source, 16-bit values cut to their low half.
    if (mode == 0 || (mode == 1 && p == 255)) return f.bits == 16 ? (s & 0xFFFF) : s;
    uint32_t out = 0;
    if (fam == Family::Direct) {
        const bool other = f.bits == 16 && PackedOf(f).low != 0x0820 && PackedOf(f).low != 0x0420;
        for (int i = 0; i < 3; ++i) {
            int64_t dc = Ch(f, d, i), sc = Ch(f, s, i), M = Max(f, i), n = 0;
            if (other && mode != 4) dc &= 0xFF, sc &= 0xFF;
            if (mode == 1) n = (dc * (255 - p) + sc * p) / 256;
            // Overflow shows as the bit just above the channel width, e.g. 565 red 30 + 10 at p
            // 255: (7680 + 2550) / 256 = 39, bit 5 set, so 31.
            if (mode == 2) n = (dc * 256 + sc * p) / 256, n = (n >> f.width[i]) & 1 ? M : n;
            if (mode == 3) n = dc * 256 - sc * p < 0 ? 0 : (dc * 256 - sc * p) / 256;
            if (mode == 4) n = dc * sc / M;
            out |= (uint32_t)n << f.shift[i];
        }
        return out;
    }
    uint32_t S = 0;
    for (int i = 0; i < 3; ++i) S |= T(p, Ch(f, s, i)) << f.shift[i];
    if (mode == 2) return Add(f, d, S);
    if (mode == 3) return Sub(f, d, S);
    for (int i = 0; i < 3; ++i) {
        const uint32_t dc = Ch(f, d, i), sc = Ch(f, s, i);
        // Mode 1 floors each side's share separately, e.g. p 128 on dc 0 and sc 255 gives 0 + 127.
        const uint32_t n = mode == 1 ? T(255 - p, dc) + T(p, sc) : dc * sc / Max(f, i);
        out |= n << f.shift[i];
    }
    return out;
}

// ---- circle: v at u in closed form ----

namespace {
// The largest w with 2u^2 + w^2 + (w-1)^2 < 2r^2, found by stepping down from two above the
// square-root estimate; -1 when none, e.g. r 3: u 1 gives 3, u 2 gives 2, u 3 gives -1.
int64_t VAt(int64_t r, int64_t u) {
    if (r == 0) return 0;
    int64_t w = (int64_t)std::sqrt((double)(r * r - u * u)) + 2;
    while (w >= 0 && !(2 * u * u + w * w + (w - 1) * (w - 1) < 2 * r * r)) --w;
    return w;
}
}  // namespace

// Four axis points first, then eight mirrored points for each u from 1 while u <= v, so r 3 takes
// u 1 and 2; where u equals v, and for r 0 with four equal axis points, a pixel is listed more
// than once.
std::vector<Point> CirclePoints(int64_t x, int64_t y, int64_t r) {
    std::vector<Point> p{{x - r, y}, {x + r, y}, {x, y + r}, {x, y - r}};
    for (int64_t u = 1; u <= VAt(r, u); ++u) {
        const int64_t v = VAt(r, u);
        for (Point q : {Point{x - v, y + u}, Point{x + v, y + u}, Point{x - v, y - u}, Point{x + v, y - u},
                        Point{x - u, y + v}, Point{x + u, y + v}, Point{x - u, y - v}, Point{x + u, y - v}})
            p.push_back(q);
    }
    return p;
}

namespace {
// The set orders by row then column and drops repeats; the pairs are swapped back into points.
std::vector<Point> Union(const std::set<std::pair<int64_t, int64_t>>& s) {
    std::vector<Point> out;
    for (auto& q : s) out.push_back({q.second, q.first});
    return out;
}
void AddSpan(std::set<std::pair<int64_t, int64_t>>& s, int64_t row, int64_t x0, int64_t x1, const Area& a) {
    if (row < a.t || row >= a.b) return;
    for (int64_t x = std::max<int64_t>(x0, a.l); x <= std::min<int64_t>(x1, a.r - 1); ++x) s.insert({row, x});
}
}  // namespace

// Rows y +- u get half-width v; rows y +- v get half-width u only when the test fails at u + 1.
// For r 3 that adds rows y +- 3 with half-width 1 at u 1.
std::vector<Point> CircleDisc(int64_t x, int64_t y, int64_t r, const Area& a) {
    std::set<std::pair<int64_t, int64_t>> s;
    for (int64_t u = 0; u <= VAt(r, u); ++u) {
        const int64_t v = VAt(r, u);
        AddSpan(s, y + u, x - v, x + v, a);
        AddSpan(s, y - u, x - v, x + v, a);
        if (2 * (u + 1) * (u + 1) + v * v + (v - 1) * (v - 1) - 2 * r * r >= 0) {
            AddSpan(s, y + v, x - u, x + u, a);
            AddSpan(s, y - v, x - u, x + u, a);
        }
    }
    return Union(s);
}

// ---- oval: the stepping as stated, one step at a time ----

namespace {
// H and V are the offsets from the centre, A accumulates the short radius toward K, and d1, d2
// choose the step kind.
struct OvalState {
    int64_t H, V = 0, A = 0, d1, d2, K;
};
template <class F>
void Trace(int64_t rx, int64_t ry, F&& onStep) {
    const bool wide = rx >= ry;
    // H starts at rx and V at 0; K is the long radius squared over the short one, e.g. rx 10, ry 1
    // gives 100, so V gains one row each time A passes 100.
    OvalState s{rx, 0, 0, 3 - 2 * rx, 3 - 4 * rx, wide ? rx * rx / ry : ry * ry / rx};
    // Each pass is one step: in a wide oval V moves only when A reaches K, in a tall one H does;
    // d1 and d2 choose whether the other axis, the accumulated one or both step.
    for (;;) {
        const int64_t h0 = s.H, v0 = s.V;
        if (wide) {
            if (s.d1 < 0) {
                s.A += ry;
                if (s.A >= s.K) s.A -= s.K, ++s.V;
                s.d1 += 4 * s.V + 2, s.d2 += 4 * s.V;
            } else if (s.d2 >= 0) {
                --s.H, s.d1 -= 4 * s.H, s.d2 += 2 - 4 * s.H;
            } else {
                --s.H, s.A += ry;
                if (s.A >= s.K) s.A -= s.K, ++s.V;
                s.d1 += 4 * (s.V - s.H) + 2, s.d2 += 4 * (s.V - s.H) + 2;
            }
        } else {
            if (s.d1 < 0) {
                ++s.V, s.d1 += 4 * s.V + 2, s.d2 += 4 * s.V;
            } else if (s.d2 >= 0) {
                s.A += rx;
                if (s.A >= s.K) s.A -= s.K, --s.H;
                s.d1 -= 4 * s.H, s.d2 += 2 - 4 * s.H;
            } else {
                s.A += rx;
                if (s.A >= s.K) s.A -= s.K, --s.H;
                ++s.V, s.d1 += 4 * (s.V - s.H) + 2, s.d2 += 4 * (s.V - s.H) + 2;
            }
        }
        // Returning false from onStep ends the walk; the flags tell which axis moved.
        if (!onStep(s, s.H != h0, s.V != v0)) return;
    }
}
}  // namespace

std::vector<Point> OvalPoints(int64_t x, int64_t y, int64_t rx, int64_t ry) {
    std::vector<Point> p{{x - rx, y}, {x + rx, y}};
    Trace(rx, ry, [&](const OvalState& s, bool mh, bool mv) {
        // Once H reaches 0 or below, the top and bottom points close the outline and the walk
        // ends.
        if (s.H <= 0) {
            p.push_back({x + s.H, y - s.V});
            p.push_back({x - s.H, y + s.V});
            return false;
        }
        if (mh || mv)
            for (Point q :
                 {Point{x - s.H, y + s.V}, Point{x + s.H, y + s.V}, Point{x - s.H, y - s.V}, Point{x + s.H, y - s.V}})
                p.push_back(q);
        return true;
    });
    return p;
}

std::vector<Point> OvalDisc(int64_t x, int64_t y, int64_t rx, int64_t ry, const Area& a) {
    // Each row once, from the outline's leftmost to its rightmost point.
    std::set<std::pair<int64_t, int64_t>> s;
    std::vector<Point> o = OvalPoints(x, y, rx, ry);
    // Each row keeps the outline's least and greatest x, so interior gaps are filled and a row
    // counts once.
    std::map<int64_t, std::pair<int64_t, int64_t>> rows;
    for (const Point& q : o) {
        auto it = rows.find(q.y);
        if (it == rows.end())
            rows[q.y] = {q.x, q.x};
        else
            it->second = {std::min(it->second.first, q.x), std::max(it->second.second, q.x)};
    }
    for (auto& [row, span] : rows) AddSpan(s, row, span.first, span.second, a);
    return Union(s);
}

// ---- line ----

std::vector<Point> LinePoints(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Area& a) {
    std::vector<Point> out;
    const int64_t L = a.l, T = a.t, R = a.r, B = a.b;
    // Drawn only when the segment meets the closed box [L, R - 1] x [T, B - 1]:
    // an end inside, or the segment crossing one of the box's sides.
    {
        auto orient = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
            // 128-bit products keep 64-bit coordinate differences from overflowing.
            const __int128 v = (__int128)(bx - ax) * (cy - ay) - (__int128)(by - ay) * (cx - ax);
            return (v > 0) - (v < 0);
        };
        auto within = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
            return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy && cy <= std::max(ay, by);
        };
        auto crosses = [&](int64_t cx, int64_t cy, int64_t dx, int64_t dy) {
            const int o1 = orient(x1, y1, x2, y2, cx, cy), o2 = orient(x1, y1, x2, y2, dx, dy);
            const int o3 = orient(cx, cy, dx, dy, x1, y1), o4 = orient(cx, cy, dx, dy, x2, y2);
            // Endpoints strictly on opposite sides of each other's line cross; otherwise an
            // endpoint collinear with the other segment and within its bounds counts as touching.
            if (o1 != o2 && o3 != o4) return true;
            return (o1 == 0 && within(x1, y1, x2, y2, cx, cy)) || (o2 == 0 && within(x1, y1, x2, y2, dx, dy)) ||
                   (o3 == 0 && within(cx, cy, dx, dy, x1, y1)) || (o4 == 0 && within(cx, cy, dx, dy, x2, y2));
        };
        auto inside = [&](int64_t x, int64_t y) { return x >= L && x <= R - 1 && y >= T && y <= B - 1; };
        if (!inside(x1, y1) && !inside(x2, y2) && !crosses(L, T, R - 1, T) && !crosses(R - 1, T, R - 1, B - 1) &&
            !crosses(R - 1, B - 1, L, B - 1) && !crosses(L, B - 1, L, T))
            return out;
    }
    // kx is x per row and ky y per column, each 0 when its denominator is 0; cx and cy are the
    // matching intercepts.
    const double kx = y1 != y2 ? double(x2 - x1) / double(y2 - y1) : 0,
                 ky = x1 != x2 ? double(y2 - y1) / double(x2 - x1) : 0;
    const double cx = x1 - kx * y1, cy = y1 - ky * x1;
    auto tr = [](double v) { return (int64_t)std::trunc(v); };
    // The start moves onto the box's edge and the end one past it (L - 1, R, T - 1, B), because
    // the loop stops before the end; coordinates truncate toward zero.
    if (x1 < L) x1 = L, y1 = tr(cy + ky * L);
    if (x1 >= R) x1 = R - 1, y1 = tr(cy + ky * (R - 1));
    if (x2 < L) x2 = L - 1, y2 = tr(cy + ky * (L - 1));
    if (x2 >= R) x2 = R, y2 = tr(cy + ky * R);
    if (y1 < T) y1 = T, x1 = tr(kx * T + cx);
    if (y1 >= B) y1 = B - 1, x1 = tr(kx * (B - 1) + cx);
    if (y2 < T) y2 = T - 1, x2 = tr(kx * (T - 1) + cx);
    if (y2 >= B) y2 = B, x2 = tr(kx * B + cx);
    // The start is held inside the box and the end within one pixel of it.
    x1 = std::clamp(x1, L, R - 1), y1 = std::clamp(y1, T, B - 1);
    x2 = std::clamp(x2, L - 1, R), y2 = std::clamp(y2, T - 1, B);
    const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1), sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    const int64_t n = std::max(dx, dy);
    // Pixel i of the major axis: the minor axis has moved floor(i * minor / major) steps.
    for (int64_t i = 0; i < n; ++i) {
        if (dx >= dy)
            out.push_back({x1 + sx * i, y1 + sy * (i * dy / dx)});
        else
            out.push_back({x1 + sx * (i * dx / dy), y1 + sy * i});
    }
    return out;
}

void ApplyWrites(const Fmt& f, Family fam, int mode, int p, uint32_t s, const std::vector<Point>& pts, const Area& a,
                 Buf& dst, const Buf* old) {
    for (const Point& q : pts) {
        if (q.x < a.l || q.x >= a.r || q.y < a.t || q.y >= a.b) continue;
        // Reading from old makes a pixel listed twice blend against its starting value; reading
        // dst makes repeated writes compound.
        const uint32_t d = (old ? *old : dst).Get((int)q.x, (int)q.y);
        const int64_t n = ShapePixel(f, fam, mode, p, s, d);
        if (n >= 0) dst.Set((int)q.x, (int)q.y, (uint32_t)n);
    }
}

// ---- triangle ----

int TrianglePixels(const Vtx vin[3], const Area& a,
                   const std::function<void(int x, int y, uint32_t col, uint32_t row)>& visit) {
    // Coordinates become 18-bit fixed point at pixel centres.
    const int64_t one = 262144;
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) X[i] = vin[i].x * one + one / 2, Y[i] = vin[i].y * one + one / 2;
    auto order = [](const int64_t* k) {
        std::vector<int> o{0, 1, 2};
        for (int i = 0; i < 2; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (k[o[i]] > k[o[j]]) std::swap(o[i], o[j]);
        return o;
    };
    // ox orders the vertices left to right as A, Bv, C for the plane; oy top to bottom for the
    // edges.
    const std::vector<int> ox = order(X), oy = order(Y);
    const Vtx &A = vin[ox[0]], &Bv = vin[ox[1]], &C = vin[ox[2]];
    const int32_t dxba = Bv.x - A.x, dyba = Bv.y - A.y, dxca = C.x - A.x, dyca = C.y - A.y;
    const int32_t den = dyba * dxca - dxba * dyca;
    if (den == 0) return -1;
    const int32_t duba = Bv.u - A.u, dvba = Bv.v - A.v, duca = C.u - A.u, dvca = C.v - A.v;
    // Slopes in 18-bit fractions, truncated toward zero and cut to 32 bits.
    auto grad = [&](int32_t num) { return (uint32_t)(int32_t)((int64_t)num * one / den); };
    const uint32_t dudx = grad(dyba * duca - dyca * duba), dudy = grad(duba * dxca - dxba * duca);
    const uint32_t dvdx = grad(dyba * dvca - dvba * dyca), dvdy = grad(dvba * dxca - dxba * dvca);
    // The plane starts at A's pixel (xref is A.x for non-negative x), with A's texel in the same
    // fixed point.
    const int64_t xref = (A.x * one + one / 2) / one, yref = (A.y * one + one / 2) / one;
    const uint32_t uref = (uint32_t)A.u << 18, vref = (uint32_t)A.v << 18;

    // Each side as a list of lines (y, X); a side's rows restart at its
    // second segment's own start row.
    struct Seg {
        int64_t x0, y0, x1, y1;
    };
    // Each segment gives h rows, x advancing by (x1 - x0) / h truncated; with resetY false the
    // rows run on from the previous segment.
    auto lines = [&](const std::vector<Seg>& segs, std::vector<std::pair<int64_t, int64_t>>& out, bool resetY) {
        int64_t y = segs[0].y0 / one;
        for (size_t i = 0; i < segs.size(); ++i) {
            const Seg& s = segs[i];
            const int64_t h = (s.y1 - s.y0) / one, step = (s.x1 - s.x0) / h;
            if (i > 0 && resetY) y = s.y0 / one;
            for (int64_t k = 0; k < h; ++k) out.push_back({y++, s.x0 + k * step});
        }
    };
    const int t = oy[0], m = oy[1], b = oy[2];
    std::vector<Seg> left, right;
    // Flat top: both sides run to the bottom vertex, the top vertex with the lower x on the left.
    if (Y[t] == Y[m]) {
        const int lt = X[t] <= X[m] ? t : m, rt = lt == t ? m : t;
        left = {{X[lt], Y[lt], X[b], Y[b]}};
        right = {{X[rt], Y[rt], X[b], Y[b]}};
    } else if (Y[m] == Y[b]) {
        // Flat bottom: both sides leave the top vertex, the bottom one with the lower x on the
        // left.
        const int lb = X[m] <= X[b] ? m : b, rb = lb == m ? b : m;
        left = {{X[t], Y[t], X[lb], Y[lb]}};
        right = {{X[t], Y[t], X[rb], Y[rb]}};
    } else {
        const double sl = double(X[b] - X[t]) / (double(Y[b] - Y[t]) / one);
        const double ss = double(X[m] - X[t]) / (double(Y[m] - Y[t]) / one);
        // sl and ss are x per row along the long edge and the upper short edge; a long edge
        // leaning further right puts the middle vertex on the left.
        if (sl > ss) {
            left = {{X[t], Y[t], X[m], Y[m]}, {X[m], Y[m], X[b], Y[b]}};
            right = {{X[t], Y[t], X[b], Y[b]}};
        } else {
            // The right side's lower segment starts one fixed-point unit right of the middle
            // vertex.
            right = {{X[t], Y[t], X[m], Y[m]}, {X[m] + 1, Y[m], X[b], Y[b]}};
            left = {{X[t], Y[t], X[b], Y[b]}};
        }
    }
    std::vector<std::pair<int64_t, int64_t>> L, R;
    lines(left, L, true);
    lines(right, R, false);
    // Rows pair by index, the longer side's extra rows dropped; each row covers xl to xr inclusive
    // within the area.
    for (size_t i = 0; i < std::min(L.size(), R.size()); ++i) {
        const int64_t y = L[i].first, xl = L[i].second / one, xr = R[i].second / one;
        if (y < a.t || y >= a.b) continue;
        for (int64_t x = std::max<int64_t>(xl, a.l); x <= xr && x < a.r; ++x) {
            // The sums are taken modulo 2^32, matching signed sums cut to 32 bits; >> 18 gives the
            // whole texel.
            const uint32_t u = uref + (uint32_t)(x - xref) * dudx + (uint32_t)(y - yref) * dudy;
            const uint32_t v = vref + (uint32_t)(x - xref) * dvdx + (uint32_t)(y - yref) * dvdy;
            visit((int)x, (int)y, u >> 18, v >> 18);
        }
    }
    return 0;
}

// Combines bright, colour key, alpha and the mode on source s before it meets destination d.
int64_t TrianglePixel(const Fmt& f, const TriSetting& t, bool textured, uint32_t s, int a, uint32_t d) {
    if (f.bits == 8) {
        // Palette screens skip only index 0 in a textured transparent draw, otherwise they copy.
        if (textured && t.trans && (s & 0xFF) == 0) return -1;
        return s & 0xFF;
    }
    const int mode = t.mode, p = t.p;
    if (mode < 0 || mode > 4) return -1;
    if (mode >= 1 && mode <= 3 && p == 0) return -1;
    // fixed marks 32-bit, 565 and 555; other 16-bit formats lose bright in the cases below.
    const bool fixed = f.bits == 32 || (f.mask[0] == 0xF800 && f.mask[1] == 0x07E0 && f.mask[2] == 0x1F) ||
                       (f.mask[0] == 0x7C00 && f.mask[1] == 0x03E0 && f.mask[2] == 0x1F);
    const uint32_t keep = f.bits == 32 ? 0xFFFFFFFFu : 0xFFFF;
    s &= keep;
    if (!textured && mode == 4 && !t.flatMultiply) return -1;
    bool bright = t.bright != -1;
    if (!fixed && !textured) bright = false;
    // Mode 1 at p = 255 is drawn as mode 0, a plain copy there.
    if (!fixed && textured && (mode == 0 || (mode == 1 && p == 255)) && !t.alpha) bright = false;
    // Each byte of bright scales its channel by b / 256, e.g. 0x80 takes 200 to 100.
    const uint32_t b[3] = {((uint32_t)t.bright >> 16) & 0xFF, ((uint32_t)t.bright >> 8) & 0xFF,
                           (uint32_t)t.bright & 0xFF};
    uint32_t S1[3];
    for (int i = 0; i < 3; ++i) S1[i] = bright ? T(b[i], Ch(f, s, i)) : Ch(f, s, i);
    auto pack = [&](const uint32_t c[3]) {
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) v |= c[i] << f.shift[i];
        return v;
    };
    if (textured) {
        // The key compares the whole masked pixel and, like zero alpha, does not apply in mode 4.
        if (mode != 4 && t.trans == 1 && s == (t.key & keep)) return -1;
        if (mode != 4 && t.alpha && a == 0) return -1;
    }
    const int m = (mode == 1 && p == 255) ? 0 : mode;
    // Only partial alpha takes this form; a of 255 falls through to the plain rules.
    const bool alphaForm = textured && t.alpha && a != 255 && m != 4;
    auto mix = [&](uint32_t w) {
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (uint32_t)(((int32_t)Ch(f, d, i) * 256 + ((int32_t)S1[i] - (int32_t)Ch(f, d, i)) * (int32_t)w) >> 8);
        return pack(c);
    };
    if (m == 0) {
        if (alphaForm) return mix((uint32_t)a);
        return bright ? pack(S1) : s;
    }
    if (m == 1) {
        // Alpha weights by p * a / 256, e.g. p 128 and a 128 give 64.
        if (alphaForm) return mix((uint32_t)(p * a) >> 8);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i) c[i] = T(p, S1[i]) + T(255 - p, Ch(f, d, i));
        return pack(c);
    }
    if (m == 2 || m == 3) {
        uint32_t P[3];
        // With alpha the p-scaled source is scaled again by a / 256 before the packed add or
        // subtract.
        for (int i = 0; i < 3; ++i) P[i] = alphaForm ? T(p, S1[i]) * a / 256 : T(p, S1[i]);
        return m == 2 ? Add(f, d, pack(P)) : Sub(f, d, pack(P));
    }
    uint32_t c[3];
    // Multiply takes the brightened source over the destination channel's maximum.
    for (int i = 0; i < 3; ++i) c[i] = S1[i] * Ch(f, d, i) / Max(f, i);
    return pack(c);
}

}  // namespace shapemodel
