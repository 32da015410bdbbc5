// Rasterising a batch of characters into glyph cells, taking cells in strict
// round robin: 1-bit text output for plain and edge DIB fonts (the edge made
// by the 4-neighbour rule), 17-level outlines for anti-aliased fonts and
// every texture font, and the quarter turn of vertical fonts. Every pixel
// stays inside its own cell, whatever the glyph's size or origin.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/font_internal.h"
#include "font/graphics_link.h"

using namespace movra::font;

namespace {

struct Raster {
    FontHandleRecord* f;
    platform::gdi::HDC dc;
    platform::gdi::TEXTMETRICA tm;
    int lh, e, o;
    bool utf16;
    platform::gdi::HBITMAP scratch;  // 8-bit line-height square for 1-bit text output
    uint8_t* scratchBits;
    int scratchPitch;
};

uint8_t* CachePixel(FontHandleRecord* f, int x, int y, int bytes) {
    return f->CachePixels + size_t(y) * f->CachePitch + size_t(x) * bytes;
}

void ClearCell(FontHandleRecord* f, int cx, int cy, int lh, int bits) {
    if (bits == 1) {
        for (int y = 0; y < lh; ++y)
            for (int x = 0; x < lh; ++x) {
                uint8_t* p = f->CachePixels + size_t(cy + y) * f->CachePitch + ((cx + x) >> 3);
                *p = uint8_t(*p & ~(0x80 >> ((cx + x) & 7)));
            }
        return;
    }
    int bytes = bits / 8;
    for (int y = 0; y < lh; ++y) std::memset(CachePixel(f, cx, cy + y, bytes), 0, size_t(lh) * bytes);
}

void PutCacheValue(FontHandleRecord* f, int bits, int x, int y, int v) {
    if (bits == 1) {
        uint8_t* p = f->CachePixels + size_t(y) * f->CachePitch + (x >> 3);
        uint8_t mask = uint8_t(0x80 >> (x & 7));
        *p = v ? uint8_t(*p | mask) : uint8_t(*p & ~mask);
    } else {
        *CachePixel(f, x, y, 1) = uint8_t(v);
    }
}

// Plain and edge DIB fonts: 1-bit text output, kept inside the cell.
void GdiTextPath(Raster& r, const unsigned char* entry, int length, GlyphCacheCell* c, int cx, int cy) {
    FontHandleRecord* f = r.f;
    platform::gdi::SIZE ext{};
    if (r.utf16) {
        uint16_t unit = uint16_t(entry[0] | entry[1] << 8);
        platform::gdi::GetTextExtentPoint32W(r.dc, &unit, 1, &ext);
    } else {
        platform::gdi::GetTextExtentPoint32A(r.dc, reinterpret_cast<const char*>(entry), length, &ext);
    }
    int limit = r.lh - r.e;
    c->Width = std::clamp(int(ext.cx), 0, limit);
    c->Height = std::clamp(int(ext.cy), 0, limit);
    int bits = CacheBitsPerPixel(f);

    // Draw into a line-height square (the one-cell DIB of a vertical font).
    uint8_t* canvas = f->Vertical ? f->OneCellPixels : r.scratchBits;
    int pitch = f->Vertical ? f->OneCellPitch : r.scratchPitch;
    platform::gdi::SelectObject(r.dc, f->Vertical ? f->CacheDib : r.scratch);
    for (int y = 0; y < r.lh; ++y) std::memset(canvas + size_t(y) * pitch, 0, size_t(r.lh));
    int at = f->Vertical ? r.o : 0;
    if (r.utf16) {
        uint16_t unit = uint16_t(entry[0] | entry[1] << 8);
        platform::gdi::TextOutW(r.dc, at, at, &unit, 1);
    } else {
        platform::gdi::TextOutA(r.dc, at, at, reinterpret_cast<const char*>(entry), length);
    }

    ClearCell(f, cx, cy, r.lh, bits);
    int value = bits == 1 ? 1 : 255;
    if (!f->Vertical) {
        for (int j = 0; j < c->Height; ++j)
            for (int i = 0; i < c->Width; ++i)
                if (canvas[size_t(j) * pitch + i]) PutCacheValue(f, bits, cx + r.o + i, cy + r.o + j, value);
        return;
    }
    for (int j = 0; j < c->Width; ++j)
        for (int k = 0; k < c->Height; ++k)
            if (canvas[size_t(r.o + c->Height - 1 - k) * pitch + r.o + j])
                PutCacheValue(f, bits, cx + r.o + k, cy + r.o + j, value);
    std::swap(c->Width, c->Height);
}

// Glyph and edge levels (0..16) on a line-height square, built from one
// glyph bitmap placed at (x0, y0); pixels beyond the square are dropped.
struct Levels {
    int lh;
    std::vector<uint8_t> glyph, edge;
    void Reset(int size) {
        lh = size;
        glyph.assign(size_t(size) * size, 0);
        edge.assign(size_t(size) * size, 0);
    }
    void Put(std::vector<uint8_t>& plane, int x, int y, int v) {
        if (x >= 0 && y >= 0 && x < lh && y < lh) plane[size_t(y) * lh + x] = uint8_t(v);
    }
};

// Edge levels of a bitmap of bw x bh levels, on the bitmap widened by one
// pixel each side. `dibRule`: the level of the strongest glyph neighbour,
// never over a full glyph pixel; otherwise coverage union (texture fonts),
// or for 1-bit glyphs (levels 0/16) plain neighbours.
std::vector<uint8_t> EdgeLevels(const std::vector<uint8_t>& bmp, int bw, int bh, int fontType, bool texture) {
    int pw = bw + 2, ph = bh + 2;
    std::vector<uint8_t> edge(size_t(pw) * ph, 0);
    auto glyphAt = [&](int x, int y) { return (x < 0 || y < 0 || x >= bw || y >= bh) ? -1 : bmp[size_t(y) * bw + x]; };
    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            int v = bmp[size_t(y) * bw + x];
            if (v == 0) continue;
            for (int k = 0; k < 4; ++k) {
                int nx = x + dx[k], ny = y + dy[k];
                uint8_t& ev = edge[size_t(ny + 1) * pw + nx + 1];
                int own = glyphAt(nx, ny);
                if (texture && fontType == 3) {
                    ev = uint8_t((256 - (16 - ev) * (16 - v)) >> 4);
                } else if (texture) {
                    ev = 16;
                } else if (own < 0 || (ev < v && own < 16)) {
                    ev = uint8_t(v);
                }
            }
        }
    return edge;
}

bool IsBlank(const Raster& r, const unsigned char* entry) {
    if (entry[0] == 0x20 && entry[1] == 0) return true;
    return !r.utf16 && entry[0] == 0x81 && entry[1] == 0x40;
}

uint16_t TexturePixel(const ColorFormat& fmt, int level, bool mono) {
    uint32_t white = fmt.RedMask | fmt.GreenMask | fmt.BlueMask;
    if (level <= 0) return uint16_t(white);
    if (mono) return uint16_t(white | fmt.AlphaMask);
    return uint16_t(white | (((uint32_t(level) << (fmt.AlphaWidth + fmt.AlphaShift - 4)) - 1) & fmt.AlphaMask));
}

// One character's outline query: its code, the bitmap format asked for and
// the metrics the last fetch reported.
struct OutlineQuery {
    const Raster& r;
    uint32_t code;
    uint32_t format;
    platform::gdi::GLYPHMETRICS gm{};
    // With no buffer, the bytes the bitmap needs.
    uint32_t Fetch(uint32_t size, void* buffer) {
        const platform::gdi::MAT2 identity{1 << 16, 0, 0, 1 << 16};
        return r.utf16 ? platform::gdi::GetGlyphOutlineW(r.dc, code, format, &gm, size, buffer, &identity)
                       : platform::gdi::GetGlyphOutlineA(r.dc, code, format, &gm, size, buffer, &identity);
    }
};

// Copies the w x h glyph block of the work image into the texture cell,
// and the edge block beside it into the edge half of edge fonts.
void CopyCellToTexture(FontHandleRecord* f, int lh, int w, int h, int cx, int cy) {
    link::CopyImageToTextureGraph(&f->GlyphWork, 0, 0, w, h, cx, cy, f->TextureGraph);
    if (f->FontType & 1)
        link::CopyImageToTextureGraph(&f->GlyphWork, lh, 0, w, h, cx + f->CacheWidth, cy, f->TextureGraph);
}

// A space: only its size, half the font size for the narrow one; a
// texture font still gets its (cleared) cell.
void BlankCell(Raster& r, const unsigned char* entry, GlyphCacheCell* c, int cx, int cy, bool texture) {
    FontHandleRecord* f = r.f;
    int full = std::clamp(f->Size, 0, r.lh - r.e);
    c->Width = (entry[0] == 0x20 && entry[1] == 0) ? full / 2 : full;
    c->Height = (texture && (f->FontType & 1)) ? std::max(0, full - 2) : full;
    if (texture) {
        int h = (f->FontType & 1) ? full : c->Height;
        int w = c->Width + ((f->FontType & 1) ? 2 : 0);
        CopyCellToTexture(f, r.lh, w, h, cx, cy);
    }
}

// The glyph's bw x bh black box as levels 0..16, one byte a pixel; `size`
// is the byte count the outline query reported.
std::vector<uint8_t> FetchGlyphLevels(OutlineQuery& q, uint32_t size, int bw, int bh, bool mono) {
    std::vector<uint8_t> bmp(size_t(std::max(bw, 0)) * std::max(bh, 0), 0);
    if (size == 0 || bw <= 0 || bh <= 0) return bmp;
    int rowBytes = int(size / uint32_t(bh)) & ~3;
    uint8_t* buffer = static_cast<uint8_t*>(std::calloc(size + 2 * size_t(rowBytes), 1));
    if (!buffer) FatalErrorExit("アンチエイリアス文字取得用バッファの確保に失敗しました");
    if (q.Fetch(size, buffer + rowBytes) == platform::gdi::GDI_ERROR)
        FatalErrorExit("GetGlyphOutline 関数が失敗しました");
    for (int y = 0; y < bh; ++y) {
        const uint8_t* row = buffer + rowBytes + size_t(y) * rowBytes;
        for (int x = 0; x < bw; ++x) {
            int v = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 16 : std::min<int>(row[x], 16);
            bmp[size_t(y) * bw + x] = uint8_t(v);
        }
    }
    std::free(buffer);
    return bmp;
}

// Places the bw x bh glyph levels at (x0, y0) on the line-height square,
// and for edge fonts the edge around it.
void PlaceGlyphLevels(Levels& lv, const std::vector<uint8_t>& bmp, int bw, int bh, int x0, int y0,
                      const FontHandleRecord* f, bool texture) {
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) lv.Put(lv.glyph, x0 + x, y0 + y, bmp[size_t(y) * bw + x]);
    if (!(f->FontType & 1)) return;
    std::vector<uint8_t> edge = EdgeLevels(bmp, bw, bh, f->FontType, texture);
    for (int y = 0; y < bh + 2; ++y)
        for (int x = 0; x < bw + 2; ++x) {
            int v = edge[size_t(y) * (bw + 2) + x];
            if (v) lv.Put(lv.edge, x0 - 1 + x, y0 - 1 + y, v);
        }
}

// The level at (x, y) of a plane, or for vertical fonts of the plane
// turned a quarter clockwise: (x = k, y = j) takes (j, lh - 1 - k).
int LevelAt(const Levels& lv, const std::vector<uint8_t>& plane, int x, int y, bool vertical) {
    return vertical ? plane[size_t(lv.lh - 1 - x) * lv.lh + y] : plane[size_t(y) * lv.lh + x];
}

// Writes the levels into the glyph cache cell: 8 bits of glyph, or 16
// bits of glyph and edge. A vertical cell takes only the first
// width + e rows of the turned square.
void WriteCacheCell(FontHandleRecord* f, const Levels& lv, int bits, int rows, int cx, int cy) {
    for (int y = 0; y < lv.lh; ++y)
        for (int x = 0; x < lv.lh; ++x) {
            if (f->Vertical && y >= rows) continue;
            int g = LevelAt(lv, lv.glyph, x, y, f->Vertical != 0);
            int ed = LevelAt(lv, lv.edge, x, y, f->Vertical != 0);
            if (bits == 16) {
                uint8_t* p = CachePixel(f, cx + x, cy + y, 2);
                p[0] = uint8_t(g ? 16 * g - 1 : 0);
                p[1] = uint8_t(ed ? 16 * ed - 1 : 0);
            } else {
                *CachePixel(f, cx + x, cy + y, 1) = uint8_t(g ? 16 * g - 1 : 0);
            }
        }
}

// Writes the levels into the texture work image as alpha: the glyph at the
// left, the edge of edge fonts to its right.
void WriteTextureWork(FontHandleRecord* f, const Levels& lv, bool mono) {
    GraphImage& w = f->GlyphWork;
    auto* px = static_cast<uint16_t*>(w.pixels);
    int stride = w.pitch / 2;
    for (int y = 0; y < lv.lh; ++y)
        for (int x = 0; x < lv.lh; ++x) {
            int g = LevelAt(lv, lv.glyph, x, y, f->Vertical != 0);
            int ed = LevelAt(lv, lv.edge, x, y, f->Vertical != 0);
            px[size_t(y) * stride + x] = TexturePixel(w.format, g, mono);
            if (f->FontType & 1) px[size_t(y) * stride + lv.lh + x] = TexturePixel(w.format, ed, mono);
        }
}

void OutlinePath(Raster& r, const unsigned char* entry, GlyphCacheCell* c, int cx, int cy) {
    FontHandleRecord* f = r.f;
    const bool texture = f->TextureCache != 0;
    const bool mono = texture && (f->FontType & 2) == 0;
    const int lh = r.lh, e = r.e;
    int bits = CacheBitsPerPixel(f);
    if (!texture) ClearCell(f, cx, cy, lh, bits);
    if (texture) {
        std::memset(f->GlyphWork.pixels, 0, size_t(f->GlyphWork.pitch) * f->GlyphWork.height);
        if (f->Vertical) std::memset(f->VerticalWork.pixels, 0, size_t(f->VerticalWork.pitch) * f->VerticalWork.height);
    }
    OutlineQuery q{
        r, r.utf16 ? uint32_t(entry[0] | entry[1] << 8) : (entry[1] ? uint32_t(entry[0]) << 8 | entry[1] : entry[0]),
        mono ? platform::gdi::GGO_BITMAP : platform::gdi::GGO_GRAY4_BITMAP};
    uint32_t size = q.Fetch(0, nullptr);
    if (size == platform::gdi::GDI_ERROR) FatalErrorExit("GetGlyphOutline 関数が失敗しました");
    if (IsBlank(r, entry)) {
        BlankCell(r, entry, c, cx, cy, texture);
        return;
    }

    int bw = int(q.gm.gmBlackBoxX), bh = int(q.gm.gmBlackBoxY);
    std::vector<uint8_t> bmp = FetchGlyphLevels(q, size, bw, bh, mono);
    c->Width = std::clamp(int(q.gm.gmCellIncX), 0, lh - e);
    c->Height = lh - e;
    int x0 = q.gm.gmptGlyphOrigin.x, y0 = r.tm.tmAscent - q.gm.gmptGlyphOrigin.y;
    if (f->FontType & 1) {
        x0 += 1;
        y0 = std::max(1, y0 + 1);
    }
    Levels lv;
    lv.Reset(lh);
    PlaceGlyphLevels(lv, bmp, bw, bh, x0, y0, f, texture);
    if (texture)
        WriteTextureWork(f, lv, mono);
    else
        WriteCacheCell(f, lv, bits, c->Width + e, cx, cy);
    if (f->Vertical) std::swap(c->Width, c->Height);
    if (texture) CopyCellToTexture(f, lh, c->Width + e, c->Height + e, cx, cy);
}

void EdgeDibGlyph(FontHandleRecord* f, int x0, int y0, int w, int h) {
    auto at = [&](int x, int y) -> uint8_t& { return *CachePixel(f, x, y, 1); };
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (!(at(x, y) & 2)) continue;
            at(x - 1, y) |= 1;
            at(x + 1, y) |= 1;
            at(x, y - 1) |= 1;
            at(x, y + 1) |= 1;
        }
}

}  // namespace

GlyphCacheCell* RasterizeGlyphsToCache(int count, const unsigned char* entries, int font) {
    if (link::DrawingDisabled() || !link::HaveDirectDraw()) return nullptr;
    FontHandleRecord* f = GetFontHandleRecord(font);
    if (!f || count < 1 || !entries) return nullptr;

    Raster r{};
    r.f = f;
    r.dc = platform::gdi::CreateCompatibleDC(nullptr);
    if (!r.dc) FatalErrorExit("テキストキャッシュサーフェスのＤＣの取得に失敗しました");
    if (!platform::gdi::SelectObject(r.dc, f->Font)) {
        platform::gdi::DeleteDC(r.dc);
        FatalErrorExit("テキストキャッシュサーフェスのＤＣの取得に失敗しました");
    }
    platform::gdi::GetTextMetricsA(r.dc, &r.tm);
    platform::gdi::SetTextColor(r.dc, platform::gdi::RGB(255, 255, 255));
    platform::gdi::SetBkColor(r.dc, platform::gdi::RGB(0, 0, 0));
    platform::gdi::SetBkMode(r.dc, platform::gdi::OPAQUE);
    r.lh = f->LineHeight;
    r.e = (f->FontType & 1) ? 2 : 0;
    r.o = r.e / 2;
    r.utf16 = f->CharsetIndex == 2;
    bool gdiPath = !(f->FontType & 2) && !f->TextureCache;
    if (gdiPath && !f->Vertical) {
        platform::gdi::BITMAPINFOHEADER h{40, r.lh, -r.lh, 1, 8, platform::gdi::BI_RGB};
        void* bits = nullptr;
        r.scratch = platform::gdi::CreateDIBSection(r.dc, &h, platform::gdi::DIB_RGB_COLORS, &bits);
        if (!r.scratch) FatalErrorExit("テキストキャッシュサーフェスのＤＣの取得に失敗しました");
        r.scratchBits = static_cast<uint8_t*>(bits);
        r.scratchPitch = (r.lh + 3) & ~3;
    }

    GlyphCacheCell* c = nullptr;
    for (int n = 0; n < count; ++n) {
        const unsigned char* entry = entries + 3 * n;
        c = &f->Cells[f->NextCell];
        if (c->InUse) {
            c->Owner->Cached = 0;
            c->Owner->Cell = nullptr;
            c->InUse = 0;
        }
        GlyphMapEntry* m = &f->Map[entry[0] | entry[1] << 8];
        m->Cached = 1;
        m->Cell = c;
        c->InUse = 1;
        c->Owner = m;
        int cx = (c->Index / f->RowsPerColumn) * r.lh, cy = (c->Index % f->RowsPerColumn) * r.lh;
        int length = r.utf16 ? 1 : (entry[0] == 0 ? 0 : entry[1] == 0 ? 1 : 2);

        if (gdiPath)
            GdiTextPath(r, entry, length, c, cx, cy);
        else
            OutlinePath(r, entry, c, cx, cy);
        c->Width += r.e;
        c->Height += r.e;
        if (gdiPath && f->FontType == 1) EdgeDibGlyph(f, cx + r.o, cy + r.o, c->Width - r.e, c->Height - r.e);
        f->NextCell = f->NextCell + 1 >= f->CellCount ? 0 : f->NextCell + 1;
    }
    if (r.scratch) platform::gdi::DeleteObject(r.scratch);
    platform::gdi::DeleteDC(r.dc);
    return c;
}
