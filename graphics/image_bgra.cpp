// The raw "BGRA" format: a 16-byte header (signature, channel depth code,
// width, height) and rows of blue, green, red, alpha of 8 or 16 bits each.
// Sixteen-bit channels keep their high byte.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/image_load.h"

using namespace image_io;

// Returns 0 with `out` filled and holding the only pointer to the new pixels, or -1 on a bad
// header, short data or failed allocation, with nothing left allocated.
int ReadBgraImage(ImageSource* source, GraphImage* out) {
    uint8_t header[16];
    if (!ReadExact(source, header, sizeof header) || std::memcmp(header, "BGRA", 4) != 0) return -1;
    const uint32_t depth = Le32(header + 4);
    if (depth != 0x08080808u && depth != 0x10101010u) return -1;
    const uint32_t width = Le32(header + 8), height = Le32(header + 12);
    if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) return -1;
    const int channelBytes = depth == 0x08080808u ? 1 : 2;
    const int64_t pitch = int64_t(width) * 4;
    const long available = Remaining(source);
    // The whole pixel block must already be in the source before anything is allocated: a 100 x 50
    // picture of 16-bit channels needs 400 * 2 * 50 = 40000 bytes.
    if (available < 0 || pitch * channelBytes * height > available) return -1;
    auto* pixels = static_cast<uint8_t*>(AllocPixels(int(width), int(height), pitch));
    if (!pixels) return -1;
    bool ok = true;
    if (channelBytes == 1) {
        ok = ReadExact(source, pixels, size_t(pitch) * height);
    } else {
        std::vector<uint8_t> row(size_t(width) * 8);
        for (uint32_t y = 0; ok && y < height; ++y) {
            ok = ReadExact(source, row.data(), row.size());
            uint8_t* d = pixels + y * pitch;
            // Keeps the second byte of each two-byte channel, so a 16-bit row of width * 8 bytes
            // shrinks to width * 4; a failed read stops the loop before the row is used.
            for (size_t i = 0; ok && i < size_t(width) * 4; ++i) d[i] = row[2 * i + 1];
        }
    }
    if (!ok) {
        std::free(pixels);
        return -1;
    }
    // Blue in the lowest byte and alpha in the highest match the B, G, R, A byte order the rows
    // keep.
    ColorFormatFromMasks(&out->format, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    out->width = int(width);
    out->height = int(height);
    out->pitch = int(pitch);
    out->pixels = pixels;
    return 0;
}
