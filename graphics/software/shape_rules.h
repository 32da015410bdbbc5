// Channel layouts and per-pixel rules of the software shapes and the
// triangle rasteriser: the table rules (products truncated per term, packed
// add and subtract with guard bits), the direct rules of the single pixel
// and of the filled box on other 16-bit layouts, and the multiply. The fixed
// layouts take the packed constants of the graph drawers; other 16-bit
// layouts build theirs from the screen format, blue's shift included.
#pragma once
#include <cstdint>

#include "graphics/software/blit_pixel.h"

namespace movra::prim {

using movra::blit::Layout;

struct Chans {
    uint32_t rm, gm, bm;  // masks
    uint32_t rs, gs, bs;  // shifts
    uint32_t rw, gw, bw;  // widths
    uint32_t mr, mg, mb;  // (1 << width) - 1, never 0
    uint32_t Q, G, L, n;  // packed body, guard bits, low bits, fill shift
    uint32_t pixmask;
};

inline constexpr Chans FromBlit(const movra::blit::PixelLayout& l) {
    return Chans{l.rm, l.gm, l.bm, l.rs, l.gs, 0, l.rw, l.gw, l.bw, l.mr, l.mg, l.mb, l.Q, l.K, l.L, l.F, l.pixmask};
}
inline constexpr Chans kChans32 = FromBlit(movra::blit::kLayout32);
inline constexpr Chans kChans565 = FromBlit(movra::blit::kLayout565);
inline constexpr Chans kChans555 = FromBlit(movra::blit::kLayout555);

// The constants of any other 16-bit layout; the fill shift is red's width.
inline Chans OtherChans(const ColorFormat& f) {
    movra::blit::PixelLayout l = movra::blit::MakeOtherLayout(f, f.RedWidth);
    Chans c = FromBlit(l);
    c.bs = f.BlueShift & 15;
    return c;
}

inline Layout LayoutOf(int bits, const ColorFormat& f) {
    if (bits == 8) return Layout::Index8;
    if (bits == 32) return Layout::Bits32;
    return movra::blit::LayoutOf16(f);
}

template <Layout L>
inline const Chans& ChansOf(const Chans& other) {
    if constexpr (L == Layout::Bits32)
        return kChans32;
    else if constexpr (L == Layout::R5G6B5)
        return kChans565;
    else if constexpr (L == Layout::R5G5B5)
        return kChans555;
    else
        return other;
}

template <Layout L>
constexpr int kBytes = sizeof(typename movra::blit::PixelOf<L>::type);

template <Layout L>
static inline uint32_t Load(const uint8_t* p) {
    return movra::blit::LoadPixel<typename movra::blit::PixelOf<L>::type>(p);
}
template <Layout L>
static inline void Store(uint8_t* p, uint32_t v) {
    movra::blit::StorePixel<typename movra::blit::PixelOf<L>::type>(p, v);
}

struct Rgb3 {
    uint32_t r, g, b;
};
inline Rgb3 SplitOf(const Chans& c, uint32_t v) { return {(v & c.rm) >> c.rs, (v & c.gm) >> c.gs, (v & c.bm) >> c.bs}; }
inline uint32_t PackOf(const Chans& c, Rgb3 x) { return (x.r << c.rs) | (x.g << c.gs) | (x.b << c.bs); }
inline uint32_t Tm(uint32_t k, uint32_t v) { return (k * v) >> 8; }

inline uint32_t PackedAdd(const Chans& c, uint32_t d, uint32_t x) {
    const uint32_t e = (d & c.Q) + (x & c.Q);
    const uint32_t m = e & c.G;
    return (e | (m - (m >> c.n)) | ((d | x) & c.L)) & c.pixmask;
}
inline uint32_t PackedSub(const Chans& c, uint32_t d, uint32_t x) {
    const uint32_t t = (d | c.G) - (x & c.Q);
    const uint32_t m = t & c.G;
    return (t & (m - (m >> c.n))) & c.pixmask;
}
inline uint32_t Multiply(const Chans& c, Rgb3 s, Rgb3 d) {
    return PackOf(c, {s.r * d.r / c.mr, s.g * d.g / c.mg, s.b * d.b / c.mb});
}

// What one shape draw fixes before its pixels: the colour, its scaled
// channels and packed form, and the parameter's weights.
struct ShapeCtx {
    Chans ch{};
    uint32_t s = 0;  // colour as a pixel
    Rgb3 sc{};       // its channels
    uint32_t p = 0, q = 255;
    uint32_t S = 0;  // pixel of T[p][s_c]
    Rgb3 Sc{};       // T[p][s_c]
};

// Blend modes as the shape loops know them.
enum class Mode { Copy, Alpha, Add, Sub, Mul };

// The table rules of the line, box outline, circle and oval (and the filled
// box on fixed layouts).
template <Layout L, Mode M>
struct TableRule {
    static constexpr bool kReads = M != Mode::Copy && L != Layout::Index8;
    static inline uint32_t Apply(const ShapeCtx& c, uint32_t d) {
        if constexpr (L == Layout::Index8 || M == Mode::Copy) {
            return c.s;
        } else {
            const Chans& f = ChansOf<L>(c.ch);
            if constexpr (M == Mode::Alpha) {
                const Rgb3 o = SplitOf(f, d);
                return PackOf(f, {Tm(c.q, o.r) + c.Sc.r, Tm(c.q, o.g) + c.Sc.g, Tm(c.q, o.b) + c.Sc.b});
            } else if constexpr (M == Mode::Add) {
                return PackedAdd(f, d, c.S);
            } else if constexpr (M == Mode::Sub) {
                return PackedSub(f, d, c.S);
            } else {
                return Multiply(f, c.sc, SplitOf(f, d));
            }
        }
    }
};

// The direct rules of the single pixel and of the filled box on other 16-bit
// layouts: each channel on its own, no packed arithmetic.
template <Layout L, Mode M>
struct DirectRule {
    static constexpr bool kReads = M != Mode::Copy && L != Layout::Index8;
    static inline uint32_t Chan(uint32_t v, uint32_t mask, uint32_t shift, bool byte) {
        const uint32_t x = (v & mask) >> shift;
        return byte ? x & 0xFF : x;
    }
    static inline uint32_t Apply(const ShapeCtx& c, uint32_t d) {
        if constexpr (L == Layout::Index8 || M == Mode::Copy) {
            return c.s;
        } else {
            const Chans& f = ChansOf<L>(c.ch);
            const bool byte = L == Layout::Other16 && M != Mode::Mul;
            const uint32_t m[3] = {f.rm, f.gm, f.bm}, sh[3] = {f.rs, f.gs, f.bs}, w[3] = {f.rw, f.gw, f.bw},
                           mx[3] = {f.mr, f.mg, f.mb};
            uint32_t out = 0;
            for (int i = 0; i < 3; ++i) {
                const uint32_t dc = Chan(d, m[i], sh[i], byte), sc = Chan(c.s, m[i], sh[i], byte);
                uint32_t n;
                if constexpr (M == Mode::Alpha) {
                    n = (dc * (255 - c.p) + sc * c.p) >> 8;
                } else if constexpr (M == Mode::Add) {
                    n = (dc * 256 + sc * c.p) >> 8;
                    if (w[i] < 32 && (n >> w[i]) & 1) n = mx[i];
                } else if constexpr (M == Mode::Sub) {
                    const int64_t x = ((int64_t)dc * 256 - (int64_t)sc * c.p);
                    n = x < 0 ? 0 : (uint32_t)(x >> 8);
                } else {
                    n = dc * sc / mx[i];
                }
                out |= n << sh[i];
            }
            return out & f.pixmask;
        }
    }
};

// Fills the per-draw values from the colour `s` (already brightened), the
// parameter and the layout.
inline ShapeCtx MakeShapeCtx(Layout l, const ColorFormat& f, uint32_t s, uint32_t p) {
    ShapeCtx c;
    c.ch = l == Layout::Bits32    ? kChans32
           : l == Layout::R5G6B5  ? kChans565
           : l == Layout::R5G5B5  ? kChans555
           : l == Layout::Other16 ? OtherChans(f)
                                  : kChans32;
    c.s = l == Layout::Index8 ? (s & 0xFF) : l == Layout::Bits32 ? s : (s & 0xFFFF);
    c.sc = SplitOf(c.ch, c.s);
    c.p = p;
    c.q = 255 - p;
    c.Sc = {Tm(p, c.sc.r), Tm(p, c.sc.g), Tm(p, c.sc.b)};
    c.S = PackOf(c.ch, c.Sc);
    return c;
}

// The mode a draw takes, or false when it writes nothing at 16 and 32 bits.
inline bool ShapeModeOf(int32_t mode, int32_t p, Mode* out) {
    switch (mode) {
        case 0: *out = Mode::Copy; return true;
        case 1:
            if (p == 0) return false;
            *out = p == 255 ? Mode::Copy : Mode::Alpha;
            return true;
        case 2:
        case 3:
            if (p == 0) return false;
            *out = mode == 2 ? Mode::Add : Mode::Sub;
            return true;
        case 4: *out = Mode::Mul; return true;
        default: return false;
    }
}

}  // namespace movra::prim
