// Drawing and measuring strings through the glyph cache: the string becomes
// a list of characters, the misses are rasterised in one batch, then each
// cell is written into a locked surface at 8, 16 or 32 bits (with coverage
// into an alpha plane for anti-aliased fonts), drawn from the texture cache,
// or only measured. Long strings are handled in pieces of the list's size.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "font/font_internal.h"
#include "font/graphics_link.h"
#include "platform/text/text_convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace movra::font;

namespace {

// Each list entry is three bytes: the character's first byte, its second byte (zero for a
// single-byte character), and a zero. One piece holds up to 257 characters, and one rasterising
// batch holds up to 256 misses.
constexpr int kListSize = 257;
constexpr int kBatchSize = 256;

// Static buffers shared by every call: a piece's list must be used up before the next piece or
// call fills it again.
unsigned char gList[kListSize * 3];
unsigned char gBatch[kBatchSize * 3];

// The text and edge colours, as screen values, as channels and as texture colours.
struct Colors {
    uint32_t c, k;   // screen values after the bright colour
    int cr, cg, cb;  // their channels 0..255
    int kr, kg, kb;
    uint32_t cTex, kTex;  // 0xFF-topped values for the texture path
};

// The channels come from the given screen values. When the low 24 bits of the bright colour are
// not all 0xFF, each channel is scaled by the matching bright channel over 255, using truncating
// division, and the screen values are rebuilt from the result. For example, red 200 with a bright
// red of 128 gives 200 * 128 / 255 = 100. With a white bright colour, c and k stay as given.
Colors SplitColors(int color, int edge) {
    Colors s{};
    link::ScreenColorToRgb(color, &s.cr, &s.cg, &s.cb);
    link::ScreenColorToRgb(edge, &s.kr, &s.kg, &s.kb);
    s.c = uint32_t(color);
    s.k = uint32_t(edge);
    uint32_t bright = link::BrightColor() & 0xFFFFFF;
    if (bright != 0xFFFFFF) {
        int br = bright >> 16 & 0xFF, bg = bright >> 8 & 0xFF, bb = bright & 0xFF;
        s.cr = s.cr * br / 255;
        s.cg = s.cg * bg / 255;
        s.cb = s.cb * bb / 255;
        s.kr = s.kr * br / 255;
        s.kg = s.kg * bg / 255;
        s.kb = s.kb * bb / 255;
        s.c = uint32_t(link::RgbToScreenColor(s.cr, s.cg, s.cb));
        s.k = uint32_t(link::RgbToScreenColor(s.kr, s.kg, s.kb));
    }
    // Texture colours are always fully opaque ARGB, built from the channels after scaling.
    s.cTex = 0xFF000000u | uint32_t(s.cr) << 16 | uint32_t(s.cg) << 8 | uint32_t(s.cb);
    s.kTex = 0xFF000000u | uint32_t(s.kr) << 16 | uint32_t(s.kg) << 8 | uint32_t(s.kb);
    return s;
}

// Channel layout of a 16- or 32-bit target.
struct Layout {
    // Bit position of the lowest bit and bit count of each channel; ok is false when any mask
    // could not be read.
    int rs, gs, bs, rw, gw, bw;  // shifts and widths
    bool ok;
};

// A channel's place from its mask: false for an empty mask or one with a gap,
// whose channel the mixing could not take apart.
bool MaskPlace(uint32_t mask, int* shift, int* width) {
    // A zero mask is rejected before the loop that searches for the lowest set bit, because that
    // loop only stops when it finds one.
    if (mask == 0) return false;
    int s = 0, w = 0;
    while (!(mask >> s & 1)) ++s;
    while (s + w < 32 && (mask >> (s + w) & 1)) ++w;
    *shift = s;
    *width = w;
    // The width 32 case is handled on its own so that 1u << 32 is never computed. For example,
    // 0x07E0 gives shift 5 and width 6, and 0x07E0 >> 5 == 0x3F, so it passes. 0xB gives shift 0
    // and width 2, and 0xB != 3, so it fails.
    return (mask >> s) == (w == 32 ? ~0u : (1u << w) - 1);
}

// Any 16-bit layout the screen reports (5:6:5, 5:5:5, 4:4:4, ...) is read
// from its masks, so that mixed and blended text keeps each channel apart.
Layout TargetLayout(int bits) {
    // A 32-bit target is always taken as 8:8:8 at shifts 16, 8 and 0 without reading the screen
    // format; any other depth reads the screen's masks.
    if (bits == 32) return {16, 8, 0, 8, 8, 8, true};
    const ColorFormat* f = link::ScreenFormat();
    Layout l{};
    l.ok = f && MaskPlace(f->RedMask, &l.rs, &l.rw) && MaskPlace(f->GreenMask, &l.gs, &l.gw) &&
           MaskPlace(f->BlueMask, &l.bs, &l.bw);
    return l;
}

// C++ division truncates toward zero, so negatives are rounded down by hand: -1 gives -1 rather
// than 0, -256 gives -1, and -257 gives -2.
int FloorDiv256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

// Two pixels of the layout combined channel by channel: `combine` takes the
// pair of values of each channel and gives the result's.
template <typename Combine>
uint32_t CombineChannels(const Layout& l, uint32_t a, uint32_t b, Combine combine) {
    uint32_t out = 0;
    const int shifts[3] = {l.rs, l.gs, l.bs}, widths[3] = {l.rw, l.gw, l.bw};
    for (int i = 0; i < 3; ++i) {
        int mask = (1 << widths[i]) - 1;
        out |= uint32_t(combine(int(a >> shifts[i]) & mask, int(b >> shifts[i]) & mask)) << shifts[i];
    }
    return out;
}

// t runs 0..256, from all k (t = 0) to all c (t = 256). For example, k 10, c 30, t 128 gives 10 +
// 2560 / 256 = 20. With k 30, c 10, t 1, floor division gives 30 + (-1) = 29 where truncation
// would have left 30.
uint32_t MixChannels(const Layout& l, uint32_t k, uint32_t c, int t) {
    return CombineChannels(l, k, c, [t](int kc, int cc) { return kc + FloorDiv256((cc - kc) * t); });
}

// Blends a colour over a target pixel by coverage a (0..255): used when an
// anti-aliased font draws without an alpha plane to take its coverage.
uint32_t BlendOver(const Layout& l, uint32_t dst, uint32_t src, int a) {
    // Uses truncating division: a = 255 gives src and a = 0 gives dst. For example, dst 0, src 31,
    // a 128 gives 31 * 128 / 255 = 15.
    return CombineChannels(l, dst, src, [a](int d, int s) { return d + (s - d) * a / 255; });
}

// Anti-aliased cells written with transparency: the colour and the coverage
// go where the coverage is not zero. Eight pixels at a time without a branch
// per pixel (glyph edges make those branches unpredictable), whole empty runs
// skipped.
template <typename Pixel>
void WriteCoverage(Pixel* dst, uint8_t* ap, const uint8_t* src, int w, Pixel c) {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Pixel) == 4 || sizeof(Pixel) == 2) {
        // Each block takes eight coverage bytes. A block whose bytes are all zero is skipped. In
        // the alpha plane, nonzero coverage replaces the old value and zero keeps it, through src
        // | (old & emptyMask). The byte mask is widened to 16-bit lanes, so one lane covers one
        // 16-bit pixel, and is widened again into two registers for eight 32-bit pixels.
        const __m128i zero = _mm_setzero_si128();
        const __m128i color = sizeof(Pixel) == 4 ? _mm_set1_epi32(int(c)) : _mm_set1_epi16(short(c));
        // The loop stops at i + 8 <= w, so the eight-byte loads and the pixel stores never pass
        // the row's width.
        for (; i + 8 <= w; i += 8) {
            __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
            __m128i empty = _mm_cmpeq_epi8(s, zero);  // the upper eight lanes are always empty
            if (_mm_movemask_epi8(empty) == 0xFFFF) continue;
            __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ap + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(ap + i), _mm_or_si128(s, _mm_and_si128(a, empty)));
            __m128i keep16 = _mm_unpacklo_epi8(empty, empty);
            auto* d = reinterpret_cast<__m128i*>(dst + i);
            if constexpr (sizeof(Pixel) == 2) {
                __m128i v = _mm_loadu_si128(d);
                _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(v, keep16), _mm_andnot_si128(keep16, color)));
            } else {
                __m128i keepLo = _mm_unpacklo_epi16(keep16, keep16), keepHi = _mm_unpackhi_epi16(keep16, keep16);
                __m128i lo = _mm_loadu_si128(d), hi = _mm_loadu_si128(d + 1);
                _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(lo, keepLo), _mm_andnot_si128(keepLo, color)));
                _mm_storeu_si128(d + 1, _mm_or_si128(_mm_and_si128(hi, keepHi), _mm_andnot_si128(keepHi, color)));
            }
        }
    }
#endif
    // Finishes the last w % 8 pixels, and does the whole row for 8-bit pixels or builds without
    // SSE2.
    for (; i < w; ++i)
        if (src[i]) {
            dst[i] = c;
            ap[i] = src[i];
        }
}

// Locked target pixels and pitch in bytes, the alpha plane (null when there is none) with its
// pitch, and whether empty cache pixels leave the target as it is.
struct Target {
    uint8_t* pixels;
    int pitch;
    int bits;
    uint8_t* alpha;
    int alphaPitch;
    int transparent;
};

template <typename Pixel>
void WriteGlyph(const FontHandleRecord* f, const Target& t, const Colors& col, const Layout& l, int sx, int sy, int dx,
                int dy, int w, int h) {
    const int cacheBits = CacheBitsPerPixel(f);
    const int type = f->FontType;
    const bool deep = sizeof(Pixel) > 1;
    for (int j = 0; j < h; ++j) {
        auto* dst = reinterpret_cast<Pixel*>(t.pixels + size_t(dy + j) * t.pitch) + dx;
        uint8_t* ap = t.alpha ? t.alpha + size_t(dy + j) * t.alphaPitch + dx : nullptr;
        const uint8_t* row = f->CachePixels + size_t(sy + j) * f->CachePitch;
        if (cacheBits == 1) {
            for (int i = 0; i < w; ++i) {
                int x = sx + i;
                // Bits are packed from the high bit down: x = 10 reads byte 1 with mask 0x80 >> 2
                // = 0x20.
                if (row[x >> 3] & (0x80 >> (x & 7)))
                    dst[i] = Pixel(col.c);
                else if (!t.transparent)
                    dst[i] = 0;
            }
        } else if (cacheBits == 8 && !(type & 2)) {
            const uint8_t* src = row + sx;
            for (int i = 0; i < w; ++i) {
                uint8_t v = src[i];
                // Bit 1 marks the body and any other nonzero value marks the edge. Edge values are
                // cut to 24 bits on 16- and 32-bit targets.
                if (v & 2)
                    dst[i] = Pixel(col.c);
                else if (v)
                    dst[i] = Pixel(deep ? (col.k & 0xFFFFFF) : col.k);
                else if (!t.transparent)
                    dst[i] = 0;
            }
        } else if (!deep) {
            // This return ends the whole cell, not just the row, so anti-aliased fonts draw
            // nothing on 8-bit targets.
            return;  // no anti-aliasing on a palette screen
        } else if (cacheBits == 8) {
            const uint8_t* src = row + sx;
            if (t.transparent && ap) {
                WriteCoverage(dst, ap, src, w, Pixel(col.c));
                // Goes on to the next row, since WriteCoverage has done this row.
                continue;
            }
            for (int i = 0; i < w; ++i) {
                uint8_t a = src[i];
                if (a) {
                    if (ap) {
                        dst[i] = Pixel(col.c);
                        ap[i] = a;
                    } else {
                        // Without an alpha plane to hold the coverage, it is blended straight into
                        // the existing pixel.
                        dst[i] = Pixel(BlendOver(l, dst[i], col.c, a));
                    }
                } else if (!t.transparent) {
                    dst[i] = 0;
                    if (ap) ap[i] = 0;
                }
            }
        } else {
            // The two-byte format is drawn only for font type 3 with a readable channel layout;
            // otherwise the cell is left undrawn.
            if (type != 3 || !l.ok) return;
            const uint8_t* src = row + 2 * sx;
            for (int i = 0; i < w; ++i) {
                int a = src[2 * i], e = src[2 * i + 1];
                uint32_t value;
                int alpha;
                if (a == 0 && e == 0) {
                    if (!t.transparent) {
                        dst[i] = 0;
                        if (ap) ap[i] = 0;
                    }
                    continue;
                }
                if (a == 0) {
                    value = deep ? (col.k & 0xFFFFFF) : col.k;
                    alpha = e;
                } else if (a == 255) {
                    value = col.c;
                    alpha = 255;
                } else {
                    // The body covers a and the edge covers the rest. For example, a 128 and e 255
                    // give 128 + (255 * 128 >> 8) = 255. Then tt = 128 * 256 / 255 = 128, an even
                    // mix of edge and body. alpha is at least a > 0, so the division is defined
                    // and tt falls in 1..256.
                    alpha = a + ((e * (256 - a)) >> 8);
                    int tt = (a * 256) / alpha;
                    value = MixChannels(l, col.k, col.c, tt);
                }
                if (ap) {
                    dst[i] = Pixel(value);
                    ap[i] = uint8_t(alpha);
                } else {
                    dst[i] = Pixel(BlendOver(l, dst[i], value, alpha));
                }
            }
        }
    }
}

bool IsBlankEntry(const unsigned char* e, bool utf16) {
    // An ASCII space counts as blank in every charset; the pair 0x81, 0x40 counts only outside
    // UTF-16. Blank characters are not drawn but still advance the pen.
    if (e[0] == 0x20 && e[1] == 0) return true;
    return !utf16 && e[0] == 0x81 && e[1] == 0x40;
}

int UnitCount(const char* text, bool utf16) {
    // Counts bytes for byte charsets, so a two-byte character counts twice; for UTF-16 it counts
    // 16-bit units up to the zero unit.
    if (!utf16) return int(std::strlen(text));
    const auto* u = reinterpret_cast<const uint16_t*>(text);
    int n = 0;
    while (u[n]) ++n;
    return n;
}

}  // namespace

int FontCacheStringDraw(int drawFlag, int x, int y, const char* text, int color, void* targetSurface,
                        uint8_t* alphaPlane, int alphaPitch, const FontClip* clip, int colorBits, int transparent,
                        int font, int edgeColor, int length, int vertical, int* sizeOut) {
    // Returns -1 when drawing is disabled, there is no DirectDraw, or the font is unknown. A null
    // text returns 0 only after those checks.
    if (link::DrawingDisabled() || !link::HaveDirectDraw()) return -1;
    FontHandleRecord* f = GetFontHandleRecord(font);
    if (!f) return -1;
    Colors col = SplitColors(color, edgeColor);
    if (!text) return 0;

    const bool utf16 = f->CharsetIndex == 2;
    const int units = UnitCount(text, utf16);
    // A length of -1, or one past the end, means the whole string, and any other negative value
    // means nothing. For example, 10 units with length 4 gives 4, and with length -5 gives 0.
    const int total = (length == -1 || length > units) ? units : std::max(length, 0);
    // Pixels are written only when drawing into a font without a texture cache; in every other
    // case the target surface is never locked.
    const bool software = drawFlag && !f->TextureCache;

    Target target{nullptr, 0, colorBits, alphaPlane, alphaPitch, transparent};
    const Layout layout = TargetLayout(colorBits);
    int surfaceW = 0, surfaceH = 0;
    if (software && !link::LockSurface(targetSurface, &target.pixels, &target.pitch, &surfaceW, &surfaceH))
        FatalErrorExit("描画先サーフェスのロックに失敗しました in FontCacheStringDraw");
    // The clip never reaches past the surface, whatever the caller passed.
    FontClip bounds{};
    // With no clip, bounds stays all zero, and the software write below also requires a clip, so
    // nothing is written but the string is still measured.
    if (software && clip)
        bounds = {std::max(clip->left, 0), std::max(clip->top, 0), std::min(clip->right, surfaceW),
                  std::min(clip->bottom, surfaceH)};

    int sumW = 0, sumH = 0, maxW = 0, maxH = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int pos = 0;
    while (pos < total) {
        // One piece: as many characters as the list holds.
        int count = 0, batch = 0;
        // pos counts bytes for byte charsets and units for UTF-16. A Shift-JIS lead byte takes two
        // bytes into one entry.
        while (pos < total && count < kListSize) {
            unsigned char* e = gList + 3 * count;
            if (utf16) {
                e[0] = bytes[2 * pos];
                e[1] = bytes[2 * pos + 1];
                pos += 1;
            } else if (platform::ShiftJisCharWidth(text + pos) == 2) {
                e[0] = bytes[pos];
                e[1] = bytes[pos + 1];
                pos += 2;
            } else {
                e[0] = bytes[pos];
                e[1] = 0;
                pos += 1;
            }
            e[2] = 0;
            // Misses are queued up to whichever is smaller, 256 or the font's cell count; any
            // further misses are handled one at a time below.
            if (!f->Map[e[0] | e[1] << 8].Cached && batch < kBatchSize && batch < f->CellCount) {
                std::memcpy(gBatch + 3 * batch, e, 3);
                ++batch;
            }
            ++count;
        }
        // One rasterising call for the whole piece's misses, made before any cell of the piece is
        // drawn.
        if (batch > 0) RasterizeGlyphsToCache(batch, gBatch, font);

        for (int n = 0; n < count; ++n) {
            const unsigned char* e = gList + 3 * n;
            GlyphMapEntry& m = f->Map[e[0] | e[1] << 8];
            GlyphCacheCell* c = m.Cached ? m.Cell : nullptr;
            // A character still not cached is rasterised alone. The target is unlocked around that
            // call and locked again, so its pixel pointer and pitch are read anew. A failure in
            // either step is fatal.
            if (!c) {
                if (software) link::UnlockSurface(targetSurface);
                c = RasterizeGlyphsToCache(1, e, font);
                if (!c) FatalErrorExit("テキストキャッシュの作成に失敗しました");
                if (software && !link::LockSurface(targetSurface, &target.pixels, &target.pitch, &surfaceW, &surfaceH))
                    FatalErrorExit("描画先サーフェスのロックに失敗しました in FontCacheStringDraw");
            }
            int w = c->Width, h = c->Height;
            // Cells are laid out down columns of RowsPerColumn squares, each LineHeight wide. For
            // example, with 16 rows and a line height of 20, Index 35 sits at column 2 and row 3,
            // giving (40, 60).
            int cx = (c->Index / f->RowsPerColumn) * f->LineHeight;
            int cy = (c->Index % f->RowsPerColumn) * f->LineHeight;
            bool visible = drawFlag && !IsBlankEntry(e, utf16) && (w != 0 || h != 0);
            // For fonts with type bit 0, the edge is drawn first, from the cache's right half
            // (CacheWidth further on), with the edge colour set as the bright colour. The body is
            // then drawn over it in the text colour, and the caller's bright colour is put back.
            if (visible && f->TextureCache) {
                uint32_t kept = link::BrightColor();
                int trans = (f->FontType & 2) ? 0 : 1;
                if (f->FontType & 1) {
                    link::SetBrightColor(col.kTex);
                    link::DrawTextureGraphPart(x, y, cx + f->CacheWidth, cy, w, h, f->TextureGraph, trans);
                }
                link::SetBrightColor(col.cTex);
                link::DrawTextureGraphPart(x, y, cx, cy, w, h, f->TextureGraph, trans);
                link::SetBrightColor(kept);
            } else if (visible && software && clip && (colorBits == 8 || colorBits == 16 || colorBits == 32)) {
                // The cell is intersected with the clip, and the source start moves by the same
                // amount. For example, x = -3 and w = 10 with a left bound of 0 give l = 0 and sx
                // = cx + 3, with 7 columns drawn.
                int l = std::max(x, bounds.left), r = std::min(x + w, bounds.right);
                int t = std::max(y, bounds.top), b = std::min(y + h, bounds.bottom);
                if (r > l && b > t) {
                    int sx = cx + (l - x), sy = cy + (t - y);
                    if (colorBits == 8)
                        WriteGlyph<uint8_t>(f, target, col, layout, sx, sy, l, t, r - l, b - t);
                    else if (colorBits == 16)
                        WriteGlyph<uint16_t>(f, target, col, layout, sx, sy, l, t, r - l, b - t);
                    else
                        WriteGlyph<uint32_t>(f, target, col, layout, sx, sy, l, t, r - l, b - t);
                }
            }
            // Every character advances the pen, including blanks and undrawn cells. Vertical text
            // sums heights and keeps the widest cell; horizontal text does the reverse.
            if (vertical) {
                y += h;
                sumH += h;
                maxW = std::max(maxW, w);
            } else {
                x += w;
                sumW += w;
                maxH = std::max(maxH, h);
            }
        }
    }
    // Each lock taken above, including any relock after a miss, is released here.
    if (software) link::UnlockSurface(targetSurface);
    // sizeOut takes two ints: width, then height.
    if (sizeOut) {
        sizeOut[0] = vertical ? maxW : sumW;
        sizeOut[1] = vertical ? sumH : maxH;
    }
    return vertical ? sumH : sumW;
}

// Draws with the current default font, over the whole string and with no alpha plane.
int DrawStringDefaultFont(int x, int y, const char* text, int color, void* targetSurface, const FontClip* clip,
                          int colorBits, int transparent, int edgeColor, int vertical) {
    return FontCacheStringDraw(1, x, y, text, color, targetSurface, nullptr, 0, clip, colorBits, transparent,
                               CurrentDefaultFont(), edgeColor, -1, vertical, nullptr);
}

// With drawFlag 0 nothing is locked or drawn, but uncached characters are still rasterised into
// the cache.
int MeasureStringWithFont(const char* text, int length, int font, int vertical) {
    return FontCacheStringDraw(0, 0, 0, text, 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, length, vertical,
                               nullptr);
}

int MeasureStringDefaultFont(const char* text, int length, int vertical) {
    return MeasureStringWithFont(text, length, CurrentDefaultFont(), vertical);
}

int MeasureFormatStringDefaultFont(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the formatted text at 1023 characters, and the measurement covers what
    // remains.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return MeasureStringWithFont(buffer, int(std::strlen(buffer)), CurrentDefaultFont(), 0);
}

int MeasureFormatStringWithFont(int font, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return MeasureStringWithFont(buffer, int(std::strlen(buffer)), font, 0);
}
