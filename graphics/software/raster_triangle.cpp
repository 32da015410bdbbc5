// Triangle set-up, scan conversion and the span loops. Positions are 14.18
// with the half-pixel offset, kept in 64 bits so that any int vertex stays
// exact; the plane's products and quotients are 128-bit, so a collinear test
// never wraps. Texture coordinates wrap like unsigned 32-bit numbers.
#include "graphics/software/raster_triangle.h"

#include <algorithm>
#include <cstring>

#include "graphics/software/shape_rules.h"

namespace movra::prim {

namespace {

using i128 = __int128;
// kOne = 262144 stands for one pixel and kHalf = 131072 for half a pixel; they are used both for
// positions and for texture coordinates.
constexpr int64_t kOne = int64_t(1) << 18;
constexpr int64_t kHalf = int64_t(1) << 17;

// Texture and colour values fixed for one triangle.
struct TriCtx {
    // The channel description of the screen layout; ChooseSpan sets it.
    Chans ch{};
    // p is the blend parameter clamped to 0..255, and q = 255 - p is the weight given to the old
    // pixel.
    uint32_t p = 0, q = 255;
    // The bright colour's channels. The spans apply them only when the Br form is chosen.
    uint32_t br = 255, bg = 255, bb = 255;
    // textured
    const uint8_t* tex = nullptr;
    // The number of bytes between texel rows. w and h bound every texel read.
    ptrdiff_t texPitch = 0;
    uint32_t w = 0, h = 0;
    const uint8_t* alpha = nullptr;
    ptrdiff_t alphaPitch = 0;
    // The key is compared with the raw texel value; ChooseSpan cuts it to 16 bits for the layouts
    // below 32 bits.
    uint32_t key = 0;
    // flat
    uint32_t fill = 0;  // mode 0 value
    Rgb3 c{};           // colour channels after the bright colour
    Rgb3 P{};           // T[p][c_c]
    uint32_t Pp = 0;    // packed P
};

using SpanFn = void (*)(const TriCtx&, uint8_t* dst, const uint8_t* back, int n, uint32_t u, uint32_t v, uint32_t du,
                        uint32_t dv);

// ---- flat spans ----

template <Layout L, Mode M>
void FlatSpan(const TriCtx& c, uint8_t* dst, const uint8_t* back, int n, uint32_t, uint32_t, uint32_t, uint32_t) {
    // The number of bytes per pixel for the layout.
    constexpr int B = kBytes<L>;
    // Copy and alpha on 32-bit and 565/555 screens use the vector row kernels. Every other layout
    // and mode pair goes pixel by pixel.
    if constexpr (L == Layout::Bits32 && M == Mode::Copy) {
        FillRow32(reinterpret_cast<uint32_t*>(dst), n, c.fill);
    } else if constexpr (L == Layout::Bits32 && M == Mode::Alpha) {
        // Each old channel is scaled by q/256, and the premultiplied colour Pp is then added.
        BlendRow32(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(back), n, c.Pp, c.q);
    } else if constexpr ((L == Layout::R5G6B5 || L == Layout::R5G5B5) && M == Mode::Copy) {
        FillRow16(reinterpret_cast<uint16_t*>(dst), n, (uint16_t)c.fill);
    } else if constexpr ((L == Layout::R5G6B5 || L == Layout::R5G5B5) && M == Mode::Alpha) {
        // In 565, red sits at bit 11 with a green mask of 63. In 555, red sits at bit 10 with a
        // green mask of 31. Green starts at bit 5 in both.
        const bool six = L == Layout::R5G6B5;
        BlendRow16(reinterpret_cast<uint16_t*>(dst), reinterpret_cast<const uint16_t*>(back), n, (uint16_t)c.Pp,
                   (uint16_t)c.q, six ? 11 : 10, 5, six ? 63 : 31);
    } else if constexpr (M == Mode::Copy) {
        for (int i = 0; i < n; ++i) Store<L>(dst + i * B, c.fill);
    } else {
        // Picks the channel description used for splitting and packing in layout L.
        const Chans& f = ChansOf<L>(c.ch);
        for (int i = 0; i < n; ++i) {
            const uint32_t d = Load<L>(back + i * B);
            uint32_t out;
            if constexpr (M == Mode::Alpha) {
                const Rgb3 o = SplitOf(f, d);
                // Alpha mode: each channel becomes P plus q times the old channel.
                out = PackOf(f, {c.P.r + Tm(c.q, o.r), c.P.g + Tm(c.q, o.g), c.P.b + Tm(c.q, o.b)});
            } else if constexpr (M == Mode::Add) {
                out = PackedAdd(f, d, c.Pp);
            } else if constexpr (M == Mode::Sub) {
                out = PackedSub(f, d, c.Pp);
            } else {
                // Multiply mode uses the brightened colour c, not P, so the blend parameter plays
                // no part here.
                out = Multiply(f, c.c, SplitOf(f, d));
            }
            Store<L>(dst + i * B, out);
        }
    }
}

// ---- textured spans ----

template <Layout L, bool Br>
inline Rgb3 Brighten(const TriCtx& c, const Chans& f, uint32_t s) {
    // Splits the texel into channels and, only when Br is set, scales each one by the bright
    // channel.
    Rgb3 x = SplitOf(f, s);
    if constexpr (Br) x = {Tm(c.br, x.r), Tm(c.bg, x.g), Tm(c.bb, x.b)};
    return x;
}

// Blends by w out of 256: dc + (sc - dc)·w/256, worked in signed arithmetic so that sc may fall
// below dc. With sc 200, dc 100 and w 128 the result is 150; with sc 100, dc 200 and w 128 it is
// also 150.
inline uint32_t Mix(const Chans& f, Rgb3 s, uint32_t d, uint32_t w) {
    const Rgb3 o = SplitOf(f, d);
    auto one = [w](uint32_t sc, uint32_t dc) {
        return (uint32_t)(((int32_t)dc * 256 + ((int32_t)sc - (int32_t)dc) * (int32_t)w) >> 8);
    };
    return PackOf(f, {one(s.r, o.r), one(s.g, o.g), one(s.b, o.b)});
}

// A marks a texture with an alpha plane, Br the bright colour, and K the colour key.
template <Layout L, Mode M, bool A, bool Br, bool K>
void TexSpan(const TriCtx& c, uint8_t* dst, const uint8_t* back, int n, uint32_t u, uint32_t v, uint32_t du,
             uint32_t dv) {
    constexpr int B = kBytes<L>;
    const Chans& f = ChansOf<L>(c.ch);
    // u and v are 32-bit 14.18 values, so the texel column and row are the top 14 bits. A value
    // that wrapped past zero gives a huge column that fails the bounds test, and such pixels are
    // left untouched.
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        const uint32_t col = u >> 18, row = v >> 18;
        if (col >= c.w || row >= c.h) continue;
        const uint32_t s = Load<L>(c.tex + (ptrdiff_t)row * c.texPitch + (ptrdiff_t)col * B);
        // On 8-bit screens a texel is only copied; value 0 is transparent when the key is on, and
        // there is no blend, bright or alpha.
        if constexpr (L == Layout::Index8) {
            if (K && s == 0) continue;
            Store<L>(dst + i * B, s);
            continue;
        } else {
            // Multiply mode ignores the key and the alpha plane alike.
            if constexpr (K && M != Mode::Mul) {
                if (s == c.key) continue;
            }
            uint32_t a = 255;
            if constexpr (A && M != Mode::Mul) {
                a = c.alpha[(ptrdiff_t)row * c.alphaPitch + col];
                // A fully transparent texel leaves the pixel as it is.
                if (a == 0) continue;
            }
            uint32_t out;
            if constexpr (M == Mode::Copy) {
                // An opaque texel is stored, brightened if asked. A partly transparent one is
                // mixed with the old pixel by its alpha.
                if (!A || a == 255) {
                    out = Br ? PackOf(f, Brighten<L, Br>(c, f, s)) : s;
                } else {
                    out = Mix(f, Brighten<L, Br>(c, f, s), Load<L>(back + i * B), a);
                }
            } else if constexpr (M == Mode::Alpha) {
                const uint32_t d = Load<L>(back + i * B);
                const Rgb3 x = Brighten<L, Br>(c, f, s);
                if (!A || a == 255) {
                    const Rgb3 o = SplitOf(f, d);
                    out = PackOf(
                        f, {Tm(c.p, x.r) + Tm(c.q, o.r), Tm(c.p, x.g) + Tm(c.q, o.g), Tm(c.p, x.b) + Tm(c.q, o.b)});
                } else {
                    // The two weights combine: p = 128 and a = 128 give a mix weight of 64.
                    out = Mix(f, x, d, (c.p * a) >> 8);
                }
            } else if constexpr (M == Mode::Add || M == Mode::Sub) {
                const uint32_t d = Load<L>(back + i * B);
                const Rgb3 x = Brighten<L, Br>(c, f, s);
                Rgb3 P{Tm(c.p, x.r), Tm(c.p, x.g), Tm(c.p, x.b)};
                // Partial alpha scales the premultiplied contribution before it is added or
                // subtracted.
                if (A && a != 255) P = {(P.r * a) >> 8, (P.g * a) >> 8, (P.b * a) >> 8};
                out = M == Mode::Add ? PackedAdd(f, d, PackOf(f, P)) : PackedSub(f, d, PackOf(f, P));
            } else {
                // Multiply: the brightened texel is multiplied with the old pixel.
                out = Multiply(f, Brighten<L, Br>(c, f, s), SplitOf(f, Load<L>(back + i * B)));
            }
            Store<L>(dst + i * B, out);
        }
    }
}

// Maps the runtime bright and key flags to one of four compiled forms.
template <Layout L, Mode M, bool A>
SpanFn TexFor(bool br, bool key) {
    if (br) return key ? &TexSpan<L, M, A, true, true> : &TexSpan<L, M, A, true, false>;
    return key ? &TexSpan<L, M, A, false, true> : &TexSpan<L, M, A, false, false>;
}

template <Layout L, Mode M>
SpanFn TexForAlpha(bool a, bool br, bool key) {
    // Multiply never reads alpha or the key, so only the two bright forms are built for it.
    if constexpr (M == Mode::Mul)
        return TexFor<L, M, false>(br, false);
    else
        return a ? TexFor<L, M, true>(br, key) : TexFor<L, M, false>(br, key);
}

template <Layout L>
SpanFn TexForMode(Mode m, bool a, bool br, bool key) {
    switch (m) {
        case Mode::Copy: return TexForAlpha<L, Mode::Copy>(a, br, key);
        case Mode::Alpha: return TexForAlpha<L, Mode::Alpha>(a, br, key);
        case Mode::Add: return TexForAlpha<L, Mode::Add>(a, br, key);
        case Mode::Sub: return TexForAlpha<L, Mode::Sub>(a, br, key);
        case Mode::Mul: return TexForAlpha<L, Mode::Mul>(a, br, key);
    }
    // Reached only for a Mode outside the five; the null result means the triangle draws nothing.
    return nullptr;
}

template <Layout L>
SpanFn FlatForMode(Mode m) {
    switch (m) {
        case Mode::Copy: return &FlatSpan<L, Mode::Copy>;
        case Mode::Alpha: return &FlatSpan<L, Mode::Alpha>;
        case Mode::Add: return &FlatSpan<L, Mode::Add>;
        case Mode::Sub: return &FlatSpan<L, Mode::Sub>;
        case Mode::Mul: return &FlatSpan<L, Mode::Mul>;
    }
    return nullptr;
}

// The loop for the triangle, or null when the setting draws nothing.
SpanFn ChooseSpan(const RasterSetup& s, const RasterTexture* tex, uint32_t color, TriCtx* c) {
    // Depths other than 8, 16 and 32 bits draw nothing.
    const Layout l = LayoutOf(s.bits, s.format);
    if (s.bits != 8 && s.bits != 16 && s.bits != 32) return nullptr;
    if (tex) {
        c->tex = tex->texels;
        c->texPitch = tex->pitch;
        c->w = tex->w;
        c->h = tex->h;
    }
    // 8-bit screens ignore the blend, bright and alpha settings; a flat triangle fills with the
    // low byte of the colour.
    if (l == Layout::Index8) {
        if (tex)
            return tex->trans ? &TexSpan<Layout::Index8, Mode::Copy, false, false, true>
                              : &TexSpan<Layout::Index8, Mode::Copy, false, false, false>;
        c->fill = color & 0xFF;
        return &FlatSpan<Layout::Index8, Mode::Copy>;
    }
    // Modes outside 0..4 draw nothing. A parameter of 300 clamps to 255 and -5 to 0, and a clamped
    // 0 in modes 1 to 3 draws nothing.
    if (s.blendMode < 0 || s.blendMode > 4) return nullptr;
    const uint32_t p = (uint32_t)std::clamp<int32_t>(s.blendParam, 0, 255);
    if (s.blendMode >= 1 && s.blendMode <= 3 && p == 0) return nullptr;
    Mode m = Mode::Copy;
    // Turns the mode number into the span's Mode; the parameter is passed along, so the mapping
    // may depend on it.
    ShapeModeOf(s.blendMode, (int32_t)p, &m);
    c->ch = l == Layout::Bits32   ? kChans32
            : l == Layout::R5G6B5 ? kChans565
            : l == Layout::R5G5B5 ? kChans555
                                  : OtherChans(s.format);
    c->p = p;
    c->q = 255 - p;
    // 0xFFFFFFFF means no bright colour. Otherwise the bytes are read as 0x00RRGGBB.
    bool br = s.bright != 0xFFFFFFFFu;
    c->br = (s.bright >> 16) & 0xFF;
    c->bg = (s.bright >> 8) & 0xFF;
    c->bb = s.bright & 0xFF;
    const bool other = l == Layout::Other16;
    if (tex) {
        const bool a = tex->alpha != nullptr;
        c->alpha = tex->alpha;
        c->alphaPitch = tex->alphaPitch;
        c->key = l == Layout::Bits32 ? tex->key : (tex->key & 0xFFFF);
        // Only a trans flag of exactly 1 turns the key on.
        const bool key = tex->trans == 1;
        // On Other16 screens, a copy without alpha ignores the bright colour.
        if (other && m == Mode::Copy && !a) br = false;
        switch (l) {
            case Layout::Bits32: return TexForMode<Layout::Bits32>(m, a, br, key);
            case Layout::R5G6B5: return TexForMode<Layout::R5G6B5>(m, a, br, key);
            case Layout::R5G5B5: return TexForMode<Layout::R5G5B5>(m, a, br, key);
            default: return TexForMode<Layout::Other16>(m, a, br, key);
        }
    }
    // A flat multiply draws only when the setup allows it.
    if (m == Mode::Mul && !s.flatMultiply) return nullptr;
    if (other) br = false;
    // On screens below 32 bits, only the low 16 bits of the colour count.
    const uint32_t value = l == Layout::Bits32 ? color : (color & 0xFFFF);
    Rgb3 x = SplitOf(c->ch, value);
    if (br) x = {Tm(c->br, x.r), Tm(c->bg, x.g), Tm(c->bb, x.b)};
    c->c = x;
    // fill is the colour after the bright colour; P is that colour scaled by p, and Pp is P packed
    // for the row kernels and for add and subtract.
    c->fill = br ? PackOf(c->ch, x) : value;
    c->P = {Tm(p, x.r), Tm(p, x.g), Tm(p, x.b)};
    c->Pp = PackOf(c->ch, c->P);
    switch (l) {
        case Layout::Bits32: return FlatForMode<Layout::Bits32>(m);
        case Layout::R5G6B5: return FlatForMode<Layout::R5G6B5>(m);
        case Layout::R5G5B5: return FlatForMode<Layout::R5G5B5>(m);
        default: return FlatForMode<Layout::Other16>(m);
    }
}

// x and step are in 14.18, step is the x change per row, and lines counts the rows the edge
// covers.
struct Segment {
    int64_t x = 0, y = 0, step = 0, lines = 0;
};

// Both divisions truncate. From y 0.5 to 10.5 px, lines is 10; if x then runs from 0 to 20 px,
// step is 2 px, which is 524288. An edge with no rows gets step 0.
Segment Edge(int64_t xp, int64_t yp, int64_t xq, int64_t yq) {
    Segment s;
    s.x = xp;
    s.y = yp;
    s.lines = (yq - yp) / kOne;
    s.step = s.lines ? (xq - xp) / s.lines : 0;
    return s;
}

// idx 1 means the side has a single edge; idx 0 means it starts on seg[0] and moves to seg[1] at
// the middle vertex.
struct Side {
    Segment seg[2];
    int idx = 1;  // the last segment is 1
};

// After the call, key[o[0]] <= key[o[1]] <= key[o[2]].
void Order(const int64_t* key, int o[3]) {
    o[0] = 0, o[1] = 1, o[2] = 2;
    for (int i = 0; i < 2; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (key[o[i]] > key[o[j]]) std::swap(o[i], o[j]);
}

}  // namespace

// Eight (or sixteen) pixels at a time in the processor's vector registers,
// the rest one by one; each kernel is built for AVX2 and for any processor.
typedef uint32_t V8u32 __attribute__((vector_size(32)));
typedef uint16_t V16u16 __attribute__((vector_size(32)));

// Fills eight values per step, copying the vector with memcpy so no alignment is needed, and then
// finishes the tail one by one; n <= 0 writes nothing.
__attribute__((target_clones("avx2", "default"))) void FillRow32(uint32_t* dst, int n, uint32_t value) {
    int i = 0;
    const V8u32 v = {value, value, value, value, value, value, value, value};
    for (; i + 8 <= n; i += 8) std::memcpy(dst + i, &v, sizeof v);
    for (; i < n; ++i) dst[i] = value;
}

// Red and blue are scaled in one multiply through the 0xFF00FF mask, and green on its own. Each
// product fits its 16-bit lane, so no channel spills into the next. d = 0x00FF8040 with q = 128
// gives premul + 0x7F4020.
void BlendRow32Plain(uint32_t* dst, const uint32_t* old, int n, uint32_t premul, uint32_t q) {
    for (int i = 0; i < n; ++i) {
        const uint32_t d = old[i];
        dst[i] = premul + (((((d & 0xFF00FFu) * q) >> 8) & 0xFF00FFu) | ((((d & 0xFF00u) * q) >> 8) & 0xFF00u));
    }
}

// Runs the same formula over eight lanes at a time and hands the tail to the plain loop.
__attribute__((target_clones("avx2", "default"))) void BlendRow32(uint32_t* dst, const uint32_t* old, int n,
                                                                  uint32_t premul, uint32_t q) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        V8u32 d;
        std::memcpy(&d, old + i, sizeof d);
        const V8u32 rb = (((d & 0xFF00FFu) * q) >> 8) & 0xFF00FFu, g = (((d & 0xFF00u) * q) >> 8) & 0xFF00u;
        const V8u32 out = premul + (rb | g);
        std::memcpy(dst + i, &out, sizeof out);
    }
    BlendRow32Plain(dst + i, old + i, n - i, premul, q);
}

// Fills sixteen 16-bit pixels per step, and the rest one by one.
__attribute__((target_clones("avx2", "default"))) void FillRow16(uint16_t* dst, int n, uint16_t value) {
    int i = 0;
    V16u16 v;
    for (int k = 0; k < 16; ++k) v[k] = value;
    for (; i + 16 <= n; i += 16) std::memcpy(dst + i, &v, sizeof v);
    for (; i < n; ++i) dst[i] = value;
}

// Each field is shifted out, scaled by q/256 and packed back. The largest product, 63 × 255 =
// 16065, fits in 16 bits. In 565, red 31 with q 128 becomes 15.
void BlendRow16Plain(uint16_t* dst, const uint16_t* old, int n, uint16_t premul, uint16_t q, int rs, int gs,
                     uint16_t gmask) {
    for (int i = 0; i < n; ++i) {
        const uint16_t d = old[i];
        const uint16_t r = (uint16_t)((uint16_t)(((d >> rs) & 31) * q) >> 8),
                       g = (uint16_t)((uint16_t)(((d >> gs) & gmask) * q) >> 8),
                       b = (uint16_t)((uint16_t)((d & 31) * q) >> 8);
        dst[i] = (uint16_t)(premul + (r << rs | g << gs | b));
    }
}

// Runs the same formula over sixteen lanes at a time and passes the tail to the plain loop.
__attribute__((target_clones("avx2", "default"))) void BlendRow16(uint16_t* dst, const uint16_t* old, int n,
                                                                  uint16_t premul, uint16_t q, int rs, int gs,
                                                                  uint16_t gmask) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        V16u16 d;
        std::memcpy(&d, old + i, sizeof d);
        const V16u16 r = (((d >> rs) & 31) * q) >> 8, g = (((d >> gs) & gmask) * q) >> 8, b = ((d & 31) * q) >> 8;
        const V16u16 out = premul + (r << rs | g << gs | b);
        std::memcpy(dst + i, &out, sizeof out);
    }
    BlendRow16Plain(dst + i, old + i, n - i, premul, q, rs, gs, gmask);
}

// Returns -1 for a collinear triangle or for an edge that covers no rows, and 0 otherwise, even
// when nothing is drawn.
int RasterTriangleOn(const RasterSetup& s, const RasterVertex vin[3], const RasterTexture* tex, uint8_t* dst,
                     ptrdiff_t dstPitch, const uint8_t* back, ptrdiff_t backPitch, uint32_t color,
                     RasterCounts* counts) {
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        // x = 3 becomes 3·262144 + 131072.
        X[i] = vin[i].x * kOne + kHalf;
        Y[i] = vin[i].y * kOne + kHalf;
    }
    int ox[3], oy[3];
    // The X order feeds the texture plane and the Y order feeds the edges.
    Order(X, ox);
    Order(Y, oy);

    // The texture plane from the vertices in X order.
    const int a = ox[0], b = ox[1], c = ox[2];
    const i128 dxba = vin[b].x - vin[a].x, dyba = vin[b].y - vin[a].y;
    const i128 dxca = vin[c].x - vin[a].x, dyca = vin[c].y - vin[a].y;
    // den is twice the signed area. It is zero only for collinear vertices, and 128-bit products
    // keep that test exact.
    const i128 den = dyba * dxca - dxba * dyca;
    if (den == 0) return -1;
    const i128 duba = (i128)vin[b].u - vin[a].u, dvba = (i128)vin[b].v - vin[a].v;
    const i128 duca = (i128)vin[c].u - vin[a].u, dvca = (i128)vin[c].v - vin[a].v;
    // The u and v gradients per pixel come from Cramer's rule, in 14.18, and negative ones wrap as
    // unsigned. For a = (0,0), b = (10,0) with u 10, and c = (0,10) with u 0: den = -100 and dudx
    // = kOne, one texel per pixel.
    const uint64_t dudx = (uint64_t)((dyba * duca - dyca * duba) * kOne / den);
    const uint64_t dudy = (uint64_t)((duba * dxca - dxba * duca) * kOne / den);
    const uint64_t dvdx = (uint64_t)((dyba * dvca - dvba * dyca) * kOne / den);
    const uint64_t dvdy = (uint64_t)((dvba * dxca - dxba * dvca) * kOne / den);
    // The plane is evaluated relative to vertex a's pixel and its texture coordinate.
    const int64_t xref = X[a] / kOne, yref = Y[a] / kOne;
    const uint64_t uref = (uint64_t)vin[a].u << 18, vref = (uint64_t)vin[a].v << 18;

    // Edges from the vertices in Y order.
    const int T = oy[0], Mi = oy[1], Bo = oy[2];
    Side left, right;
    // Flat top: each top vertex starts one side, and both sides end at the bottom vertex.
    if (Y[T] == Y[Mi]) {
        const int lt = X[T] <= X[Mi] ? T : Mi, rt = lt == T ? Mi : T;
        left.seg[1] = Edge(X[lt], Y[lt], X[Bo], Y[Bo]);
        right.seg[1] = Edge(X[rt], Y[rt], X[Bo], Y[Bo]);
    } else if (Y[Mi] == Y[Bo]) {
        const int lb = X[Mi] <= X[Bo] ? Mi : Bo, rb = lb == Mi ? Bo : Mi;
        left.seg[1] = Edge(X[T], Y[T], X[lb], Y[lb]);
        right.seg[1] = Edge(X[T], Y[T], X[rb], Y[rb]);
    } else {
        // The long edge's slope against the short upper edge's, exactly.
        const i128 longer = (i128)(X[Bo] - X[T]) * (Y[Mi] - Y[T]);
        const i128 shorter = (i128)(X[Mi] - X[T]) * (Y[Bo] - Y[T]);
        if (longer > shorter) {
            left.idx = 0;
            left.seg[0] = Edge(X[T], Y[T], X[Mi], Y[Mi]);
            left.seg[1] = Edge(X[Mi], Y[Mi], X[Bo], Y[Bo]);
            right.seg[1] = Edge(X[T], Y[T], X[Bo], Y[Bo]);
        } else {
            right.idx = 0;
            right.seg[0] = Edge(X[T], Y[T], X[Mi], Y[Mi]);
            right.seg[1] = Edge(X[Mi] + 1, Y[Mi], X[Bo], Y[Bo]);
            left.seg[1] = Edge(X[T], Y[T], X[Bo], Y[Bo]);
        }
    }
    // When the first edge of either side spans no whole row, the triangle is rejected.
    if (left.seg[left.idx].lines == 0 || right.seg[right.idx].lines == 0) return -1;

    TriCtx ctx;
    const SpanFn span = ChooseSpan(s, tex, color, &ctx);
    // A setting that draws nothing is not an error.
    if (!span) return 0;
    const int bpp = s.bits / 8;

    const Segment* L = &left.seg[left.idx];
    const Segment* R = &right.seg[right.idx];
    int64_t XL = L->x, XR = R->x, ll = L->lines, rl = R->lines;
    // Rows start at the top row of the left side's first edge.
    int64_t y = L->y / kOne;
    const int64_t top = s.area.top, bottom = s.area.bottom, aleft = s.area.left, aright = s.area.right;
    for (;;) {
        if (y >= bottom) return 0;
        // When drawing, one row is taken per step. Above the area, as many rows are skipped as
        // possible without passing the top or the end of either current edge, so that side
        // switches still happen on their own rows.
        int64_t k = 1;
        if (y < top) {
            k = std::min({top - y, ll, rl});
            if (counts) ++counts->jumps;
        } else {
            if (counts) ++counts->rows;
            // The span runs from the left edge, clipped to the area's left, to the right edge,
            // clipped to the area's right minus one, both inclusive.
            const int64_t xl = XL / kOne, xr = XR / kOne;
            const int64_t x0 = std::max(xl, aleft);
            const int64_t x1 = std::min(xr, aright - 1);
            if (x0 < aright && xr - x0 + 1 > 0 && x1 >= x0) {
                // u at (x0, y) is uref + (x0 - xref)·dudx + (y - yref)·dudy, worked modulo 2^64
                // and then cut to 32 bits.
                const uint64_t u = uref + (uint64_t)(x0 - xref) * dudx + (uint64_t)(y - yref) * dudy;
                const uint64_t v = vref + (uint64_t)(x0 - xref) * dvdx + (uint64_t)(y - yref) * dvdy;
                span(ctx, dst + (ptrdiff_t)y * dstPitch + (ptrdiff_t)x0 * bpp,
                     back + (ptrdiff_t)y * backPitch + (ptrdiff_t)x0 * bpp, (int)(x1 - x0 + 1), (uint32_t)u,
                     (uint32_t)v, (uint32_t)dudx, (uint32_t)dvdx);
            }
        }
        XL += k * L->step;
        XR += k * R->step;
        y += k;
        ll -= k;
        rl -= k;
        // When the left side's edge runs out, the triangle ends if that was its last edge.
        // Otherwise the side moves to its lower edge and y restarts at that edge's top row.
        if (ll == 0) {
            if (left.idx == 1) return 0;
            left.idx = 1;
            L = &left.seg[1];
            XL = L->x, ll = L->lines;
            y = L->y / kOne;
        }
        // The right side switches edges without moving y.
        if (rl == 0) {
            if (right.idx == 1) return 0;
            right.idx = 1;
            R = &right.seg[1];
            XR = R->x, rl = R->lines;
        }
    }
}

}  // namespace movra::prim
