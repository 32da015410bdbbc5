// Icon files (.ico): a directory of pictures, each a whole PNG file (read by
// the PNG reader) or a DIB whose header counts twice the height, its colour
// rows followed by a 1-bit AND mask. The window shows the largest picture up
// to 256 x 256, the deeper one of two the same size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_load.h"

using namespace image_io;

namespace {

// The largest side a picture may state and still be a candidate.
constexpr int kMaxIconSide = 256;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its header numbers big-endian; width and height sit at bytes 16 and 20, inside the
// header chunk right after the signature.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
int32_t LeInt(const uint8_t* p) { return int32_t(Le32(p)); }
// Scales a 5-bit level to 8 bits so that 31 becomes 255; 16 becomes 4080 / 31 = 131.
int Widen5(uint32_t c) { return int(c * 255 / 31); }

// One picture of the directory, with the size and depth its own data
// states (the directory's bytes may disagree with them).
struct Candidate {
    const uint8_t* data;
    size_t size;
    bool png;
    int width, height, bits, index;
};

// Fills `c` from the picture's own bytes. A DIB's header height counts colour rows and mask rows
// together, so 64 at offset 8 means 32 visible rows; depth comes from offset 14. False for sides
// of zero or over 256.
bool Describe(const uint8_t* p, size_t size, int index, Candidate* c) {
    *c = Candidate{p, size, false, 0, 0, 0, index};
    if (size >= 24 && std::memcmp(p, kPngSignature, 8) == 0) {
        uint32_t w = Be32(p + 16), h = Be32(p + 20);
        if (w > uint32_t(kMaxIconSide) || h > uint32_t(kMaxIconSide)) return false;
        c->png = true, c->width = int(w), c->height = int(h), c->bits = 32;
    } else {
        if (size < 40) return false;
        int32_t w = LeInt(p + 4), h2 = LeInt(p + 8);
        // A stated height up to 513 still halves (rounding down) to at most 256.
        if (w > kMaxIconSide || h2 > 2 * kMaxIconSide + 1 || h2 < 0) return false;
        c->width = int(w), c->height = int(h2 / 2), c->bits = Le16(p + 14);
    }
    return c->width > 0 && c->height > 0;
}

void StorePixel(platform::IconImage* out, int x, int y, int r, int g, int b, int a) {
    // Pixels are stored row by row, top first, as alpha, red, green, blue from the high byte down.
    out->pixels[size_t(y) * out->width + x] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

bool DecodePng(const Candidate& c, platform::IconImage* out) {
    // The memory stream takes its size as an int.
    if (c.size > size_t(INT32_MAX)) return false;
    MemoryStream* stream = OpenMemoryStream(c.data, int(c.size));
    if (!stream) return false;
    ImageSource source{*GetMemoryStreamOps(), stream};
    GraphImage image{};
    bool ok = ReadPngImage(&source, &image) == 0;
    CloseMemoryStream(stream);
    if (!ok) return false;
    // A PNG whose decoded size differs from the size Describe read from its header is rejected.
    ok = image.width == c.width && image.height == c.height;
    if (ok) {
        const ColorFormat& f = image.format;
        const bool grey = f.BitsPerPixel == 8;  // a plain grey level, opaque
        out->width = image.width, out->height = image.height;
        out->pixels.assign(size_t(image.width) * image.height, 0);
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(image.pixels) + ptrdiff_t(y) * image.pitch;
            for (int x = 0; x < image.width; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, row + x * f.BytesPerPixel, f.BytesPerPixel);
                int r, g, b, a;
                FormatColorToRgba(&f, v, &r, &g, &b, &a);
                // Alpha is forced opaque for 8-bit grey pictures and for formats with no alpha
                // channel.
                StorePixel(out, x, y, r, g, b, grey || !f.AlphaWidth ? 255 : a);
            }
        }
    }
    FreeGraphImage(&image);
    return ok;
}

bool DecodeDib(const Candidate& c, platform::IconImage* out) {
    const uint8_t* p = c.data;
    const uint32_t headerSize = Le32(p);
    const int bits = c.bits, w = c.width, h = c.height;
    // The 32-bit field at offset 16 is the compression; anything but 0 is refused.
    if (headerSize < 40 || headerSize > c.size || Le32(p + 16) != 0) return false;  // uncompressed only
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    size_t at = headerSize;
    uint32_t table[256] = {};
    if (bits <= 8) {
        const uint32_t full = 1u << bits, used = Le32(p + 32);
        // A used-colour count of 0, or one above 2^bits, means the full table; only the count
        // given is read, and the rest stay black.
        const uint32_t entries = used == 0 || used > full ? full : used;
        if (c.size - at < size_t(entries) * 4) return false;
        for (uint32_t i = 0; i < entries; ++i) table[i] = Le32(p + at + 4 * i) & 0xFFFFFF;
        at += size_t(entries) * 4;
    }
    const size_t colourRow = (size_t(bits) * w + 31) / 32 * 4, maskRow = (size_t(w) + 31) / 32 * 4;
    // Dividing instead of multiplying colourRow * h avoids overflow; the data must hold all h
    // colour rows.
    if ((c.size - at) / colourRow < size_t(h)) return false;
    const uint8_t* colours = p + at;
    at += colourRow * h;
    // A file without its AND mask shows every pixel.
    const uint8_t* mask = (c.size - at) / maskRow >= size_t(h) ? p + at : nullptr;
    // One nonzero alpha byte anywhere is enough to use the colours' own alpha for every pixel and
    // ignore the AND mask.
    bool ownAlpha = false;  // 32-bit colours that carry alpha replace the mask
    if (bits == 32)
        for (int y = 0; y < h && !ownAlpha; ++y)
            for (int x = 0; x < w && !ownAlpha; ++x) ownAlpha = colours[y * colourRow + size_t(x) * 4 + 3] != 0;

    out->width = w, out->height = h;
    out->pixels.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = colours + size_t(h - 1 - y) * colourRow;  // rows run bottom-up
        const uint8_t* maskBits = mask ? mask + size_t(h - 1 - y) * maskRow : nullptr;
        for (int x = 0; x < w; ++x) {
            int r, g, b, a = 255;
            if (bits <= 8) {
                // Pixels fill each byte from its high bits down: at 4 bits, x = 3 gives perByte 2
                // and shift 0, the low nibble of byte 1.
                const int perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
                const uint32_t rgb = table[(row[x / perByte] >> shift) & ((1u << bits) - 1)];
                r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
            } else if (bits == 16) {
                const uint32_t v = Le16(row + 2 * x);  // 5:5:5, each widened to keep a full value full
                r = Widen5(v >> 10 & 31), g = Widen5(v >> 5 & 31), b = Widen5(v & 31);
            } else {
                const uint8_t* px = row + size_t(x) * (bits / 8);
                b = px[0], g = px[1], r = px[2];
                if (ownAlpha) a = px[3];
            }
            // A set AND-mask bit, read high bit first, makes the pixel fully transparent.
            if (!ownAlpha && maskBits && (maskBits[x / 8] >> (7 - x % 8) & 1)) a = 0;
            StorePixel(out, x, y, r, g, b, a);
        }
    }
    return true;
}

}  // namespace

bool ReadIconImage(const void* data, size_t size, platform::IconImage* out) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || !out || size < 6 || Le16(p) != 0 || Le16(p + 2) != 1) return false;
    const int count = Le16(p + 4);
    // Each directory entry takes 16 bytes after the 6-byte header, and all `count` entries must
    // fit in `size`.
    if (count == 0 || (size - 6) / 16 < size_t(count)) return false;
    std::vector<Candidate> candidates;
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = p + 6 + 16 * i;
        const uint32_t bytes = Le32(entry + 8), offset = Le32(entry + 12);
        // Entries whose byte range runs past the data, or that are empty, are skipped rather than
        // failing the whole file.
        if (offset >= size || bytes == 0 || bytes > size - offset) continue;
        Candidate c;
        if (Describe(p + offset, bytes, i, &c)) candidates.push_back(c);
    }
    // Order: larger area first, then more bits per pixel, then the earlier directory entry, so
    // ties always settle the same way.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const int64_t areaA = int64_t(a.width) * a.height, areaB = int64_t(b.width) * b.height;
        if (areaA != areaB) return areaA > areaB;
        if (a.bits != b.bits) return a.bits > b.bits;
        return a.index < b.index;
    });
    // A picture that does not decode gives way to the next best.
    for (const Candidate& c : candidates) {
        platform::IconImage image;
        if (c.png ? DecodePng(c, &image) : DecodeDib(c, &image)) {
            *out = std::move(image);
            return true;
        }
    }
    // No candidate decoded; `out` is left as it was.
    return false;
}
