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

// What the footer's extension area says of the alpha bits (bit 0: the
// alpha byte of 32-bit pixels, bit 1: the alpha bit of 16-bit ones), and
// whether there is a footer at all.
struct TgaFooter {
    int alphaFlags = 1;
    bool present = false;
};

// False when the footer points at an extension area that cannot be read.
bool ReadTgaFooter(ImageSource* source, long fileLength, TgaFooter* out) {
    uint8_t foot[kFooterBytes];
    if (fileLength < 18 + kFooterBytes || !SeekTo(source, fileLength - kFooterBytes) ||
        !ReadExact(source, foot, sizeof foot) || std::memcmp(foot + 8, "TRUEVISION-XFILE", 16) != 0)
        return true;
    out->present = true;
    const uint32_t extension = Le32(foot);
    if (extension != 0) {
        uint8_t area[kExtensionBytes];
        if (!SeekTo(source, long(extension)) || !ReadExact(source, area, sizeof area)) return false;
        out->alphaFlags = area[494] == 3 ? 3 : 0;
    }
    return true;
}

// The 18-byte header's fields and what follows from them.
struct TgaHeader {
    int mapType, type, mapFirst, mapLength, mapEntryBits, width, height, depth, descriptor;
    bool mapped;
    int pixelBits, bytesPerPixel;
    int64_t rowBytes, pixelCount;
};

// Reads the header from the start of the file; false for a kind this
// reader does not take.
bool ReadTgaHeader(ImageSource* source, int alphaFlags, TgaHeader* t) {
    uint8_t h[18];
    if (!SeekTo(source, 0) || !ReadExact(source, h, sizeof h)) return false;
    const int idLength = h[0];
    t->mapType = h[1], t->type = h[2];
    t->mapFirst = Le16(h + 3), t->mapLength = Le16(h + 5), t->mapEntryBits = h[7];
    t->width = Le16(h + 12), t->height = Le16(h + 14), t->depth = h[16], t->descriptor = h[17];
    t->mapped = t->type == 1 || t->type == 9;
    t->pixelBits = t->mapped ? t->mapEntryBits : t->depth;
    if (idLength != 0 || (t->type != 1 && t->type != 2 && t->type != 9 && t->type != 10)) return false;
    if (Le16(h + 8) != 0 || Le16(h + 10) != 0) return false;
    if (t->width == 0 || t->height == 0 || t->width >= kMaxSide || t->height >= kMaxSide) return false;
    if (t->pixelBits != 16 && t->pixelBits != 24 && t->pixelBits != 32) return false;
    if (alphaFlags == 3 && t->pixelBits == 24) return false;
    // Colour-mapped pixels are one index byte into at most 256 entries.
    if (t->mapped && (t->mapType != 1 || t->depth != 8 || t->mapFirst + t->mapLength > 256)) return false;
    t->bytesPerPixel = t->pixelBits / 8;
    t->rowBytes = int64_t(t->width) * t->bytesPerPixel;
    t->pixelCount = int64_t(t->width) * t->height;
    return true;
}

ColorFormat TgaColorFormat(int pixelBits, int alphaFlags) {
    ColorFormat format{};
    if (pixelBits == 16)
        ColorFormatFromMasks(&format, 16, 0x7C00, 0x03E0, 0x001F, (alphaFlags & 2) ? 0x8000 : 0);
    else
        ColorFormatFromMasks(&format, pixelBits, 0xFF0000, 0xFF00, 0xFF,
                             pixelBits == 32 && (alphaFlags & 1) ? 0xFF000000 : 0);
    return format;
}

// Reads the colour map and the pixel data that follow the header, ending at
// `dataEnd`, into `pixels` in file order; colour-mapped pixels are looked
// up. False when the data is short or damaged.
bool ReadTgaPixels(ImageSource* source, const TgaHeader& t, long dataEnd, uint8_t* pixels) {
    std::vector<uint8_t> table;
    bool ok = true;
    if (t.mapped) {
        table.assign(size_t(256) * t.bytesPerPixel, 0);
        ok = ReadExact(source, table.data() + size_t(t.mapFirst) * t.bytesPerPixel,
                       size_t(t.mapLength) * t.bytesPerPixel);
    } else if (t.mapType == 1) {
        // A colour map in a true-colour file is not used but must be passed.
        const long skip = long(t.mapLength) * ((t.mapEntryBits + 7) / 8);
        ok = SeekTo(source, 18 + skip);
    }
    if (!ok) return false;
    const int valueBytes = t.mapped ? 1 : t.bytesPerPixel;
    std::vector<uint8_t> values;
    uint8_t* decoded = pixels;
    if (t.mapped) {
        values.resize(size_t(t.pixelCount));
        decoded = values.data();
    }
    if (t.type == 9 || t.type == 10) {
        const long here = source->ops.Tell(source->stream);
        const long length = dataEnd - here;
        if (here < 0 || length <= 0) return false;
        std::vector<uint8_t> packed(static_cast<size_t>(length));
        ok = ReadExact(source, packed.data(), packed.size()) &&
             ExpandRuns(packed.data(), packed.size(), decoded, t.pixelCount, valueBytes);
    } else {
        ok = ReadExact(source, decoded, size_t(t.pixelCount) * valueBytes);
    }
    if (ok && t.mapped)
        for (int64_t i = 0; i < t.pixelCount; ++i)
            std::memcpy(pixels + i * t.bytesPerPixel, table.data() + size_t(values[size_t(i)]) * t.bytesPerPixel,
                        size_t(t.bytesPerPixel));
    return ok;
}

// The pixels turned to top-down, left-to-right order in a new block;
// nullptr when it cannot be had.
uint8_t* TurnToTopLeftOrigin(const uint8_t* pixels, const TgaHeader& t, bool rightToLeft, bool bottomUp) {
    auto* turned = static_cast<uint8_t*>(AllocPixels(t.width, t.height, t.rowBytes));
    if (!turned) return nullptr;
    for (int y = 0; y < t.height; ++y) {
        const uint8_t* s = pixels + (bottomUp ? t.height - 1 - y : y) * t.rowBytes;
        uint8_t* d = turned + y * t.rowBytes;
        if (!rightToLeft) {
            std::memcpy(d, s, size_t(t.rowBytes));
            continue;
        }
        for (int x = 0; x < t.width; ++x)
            std::memcpy(d + x * t.bytesPerPixel, s + (t.width - 1 - x) * t.bytesPerPixel, size_t(t.bytesPerPixel));
    }
    return turned;
}

}  // namespace

int ReadTgaImage(ImageSource* source, GraphImage* out) {
    const long fileLength = Remaining(source);
    if (fileLength < 18) return -1;
    TgaFooter footer;
    if (!ReadTgaFooter(source, fileLength, &footer)) return -1;
    const long dataEnd = footer.present ? fileLength - kFooterBytes : fileLength;
    TgaHeader t;
    if (!ReadTgaHeader(source, footer.alphaFlags, &t)) return -1;
    const bool rightToLeft = (t.descriptor & 0x10) != 0;
    const bool bottomUp = (t.descriptor & 0x20) == 0;

    auto* pixels = static_cast<uint8_t*>(AllocPixels(t.width, t.height, t.rowBytes));
    if (!pixels) return -1;
    if (!ReadTgaPixels(source, t, dataEnd, pixels)) {
        std::free(pixels);
        return -1;
    }
    if (rightToLeft || bottomUp) {
        uint8_t* turned = TurnToTopLeftOrigin(pixels, t, rightToLeft, bottomUp);
        std::free(pixels);
        if (!turned) return -1;
        pixels = turned;
    }
    out->format = TgaColorFormat(t.pixelBits, footer.alphaFlags);
    out->width = t.width;
    out->height = t.height;
    out->pitch = int(t.rowBytes);
    out->pixels = pixels;
    return 0;
}
