// Memory device contexts with a selected font and DIB: metrics, extents,
// 1-bit text output into DIBs of 1, 8, 16 and 32 bits, and glyph bitmaps in
// the 1-bit and 17-level layouts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/font_codepage.h"
#include "platform/text/gdi_text_font.h"
#include "platform/text/text_convert.h"

namespace platform::gdi {

// Holds the state that the Set* and Select* calls change and the text calls read. The defaults are
// black text on an opaque white background. The context only points at its font and bitmap:
// DeleteDC deletes the context alone, so the caller still deletes both.
struct DeviceContext {
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
    int bkMode = OPAQUE;
};

namespace {

// Code points of Shift-JIS text; a lead byte without its trail byte, or a
// pair that is no character, is the missing glyph (0).
template <typename Fn>
void ForEachShiftJis(const char* text, int length, Fn fn) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < length;) {
        // A lead byte at the end of the text, or one followed by NUL, yields the missing glyph and
        // consumes one byte. The following NUL is then read as a character of its own.
        if (IsShiftJisLead(p[i])) {
            if (i + 1 < length && p[i + 1] != 0) {
                fn(CodePointFromShiftJis(p + i, 2));
                i += 2;
            } else {
                fn(0u);
                i += 1;
            }
        } else {
            fn(CodePointFromShiftJis(p + i, 1));
            i += 1;
        }
    }
}

template <typename Fn>
void ForEachUtf16(const uint16_t* text, int length, Fn fn) {
    // Each unit is converted on its own, so both halves of a surrogate pair become missing glyphs
    // (0).
    for (int i = 0; i < length; ++i) fn(CodePointFromUtf16(text[i]));
}

uint32_t PixelValue(const dib::DibSection* bm, COLORREF c) {
    int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // The weights 77, 150 and 29 sum to 256, and adding 128 rounds. For example, pure red gives
    // (255*77+128)>>8 = 77, which a 1-bit DIB stores as 0.
    int bright = (r * 77 + g * 150 + b * 29 + 128) >> 8;
    switch (bm->bpp) {
        case 1: return bright >= 128 ? 1 : 0;
        case 8: return uint32_t(bright);
        // 16-bit pixels are 5-5-5 with red highest. 32-bit pixels are 0x00RRGGBB, reversing
        // COLORREF's 0x00BBGGRR order.
        case 16: return uint32_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        default: return uint32_t(r << 16 | g << 8 | b);
    }
}

void PutPixel(dib::DibSection* bm, int x, int y, uint32_t v) {
    // Clipping happens here, so callers may pass coordinates that fall partly or wholly outside
    // the DIB.
    if (x < 0 || y < 0 || x >= bm->width || y >= bm->height) return;
    uint8_t* row = bm->Row(y);
    switch (bm->bpp) {
        case 1: {
            uint8_t mask = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = v ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
            break;
        }
        case 8: row[x] = uint8_t(v); break;
        // memcpy stores the first two bytes of v in memory order; on a little-endian host these
        // are its low 16 bits.
        case 16: std::memcpy(row + 2 * x, &v, 2); break;
        default: std::memcpy(row + 4 * x, &v, 4); break;
    }
}

int TextHeight(const GdiFont* f) { return f->ascent + f->descent; }

template <typename Walk>
bool Extent(HDC dc, Walk walk, SIZE* size) {
    if (!dc || !dc->font || !size) return false;
    int cx = 0;
    walk([&](uint32_t cp) {
        RenderedGlyph g;
        if (RenderGlyph(dc->font, cp, true, &g)) cx += g.advance;
    });
    size->cx = cx;
    size->cy = TextHeight(dc->font);
    return true;
}

template <typename Walk>
bool Output(HDC dc, int x, int y, Walk walk) {
    if (!dc || !dc->font) return false;
    GdiFont* font = dc->font;
    std::vector<RenderedGlyph> glyphs;
    // All glyphs are rendered before anything is painted, so the total advance is known for the
    // opaque background. A glyph that fails keeps a default-constructed RenderedGlyph.
    walk([&](uint32_t cp) {
        glyphs.emplace_back();
        if (!RenderGlyph(font, cp, true, &glyphs.back())) glyphs.back() = RenderedGlyph();
    });
    dib::DibSection* bm = dc->bitmap;
    // With no DIB selected the call still succeeds, after rendering, and draws nothing.
    if (!bm) return true;
    int total = 0;
    for (auto& g : glyphs) total += g.advance;
    if (dc->bkMode == OPAQUE) {
        uint32_t bk = PixelValue(bm, dc->back);
        // The background covers x .. x+total across and y .. y+cell height down, clipped to the
        // DIB, before the glyph pixels are drawn over it.
        for (int yy = std::max(0, y); yy < std::min(bm->height, y + TextHeight(font)); ++yy)
            for (int xx = std::max(0, x); xx < std::min(bm->width, x + total); ++xx) PutPixel(bm, xx, yy, bk);
    }
    uint32_t fg = PixelValue(bm, dc->text);
    int pen = x;
    for (auto& g : glyphs) {
        // The baseline lies at y + ascent and g.top is the bitmap's top above it. With ascent 14
        // and top 12, the glyph's first row lands at y + 2.
        int ox = pen + g.left, oy = y + font->ascent - g.top;
        for (int j = 0; j < g.rows; ++j)
            for (int i = 0; i < g.width; ++i)
                if (g.coverage[size_t(j) * g.width + i]) PutPixel(bm, ox + i, oy + j, fg);
        pen += g.advance;
    }
    return true;
}

uint32_t GlyphOutline(HDC dc, uint32_t codePoint, uint32_t format, GLYPHMETRICS* gm, uint32_t bufferSize,
                      void* buffer) {
    if (!dc || !dc->font || !gm) return GDI_ERROR;
    if (format != GGO_BITMAP && format != GGO_GRAY4_BITMAP) return GDI_ERROR;
    bool mono = format == GGO_BITMAP;
    RenderedGlyph g;
    if (!RenderGlyph(dc->font, codePoint, mono, &g)) return GDI_ERROR;
    // A glyph with no pixels (a space) reports a 1×1 black box. It returns 0 and writes no bytes,
    // even when a buffer is given.
    bool empty = g.width == 0 || g.rows == 0;
    gm->gmBlackBoxX = empty ? 1 : uint32_t(g.width);
    gm->gmBlackBoxY = empty ? 1 : uint32_t(g.rows);
    gm->gmptGlyphOrigin = {g.left, g.top};
    gm->gmCellIncX = int16_t(g.advance);
    gm->gmCellIncY = 0;
    if (empty) return 0;
    // Rows are padded to 4 bytes. A 10-pixel-wide glyph needs (10+31)/32*4 = 4 bytes per mono row
    // and (10+3)&~3 = 12 bytes per grey row.
    uint32_t pitch = mono ? uint32_t((g.width + 31) / 32 * 4) : uint32_t((g.width + 3) & ~3);
    uint32_t needed = pitch * uint32_t(g.rows);
    if (!buffer) return needed;
    // A buffer that is too small gives GDI_ERROR, but gm has already been filled.
    if (bufferSize < needed) return GDI_ERROR;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, needed);
    for (int y = 0; y < g.rows; ++y) {
        uint8_t* row = out + size_t(y) * pitch;
        const uint8_t* src = g.coverage.data() + size_t(y) * g.width;
        for (int x = 0; x < g.width; ++x) {
            if (mono) {
                if (src[x]) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            } else {
                // Coverage 0..255 is rounded onto 0..16. For example, 255 gives (4080+127)/255 =
                // 16 and 128 gives (2048+127)/255 = 8.
                row[x] = uint8_t((src[x] * 16 + 127) / 255);
            }
        }
    }
    return needed;
}

}  // namespace

HDC CreateCompatibleDC(HDC) { return new DeviceContext; }

bool DeleteDC(HDC dc) {
    delete dc;
    return dc != nullptr;
}

HFONT SelectObject(HDC dc, HFONT font) {
    if (!dc || !font) return nullptr;
    HFONT old = dc->font;
    dc->font = font;
    // A null font changes nothing and returns null. On the first selection there is no previous
    // font, so the new font itself is returned.
    return old ? old : font;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (!dc) return nullptr;
    HBITMAP old = dc->bitmap;
    // A null bitmap deselects the current one; the previous bitmap, possibly null, is returned.
    dc->bitmap = bitmap;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    COLORREF old = dc ? dc->text : 0;
    if (dc) dc->text = color;
    return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    COLORREF old = dc ? dc->back : 0;
    if (dc) dc->back = color;
    return old;
}

int SetBkMode(HDC dc, int mode) {
    int old = dc ? dc->bkMode : 0;
    if (dc) dc->bkMode = mode;
    return old;
}

bool GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
    if (!dc || !dc->font || !tm) return false;
    GdiFont* f = dc->font;
    tm->tmHeight = TextHeight(f);
    tm->tmAscent = f->ascent;
    tm->tmDescent = f->descent;
    // Internal leading is the cell height minus the em. The average width is half the em rounded
    // up (ppem 15 gives 8). The maximum width adds one pixel for synthetic bold, matching the
    // pixel that LoadInto adds to each advance.
    tm->tmInternalLeading = TextHeight(f) - f->ppem;
    tm->tmAveCharWidth = (f->ppem + 1) / 2;
    tm->tmMaxCharWidth = f->ppem + (f->synthBold ? 1 : 0);
    tm->tmWeight = f->weight;
    return true;
}

bool GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
    // length counts bytes and may be 0, which gives cx 0. A negative length or null text fails
    // before the context is checked.
    if (!text || length < 0) return false;
    return Extent(
        dc, [&](auto fn) { ForEachShiftJis(text, length, fn); }, size);
}

bool GetTextExtentPoint32W(HDC dc, const uint16_t* text, int length, SIZE* size) {
    if (!text || length < 0) return false;
    return Extent(
        dc, [&](auto fn) { ForEachUtf16(text, length, fn); }, size);
}

bool TextOutA(HDC dc, int x, int y, const char* text, int length) {
    if (!text || length < 0) return false;
    return Output(dc, x, y, [&](auto fn) { ForEachShiftJis(text, length, fn); });
}

bool TextOutW(HDC dc, int x, int y, const uint16_t* text, int length) {
    if (!text || length < 0) return false;
    return Output(dc, x, y, [&](auto fn) { ForEachUtf16(text, length, fn); });
}

uint32_t GetGlyphOutlineA(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm, uint32_t bufferSize, void* buffer,
                          const MAT2*) {
    // The high byte is taken as the lead byte and the low byte as the trail byte. For example,
    // 0x82A0 is looked up as the pair 0x82, 0xA0 when 0x82 is a lead byte.
    unsigned char bytes[2] = {uint8_t(code >> 8), uint8_t(code)};
    uint32_t cp = 0;
    // A code above 0xFFFF, a two-byte code without a lead byte, or a lone lead byte all become 0
    // and draw the missing-glyph box.
    if (code > 0xFFFF)
        cp = 0;
    else if (code > 0xFF)
        cp = IsShiftJisLead(bytes[0]) ? CodePointFromShiftJis(bytes, 2) : 0;
    else
        cp = IsShiftJisLead(bytes[1]) ? 0 : CodePointFromShiftJis(bytes + 1, 1);
    return GlyphOutline(dc, cp, format, gm, bufferSize, buffer);
}

uint32_t GetGlyphOutlineW(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm, uint32_t bufferSize, void* buffer,
                          const MAT2*) {
    // Codes above 16 bits and surrogate halves become 0, the missing glyph.
    uint32_t cp = code > 0xFFFF ? 0 : CodePointFromUtf16(uint16_t(code));
    return GlyphOutline(dc, cp, format, gm, bufferSize, buffer);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFOHEADER* h, uint32_t, void** bits) {
    // Only uncompressed, single-plane headers are accepted. The device context and usage arguments
    // play no part, and no palette is passed on.
    if (!h || h->biPlanes != 1 || h->biCompression != BI_RGB) return nullptr;
    int bpp = h->biBitCount;
    if (bpp != 1 && bpp != 8 && bpp != 16 && bpp != 32) return nullptr;
    return dib::NewDibSection(h->biWidth, h->biHeight, bpp, nullptr, bits);
}

}  // namespace platform::gdi
