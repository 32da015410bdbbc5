// Reference model: per-pixel rules of the three drawers, channel by channel,
// and per-pixel geometry computed by division for each destination pixel.
#include "model.h"

#include <algorithm>
#include <cmath>

namespace model {
namespace {

// Layouts the arithmetic tells apart: 32-bit with fixed byte channels, the 5-6-5 and 5-5-5 mask
// sets, and any other masks.
enum Kind { k32, k565, k555, kOther };

// One entry per channel, index 0 red, 1 green, 2 blue; pixmask cuts results to the pixel's width.
struct Lay {
    Kind kind;
    uint32_t mask[3];
    int shift[3];
    int width[3];
    uint32_t pixmask;
};

// Any depth but 32 is read as 16-bit, taking masks, shifts and widths from the screen format; only
// exact mask matches become k565 or k555.
Lay LayoutOf(const Settings& s) {
    Lay l{};
    if (s.bits == 32) {
        l = {k32, {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {8, 8, 8}, 0xFFFFFFFFu};
        return l;
    }
    l.pixmask = 0xFFFF;
    l.mask[0] = s.fmt.RedMask;
    l.mask[1] = s.fmt.GreenMask;
    l.mask[2] = s.fmt.BlueMask;
    l.shift[0] = s.fmt.RedShift;
    l.shift[1] = s.fmt.GreenShift;
    l.shift[2] = 0;  // blue is read unshifted
    l.width[0] = s.fmt.RedWidth;
    l.width[1] = s.fmt.GreenWidth;
    l.width[2] = s.fmt.BlueWidth;
    if (l.mask[0] == 0xF800 && l.mask[1] == 0x07E0 && l.mask[2] == 0x1F)
        l.kind = k565;
    else if (l.mask[0] == 0x7C00 && l.mask[1] == 0x03E0 && l.mask[2] == 0x1F)
        l.kind = k555;
    else
        l.kind = kOther;
    return l;
}

// Ch right-aligns channel c; Put shifts the values back and ORs them, leaving blue unshifted
// because its shift is taken as 0.
uint32_t Ch(const Lay& l, uint32_t v, int c) { return (v & l.mask[c]) >> l.shift[c]; }
uint32_t Put(const Lay& l, const uint32_t v[3]) { return v[0] << l.shift[0] | v[1] << l.shift[1] | v[2]; }
// Scales v by k/256 with truncation, e.g. Tm(128, 200) = 100, so k = 255 never gives back v in
// full.
uint32_t Tm(uint32_t k, uint32_t v) { return k * v / 256; }
// Red is taken from bits 16 to 23, green from bits 8 to 15 and blue from bits 0 to 7 of the bright
// value.
uint32_t BrightByte(uint32_t bright, int c) { return (bright >> (16 - 8 * c)) & 0xFF; }

// Masks for adding or subtracting all channels in one integer: K holds the bit just above each
// channel, L the low channel bits that Q leaves out, and F the width of the fill that G - (G >> F)
// spreads below each K bit.
struct AddConst {
    uint32_t Q, K, L, F;
};

AddConst ConstsOf(const Lay& l, const Settings& s, int otherFill) {
    switch (l.kind) {
        case k32: return {0xFEFEFF, 0x1010100, 0x10100, 8};
        case k565: return {0xF7DF, 0x10820, 0x0820, 5};
        case k555: return {0x7BDF, 0x8420, 0x0420, 5};
        default: break;
    }
    // For other layouts K and L come from the format's shifts and widths, and F is whatever fill
    // the caller asks for.
    const int sh[3] = {s.fmt.RedShift, s.fmt.GreenShift, s.fmt.BlueShift};
    AddConst a{0, 0, 0, (uint32_t)otherFill};
    for (int c = 0; c < 3; ++c) {
        a.K |= 1u << (sh[c] + l.width[c]);
        a.L |= 1u << sh[c];
    }
    a.Q = (l.mask[0] | l.mask[1] | l.mask[2]) & ~a.K;
    return a;
}

// Q keeps channels apart so a sum's carry stops on a K bit; the bits Q drops are ORed back from
// either input. In 32-bit, 0x102030 + 0x010101 gives E 0x102031 plus L bits 0x010100, so 0x112131.
uint32_t Add(const AddConst& k, uint32_t pixmask, uint32_t d, uint32_t x) {
    uint32_t E = (d & k.Q) + (x & k.Q);
    uint32_t G = E & k.K;
    return ((G - (G >> k.F)) | ((d | x) & k.L) | E) & pixmask;
}
// Each channel borrows from its own K bit; K bits still set after the subtraction make the mask
// that G - (G >> F) builds, so a channel that borrowed is cleared. In 32-bit, blue 0x10 minus 0x20
// leaves 0.
uint32_t Sub(const AddConst& k, uint32_t pixmask, uint32_t d, uint32_t x) {
    uint32_t E = (d | k.K) - (x & k.Q);
    uint32_t G = E & k.K;
    return (G - (G >> k.F)) & E & pixmask;
}

// The full value of a channel, so multiplying by it keeps the other value: a 565 red of 31 times
// 16 over 31 gives 16.
uint32_t Divisor(const Lay& l, int c) {
    if (l.kind == k32) return 255;
    return (1u << l.width[c]) - 1;
}

// Blends per masked field without shifting: diff * w >> 8 moves d toward s. In 32-bit, red 0x80
// over 0x40 at w 128 gives 0x60.
uint32_t InPlace(const Lay& l, uint32_t s, uint32_t d, uint32_t w) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t M = l.mask[c];
        uint32_t diff = (s & M) - (d & M);
        out |= (((diff * w) >> 8) + d) & M;
    }
    return out;
}

using Out = std::optional<uint32_t>;

// Order matters: the multiply mode is settled before the key and alpha checks, so it writes every
// pixel whatever the key or alpha.
Out GraphPixel(const Settings& s, uint32_t src, uint32_t old, int a) {
    bool white = s.bright == 0xFFFFFFFFu;
    bool alpha = s.alpha;
    unsigned mode = (unsigned)s.mode;
    const uint32_t p = (uint32_t)s.param;
    auto plainCopy = [&]() -> Out {
        if (s.trans != 0 && src == s.key) return std::nullopt;
        return src;
    };
    // Eight-bit screens ignore blend mode, brightness and alpha and only honour the key.
    if ((mode == 0 && white && !alpha) || s.bits == 8) return plainCopy();
    if (s.bits != 16 && s.bits != 32) return std::nullopt;
    Lay l = LayoutOf(s);
    // Layouts other than 5-6-5, 5-5-5 or 32-bit lose alpha and brightness here.
    if (l.kind == kOther) {
        alpha = false;
        white = true;
    }
    // Mode 1 at full param is a plain draw.
    if (mode == 1 && p == 255) mode = 0;
    if (mode == 0 && white && !alpha) return plainCopy();
    uint32_t sc[3], dc[3], sb[3], o[3];
    for (int c = 0; c < 3; ++c) {
        sc[c] = Ch(l, src, c);
        dc[c] = Ch(l, old, c);
        sb[c] = white ? sc[c] : Tm(BrightByte(s.bright, c), sc[c]);
    }
    if (mode == 4) {
        for (int c = 0; c < 3; ++c) o[c] = sb[c] * dc[c] / Divisor(l, c);
        return Put(l, o);
    }
    // Beyond mode 4 only mode 8 on 16-bit screens draws; modes 1 to 3 at param 0 leave the pixel
    // alone.
    if (mode > 3 && !(mode == 8 && s.bits == 16)) return std::nullopt;
    if ((mode == 1 || mode == 2 || mode == 3) && p == 0) return std::nullopt;
    if (s.trans != 0 && src == s.key) return std::nullopt;
    // XOR mode ignores alpha and brightness.
    if (mode == 8) return (src ^ old) & 0xFFFF;
    if (alpha && a == 0) return std::nullopt;
    // Alpha and param combine with truncation: a 128 at p 200 gives 100.
    const uint32_t ap = (uint32_t)a * p / 256;
    if (mode == 0) {
        if (!alpha) return Put(l, sb);
        if (white) return a == 255 ? src : InPlace(l, src, old, a);
        if (a == 255) return Put(l, sb);
        for (int c = 0; c < 3; ++c) o[c] = (sb[c] * a + dc[c] * (256 - a)) / 256;
        return Put(l, o);
    }
    if (mode == 1) {
        // The destination weight is 256 - p on 32-bit screens but 255 - p on 16-bit ones: at p 96,
        // 32-bit keeps 160/256 of the old colour.
        const uint32_t q = s.bits == 32 ? 256 - p : 255 - p;
        if (!alpha || (white && a == 255)) {
            for (int c = 0; c < 3; ++c) o[c] = Tm(p, sb[c]) + Tm(q, dc[c]);
            return Put(l, o);
        }
        if (white) return InPlace(l, src, old, ap);
        for (int c = 0; c < 3; ++c) o[c] = (sb[c] * ap + dc[c] * (255 - ap)) / 256;
        return Put(l, o);
    }
    uint32_t x[3];
    for (int c = 0; c < 3; ++c) {
        if (!alpha)
            x[c] = Tm(p, sb[c]);
        else if (white && a == 255)
            x[c] = Tm(p, sc[c]);
        else
            x[c] = sb[c] * ap / 256;
    }
    // The graph drawer fills other layouts by the red width.
    AddConst k = ConstsOf(l, s, s.fmt.RedWidth);
    return mode == 2 ? Add(k, l.pixmask, old, Put(l, x)) : Sub(k, l.pixmask, old, Put(l, x));
}

// The stretching and rotating drawers share most of their arithmetic; they
// differ in the trans flag, the fill of other layouts and their bright rule.
Out ScaledPixel(const Settings& s, uint32_t src, uint32_t old, int a) {
    // In 8-bit the key test is against pixel value 0, not the key: rotation takes any trans flag,
    // stretching only bit 0.
    const bool rota = s.drawer == kRota;
    if (s.bits == 8) {
        bool keyed = rota ? s.trans != 0 : (s.trans & 1) != 0;
        if (keyed && src == 0) return std::nullopt;
        return src;
    }
    if (s.bits != 16 && s.bits != 32) return std::nullopt;
    Lay l = LayoutOf(s);
    unsigned mode = (unsigned)s.mode;
    const uint32_t p = (uint32_t)s.param;
    // Unlike the graph drawer, the param-0 check comes before mode 1 at 255 becomes mode 0, and
    // mode 8 draws nothing.
    if (mode > 4) return std::nullopt;
    if (mode >= 1 && mode <= 3 && p == 0) return std::nullopt;
    if (mode == 1 && p == 255) mode = 0;
    bool white = s.bright == 0xFFFFFFFFu;
    // Other layouts drop brightness unless alpha is on, and always in multiply mode.
    if (l.kind == kOther && (!s.alpha || mode == 4)) white = true;
    uint32_t sc[3], dc[3], x[3], o[3];
    for (int c = 0; c < 3; ++c) {
        sc[c] = Ch(l, src, c);
        dc[c] = Ch(l, old, c);
        x[c] = white ? sc[c] : Tm(BrightByte(s.bright, c), sc[c]);
    }
    if (mode == 4) {
        for (int c = 0; c < 3; ++c) o[c] = x[c] * dc[c] / Divisor(l, c);
        return Put(l, o);
    }
    // Rotation keys only on trans 1; stretching keys on bit 0 for a plain copy and on any nonzero
    // flag otherwise.
    bool keyed;
    if (rota)
        keyed = s.trans == 1;
    else if (mode == 0 && !s.alpha && white)
        keyed = (s.trans & 1) != 0;
    else
        keyed = s.trans != 0;
    if (keyed && src == s.key) return std::nullopt;
    if (s.alpha && a == 0) return std::nullopt;
    if (mode == 0) {
        if (!s.alpha || a == 255) return white ? src : Put(l, x);
        // Alpha blending here shifts rather than divides, and mode 1 below always uses 255 - p
        // whatever the depth.
        for (int c = 0; c < 3; ++c) o[c] = (dc[c] * (256 - a) + x[c] * a) >> 8;
        return Put(l, o);
    }
    if (mode == 1) {
        if (!s.alpha || a == 255) {
            for (int c = 0; c < 3; ++c) o[c] = Tm(p, x[c]) + Tm(255 - p, dc[c]);
        } else {
            uint32_t ap = (uint32_t)a * p >> 8;
            for (int c = 0; c < 3; ++c) o[c] = (dc[c] * (256 - ap) + x[c] * ap) >> 8;
        }
        return Put(l, o);
    }
    uint32_t X[3];
    for (int c = 0; c < 3; ++c) {
        X[c] = Tm(p, x[c]);
        if (s.alpha && a != 255) X[c] = X[c] * (uint32_t)a >> 8;
    }
    // Rotation fills other layouts by the red width, stretching by a fixed 5.
    AddConst k = ConstsOf(l, s, rota ? s.fmt.RedWidth : 5);
    return mode == 2 ? Add(k, l.pixmask, old, Put(l, X)) : Sub(k, l.pixmask, old, Put(l, X));
}

}  // namespace

// Only kGraph takes the graph rules; both other drawers share ScaledPixel.
std::optional<uint32_t> Pixel(const Settings& s, uint32_t src, uint32_t old, int a) {
    return s.drawer == kGraph ? GraphPixel(s, src, old, a) : ScaledPixel(s, src, old, a);
}

// Each shift is the mask's count of trailing zeros and each width the run of ones above them:
// 0x07E0 gives shift 5, width 6; a zero mask gives 0 and 0.
ColorFormat FormatOf(int bits, uint32_t rm, uint32_t gm, uint32_t bm) {
    ColorFormat f{};
    f.BitsPerPixel = (uint8_t)bits;
    f.BytesPerPixel = (uint8_t)((bits + 7) / 8);
    const uint32_t m[3] = {rm, gm, bm};
    uint8_t* w[3] = {&f.RedWidth, &f.GreenWidth, &f.BlueWidth};
    uint8_t* s[3] = {&f.RedShift, &f.GreenShift, &f.BlueShift};
    for (int c = 0; c < 3; ++c) {
        uint32_t v = m[c];
        int sh = 0, wd = 0;
        while (v && !(v & 1)) v >>= 1, ++sh;
        while (v & 1) v >>= 1, ++wd;
        *w[c] = (uint8_t)wd;
        *s[c] = (uint8_t)sh;
    }
    f.RedMask = rm, f.GreenMask = gm, f.BlueMask = bm;
    return f;
}

// Pixels are stored low byte first, bpp bytes each; Set keeps only the low bpp bytes of v.
uint32_t Image::Get(int x, int y) const {
    uint32_t v = 0;
    for (int i = 0; i < bpp; ++i) v |= (uint32_t)px[(size_t)(y * w + x) * bpp + i] << (8 * i);
    return v;
}
void Image::Set(int x, int y, uint32_t v) {
    for (int i = 0; i < bpp; ++i) px[(size_t)(y * w + x) * bpp + i] = (uint8_t)(v >> (8 * i));
}

// Clips to the area, whose right and bottom edges are excluded; returns 0 even when nothing is
// inside.
int DrawGraph(const Settings& s, Image& dst, const Image& g, int x, int y, Area area) {
    // Old values come from the snapshot, so writes never feed later reads.
    const Image before = dst;
    for (int Y = std::max(y, area.t); Y < std::min(y + g.h, area.b); ++Y)
        for (int X = std::max(x, area.l); X < std::min(x + g.w, area.r); ++X) {
            auto v = Pixel(s, g.Get(X - x, Y - y), before.Get(X, Y), g.A(X - x, Y - y));
            if (v) dst.Set(X, Y, *v);
        }
    return 0;
}

int DrawExtend(const Settings& s, Image& dst, const Image& g, int x1, int y1, int x2, int y2, Area area) {
    bool mx = x1 > x2, my = y1 > y2;
    if (mx) std::swap(x1, x2);
    if (my) std::swap(y1, y2);
    const int64_t W = x2 - x1, H = y2 - y1;
    // An empty rectangle fails with -1 before any clipping.
    if (W == 0 || H == 0) return -1;
    // An unmirrored rectangle of the graph's own size goes to the graph drawer and takes its pixel
    // rules.
    if (W == g.w && H == g.h && !mx && !my) {
        Settings gs = s;
        gs.drawer = kGraph;
        return DrawGraph(gs, dst, g, x1, y1, area);
    }
    // Steps are 16.16 fixed point in 64 bits. Width 90 over 38 gives 155216, so X - x1 = 89 maps
    // to column 37, the last.
    const int64_t stepX = W * 65536 / g.w, stepY = H * 65536 / g.h;
    const int l = std::clamp(x1, area.l, area.r), r = std::clamp(x2, area.l, area.r);
    const int t = std::clamp(y1, area.t, area.b), b = std::clamp(y2, area.t, area.b);
    if (l == r || t == b) return -1;
    const Image before = dst;
    for (int Y = t; Y < b; ++Y) {
        // A mirrored axis counts source rows or columns back from the far edge.
        int64_t v = (int64_t)(Y - y1) * 65536 / stepY;
        int row = (int)(my ? g.h - 1 - v : v);
        for (int X = l; X < r; ++X) {
            int64_t u = (int64_t)(X - x1) * 65536 / stepX;
            int col = (int)(mx ? g.w - 1 - u : u);
            auto out = Pixel(s, g.Get(col, row), before.Get(X, Y), g.A(col, row));
            if (out) dst.Set(X, Y, *out);
        }
    }
    return 0;
}

namespace {
// Conversion of a double to an integer as the rotation states it.
int64_t ToInt(double v) {
    // Guards the cast: values outside the int64 range, NaN and infinity become 0.
    if (std::isnan(v) || std::isinf(v) || std::fabs(v) >= 9.2e18) return 0;
    return (int64_t)v;
}
// Positions carry 18 fraction bits; division truncates toward zero.
int64_t Px(int64_t v) { return v / 262144; }
}  // namespace

int DrawRota(const Settings& s, Image& dst, const Image& g, int x, int y, double scale, double angle, Area area) {
    // Corners and bounds come from cos and sin in 18-bit fixed point; the box is widened by 2 on
    // the left and top and 4 on the right and bottom, then clipped.
    const int64_t C = ToInt(std::cos(angle) * 262144), S = ToInt(std::sin(angle) * 262144);
    const int64_t hw = ToInt(g.w * scale * 0.5), hh = ToInt(g.h * scale * 0.5);
    const int64_t X0 = (int64_t)x * 262144, Y0 = (int64_t)y * 262144;
    const int64_t xs[4] = {X0 - hw * C + hh * S, X0 - hw * C - hh * S, X0 + hw * C - hh * S, X0 + hw * C + hh * S};
    const int64_t ys[4] = {Y0 - hw * S - hh * C, Y0 - hw * S + hh * C, Y0 + hw * S + hh * C, Y0 + hw * S - hh * C};
    // Moving one column right steps the source by cos/scale across and -sin/scale down.
    const int64_t du = ToInt(C / scale), dv = ToInt(-S / scale);
    int64_t left = Px(*std::min_element(xs, xs + 4)) - 2, right = Px(*std::max_element(xs, xs + 4)) + 4;
    int64_t top = Px(*std::min_element(ys, ys + 4)) - 2, bottom = Px(*std::max_element(ys, ys + 4)) + 4;
    left = std::clamp<int64_t>(left, area.l, area.r);
    right = std::clamp<int64_t>(right, area.l, area.r);
    top = std::clamp<int64_t>(top, area.t, area.b);
    bottom = std::clamp<int64_t>(bottom, area.t, area.b);
    // An empty clipped box returns 0, not the -1 the stretch model gives.
    if (left == right || top == bottom) return 0;
    // Source position at column left of row r, measured from the graph's centre. At angle 0 and
    // scale 1, X = x maps to column g.w >> 1.
    auto U = [&](int64_t r) { return ToInt((double)((left - x) * C + (r - y) * S) / scale) + (g.w >> 1) * 262144LL; };
    auto V = [&](int64_t r) { return ToInt((double)((r - y) * C - (left - x) * S) / scale) + (g.h >> 1) * 262144LL; };
    const int64_t n = bottom - top;
    // Row steps are the top-to-bottom change divided by the row count, with truncation.
    const int64_t uT = U(top), vT = V(top), dU = (U(bottom) - uT) / n, dV = (V(bottom) - vT) / n;
    const Image before = dst;
    for (int64_t k = 0; k < n; ++k)
        for (int64_t c = 0; c < right - left; ++c) {
            int64_t u = uT + k * dU + c * du, v = vT + k * dV + c * dv;
            int64_t i = u / 262144, j = v / 262144;
            // The unsigned compare rejects negative indices along with those past the edge.
            if ((uint64_t)i >= (uint64_t)g.w || (uint64_t)j >= (uint64_t)g.h) continue;
            int X = (int)(left + c), Y = (int)(top + k);
            auto out = Pixel(s, g.Get((int)i, (int)j), before.Get(X, Y), g.A((int)i, (int)j));
            if (out) dst.Set(X, Y, *out);
        }
    return 0;
}

}  // namespace model
