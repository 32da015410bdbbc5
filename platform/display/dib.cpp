// DIB sections on memory contexts and the drawing of DIBs into 24-bit
// sections. Narrow bit-field channels widen by repeating their top bits
// (5-bit 31 is 0xFF), as the display driver's conversion does.
#include "platform/display/dib.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::dib {

// Holds only the selected bitmap. Deleting the context frees the context, not the bitmap.
struct MemoryDC {
    HBITMAP bitmap = nullptr;
};

// With nothrow, running out of memory gives a null context instead of an exception.
HDC CreateCompatibleDC(HDC) { return new (std::nothrow) MemoryDC; }

// Deleting null does nothing, so a null context just returns false.
bool DeleteDC(HDC dc) {
    delete dc;
    return dc != nullptr;
}

// A null context stores nothing and returns null.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (!dc) return nullptr;
    HBITMAP old = dc->bitmap;
    dc->bitmap = bitmap;
    return old;
}

namespace {

// The masks are three 32-bit words right after the 40-byte header. memcpy reads them at any
// alignment. i is 0 to 2.
uint32_t InfoMask(const BITMAPINFO* info, int i) {
    uint32_t m;
    std::memcpy(&m, reinterpret_cast<const uint8_t*>(info) + 40 + 4 * i, 4);
    return m;
}

int LowestBit(uint32_t m) { return m ? __builtin_ctz(m) : 32; }
// The length of the run of set bits that starts at the lowest one. For example, 0x07E0 shifts to
// 0x3F, giving 6. A full mask is handled apart, since ~m would be 0.
int RunLength(uint32_t m) {
    if (!m) return 0;
    m >>= __builtin_ctz(m);
    return m == 0xFFFFFFFFu ? 32 : __builtin_ctz(~m);
}

// One channel of a bit-field pixel as 8 bits.
struct Field {
    uint32_t mask;
    int shift, width;
    explicit Field(uint32_t m = 0) : mask(m), shift(LowestBit(m)), width(RunLength(m)) {}
    // A field narrower than 8 bits repeats its top bits: width 5 and value 31 give 248 | 7 = 255.
    // A wider field keeps its top 8 bits. An empty mask gives 0.
    uint8_t Of(uint32_t v) const {
        if (!width) return 0;
        uint32_t c = (v & mask) >> shift;
        if (width >= 8) return uint8_t(c >> (width - 8));
        c <<= 8 - width;
        return uint8_t(c | c >> width);
    }
};

struct Source {
    int width, height, bpp;
    uint32_t compression;
    bool bottomUp;
    int64_t rowBytes;
    uint32_t palette[256];  // 0x00RRGGBB
    Field r, g, b;
    const uint8_t* bits;
    int64_t size;  // compressed bytes
};

bool ParseSource(const BITMAPINFO* info, const void* bits, Source* s) {
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is rejected because negating it below would overflow. A negative height means rows
    // run top-down.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    s->width = h.biWidth;
    s->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    s->bottomUp = h.biHeight > 0;
    s->bpp = h.biBitCount;
    s->compression = h.biCompression;
    s->bits = static_cast<const uint8_t*>(bits);
    s->size = h.biSizeImage;
    // Rows are padded to 4 bytes. For example, 24 bits and a width of 5 give (120 + 31) / 32 * 4 =
    // 16.
    s->rowBytes = (int64_t(s->bpp) * s->width + 31) / 32 * 4;
    switch (s->compression) {
        case BI_RGB:
            if (s->bpp != 1 && s->bpp != 4 && s->bpp != 8 && s->bpp != 16 && s->bpp != 24 && s->bpp != 32) return false;
            break;
        case BI_RLE8:
            // Run-length data is accepted only bottom-up.
            if (s->bpp != 8 || !s->bottomUp) return false;
            break;
        case BI_RLE4:
            if (s->bpp != 4 || !s->bottomUp) return false;
            break;
        case BI_BITFIELDS:
            if (s->bpp != 16 && s->bpp != 32) return false;
            break;
        default: return false;
    }
    if (s->compression == BI_BITFIELDS) {
        s->r = Field(InfoMask(info, 0));
        s->g = Field(InfoMask(info, 1));
        s->b = Field(InfoMask(info, 2));
    } else if (s->bpp == 16) {
        s->r = Field(0x7C00), s->g = Field(0x03E0), s->b = Field(0x001F);
    } else {
        s->r = Field(0xFF0000), s->g = Field(0xFF00), s->b = Field(0xFF);
    }
    // Zeroed so that indexes past biClrUsed read as black.
    std::memset(s->palette, 0, sizeof s->palette);
    if (s->bpp <= 8) {
        uint32_t entries = 1u << s->bpp;
        // A biClrUsed larger than the table size is ignored. The colour table starts biSize bytes
        // into the info, and its entries are blue, green, red, reserved.
        if (h.biClrUsed && h.biClrUsed < entries) entries = h.biClrUsed;
        const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        for (uint32_t i = 0; i < entries; ++i)
            s->palette[i] = uint32_t(table[4 * i + 2]) << 16 | uint32_t(table[4 * i + 1]) << 8 | table[4 * i];
    }
    return true;
}

struct Target {
    DibSection* section;
    int x, y, width, height;
    bool mirror;
    // Clips twice, first to the picture and then to the section, so a picture placed partly
    // outside only loses those pixels.
    void Put(int px, int py, uint32_t rgb) {  // px, py: picture coordinates, top-down
        if (px < 0 || px >= width || py < 0 || py >= height) return;
        // Mirroring flips the column within the picture's width before the offset is added.
        int dx = x + (mirror ? width - 1 - px : px), dy = y + py;
        if (dx < 0 || dy < 0 || dx >= section->width || dy >= section->height) return;
        uint8_t* p = section->Row(dy) + 3 * size_t(dx);
        // The section stores blue, green, red.
        p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
    }
};

// Returns 0x00RRGGBB. One-bit pixels take the most significant bit first, and four-bit pixels take
// the high nibble first.
uint32_t PixelOf(const Source& s, const uint8_t* row, int x) {
    switch (s.bpp) {
        case 1: return s.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
        case 4: return s.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        case 8: return s.palette[row[x]];
        case 16: {
            uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            return uint32_t(s.r.Of(v)) << 16 | uint32_t(s.g.Of(v)) << 8 | s.b.Of(v);
        }
        case 24: return uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
        default: {
            uint32_t v;
            std::memcpy(&v, row + 4 * size_t(x), 4);
            return uint32_t(s.r.Of(v)) << 16 | uint32_t(s.g.Of(v)) << 8 | s.b.Of(v);
        }
    }
}

void DrawPlain(const Source& s, Target& t) {
    for (int r = 0; r < s.height; ++r) {
        const uint8_t* row = s.bits + r * s.rowBytes;
        // Bottom-up source row r lands on picture row height-1-r.
        int py = s.bottomUp ? s.height - 1 - r : r;
        // A 24-bit row has the section's byte layout, so when it is not mirrored, starts at x 0,
        // fits the width and lies on a section row, it is copied whole. Otherwise each pixel is
        // converted and clipped.
        if (s.bpp == 24 && !t.mirror && t.x == 0 && t.width <= t.section->width && py + t.y >= 0 &&
            py + t.y < t.section->height) {
            std::memcpy(t.section->Row(py + t.y), row, size_t(3) * t.width);
            continue;
        }
        for (int x = 0; x < s.width; ++x) t.Put(x, py, PixelOf(s, row, x));
    }
}

// Run-length pictures run bottom-up; escapes end a line (0 0), the picture
// (0 1) or move the pen (0 2 dx dy); pixels past a line's end are dropped.
void DrawRle(const Source& s, Target& t) {
    const uint8_t* d = s.bits;
    const int64_t n = s.size;
    const bool four = s.compression == BI_RLE4;
    int64_t i = 0;
    int x = 0, y = 0;
    auto put = [&](int value) { t.Put(x++, s.height - 1 - y, s.palette[value]); };
    // Each code needs two bytes, and drawing stops once y leaves the picture.
    while (i + 1 < n && y < s.height) {
        int count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {
            // An encoded run. In RLE4 the pixels alternate between the high and the low nibble of
            // the value.
            for (int k = 0; k < count && x < s.width; ++k) put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // A delta needs two more bytes; without them drawing stops.
            if (i + 1 >= n) break;
            x += d[i], y += d[i + 1];
            i += 2;
        } else {
            // Absolute run: value pixels follow, padded to an even byte count. For example, RLE4
            // with value 5 needs 3 bytes and advances 4.
            int64_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n) break;
            for (int k = 0; k < value && x < s.width; ++k)
                put(four ? ((k & 1) ? d[i + k / 2] & 15 : d[i + k / 2] >> 4) : d[i + k]);
            i += (bytes + 1) & ~int64_t(1);
        }
    }
}

// Draws only into a selected 24-bit section, and returns the source height even when rows are
// clipped.
int Draw(HDC dc, int x, int y, const void* bits, const BITMAPINFO* info, bool mirror) {
    if (!dc || !dc->bitmap || dc->bitmap->bpp != 24) return 0;
    Source s;
    if (!ParseSource(info, bits, &s)) return 0;
    Target t{dc->bitmap, x, y, s.width, s.height, mirror};
    if (s.compression == BI_RLE8 || s.compression == BI_RLE4)
        DrawRle(s, t);
    else
        DrawPlain(s, t);
    return s.height;
}

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, uint32_t, void** bits) {
    if (!info) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth > 65535 || h.biHeight < -65535 || h.biHeight > 65535 || h.biPlanes != 1) return nullptr;
    int bpp = h.biBitCount;
    if (bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    // 24-bit bit fields fall through and are rejected below, since their compression is not
    // BI_RGB.
    if (h.biCompression == BI_BITFIELDS && bpp != 24) {
        uint32_t masks[3] = {InfoMask(info, 0), InfoMask(info, 1), InfoMask(info, 2)};
        return NewDibSection(h.biWidth, h.biHeight, bpp, masks, bits);
    }
    if (h.biCompression != BI_RGB) return nullptr;
    return NewDibSection(h.biWidth, h.biHeight, bpp, nullptr, bits);
}

bool GetDIBSectionMasks(HBITMAP bm, uint32_t* red, uint32_t* green, uint32_t* blue) {
    if (!bm) return false;
    if (red) *red = bm->masks[0];
    if (green) *green = bm->masks[1];
    if (blue) *blue = bm->masks[2];
    return true;
}

// The size, source and scan arguments are ignored; the whole picture is drawn.
int SetDIBitsToDevice(HDC dc, int x, int y, int, int, int, int, unsigned, unsigned, const void* bits,
                      const BITMAPINFO* info, uint32_t) {
    return Draw(dc, x, y, bits, info, false);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, uint32_t, uint32_t) {
    if (!info) return 0;
    int h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // The destination must match the picture's size, and the whole height must be taken.
    if (width != info->bmiHeader.biWidth || height != h || srcHeight != h) return 0;
    if (srcWidth == width && srcX == 0) return Draw(dc, x, y, bits, info, false);
    // For example, a width of 100 with srcWidth -100 and srcX 99 draws the picture mirrored.
    if (srcWidth == -width && srcX == width - 1) return Draw(dc, x, y, bits, info, true);
    return 0;
}

}  // namespace platform::dib
