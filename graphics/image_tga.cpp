// TGA reader: colour-mapped and true-colour pictures, plain or run-length
// encoded (types 1, 2, 9, 10), 16, 24 or 32 bits, either origin. The footer
// and extension area say whether the alpha bits mean anything.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/image_load.h"

using namespace image_io;

namespace {

constexpr int kFooterBytes = 26;
constexpr int kExtensionBytes = 495;
constexpr int kMaxSide = 4096;

// Run-length packets expanded into exactly `count` values of `size` bytes;
// false when the data ends first. A packet running past the picture is cut.
bool ExpandRuns(const uint8_t* data, size_t length, uint8_t* out, int64_t count, int size) {
    size_t i = 0;
    int64_t done = 0;
    while (done < count) {
        if (i >= length) return false;
        const int header = data[i++];
        int64_t n = (header & 0x7F) + 1;
        if (n > count - done) n = count - done;
        if (header & 0x80) {
            if (length - i < size_t(size)) return false;
            for (int64_t k = 0; k < n; ++k) std::memcpy(out + (done + k) * size, data + i, size_t(size));
            i += size_t(size);
        } else {
            const size_t bytes = size_t((header & 0x7F) + 1) * size_t(size);
            if (length - i < bytes) return false;
            std::memcpy(out + done * size, data + i, size_t(n) * size);
            i += bytes;
        }
        done += n;
    }
    return true;
}

}  // namespace

int ReadTgaImage(ImageSource* source, GraphImage* out) {
    const long fileLength = Remaining(source);
    if (fileLength < 18) return -1;

    // Footer and extension area.
    int alphaFlags = 1;
    bool footer = false;
    uint8_t foot[kFooterBytes];
    if (fileLength >= 18 + kFooterBytes && SeekTo(source, fileLength - kFooterBytes) &&
        ReadExact(source, foot, sizeof foot) && std::memcmp(foot + 8, "TRUEVISION-XFILE", 16) == 0) {
        footer = true;
        const uint32_t extension = Le32(foot);
        if (extension != 0) {
            uint8_t area[kExtensionBytes];
            if (!SeekTo(source, long(extension)) || !ReadExact(source, area, sizeof area)) return -1;
            alphaFlags = area[494] == 3 ? 3 : 0;
        }
    }
    const long dataEnd = footer ? fileLength - kFooterBytes : fileLength;

    uint8_t h[18];
    if (!SeekTo(source, 0) || !ReadExact(source, h, sizeof h)) return -1;
    const int idLength = h[0], mapType = h[1], type = h[2];
    const int mapFirst = Le16(h + 3), mapLength = Le16(h + 5), mapEntryBits = h[7];
    const int width = Le16(h + 12), height = Le16(h + 14), depth = h[16], descriptor = h[17];
    const bool mapped = type == 1 || type == 9;
    const int pixelBits = mapped ? mapEntryBits : depth;
    if (idLength != 0 || (type != 1 && type != 2 && type != 9 && type != 10)) return -1;
    if (Le16(h + 8) != 0 || Le16(h + 10) != 0) return -1;
    if (width == 0 || height == 0 || width >= kMaxSide || height >= kMaxSide) return -1;
    if (pixelBits != 16 && pixelBits != 24 && pixelBits != 32) return -1;
    if (alphaFlags == 3 && pixelBits == 24) return -1;
    // Colour-mapped pixels are one index byte into at most 256 entries.
    if (mapped && (mapType != 1 || depth != 8 || mapFirst + mapLength > 256)) return -1;

    const bool rightToLeft = (descriptor & 0x10) != 0;
    const bool bottomUp = (descriptor & 0x20) == 0;
    const int bytesPerPixel = pixelBits / 8;
    const int64_t rowBytes = int64_t(width) * bytesPerPixel;
    const int64_t pixelCount = int64_t(width) * height;

    ColorFormat format{};
    if (pixelBits == 16)
        ColorFormatFromMasks(&format, 16, 0x7C00, 0x03E0, 0x001F, (alphaFlags & 2) ? 0x8000 : 0);
    else
        ColorFormatFromMasks(&format, pixelBits, 0xFF0000, 0xFF00, 0xFF,
                             pixelBits == 32 && (alphaFlags & 1) ? 0xFF000000 : 0);

    auto* pixels = static_cast<uint8_t*>(AllocPixels(width, height, rowBytes));
    if (!pixels) return -1;
    std::vector<uint8_t> table;
    std::vector<uint8_t> packed;
    bool ok = true;
    if (mapped) {
        table.assign(size_t(256) * bytesPerPixel, 0);
        ok = ReadExact(source, table.data() + size_t(mapFirst) * bytesPerPixel,
                       size_t(mapLength) * bytesPerPixel);
    } else if (mapType == 1) {
        // A colour map in a true-colour file is not used but must be passed.
        const long skip = long(mapLength) * ((mapEntryBits + 7) / 8);
        ok = SeekTo(source, 18 + skip);
    }
    const int valueBytes = mapped ? 1 : bytesPerPixel;
    std::vector<uint8_t> values;
    uint8_t* decoded = pixels;
    if (ok && mapped) {
        values.resize(size_t(pixelCount));
        decoded = values.data();
    }
    if (ok && (type == 9 || type == 10)) {
        const long here = source->ops.Tell(source->stream);
        const long length = dataEnd - here;
        ok = here >= 0 && length > 0;
        if (ok) {
            packed.resize(size_t(length));
            ok = ReadExact(source, packed.data(), packed.size()) &&
                 ExpandRuns(packed.data(), packed.size(), decoded, pixelCount, valueBytes);
        }
    } else if (ok) {
        ok = ReadExact(source, decoded, size_t(pixelCount) * valueBytes);
    }
    if (ok && mapped)
        for (int64_t i = 0; i < pixelCount; ++i)
            std::memcpy(pixels + i * bytesPerPixel, table.data() + size_t(values[size_t(i)]) * bytesPerPixel,
                        size_t(bytesPerPixel));
    if (!ok) {
        std::free(pixels);
        return -1;
    }

    if (rightToLeft || bottomUp) {
        auto* turned = static_cast<uint8_t*>(AllocPixels(width, height, rowBytes));
        if (!turned) {
            std::free(pixels);
            return -1;
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = pixels + (bottomUp ? height - 1 - y : y) * rowBytes;
            uint8_t* d = turned + y * rowBytes;
            if (!rightToLeft) {
                std::memcpy(d, s, size_t(rowBytes));
                continue;
            }
            for (int x = 0; x < width; ++x)
                std::memcpy(d + x * bytesPerPixel, s + (width - 1 - x) * bytesPerPixel, size_t(bytesPerPixel));
        }
        std::free(pixels);
        pixels = turned;
    }
    out->format = format;
    out->width = width;
    out->height = height;
    out->pitch = int(rowBytes);
    out->pixels = pixels;
    return 0;
}
