// Turns a presented frame of any of the library's pixel layouts (8 bits with
// a palette, 16, 24 or 32 bits with masks) into 0x00RRGGBB pixels.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "platform/host/host_backends.h"

namespace platform {

namespace {

struct Channel {
    int shift = 0, bits = 0;
    explicit Channel(uint32_t mask) {
        if (!mask) return;
        while (!((mask >> shift) & 1)) ++shift;
        while (bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
    }
    uint32_t Get(uint32_t px) const {
        if (!bits) return 0;
        uint32_t v = (px >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
        if (bits >= 8) return v >> (bits - 8);
        // Spread the high bits into the low ones so full scale stays 255.
        uint32_t out = 0;
        for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
        int total = ((8 + bits - 1) / bits) * bits;
        return (out >> (total - 8)) & 0xFF;
    }
};

// 16-bit pixels go through a table of all 65536 values, kept for the last
// set of masks (a display keeps its layout from frame to frame).
const uint32_t* Table16(const HostFrame& f) {
    static std::vector<uint32_t> table;
    static uint32_t masks[3] = {0, 0, 0};
    if (table.empty() || masks[0] != f.redMask || masks[1] != f.greenMask || masks[2] != f.blueMask) {
        Channel r(f.redMask), g(f.greenMask), b(f.blueMask);
        table.resize(65536);
        for (uint32_t px = 0; px < 65536; ++px) table[px] = (r.Get(px) << 16) | (g.Get(px) << 8) | b.Get(px);
        masks[0] = f.redMask, masks[1] = f.greenMask, masks[2] = f.blueMask;
    }
    return table.data();
}

// The rows' conversions, each one pass over the row: the frame is shown
// every frame, so these run at the speed of a copy. Plain stores: a frame
// (1.2 MB at 640 x 480 x 32) stays in the caches for the host, which reads
// it next; stores around the caches measured a quarter slower than memcpy.
inline bool Aligned16(const uint32_t* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

void RowXrgb(const uint8_t* __restrict from, uint32_t* __restrict to, int w) {
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    int x = 0;
    auto one = [&] {
        uint32_t px;
        std::memcpy(&px, from + size_t(x) * 4, 4);
        to[x] = px & 0xFFFFFF;
        ++x;
    };
    while (x < w && !Aligned16(to + x)) one();
    for (; x + 8 <= w; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * size_t(x)));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * size_t(x) + 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(to + x), _mm_and_si128(a, mask));
        _mm_store_si128(reinterpret_cast<__m128i*>(to + x + 4), _mm_and_si128(b, mask));
    }
    while (x < w) one();
}

// Through a table of 65536 (16 bits) or 256 (8 bits) entries.
template <int kBytes>
void RowTable(const uint8_t* __restrict from, uint32_t* __restrict to, int w, const uint32_t* __restrict table) {
    auto index = [&](int x) {
        return kBytes == 1 ? uint32_t(from[x]) : uint32_t(from[2 * x]) | uint32_t(from[2 * x + 1]) << 8;
    };
    int x = 0;
    while (x < w && !Aligned16(to + x)) to[x] = table[index(x)], ++x;
    for (; x + 4 <= w; x += 4) {
        const __m128i v = _mm_set_epi32(int(table[index(x + 3)]), int(table[index(x + 2)]), int(table[index(x + 1)]),
                                        int(table[index(x)]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), v);
    }
    for (; x < w; ++x) to[x] = table[index(x)];
}

}  // namespace

bool FrameSourceRect(const HostFrame& f, int* x, int* y, int* width, int* height) {
    int sx = f.srcX, sy = f.srcY, w = f.srcWidth, h = f.srcHeight;
    if (w <= 0 || h <= 0) sx = 0, sy = 0, w = f.width, h = f.height;
    if (sx < 0) w += sx, sx = 0;
    if (sy < 0) h += sy, sy = 0;
    if (sx + w > f.width) w = f.width - sx;
    if (sy + h > f.height) h = f.height - sy;
    if (w <= 0 || h <= 0 || !f.pixels) sx = sy = w = h = 0;
    *x = sx, *y = sy, *width = w, *height = h;
    return w > 0;
}

void FrameRowsToXrgb(const HostFrame& f, int sx, int sy, int w, int h, uint32_t* out, size_t outPitch) {
    int bpp = f.bitsPerPixel, bytes = (bpp + 7) / 8;
    Channel r(f.redMask), g(f.greenMask), b(f.blueMask);
    const bool xrgb = bpp == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF;
    const uint32_t* table16 = bpp == 16 ? Table16(f) : nullptr;
    // The palette with its top bytes cleared (grey levels without one).
    uint32_t palette[256];
    if (bpp == 8)
        for (uint32_t i = 0; i < 256; ++i) palette[i] = f.palette ? f.palette[i] & 0xFFFFFF : i * 0x010101u;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row =
            static_cast<const uint8_t*>(f.pixels) + size_t(sy + y) * size_t(f.pitch) + size_t(sx) * bytes;
        uint32_t* dst = out + size_t(y) * outPitch;
        if (xrgb) {
            RowXrgb(row, dst, w);
        } else if (table16) {
            RowTable<2>(row, dst, w, table16);
        } else if (bpp == 8) {
            RowTable<1>(row, dst, w, palette);
        } else {
            for (int x = 0; x < w; ++x) {
                uint32_t px = 0;
                std::memcpy(&px, row + size_t(x) * bytes, size_t(bytes));
                dst[x] = (r.Get(px) << 16) | (g.Get(px) << 8) | b.Get(px);
            }
        }
    }
}

void FrameToXrgb(const HostFrame& f, std::vector<uint32_t>& out, int* width, int* height) {
    int sx = 0, sy = 0, w = 0, h = 0;
    FrameSourceRect(f, &sx, &sy, &w, &h);
    *width = w;
    *height = h;
    out.resize(size_t(w) * size_t(h));
    if (w) FrameRowsToXrgb(f, sx, sy, w, h, out.data(), size_t(w));
}

void LetterBoxRect(int frameW, int frameH, int windowW, int windowH, int* x, int* y, int* w, int* h) {
    if (frameW <= 0 || frameH <= 0 || windowW <= 0 || windowH <= 0) return;
    double sx = double(windowW) / frameW, sy = double(windowH) / frameH;
    double s = sx < sy ? sx : sy;
    double left = (windowW - frameW * s) / 2, top = (windowH - frameH * s) / 2;
    int x0 = *x, y0 = *y;
    *x = int(left + x0 * s);
    *y = int(top + y0 * s);
    *w = int(*w * s);
    *h = int(*h * s);
}

}  // namespace platform
