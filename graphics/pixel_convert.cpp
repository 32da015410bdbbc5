// ConvertPixelFormatBlt: every format-to-format pixel copy of the library
// (images into surfaces and alpha planes, textures, screen read-back, movie
// frames) goes through here, so the channel arithmetic lives in one place.
#include "graphics/pixel_convert.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "graphics/color_format.h"

namespace {

// A 4x4 ordered-dither matrix holding each of 0 to 15 once, indexed by (row & 3) * 4 + (column &
// 3).
const uint32_t kDitherMatrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// Pixels are read little-endian from 1 to 3 bytes; 4 bytes are read as one native word.
inline uint32_t ReadPixel(const uint8_t* p, int bytes) {
    switch (bytes) {
        case 1: return p[0];
        case 2: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
        case 3: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

inline void WritePixel(uint8_t* p, int bytes, uint32_t v) {
    switch (bytes) {
        case 1: p[0] = uint8_t(v); break;
        case 2:
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            break;
        case 3:
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            break;
        default: std::memcpy(p, &v, 4); break;
    }
}

// Guards the shift, since shifting 1u by 32 is undefined in C++.
inline uint32_t LowBits(int n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

// One channel from n bits to m bits; widening keeps a full value full.
inline uint32_t Rescale(uint32_t c, int n, int m) {
    if (m < n) return (n - m) >= 32 ? 0 : c >> (n - m);
    if (m > n) {
        if (n == 0) return 0;  // an absent source channel has nothing to widen
        uint32_t up = m - n >= 32 ? 0 : c << (m - n);
        return up + uint32_t(uint64_t(c) * LowBits(m - n) / LowBits(n));
    }
    return c;
}

// One channel's place in the source and destination words; the last four fields serve only the two
// dithering modes.
struct Channel {
    uint32_t srcMask;
    int srcShift, srcWidth;
    uint32_t dstMask;
    int dstShift, dstWidth;
    bool losesBits;
    uint32_t lostMask;       // lost bits, in place in the source value
    uint32_t threshold[16];  // ordered-dither thresholds, in place
    uint32_t carry;          // error-carry accumulator
};

// An example of 8 bits at srcShift 16 going to 5 bits: k = 3 and lostMask = 7 << 16, and each
// threshold is (8 * matrix) >> 4, so matrix values 0 to 15 give thresholds 0 to 7, all shifted by
// 16.
void SetChannel(Channel& c, uint32_t srcMask, int srcShift, int srcWidth, uint32_t dstMask, int dstShift,
                int dstWidth) {
    c.srcMask = srcMask;
    c.srcShift = srcShift;
    c.srcWidth = srcWidth;
    c.dstMask = dstMask;
    c.dstShift = dstShift;
    c.dstWidth = dstWidth;
    c.losesBits = srcWidth > dstWidth;
    c.carry = 0;
    int k = c.losesBits ? srcWidth - dstWidth : 0;
    c.lostMask = k ? (LowBits(k) << srcShift) : 0;
    for (int i = 0; i < 16; ++i) {
        uint64_t t = (uint64_t(1) << k) * kDitherMatrix[i];
        c.threshold[i] = k ? uint32_t((t >> 4) << srcShift) : 0;
    }
}

// Formats whose channels are all 8 bits wide and byte-aligned: each
// destination byte is one source byte or a constant.
struct ByteShuffle {
    // Pixel sizes in bytes; `from` and `fill` describe each destination byte in turn.
    int srcBytes, dstBytes;
    int8_t from[4];  // source byte of each destination byte; -1 takes fill
    uint8_t fill[4];
};

// True for one whole aligned byte inside the pixel: mask 0xFF00, shift 8 and width 8 in a
// 2-or-more-byte pixel.
bool WholeByte(uint32_t mask, int shift, int width, int bytes) {
    return width == 8 && shift >= 0 && shift % 8 == 0 && shift / 8 < bytes && mask == 0xFFu << shift;
}

// The byte plan of a conversion without rescaling into 1-, 3- or 4-byte
// pixels: the colour channels move (or are 0 when only alpha is kept), the
// destination alpha takes the source's or is full, any other byte is 0.
// False when a channel that counts is not a whole byte or two share one.
bool PlanByteShuffle(const ColorFormat& src, int sb, const ColorFormat& dst, int db, bool alphaOnly,
                     ByteShuffle* plan) {
    // 2-byte pixels are refused, as their channels are not whole bytes.
    if ((db != 1 && db != 3 && db != 4) || (sb != 1 && sb != 3 && sb != 4)) return false;
    plan->srcBytes = sb;
    plan->dstBytes = db;
    for (int k = 0; k < 4; ++k) plan->from[k] = -1, plan->fill[k] = 0;
    bool taken[4] = {};
    auto place = [&](uint32_t sm, int ss, int sw, uint32_t dm, int ds, int dw) {
        // `taken` refuses a plan where two channels would write the same destination byte.
        if (!WholeByte(sm, ss, sw, sb) || !WholeByte(dm, ds, dw, db) || taken[ds / 8]) return false;
        taken[ds / 8] = true;
        plan->from[ds / 8] = int8_t(ss / 8);
        return true;
    };
    if (!alphaOnly &&
        (!place(src.RedMask, src.RedShift, src.RedWidth, dst.RedMask, dst.RedShift, dst.RedWidth) ||
         !place(src.GreenMask, src.GreenShift, src.GreenWidth, dst.GreenMask, dst.GreenShift, dst.GreenWidth) ||
         !place(src.BlueMask, src.BlueShift, src.BlueWidth, dst.BlueMask, dst.BlueShift, dst.BlueWidth)))
        return false;
    // Destination bytes nothing was placed in keep from = -1 and fill = 0, so they come out as 0.
    if (dst.AlphaWidth == 0) return true;
    if (src.AlphaWidth)
        return place(src.AlphaMask, src.AlphaShift, src.AlphaWidth, dst.AlphaMask, dst.AlphaShift, dst.AlphaWidth);
    // With no source alpha, the destination alpha byte becomes a constant 0xFF, as long as it is a
    // whole byte no colour already uses.
    if (!WholeByte(dst.AlphaMask, dst.AlphaShift, dst.AlphaWidth, db) || taken[dst.AlphaShift / 8]) return false;
    plan->fill[dst.AlphaShift / 8] = 0xFF;
    return true;
}

// Pixels [from, width) of a row, one at a time.
void ShuffleRowTail(uint8_t* d, const uint8_t* s, int from, int width, const ByteShuffle& p) {
    const int sb = p.srcBytes, db = p.dstBytes;
    for (int i = from; i < width; ++i) {
        const uint8_t* in = s + ptrdiff_t(i) * sb;
        uint8_t* out = d + ptrdiff_t(i) * db;
        for (int k = 0; k < db; ++k) out[k] = p.from[k] < 0 ? p.fill[k] : in[p.from[k]];
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels per shuffle, into 4-byte or 1-byte pixels. A load never
// reaches past the row's last source byte; the pixels left over (and rows
// of 3-byte pixels) go through the tail.
__attribute__((target("ssse3"))) int ShuffleRowSsse3(uint8_t* d, const uint8_t* s, int width, const ByteShuffle& p) {
    const int sb = p.srcBytes, db = p.dstBytes;
    // Zero pixels done sends a 3-byte destination wholly through the tail.
    if (db == 3) return 0;
    alignas(16) uint8_t index[16], fill[16];
    for (int n = 0; n < 16; ++n) index[n] = 0x80, fill[n] = 0;
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < db; ++k) {
            index[db * q + k] = p.from[k] < 0 ? 0x80 : uint8_t(q * sb + p.from[k]);
            fill[db * q + k] = p.fill[k];
        }
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(index));
    const __m128i constant = _mm_load_si128(reinterpret_cast<const __m128i*>(fill));
    const ptrdiff_t rowBytes = ptrdiff_t(width) * sb;
    int i = 0;
    for (; i + 4 <= width && (sb == 1 || ptrdiff_t(i) * sb + 16 <= rowBytes); i += 4) {
        __m128i in;
        if (sb == 1) {
            int32_t four;
            std::memcpy(&four, s + i, 4);
            in = _mm_cvtsi32_si128(four);
        } else {
            in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + ptrdiff_t(i) * sb));
        }
        const __m128i out = _mm_or_si128(_mm_shuffle_epi8(in, shuffle), constant);
        if (db == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + ptrdiff_t(i) * 4), out);
        } else {
            // For 1-byte destinations, the four results sit in the low 32 bits of the register.
            const int32_t four = _mm_cvtsi128_si32(out);
            std::memcpy(d + i, &four, 4);
        }
    }
    return i;
}

// CPU detection runs once and is cached in a function-local static.
bool HasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

void ShuffleRow(uint8_t* d, const uint8_t* s, int width, const ByteShuffle& p) {
    int done = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (HasSsse3()) done = ShuffleRowSsse3(d, s, width, p);
#endif
    ShuffleRowTail(d, s, done, width, p);
}

}  // namespace

int ConvertPixelFormatBlt(void* destPixels, int destPitch, const ColorFormat* destFormat, const void* srcPixels,
                          int srcPitch, const ColorFormat* srcFormat, const void* alphaPixels, int alphaPitch,
                          const ColorFormat* alphaFormat, int destX, int destY, const platform::RECT* srcRect,
                          int mirror, int transToAlpha, uint32_t transColor, int ditherMode, int alphaOnly) {
    // Every path returns 0; input that is refused simply writes nothing.
    if (!destPixels || !srcPixels || !destFormat || !srcFormat || !srcRect) return 0;
    const ColorFormat dst = *destFormat;
    const ColorFormat src = *srcFormat;
    ColorFormat alf{};
    if (alphaFormat) alf = *alphaFormat;

    // The separate plane is used only when the destination has alpha and the source has none, and
    // its red channel carries the alpha.
    const bool useAlphaSrc = dst.AlphaWidth > 0 && alphaPixels != nullptr && src.AlphaWidth == 0;
    // A transparent colour is keyed only when no alpha plane is in use.
    const bool trans = transToAlpha && dst.AlphaWidth > 0 && src.AlphaWidth == 0 && !useAlphaSrc;

    const int width = srcRect->right - srcRect->left;
    const int height = srcRect->bottom - srcRect->top;
    if (width <= 0 || height <= 0) return 0;

    // An explicit byte size wins; otherwise bits / 8 is used.
    const int sb = src.BytesPerPixel ? src.BytesPerPixel : src.BitsPerPixel / 8;
    const int db = dst.BytesPerPixel ? dst.BytesPerPixel : dst.BitsPerPixel / 8;
    const int ab = alf.BytesPerPixel ? alf.BytesPerPixel : alf.BitsPerPixel / 8;
    if (sb < 1 || sb > 4 || db < 1 || db > 4) return 0;
    if (useAlphaSrc && (ab < 1 || ab > 4)) return 0;

    const uint8_t* srcBase = static_cast<const uint8_t*>(srcPixels);
    uint8_t* dstBase = static_cast<uint8_t*>(destPixels);
    auto srcRow = [&](int j) {
        return srcBase + ptrdiff_t(srcRect->top + j) * srcPitch + ptrdiff_t(srcRect->left) * sb;
    };
    auto dstRow = [&](int j) { return dstBase + ptrdiff_t(destY + j) * destPitch + ptrdiff_t(destX) * db; };

    // Alpha masks are compared separately by each caller.
    const bool sameLayout = src.BitsPerPixel == dst.BitsPerPixel && src.RedMask == dst.RedMask &&
                            src.GreenMask == dst.GreenMask && src.BlueMask == dst.BlueMask;

    // Straight copy: whole rows, or the same pixels reversed.
    if (!trans && !useAlphaSrc && !alphaOnly && sameLayout && src.AlphaMask == dst.AlphaMask) {
        for (int j = 0; j < height; ++j) {
            const uint8_t* s = srcRow(j);
            uint8_t* d = dstRow(j);
            if (!mirror) {
                std::memmove(d, s, size_t(width) * sb);
            } else {
                for (int i = 0; i < width; ++i)
                    std::memcpy(d + ptrdiff_t(width - 1 - i) * sb, s + ptrdiff_t(i) * sb, sb);
            }
        }
        return 0;
    }

    const uint32_t rgbMask = dst.RedMask | dst.GreenMask | dst.BlueMask;
    // transColor is 0xRRGGBB packed into the destination format; only the colour bits are compared
    // with it.
    const uint32_t key =
        trans ? PackFormatColor(&dst, (transColor >> 16) & 0xFF, (transColor >> 8) & 0xFF, transColor & 0xFF, 255) : 0;

    // Same layout with a transparent colour: only the alpha bits change.
    if (trans && !alphaOnly && sameLayout) {
        for (int j = 0; j < height; ++j) {
            const uint8_t* s = srcRow(j);
            uint8_t* d = dstRow(j);
            for (int i = 0; i < width; ++i) {
                uint32_t v = ReadPixel(s + ptrdiff_t(i) * sb, sb);
                if ((v & rgbMask) == (key & rgbMask))
                    v &= ~dst.AlphaMask;
                else
                    v |= dst.AlphaMask;
                int x = mirror ? width - 1 - i : i;
                WritePixel(d + ptrdiff_t(x) * db, db, v);
            }
        }
        return 0;
    }

    // Only a change in red or green width turns dithering on.
    const bool resized = src.RedWidth != dst.RedWidth || src.GreenWidth != dst.GreenWidth;
    const int dither = resized ? ditherMode : 0;

    // Whole-byte channels (24-bit pictures onto a 32-bit screen, alpha
    // planes of 32-bit pictures, above all): every row is one byte shuffle.
    // Dithering into narrower colours adds to them even when only alpha is
    // kept, so it stays with the general conversion.
    ByteShuffle shuffle;
    // Modes 1 and 2 dither, so they and mirroring stay on the slower paths.
    if (!trans && !useAlphaSrc && !mirror && dither != 1 && dither != 2 &&
        PlanByteShuffle(src, sb, dst, db, alphaOnly != 0, &shuffle)) {
        for (int j = 0; j < height; ++j) ShuffleRow(dstRow(j), srcRow(j), width, shuffle);
        return 0;
    }

    // Channels of equal widths only move: one shift per channel, no
    // rescaling or dithering (24 to 32 bits, channel order swaps, ...).
    const bool alphaMoves = dst.AlphaWidth == 0 || src.AlphaWidth == 0 || src.AlphaWidth == dst.AlphaWidth;
    // Up to 8 bits per channel, equal widths only need shifts. Alpha is filled full when the
    // source has none and carried along when both formats have it.
    if (!trans && !useAlphaSrc && !alphaOnly && alphaMoves && src.RedWidth == dst.RedWidth &&
        src.GreenWidth == dst.GreenWidth && src.BlueWidth == dst.BlueWidth && src.RedWidth <= 8 &&
        src.GreenWidth <= 8 && src.BlueWidth <= 8) {
        const uint32_t fill = (dst.AlphaWidth && !src.AlphaWidth) ? dst.AlphaMask : 0;
        const bool keepAlpha = dst.AlphaWidth && src.AlphaWidth;
        auto move = [](uint32_t v, uint32_t mask, int from, int to) {
            return to >= from ? (v & mask) << (to - from) : (v & mask) >> (from - to);
        };
        auto pixel = [&](uint32_t v) {
            uint32_t d = move(v, src.RedMask, src.RedShift, dst.RedShift) |
                         move(v, src.GreenMask, src.GreenShift, dst.GreenShift) |
                         move(v, src.BlueMask, src.BlueShift, dst.BlueShift) | fill;
            if (keepAlpha) d |= move(v, src.AlphaMask, src.AlphaShift, dst.AlphaShift);
            return d;
        };
        for (int j = 0; j < height; ++j) {
            const uint8_t* s = srcRow(j);
            uint8_t* d = dstRow(j);
            // 24 to 32 bits without mirroring reads three bytes and writes one word per pixel,
            // skipping the general reads.
            if (sb == 3 && db == 4 && !mirror) {
                for (int i = 0; i < width; ++i, s += 3) {
                    const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
                    const uint32_t out = pixel(v);
                    std::memcpy(d + ptrdiff_t(i) * 4, &out, 4);
                }
                continue;
            }
            for (int i = 0; i < width; ++i) {
                const int x = mirror ? width - 1 - i : i;
                WritePixel(d + ptrdiff_t(x) * db, db, pixel(ReadPixel(s + ptrdiff_t(i) * sb, sb)));
            }
        }
        return 0;
    }

    // General conversion.
    Channel ch[4];
    SetChannel(ch[0], src.RedMask, src.RedShift, src.RedWidth, dst.RedMask, dst.RedShift, dst.RedWidth);
    SetChannel(ch[1], src.GreenMask, src.GreenShift, src.GreenWidth, dst.GreenMask, dst.GreenShift, dst.GreenWidth);
    SetChannel(ch[2], src.BlueMask, src.BlueShift, src.BlueWidth, dst.BlueMask, dst.BlueShift, dst.BlueWidth);
    if (useAlphaSrc)
        SetChannel(ch[3], alf.RedMask, alf.RedShift, alf.RedWidth, dst.AlphaMask, dst.AlphaShift, dst.AlphaWidth);
    else
        SetChannel(ch[3], src.AlphaMask, src.AlphaShift, src.AlphaWidth, dst.AlphaMask, dst.AlphaShift, dst.AlphaWidth);
    // The opaque alpha value, used when neither a plane nor the source gives alpha.
    const uint32_t fullAlpha = dst.AlphaShift < 32 ? dst.AlphaMask >> dst.AlphaShift : 0;
    const uint8_t* alphaBase = static_cast<const uint8_t*>(alphaPixels);

    for (int j = 0; j < height; ++j) {
        const uint8_t* s = srcRow(j);
        const uint8_t* t = useAlphaSrc
                               ? alphaBase + ptrdiff_t(srcRect->top + j) * alphaPitch + ptrdiff_t(srcRect->left) * ab
                               : nullptr;
        uint8_t* d = dstRow(j);
        for (int i = 0; i < width; ++i) {
            const uint32_t sv = ReadPixel(s + ptrdiff_t(i) * sb, sb);
            const uint32_t tv = t ? ReadPixel(t + ptrdiff_t(i) * ab, ab) : 0;
            uint32_t c[4];
            for (int k = 0; k < 3; ++k)
                c[k] = Rescale((sv & ch[k].srcMask) >> ch[k].srcShift, ch[k].srcWidth, ch[k].dstWidth);
            if (useAlphaSrc)
                c[3] = Rescale((tv & ch[3].srcMask) >> ch[3].srcShift, ch[3].srcWidth, ch[3].dstWidth);
            else if (src.AlphaWidth)
                c[3] = dst.AlphaWidth ? Rescale((sv & ch[3].srcMask) >> ch[3].srcShift, ch[3].srcWidth, ch[3].dstWidth)
                                      : 0;
            else
                c[3] = fullAlpha;
            // Only the alpha bits survive; the colour bits are written as 0.
            if (alphaOnly) c[0] = c[1] = c[2] = 0;

            uint32_t dv = 0;
            // The shift guard keeps channels that have no position from shifting by 32 or more.
            for (int k = 0; k < 4; ++k) dv |= ch[k].dstShift < 32 ? c[k] << ch[k].dstShift : 0;

            if (resized) {
                uint64_t part[4];  // 64 bits: a top channel plus 1 must not wrap
                for (int k = 0; k < 4; ++k) part[k] = dv & ch[k].dstMask;
                if (dither == 1) {
                    // For example, row 5 and column 2 give position 1 * 4 + 2 = 6, which holds
                    // matrix value 14.
                    const int pos = (j & 3) * 4 + (i & 3);
                    for (int k = 0; k < 4; ++k) {
                        if (!ch[k].losesBits) continue;
                        const uint32_t from = (k == 3 && useAlphaSrc) ? tv : sv;
                        // The channel rounds up when its lost bits exceed the threshold. Going
                        // from 8 to 5 bits, a lost value of 5 against threshold 1 adds one step.
                        if (ch[k].threshold[pos] < (from & ch[k].lostMask)) part[k] += uint64_t(1) << ch[k].dstShift;
                    }
                } else if (dither == 2) {
                    for (int k = 0; k < 4; ++k) {
                        if (!ch[k].losesBits) continue;
                        const uint32_t from = (k == 3 && useAlphaSrc) ? tv : sv;
                        // The carry runs along the whole image, row to row, for each channel. With
                        // lost bits of 5 out of 7, the carry becomes 5 and then 10; 10 is over 7,
                        // so one step is added and the carry keeps 10 & 7 = 2.
                        ch[k].carry += from & ch[k].lostMask;
                        if (ch[k].carry > ch[k].lostMask) {
                            part[k] += uint64_t(1) << ch[k].dstShift;
                            ch[k].carry &= ch[k].lostMask;
                        }
                    }
                }
                dv = 0;
                for (int k = 0; k < 4; ++k) {
                    // A channel already at its top value plus one step is clamped, so 5-bit 31
                    // stays 31.
                    if (part[k] > ch[k].dstMask) part[k] = ch[k].dstMask;
                    dv |= uint32_t(part[k]) & ch[k].dstMask;
                }
            }

            // The key is tested after rescaling and dithering, against the destination's colour
            // bits.
            if (trans) {
                if ((dv & rgbMask) == (key & rgbMask))
                    dv &= ~dst.AlphaMask;
                else
                    dv |= dst.AlphaMask;
            }
            const int x = mirror ? width - 1 - i : i;
            WritePixel(d + ptrdiff_t(x) * db, db, dv);
        }
    }
    return 0;
}

namespace movra {

// Fills pixels, pitch and size, and leaves format untouched. The pitch is padded to four bytes, as
// for any bitmap row here.
bool BitmapPixels(void* bitmap, SourcePixels* out) {
    int w = 0, h = 0, bpp = 0;
    void* bits = nullptr;
    if (!bitmap || GetDIBGraphBits(bitmap, &w, &h, &bits, &bpp) != 0 || !bits || w <= 0 || h <= 0) return false;
    out->pixels = static_cast<const uint8_t*>(bits);
    out->pitch = ((w * bpp / 8) + 3) & ~3;
    out->width = w, out->height = h;
    return true;
}

// Copies the image's own pitch and format; a null image, null pixels or an empty size gives false.
bool ImagePixels(const GraphImage* image, SourcePixels* out) {
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return false;
    out->pixels = static_cast<const uint8_t*>(image->pixels);
    out->pitch = image->pitch;
    out->width = image->width, out->height = image->height;
    out->format = image->format;
    return true;
}

}  // namespace movra
