// Glyph cache storage: the geometry of a DIB or texture cache, the DIB (and
// for vertical fonts the separate cache buffer), the texture work images,
// emptying the cache, and re-making the surfaces the graphics core dropped.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "font/font_internal.h"
#include "font/graphics_link.h"

namespace movra::font {

// With no count given, the size starts at 512×512 and the smaller side doubles until at least 10
// cells fit: h=200 gives 4 cells, then 1024×512 with 10. With n glyphs, the side is (floor(sqrt
// n)+1)·h rounded up to a power of two of at least 8: n=100 and h=16 give 176, then 256, with 256
// cells.
CacheGeometry TextureCacheGeometry(int n, int h) {
    CacheGeometry g{};
    if (h < 1) h = 1;
    if (n <= 0) {
        g.width = g.height = 512;
        g.cells = (g.width / h) * (g.height / h);
        while (g.cells < 10) {
            if (g.width <= g.height)
                g.width *= 2;
            else
                g.height *= 2;
            g.cells = (g.width / h) * (g.height / h);
        }
    } else {
        int side = (int(std::floor(std::sqrt(double(n)))) + 1) * h;
        int p = 8;
        while (p < side) p *= 2;
        g.width = g.height = p;
        g.cells = (p / h) * (p / h);
    }
    if (g.cells > kGlyphCellLimit) g.cells = kGlyphCellLimit;
    return g;
}

// Cells form one column h wide. With no count given, 0x50000/(h·h) cells are used, at least 20:
// h=32 gives 320. Edge, anti-aliased or vertical caches halve the height and double the width
// while taller than 16384, adding one row when the row count is odd: 2024 cells at h=16 become
// 32×16192. Plain caches are cut to whole rows within 16384 instead, here 1024 cells.
CacheGeometry DibCacheGeometry(int n, int h, int fontType, bool vertical) {
    CacheGeometry g{};
    if (h < 1) h = 1;
    g.cells = n;
    if (n <= 0) {
        g.cells = 0x50000 / (h * h);
        if (g.cells < 20) g.cells = 20;
    }
    if (g.cells > kGlyphCellLimit) g.cells = kGlyphCellLimit;
    g.width = h;
    g.height = g.cells * h;
    if (fontType != 0 || vertical) {
        while (g.height > 0x4000 && g.height / h > 1) {
            int rowsBefore = g.height / h;
            g.width *= 2;
            g.height /= 2;
            if (rowsBefore & 1) g.height += h;
        }
    } else if (g.height > 0x4000) {
        g.height = h * (0x4000 / h);
        g.cells = g.height / h;
    }
    return g;
}

// Edge plus anti-aliased fonts use 16 bits, plain horizontal fonts 1 bit, and all others 8.
int CacheBitsPerPixel(const FontHandleRecord* f) {
    if (f->FontType == 3) return 16;
    if (f->FontType == 0 && !f->Vertical) return 1;
    return 8;
}

bool CreateDibCacheStorage(FontHandleRecord* f) {
    int bits = CacheBitsPerPixel(f);
    platform::gdi::BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = f->Vertical ? f->LineHeight : f->CacheWidth;
    // A negative height makes a top-down DIB, so row 0 is the top of the cache.
    h.biHeight = -(f->Vertical ? f->LineHeight : f->CacheHeight);
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bits);
    h.biCompression = platform::gdi::BI_RGB;
    platform::gdi::HDC dc = platform::gdi::CreateCompatibleDC(nullptr);
    void* pixels = nullptr;
    platform::gdi::HBITMAP dib = platform::gdi::CreateDIBSection(
        dc, &h, bits == 16 ? platform::gdi::DIB_RGB_COLORS : platform::gdi::DIB_PAL_COLORS, &pixels);
    platform::gdi::DeleteDC(dc);
    if (!dib) {
        WriteAppLog("テキストキャッシュ用ＤＩＢの作成に失敗しました\n");
        return false;
    }
    f->CacheDib = dib;
    platform::gdi::BITMAP info{};
    platform::gdi::GetObjectA(dib, sizeof info, &info);
    int pitch = (info.bmWidthBytes + 3) & ~3;
    // For vertical fonts, the DIB holds only one line-height cell. The cache itself is a separate
    // zeroed buffer whose pitch comes from the cache width at 1 or 2 bytes per pixel, rounded to
    // 4.
    if (f->Vertical) {
        f->OneCellPixels = static_cast<uint8_t*>(pixels);
        f->OneCellPitch = pitch;
        f->CachePitch = ((bits / 8) * f->CacheWidth + 3) & ~3;
        f->VerticalCacheBuffer = static_cast<uint8_t*>(std::calloc(size_t(f->CachePitch), size_t(f->CacheHeight)));
        if (!f->VerticalCacheBuffer) {
            WriteAppLog("縦描画用テキストキャッシュ用メモリの確保に失敗しました\n");
            // The DIB is already stored in the record here, and ReleaseCacheStorage deletes it.
            return false;
        }
        f->CachePixels = f->VerticalCacheBuffer;
    } else {
        f->CachePixels = static_cast<uint8_t*>(pixels);
        f->CachePitch = pitch;
    }
    return true;
}

bool CreateTextureWorkImages(FontHandleRecord* f) {
    bool aa = (f->FontType & 2) != 0;
    GraphImage& w = f->GlyphWork;
    const ColorFormat* format = link::GetTextureColorFormat(aa ? 1 : 0, aa ? 0 : 1, 0, 0);
    if (format) w.format = *format;
    // Edge fonts get double the width for the edge margin. The pitch allows 2 bytes per pixel.
    w.width = f->LineHeight * ((f->FontType & 1) ? 2 : 1);
    w.height = f->LineHeight;
    w.pitch = w.width * 2;
    w.pixels = std::calloc(size_t(w.pitch), size_t(w.height));
    if (!w.pixels) {
        WriteAppLog("文字キャッシュ処理用メモリの確保に失敗しました\n");
        return false;
    }
    if (f->Vertical) {
        // The vertical work image copies the glyph image's geometry, then replaces the shared
        // pixel pointer with a buffer of its own.
        f->VerticalWork = w;
        f->VerticalWork.pixels = std::calloc(size_t(w.pitch), size_t(w.height));
        if (!f->VerticalWork.pixels) {
            WriteAppLog("文字キャッシュ処理作業用メモリの確保に失敗しました\n");
            return false;
        }
    }
    return true;
}

void ReleaseCacheStorage(FontHandleRecord* f) {
    std::free(f->GlyphWork.pixels);
    f->GlyphWork.pixels = nullptr;
    std::free(f->VerticalWork.pixels);
    f->VerticalWork.pixels = nullptr;
    if (f->CacheDib) platform::gdi::DeleteObject(f->CacheDib);
    f->CacheDib = nullptr;
    std::free(f->VerticalCacheBuffer);
    f->VerticalCacheBuffer = nullptr;
    // Every pointer is nulled after release, so a repeated call finds nothing left to free.
    f->CachePixels = f->OneCellPixels = nullptr;
}

}  // namespace movra::font

using namespace movra::font;

int ClearGlyphCache(int font) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    if (!f) return -1;
    std::memset(f->Map, 0, sizeof f->Map);
    std::memset(f->Cells, 0, sizeof f->Cells);
    // Cells are numbered 0 to CellCount-1, and the entry after the last is marked -1 as the end.
    // NextCell restarts at 0.
    for (int i = 0; i < f->CellCount; ++i) f->Cells[i].Index = i;
    f->Cells[f->CellCount].Index = -1;
    f->NextCell = 0;
    return 0;
}

int PrepareFontCacheSurfaces(int font) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    if (!f) return -1;
    // The lost flag is cleared before re-creation. The creator is given its address, and a failure
    // returns -1 with the flag left clear.
    if (f->DrawingPartLost == 1) {
        f->DrawingPartLost = 0;
        int w = 0, h = 0;
        link::ScreenSize(&w, &h);
        f->DrawingPart = link::CreateDrawingPart(w, h, (f->FontType >> 1) & 1, link::ScreenBits(), &f->DrawingPartLost);
        if (f->DrawingPart == -1) return -1;
    }
    if (f->TextureGraphLost == 1) {
        f->TextureGraphLost = 0;
        // Edge fonts need a texture twice the cache width. A new texture holds no glyphs, so the
        // glyph map is emptied after it is made.
        int width = f->CacheWidth * ((f->FontType & 1) ? 2 : 1);
        f->TextureGraph = link::CreateTextureGraph(width, f->CacheHeight, (f->FontType >> 1) & 1, &f->TextureGraphLost);
        if (f->TextureGraph == -1) return -1;
        ClearGlyphCache(font);
    }
    return 0;
}
