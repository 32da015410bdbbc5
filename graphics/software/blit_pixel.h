// Per-pixel arithmetic of the three software graph drawers (position, stretch,
// rotation): channel layouts, the packed add and subtract, and one templated
// rule per drawer x layout x blend form x alpha x bright x key test. The
// helpers have internal linkage: each loop file compiles its own copy.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "movra.h"

namespace movra::blit {

// The three drawers do not share one arithmetic; the rule templates take the
// drawer as a parameter so that each keeps its own weights and quirks.
enum class Member { Graph, Extend, Rota };

// Index8 is the 8-bit screen, whose pixels are palette indices.
enum class Layout { Bits32, R5G6B5, R5G5B5, Other16, Index8 };

// The type of one pixel of a layout, and pixels read and written through
// memory of any alignment.
template <Layout L>
struct PixelOf {
    using type = uint16_t;
};
template <>
struct PixelOf<Layout::Bits32> {
    using type = uint32_t;
};
template <>
struct PixelOf<Layout::Index8> {
    using type = uint8_t;
};

template <class P>
static inline P LoadPixel(const uint8_t* p) {
    P v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class P>
static inline void StorePixel(uint8_t* p, uint32_t v) {
    P w = (P)v;
    std::memcpy(p, &w, sizeof w);
}

// Blend forms after the blend mode and parameter were looked at once per draw.
enum class Form { Copy, Blend, Add, Sub, Mul, Xor };

// Layout constants. Blue is taken from the lowest bits without a shift in
// every layout; the other 16-bit layouts fill this from the screen format.
struct PixelLayout {
    uint32_t rm, gm, bm;  // channel masks
    uint32_t rs, gs;      // red and green shifts
    uint32_t rw, gw, bw;  // channel widths
    uint32_t Q, K, L, F;  // packed add and subtract constants
    uint32_t mr, mg, mb;  // multiply divisors, (1 << width) - 1
    uint32_t pixmask;     // the pixel width
};

inline constexpr PixelLayout kLayout32{0xFF0000, 0xFF00,    0xFF,    16, 8,   8,   8,   8,
                                       0xFEFEFF, 0x1010100, 0x10100, 8,  255, 255, 255, 0xFFFFFFFFu};
inline constexpr PixelLayout kLayout565{0xF800, 0x07E0,  0x001F, 11, 5,  5,  6,  5,
                                        0xF7DF, 0x10820, 0x0820, 5,  31, 63, 31, 0xFFFF};
inline constexpr PixelLayout kLayout555{0x7C00, 0x03E0, 0x001F, 10, 5,  5,  5,  5,
                                        0x7BDF, 0x8420, 0x0420, 5,  31, 31, 31, 0xFFFF};

// Builds the constants of a 16-bit layout other than 5:6:5 and 5:5:5 from the
// screen format; `fill` is the shift of the packed add's saturation fill.
PixelLayout MakeOtherLayout(const ColorFormat& f, uint32_t fill);

// Which 16-bit layout a screen format is.
Layout LayoutOf16(const ColorFormat& f);

// Values fixed for one draw.
struct PixelCtx {
    PixelLayout lay;      // used for Other16; the fixed layouts use constants
    uint32_t p;           // blend parameter 0..255
    uint32_t q;           // old-pixel weight of the plain blend
    uint32_t br, bg, bb;  // bright colour bytes
    uint32_t key;         // transparent value as a pixel
};

static inline uint32_t T(uint32_t k, uint32_t v) { return (k * v) >> 8; }

template <Layout L>
static inline const PixelLayout& Lay(const PixelCtx& c) {
    if constexpr (L == Layout::Bits32)
        return kLayout32;
    else if constexpr (L == Layout::R5G6B5)
        return kLayout565;
    else if constexpr (L == Layout::R5G5B5)
        return kLayout555;
    else
        return c.lay;
}

// T(k, v) of the three channels of a 32-bit pixel at once (k <= 256): red
// and blue share one product, as their 16-bit products cannot meet.
static inline uint32_t T3(uint32_t k, uint32_t v) {
    return ((((v & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) | ((((v & 0xFF00u) * k) >> 8) & 0xFF00u);
}

struct Rgb {
    uint32_t r, g, b;
};

static inline Rgb Split(const PixelLayout& f, uint32_t v) { return {(v & f.rm) >> f.rs, (v & f.gm) >> f.gs, v & f.bm}; }
static inline uint32_t Pack(const PixelLayout& f, Rgb c) { return (c.r << f.rs) | (c.g << f.gs) | c.b; }

static inline uint32_t PackedAdd(const PixelLayout& f, uint32_t d, uint32_t x) {
    uint32_t e = (d & f.Q) + (x & f.Q);
    uint32_t g = e & f.K;
    return ((g - (g >> f.F)) | ((d | x) & f.L) | e) & f.pixmask;
}
static inline uint32_t PackedSub(const PixelLayout& f, uint32_t d, uint32_t x) {
    uint32_t e = (d | f.K) - (x & f.Q);
    uint32_t g = e & f.K;
    return ((g - (g >> f.F)) & e) & f.pixmask;
}

// Moves the source toward the old pixel by weight w/256 on the masked
// channels in place; the old pixel's lower channels carry into each channel.
static inline uint32_t InPlaceMix(const PixelLayout& f, uint32_t s, uint32_t d, uint32_t w) {
    uint32_t out = 0;
    for (uint32_t m : {f.rm, f.gm, f.bm}) out |= (((((s & m) - (d & m)) * w) >> 8) + d) & m;
    return out;
}

// One pixel rule. Apply returns false when the destination is left unwritten.
// `Key` says whether the transparent value is tested (the caller has applied
// the drawer's own reading of the trans flag); `A` an alpha channel; `B` a
// bright colour other than white. `Tag` is local to the file that builds a
// set of loops, so that sets built for different processors never share code.
template <Member M, Layout L, Form F, bool A, bool B, bool Key, class Tag>
struct Rule {
    static constexpr bool kAlpha = A;
    // The result depends on the source pixel alone and every pixel is written.
    static constexpr bool kPure = F == Form::Copy && !A && !Key;
    static inline bool Apply(const PixelCtx& c, uint32_t s, uint32_t d, uint32_t a, uint32_t& out) {
        const PixelLayout& f = Lay<L>(c);
        if constexpr (Key && F != Form::Mul) {
            if (s == c.key) return false;
        }
        if constexpr (F == Form::Xor) {
            out = (s ^ d) & f.pixmask;
            return true;
        } else if constexpr (F == Form::Mul) {
            Rgb x = Bright(c, Split(f, s)), o = Split(f, d);
            out = Pack(f, {x.r * o.r / f.mr, x.g * o.g / f.mg, x.b * o.b / f.mb});
            return true;
        } else {
            if constexpr (A) {
                if (a == 0) return false;
            }
            if constexpr (F == Form::Copy)
                return Copy(c, f, s, d, a, out);
            else if constexpr (F == Form::Blend)
                return BlendP(c, f, s, d, a, out);
            else
                return AddSub(c, f, s, d, a, out);
        }
    }

private:
    static inline Rgb Bright(const PixelCtx& c, Rgb s) {
        if constexpr (B)
            return {T(c.br, s.r), T(c.bg, s.g), T(c.bb, s.b)};
        else
            return s;
    }
    static inline uint32_t Weighted(const PixelLayout& f, Rgb x, uint32_t d, uint32_t wx, uint32_t wd) {
        Rgb o = Split(f, d);
        return Pack(f, {(x.r * wx + o.r * wd) >> 8, (x.g * wx + o.g * wd) >> 8, (x.b * wx + o.b * wd) >> 8});
    }
    static inline uint32_t TableBlend(const PixelCtx& c, const PixelLayout& f, Rgb x, uint32_t d, uint32_t q) {
        Rgb o = Split(f, d);
        return Pack(f, {T(c.p, x.r) + T(q, o.r), T(c.p, x.g) + T(q, o.g), T(c.p, x.b) + T(q, o.b)});
    }
    // Whole-value copy or the bright source, as an opaque pixel is written.
    static inline uint32_t Opaque(const PixelCtx& c, const PixelLayout& f, uint32_t s) {
        if constexpr (B)
            return Pack(f, Bright(c, Split(f, s)));
        else
            return s;
    }

    static inline bool Copy(const PixelCtx& c, const PixelLayout& f, uint32_t s, uint32_t d, uint32_t a,
                            uint32_t& out) {
        if constexpr (!A) {
            out = Opaque(c, f, s);
        } else {
            if (a == 255) {
                out = Opaque(c, f, s);
            } else if constexpr (M == Member::Graph && !B) {
                out = InPlaceMix(f, s, d, a);
            } else {
                out = Weighted(f, Bright(c, Split(f, s)), d, a, 256 - a);
            }
        }
        return true;
    }

    static inline bool BlendP(const PixelCtx& c, const PixelLayout& f, uint32_t s, uint32_t d, uint32_t a,
                              uint32_t& out) {
        if constexpr (!A && !B && L == Layout::Bits32) {
            // Each channel's sum stays below 256, so the packed sums are exact.
            out = T3(c.p, s) + T3(c.q, d);
        } else if constexpr (!A && !B && (L == Layout::R5G6B5 || L == Layout::R5G5B5)) {
            // Channels of 6 bits times weights of 8 fit 16-bit lanes.
            const uint16_t p = (uint16_t)c.p, q = (uint16_t)c.q;
            auto t16 = [](uint16_t k, uint16_t v) { return (uint16_t)((uint16_t)(k * v) >> 8); };
            const uint16_t s16 = (uint16_t)s, d16 = (uint16_t)d;
            const uint16_t r =
                (uint16_t)(t16(p, (uint16_t)((s16 & f.rm) >> f.rs)) + t16(q, (uint16_t)((d16 & f.rm) >> f.rs)));
            const uint16_t g =
                (uint16_t)(t16(p, (uint16_t)((s16 & f.gm) >> f.gs)) + t16(q, (uint16_t)((d16 & f.gm) >> f.gs)));
            const uint16_t b = (uint16_t)(t16(p, (uint16_t)(s16 & f.bm)) + t16(q, (uint16_t)(d16 & f.bm)));
            out = (uint16_t)(r << f.rs | g << f.gs | b);
        } else if constexpr (!A) {
            out = TableBlend(c, f, Bright(c, Split(f, s)), d, c.q);
        } else if constexpr (M == Member::Graph) {
            uint32_t ap = (a * c.p) >> 8;
            if constexpr (B) {
                out = Weighted(f, Bright(c, Split(f, s)), d, ap, 255 - ap);
            } else {
                if (a == 255)
                    out = TableBlend(c, f, Split(f, s), d, c.q);
                else
                    out = InPlaceMix(f, s, d, ap);
            }
        } else {
            if (a == 255) {
                out = TableBlend(c, f, Bright(c, Split(f, s)), d, 255 - c.p);
            } else {
                uint32_t ap = (a * c.p) >> 8;
                out = Weighted(f, Bright(c, Split(f, s)), d, ap, 256 - ap);
            }
        }
        return true;
    }

    static inline bool AddSub(const PixelCtx& c, const PixelLayout& f, uint32_t s, uint32_t d, uint32_t a,
                              uint32_t& out) {
        Rgb x;
        if constexpr (!A) {
            Rgb sb = Bright(c, Split(f, s));
            x = {T(c.p, sb.r), T(c.p, sb.g), T(c.p, sb.b)};
        } else if constexpr (M == Member::Graph) {
            uint32_t ap = (a * c.p) >> 8;
            if constexpr (B) {
                Rgb sb = Bright(c, Split(f, s));
                x = {(sb.r * ap) >> 8, (sb.g * ap) >> 8, (sb.b * ap) >> 8};
            } else {
                Rgb sc = Split(f, s);
                if (a == 255)
                    x = {T(c.p, sc.r), T(c.p, sc.g), T(c.p, sc.b)};
                else
                    x = {(sc.r * ap) >> 8, (sc.g * ap) >> 8, (sc.b * ap) >> 8};
            }
        } else {
            Rgb sb = Bright(c, Split(f, s));
            x = {T(c.p, sb.r), T(c.p, sb.g), T(c.p, sb.b)};
            if (a != 255) x = {(x.r * a) >> 8, (x.g * a) >> 8, (x.b * a) >> 8};
        }
        uint32_t xp = Pack(f, x);
        out = F == Form::Add ? PackedAdd(f, d, xp) : PackedSub(f, d, xp);
        return true;
    }
};

}  // namespace movra::blit
