// ConvertPixelFormatBlt and the colour-format rules, against values worked
// out by hand from the stated arithmetic and a small per-channel model.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/pixel_convert.h"
#include "graphics/screen_state.h"

namespace {

// Derives widths, shifts and bytes per pixel from the channel masks through ColorFormatFromMasks;
// a zero mask gives a channel of width 0.
ColorFormat Fmt(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    ColorFormat f{};
    ColorFormatFromMasks(&f, bits, r, g, b, a);
    return f;
}
const ColorFormat k565 = Fmt(16, 0xF800, 0x07E0, 0x001F, 0);
const ColorFormat k1555 = Fmt(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const ColorFormat k888 = Fmt(24, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorFormat kXrgb = Fmt(32, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorFormat kArgb = Fmt(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// Reads pixel index as a little-endian value of the given byte count; Put below writes the same
// layout.
uint32_t Get(const std::vector<uint8_t>& buf, int bytes, int index) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= uint32_t(buf[index * bytes + k]) << (8 * k);
    return v;
}
void Put(std::vector<uint8_t>& buf, int bytes, int index, uint32_t v) {
    for (int k = 0; k < bytes; ++k) buf[index * bytes + k] = uint8_t(v >> (8 * k));
}

// One pixel row converted with the given options.
std::vector<uint8_t> Convert(const ColorFormat& dst, const ColorFormat& src, const std::vector<uint32_t>& pixels,
                             int mirror = 0, int trans = 0, uint32_t key = 0, int dither = 0, int alphaOnly = 0) {
    int n = int(pixels.size());
    // The output is filled with 0xEE first, so any byte the conversion leaves alone shows up in a
    // comparison.
    std::vector<uint8_t> in(n * src.BytesPerPixel), out(n * dst.BytesPerPixel, 0xEE);
    for (int i = 0; i < n; ++i) Put(in, src.BytesPerPixel, i, pixels[i]);
    platform::RECT r{0, 0, n, 1};
    // Converts one row with the alpha-source pointer, pitch and format null or 0, then passes the
    // mirror, transparency, key, dither and alpha-only options in that order.
    ConvertPixelFormatBlt(out.data(), int(out.size()), &dst, in.data(), int(in.size()), &src, nullptr, 0, nullptr, 0, 0,
                          &r, mirror, trans, key, dither, alphaOnly);
    return out;
}

// Widening from n to m bits as stated: shift up plus r * (2^(m-n) - 1) / (2^n - 1).
uint32_t Widen(uint32_t c, int n, int m) { return (c << (m - n)) + c * ((1u << (m - n)) - 1) / ((1u << n) - 1); }

}  // namespace

TEST(ColorFormat, MasksGiveWidthsAndShifts) {
    ColorFormat f = Fmt(16, 0x7C00, 0x03E0, 0x001F, 0);
    EXPECT_EQ(f.BytesPerPixel, 2);
    EXPECT_EQ(f.RedWidth, 5);
    EXPECT_EQ(f.GreenWidth, 5);
    EXPECT_EQ(f.BlueWidth, 5);
    EXPECT_EQ(f.AlphaWidth, 0);
    EXPECT_EQ(f.RedShift, 10);
    EXPECT_EQ(f.GreenShift, 5);
    EXPECT_EQ(f.BlueShift, 0);
    EXPECT_EQ(f.AlphaShift, 0);
    EXPECT_EQ(f.AlphaMask, 0u);
    // IsSameColorFormat still reports 1 after BytesPerPixel and RedWidth change, but 0 once
    // AlphaMask differs.
    ColorFormat g = f;
    g.BytesPerPixel = 4;
    g.RedWidth = 3;
    EXPECT_EQ(IsSameColorFormat(&f, &g), 1);
    g.AlphaMask = 1;
    EXPECT_EQ(IsSameColorFormat(&f, &g), 0);
}

TEST(ColorFormat, ScreenColorsOnEachDepth) {
    // GScreen is global state shared with every other test, so it is copied here and restored at
    // the end.
    ScreenState saved = GScreen;
    GScreen.ScreenBits = 16;
    GScreen.ScreenColorFormat = k565;
    EXPECT_EQ(RgbToScreenColor(255, 255, 255), 0xFFFF);
    EXPECT_EQ(RgbToScreenColor(255, 0, 0), 0xF800);
    // A channel above 255 gives 0 rather than a clipped colour.
    EXPECT_EQ(RgbToScreenColor(256, 0, 0), 0);
    int r, g, b;
    // 0x8410 has red 16 of 31, green 32 of 63 and blue 16 of 31; widening to 8 bits gives 128 + 16
    // * 7 / 31 = 131 for red and blue, and 128 + 32 * 3 / 63 = 129 for green.
    ASSERT_EQ(ScreenColorToRgb(0x8410, &r, &g, &b), 0);
    EXPECT_EQ(r, 131);
    EXPECT_EQ(g, 129);
    EXPECT_EQ(b, 131);
    GScreen.ScreenColorFormat = Fmt(16, 0x7C00, 0x03E0, 0x001F, 0);
    EXPECT_EQ(RgbToScreenColor(255, 255, 255), 0x7FFF);
    GScreen.ScreenBits = 32;
    GScreen.ScreenColorFormat = kArgb;
    EXPECT_EQ(RgbToScreenColor(255, 255, 255), 0x00FFFFFF);  // no alpha bits

    // 8 bits: nearest palette entry, lowest index on ties; huge channels are safe.
    GScreen.ScreenBits = 8;
    std::memset(GScreen.PaletteEntries, 0, sizeof GScreen.PaletteEntries);
    // With every entry black, all distances tie and the lowest index, 0, is returned.
    EXPECT_EQ(RgbToScreenColor(200, 100, 50), 0);
    GScreen.PaletteEntries[7] = {10, 10, 10, 0};
    GScreen.PaletteEntries[9] = {30, 30, 30, 0};
    // (20, 20, 20) is 10 per channel from both entry 7 and entry 9, and the tie goes to the lower
    // index, 7.
    EXPECT_EQ(RgbToScreenColor(20, 20, 20), 7);
    EXPECT_EQ(RgbToScreenColor(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0);
    r = g = b = -7;
    // Indexes outside 0 to 255 return -1 and leave the outputs as they were.
    EXPECT_EQ(ScreenColorToRgb(256, &r, &g, &b), -1);
    EXPECT_EQ(ScreenColorToRgb(-1, &r, &g, &b), -1);
    EXPECT_EQ(r, -7);
    EXPECT_EQ(ScreenColorToRgb(9, &r, &g, &b), 0);
    EXPECT_EQ(r, 30);
    GScreen = saved;
}

TEST(ColorFormat, ConvertFormatColorWidensWithZeroBitsAndAddsAlpha) {
    uint32_t v = ConvertFormatColor(&kArgb, &k565, 0xFFFF);
    // Each 565 channel of 0xFFFF is shifted up with zero low bits (31 to 248, 63 to 252), and the
    // missing alpha comes out as 0xFF.
    EXPECT_EQ(v, 0xFFF8FCF8u);
    int r, g, b, a;
    FormatColorToRgba(&kArgb, 0x80FF0000u, &r, &g, &b, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(a, 128);
    // A zero-width channel reads as 0 instead of dividing by zero.
    ColorFormat odd = Fmt(16, 0, 0x07E0, 0x001F, 0);
    // Null pointers are accepted for the channels not wanted.
    EXPECT_EQ(FormatColorToRgba(&odd, 0xFFFF, &r, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(r, 0);
}

TEST(PixelConvert, WidensAndNarrowsChannelsAsStated) {
    // Every 16-bit value against the stated widening.
    std::vector<uint32_t> all(65536);
    for (uint32_t i = 0; i < 65536; ++i) all[i] = i;
    // One row of all 65536 pixels, so the loop below checks every 16-bit value against Widen.
    auto out = Convert(k888, k565, all);
    for (uint32_t i = 0; i < 65536; i += 1) {
        uint32_t want = Widen(i >> 11, 5, 8) << 16 | Widen((i >> 5) & 63, 6, 8) << 8 | Widen(i & 31, 5, 8);
        ASSERT_EQ(Get(out, 3, int(i)), want) << i;
    }
    EXPECT_EQ(Get(out, 3, 0xFFFF), 0xFFFFFFu);
    EXPECT_EQ(Get(out, 3, 0x8410), (131u << 16) | (129u << 8) | 131u);

    auto down = Convert(k565, k888, {0xFF8040});
    // Narrowing truncates: 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x40 >> 3 = 8.
    EXPECT_EQ(Get(down, 2, 0), (31u << 11) | (32u << 5) | 8u);

    auto alpha = Convert(kArgb, k888, {0x123456, 0});
    // A source without alpha gives a fully opaque 0xFF alpha byte, even for black.
    EXPECT_EQ(Get(alpha, 4, 0), 0xFF123456u);
    EXPECT_EQ(Get(alpha, 4, 1), 0xFF000000u);
}

TEST(PixelConvert, AlphaOnlyAndTransparentColour) {
    ColorFormat k8{};
    SetColorFormat8Bit(&k8);
    // With alphaOnly set and an 8-bit target, each output byte is the source pixel's alpha.
    auto a = Convert(k8, kArgb, {0x80FFFFFF, 0x00123456, 0xFF000000}, 0, 0, 0, 0, 1);
    EXPECT_EQ(a[0], 0x80);
    EXPECT_EQ(a[1], 0x00);
    EXPECT_EQ(a[2], 0xFF);

    // 0xFE00FF narrows to the same 5-bit magenta as the key, so it is transparent too.
    auto t = Convert(k1555, k888, {0xFF00FF, 0xFE00FF, 0xFF0000, 0x000000}, 0, 1, 0x00FF00FF);
    // Transparent pixels keep their colour bits but have the 1-bit alpha clear; opaque ones get
    // 0x8000, so pure red is 0x7C00 | 0x8000 = 0xFC00.
    EXPECT_EQ(Get(t, 2, 0), 0x7C1Fu);
    EXPECT_EQ(Get(t, 2, 1) & 0x8000, 0u);
    EXPECT_EQ(Get(t, 2, 2), 0xFC00u);
    EXPECT_EQ(Get(t, 2, 3), 0x8000u);

    auto same = Convert(kArgb, kXrgb, {0x77FF00FF, 0x00FF00FF, 0xAA010203}, 0, 1, 0x00FF00FF);
    // The source has no alpha, so its top byte 0x77 is ignored when matching the key; matched
    // pixels come out with alpha 0 and the rest with 0xFF.
    EXPECT_EQ(Get(same, 4, 0), 0x00FF00FFu);
    EXPECT_EQ(Get(same, 4, 1), 0x00FF00FFu);
    EXPECT_EQ(Get(same, 4, 2), 0xFF010203u);
}

TEST(PixelConvert, StraightCopyMirrorAndEmptyRect) {
    // Mirroring reverses the row, so the last source pixel lands first.
    auto m = Convert(kXrgb, kXrgb, {0xA, 0xB, 0xC}, 1);
    EXPECT_EQ(Get(m, 4, 0), 0xCu);
    EXPECT_EQ(Get(m, 4, 1), 0xBu);
    EXPECT_EQ(Get(m, 4, 2), 0xAu);

    // A 2-pixel 24-bit rectangle taken from the middle of wider rows.
    std::vector<uint8_t> src(4 * 3 * 2), dst(4 * 3 * 2, 0);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i + 1);
    platform::RECT r{1, 0, 3, 2};
    // Rows are 12 bytes (four 24-bit pixels) on both sides; the rectangle's columns 1 and 2 are
    // bytes 3 to 8 of each source row, and the test expects them at the start of each destination
    // row.
    ConvertPixelFormatBlt(dst.data(), 12, &k888, src.data(), 12, &k888, nullptr, 0, nullptr, 0, 0, &r, 0, 0, 0, 0, 0);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(dst[j * 12 + k], src[j * 12 + 3 + k]);
    // Byte 6, just past the two copied pixels, stays 0.
    EXPECT_EQ(dst[6], 0);

    std::vector<uint8_t> untouched(16, 0x5A);
    // Zero width (left equals right) writes nothing, whatever the height.
    platform::RECT empty{2, 2, 2, 5};
    ConvertPixelFormatBlt(untouched.data(), 16, &kXrgb, src.data(), 12, &k888, nullptr, 0, nullptr, 0, 0, &empty, 0, 0,
                          0, 0, 0);
    for (uint8_t v : untouched) EXPECT_EQ(v, 0x5A);
}

TEST(PixelConvert, OrderedDitherAndErrorCarry) {
    // A flat 8-bit blue of 4 into 5 bits: lost bits 4 against thresholds 0,4,1,5/6,2,7,3/1,5,0,4/7,3,6,2.
    std::vector<uint8_t> src(4 * 4 * 3), dst(4 * 4 * 2, 0);
    // Byte 0 of each 24-bit pixel is blue, so every pixel is blue 4 with red and green 0.
    for (int i = 0; i < 16; ++i) src[i * 3] = 4;
    platform::RECT r{0, 0, 4, 4};
    ConvertPixelFormatBlt(dst.data(), 8, &k565, src.data(), 12, &k888, nullptr, 0, nullptr, 0, 0, &r, 0, 0, 0, 1, 0);
    // Dither mode 1 rounds up where the lost value 4 exceeds the cell's threshold: row 0
    // thresholds 0, 4, 1, 5 give 1, 0, 1, 0.
    const int ones[16] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Get(dst, 2, i) & 31, uint32_t(ones[i])) << i;

    // Error carry: 3 lost bits of value 4 per pixel carry over once the sum passes 7.
    std::vector<uint8_t> row(8 * 3, 0), out(8 * 2, 0);
    for (int i = 0; i < 8; ++i) row[i * 3] = 4;
    platform::RECT r2{0, 0, 8, 1};
    // Dither mode 2 carries each pixel's lost low bits on to the next pixel along the row.
    ConvertPixelFormatBlt(out.data(), 16, &k565, row.data(), 24, &k888, nullptr, 0, nullptr, 0, 0, &r2, 0, 0, 0, 2, 0);
    int acc = 0;
    for (int i = 0; i < 8; ++i) {
        acc += 4;
        int want = 0;
        // After two pixels the sum is 8, above 7, so the second pixel gets blue 1 and the sum
        // drops back to 0.
        if (acc > 7) {
            want = 1;
            acc &= 7;
        }
        EXPECT_EQ(int(Get(out, 2, i) & 31), want) << i;
    }

    // No channel loses bits from 16 to 32: dithering changes nothing.
    auto plain = Convert(kXrgb, k565, {0x8410});
    // Widening 16 to 32 bits loses no bits in any channel, so the dither flag must leave the
    // output equal to the plain one.
    auto dith = Convert(kXrgb, k565, {0x8410}, 0, 0, 0, 1);
    EXPECT_EQ(plain, dith);
}

TEST(PixelConvert, SeparateAlphaSourceGivesAlphaFromItsRed) {
    std::vector<uint8_t> src(2 * 3, 0x10), alpha(2 * 4, 0), out(2 * 4, 0);
    alpha[2] = 0x40;  // red of pixel 0 (XRGB, little-endian byte 2)
    alpha[6] = 0xC0;
    platform::RECT r{0, 0, 2, 1};
    // The alpha source is XRGB with its own pitch of 8, and each output pixel's alpha is that
    // pixel's red byte there.
    ConvertPixelFormatBlt(out.data(), 8, &kArgb, src.data(), 6, &k888, alpha.data(), 8, &kXrgb, 0, 0, &r, 0, 0, 0, 0,
                          0);
    // Source bytes are all 0x10, so RGB is 0x101010, and the alpha 0x40 comes from byte 2 of the
    // alpha buffer.
    EXPECT_EQ(Get(out, 4, 0), 0x40101010u);
    EXPECT_EQ(Get(out, 4, 1), 0xC0101010u);
}

TEST(PixelConvert, EqualWidthChannelsOnlyMove) {
    // Channel bytes moved between layouts of equal widths, with and without
    // mirroring, against a per-channel model; rows of odd length so that the
    // last pixel of a 24-bit row is read on its own.
    const ColorFormat kBgrx = Fmt(32, 0xFF, 0xFF00, 0xFF0000, 0);
    struct {
        const ColorFormat* dst;
        const ColorFormat* src;
    } cases[] = {{&kXrgb, &k888}, {&kArgb, &k888}, {&kBgrx, &k888}, {&k888, &kXrgb}, {&k888, &kArgb}, {&kBgrx, &kArgb}};
    uint32_t seed = 12345;
    std::vector<uint32_t> pixels(7);
    // A linear congruential generator, shifted right by 4, gives seven repeatable pseudo-random
    // pixels.
    for (auto& p : pixels) p = (seed = seed * 1103515245u + 12345u) >> 4;
    for (auto& c : cases)
        for (int mirror = 0; mirror < 2; ++mirror) {
            std::vector<uint32_t> in;
            // A 3-byte source holds only 24 bits, so higher bits are dropped to keep the model's
            // input equal to what the buffer stores.
            for (uint32_t p : pixels) in.push_back(p & (c.src->BytesPerPixel == 3 ? 0xFFFFFFu : 0xFFFFFFFFu));
            std::vector<uint8_t> out = Convert(*c.dst, *c.src, in, mirror);
            for (int i = 0; i < 7; ++i) {
                uint32_t s = in[i];
                auto ch = [&](uint32_t mask, int shift) { return (s & mask) >> shift; };
                uint32_t want = ch(c.src->RedMask, c.src->RedShift) << c.dst->RedShift |
                                ch(c.src->GreenMask, c.src->GreenShift) << c.dst->GreenShift |
                                ch(c.src->BlueMask, c.src->BlueShift) << c.dst->BlueShift;
                // When the target has alpha, it is taken from the source's top byte if the source
                // has alpha and is 0xFF otherwise.
                if (c.dst->AlphaWidth) want |= c.src->AlphaWidth ? (s & 0xFF000000u) : 0xFF000000u;
                // With mirroring, the pixel read at i is expected at 6 - i in the seven-pixel row.
                int x = mirror ? 6 - i : i;
                EXPECT_EQ(Get(out, c.dst->BytesPerPixel, x), want) << i << " mirror " << mirror;
            }
        }
}
