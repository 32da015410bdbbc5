// Decoded pictures whose channels are whole bytes (grey, B-G-R, B-G-R-A and
// their reorderings) converted into every layout of whole-byte channels, in
// colour and alpha only, at every row width from 1 up and at offsets in
// both buffers, against a per-pixel model of the stated channel arithmetic. The source
// rectangle ends at the last byte of its buffer, so a read past a row shows
// under AddressSanitizer; destination bytes outside the area must keep
// their filler.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/pixel_convert.h"

namespace {

ColorFormat Fmt(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    ColorFormat f{};
    ColorFormatFromMasks(&f, bits, r, g, b, a);
    return f;
}

ColorFormat Grey() {
    ColorFormat f{};
    SetColorFormat8Bit(&f);
    return f;
}

uint32_t Load(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= uint32_t(p[k]) << (8 * k);
    return v;
}

// Equal layouts are copied byte for byte. Otherwise, with channels of equal
// widths, each channel moves from its source place to its destination
// place (or is 0 when only alpha is kept); the destination alpha is the
// source's when both have one, full when only the destination has one.
uint32_t Model(const ColorFormat& dst, const ColorFormat& src, uint32_t s, bool alphaOnly) {
    if (!alphaOnly && dst.BitsPerPixel == src.BitsPerPixel && dst.RedMask == src.RedMask &&
        dst.GreenMask == src.GreenMask && dst.BlueMask == src.BlueMask && dst.AlphaMask == src.AlphaMask)
        return s;
    auto channel = [s](uint32_t mask, int shift) { return (s & mask) >> shift; };
    uint32_t d = 0;
    if (!alphaOnly)
        d = channel(src.RedMask, src.RedShift) << dst.RedShift |
            channel(src.GreenMask, src.GreenShift) << dst.GreenShift |
            channel(src.BlueMask, src.BlueShift) << dst.BlueShift;
    if (dst.AlphaWidth)
        d |= (src.AlphaWidth ? channel(src.AlphaMask, src.AlphaShift) : dst.AlphaMask >> dst.AlphaShift)
             << dst.AlphaShift;
    return d;
}

struct Named {
    const char* name;
    ColorFormat format;
};

// Empty when the conversion of a width x 3 rectangle matches the model.
std::string ConvertAndCheck(const Named& dst, const Named& src, bool alphaOnly, int width, uint32_t& seed) {
    const int height = 3, srcLeft = 3, srcTop = 1, destX = 2, destY = 1;
    const int sb = src.format.BytesPerPixel, db = dst.format.BytesPerPixel;
    // The rectangle is the bottom-right corner of its buffer.
    const int srcPitch = (srcLeft + width) * sb;
    std::vector<uint8_t> in(size_t(srcPitch) * (srcTop + height));
    for (uint8_t& byte : in) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    const int destPitch = (destX + width + 1) * db + 5;
    std::vector<uint8_t> out(size_t(destPitch) * (destY + height + 1), 0xEE);

    platform::RECT rect{srcLeft, srcTop, srcLeft + width, srcTop + height};
    ConvertPixelFormatBlt(out.data(), destPitch, &dst.format, in.data(), srcPitch, &src.format, nullptr, 0, nullptr,
                          destX, destY, &rect, 0, 0, 0, 0, alphaOnly ? 1 : 0);

    std::ostringstream why;
    why << src.name << " -> " << dst.name << (alphaOnly ? " alpha only" : "") << " width " << width << ": ";
    for (int y = 0; y < destY + height + 1; ++y)
        for (int x = 0; x * db < destPitch; ++x) {
            const bool inside = y >= destY && y < destY + height && x >= destX && x < destX + width;
            const uint8_t* at = &out[size_t(y) * destPitch + size_t(x) * db];
            if (!inside) {
                for (int k = 0; k < db && x * db + k < destPitch; ++k)
                    if (at[k] != 0xEE) {
                        why << "byte outside the area changed at " << x << "," << y;
                        return why.str();
                    }
                continue;
            }
            const uint8_t* from = &in[size_t(srcTop + y - destY) * srcPitch + size_t(srcLeft + x - destX) * sb];
            const uint32_t want = Model(dst.format, src.format, Load(from, sb), alphaOnly);
            const uint32_t got = Load(at, db);
            if (got != want) {
                why << "pixel " << x - destX << "," << y - destY << " is " << std::hex << got << ", not " << want;
                return why.str();
            }
        }
    return "";
}

}  // namespace

TEST(WholeByteRows, EveryLayoutAndWidthFollowsTheChannelArithmetic) {
    const Named sources[] = {
        {"grey", Grey()},
        {"B-G-R", Fmt(24, 0xFF0000, 0xFF00, 0xFF, 0)},
        {"R-G-B", Fmt(24, 0xFF, 0xFF00, 0xFF0000, 0)},
        {"B-G-R-A", Fmt(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)},
        {"B-G-R-x", Fmt(32, 0xFF0000, 0xFF00, 0xFF, 0)},
        {"R-G-B-A", Fmt(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)},
        {"A-B-G-R", Fmt(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF)},
    };
    const Named targets[] = {
        {"X8R8G8B8", Fmt(32, 0xFF0000, 0xFF00, 0xFF, 0)},
        {"A8R8G8B8", Fmt(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)},
        {"X8B8G8R8", Fmt(32, 0xFF, 0xFF00, 0xFF0000, 0)},
        {"A8B8G8R8", Fmt(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)},
        {"R8G8B8A8", Fmt(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF)},
        {"R8G8B8X8", Fmt(32, 0xFF000000, 0xFF0000, 0xFF00, 0)},
        {"B-G-R", Fmt(24, 0xFF0000, 0xFF00, 0xFF, 0)},
        {"R-G-B", Fmt(24, 0xFF, 0xFF00, 0xFF0000, 0)},
        {"grey", Grey()},
    };
    uint32_t seed = 2024;
    for (const Named& src : sources)
        for (const Named& dst : targets)
            for (bool alphaOnly : {false, true})
                for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 21, 33, 640})
                    EXPECT_EQ(ConvertAndCheck(dst, src, alphaOnly, width, seed), "");
}

TEST(WholeByteRows, AlphaOnlyIntoNarrowerColoursKeepsTheDithersAdditions) {
    // 24-bit white into 5:6:5 colours with a whole-byte alpha, alpha only,
    // ordered dither: at (0, 0) every threshold is 0, below the lost bits
    // of red (7 of 3 bits), green (3 of 2) and blue (7 of 3), so each colour
    // channel gains 1 over its 0; alpha is full.
    const ColorFormat src = Fmt(24, 0xFF0000, 0xFF00, 0xFF, 0);
    const ColorFormat dst = Fmt(32, 0xF800, 0x07E0, 0x001F, 0xFF000000);
    const uint8_t in[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t out[8] = {};
    platform::RECT rect{0, 0, 2, 1};
    for (int dither : {0, 1}) {
        ConvertPixelFormatBlt(out, 8, &dst, in, 6, &src, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, dither, 1);
        EXPECT_EQ(Load(out, 4), dither ? 0xFF000821u : 0xFF000000u) << "dither " << dither;
    }
}
