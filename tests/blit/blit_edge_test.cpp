// Worked values of the drawers' arithmetic and geometry taken from hand
// calculation: blends of white over white, saturation, column sequences of
// stretches, rotations by quarter turns, scale 0 and extreme inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/software/blit_memory.h"

using namespace movra::blit;

namespace {

ColorFormat Format565() {
    ColorFormat f{};
    f.BitsPerPixel = 16;
    f.BytesPerPixel = 2;
    f.RedWidth = 5, f.GreenWidth = 6, f.BlueWidth = 5;
    f.RedShift = 11, f.GreenShift = 5;
    f.RedMask = 0xF800, f.GreenMask = 0x07E0, f.BlueMask = 0x1F;
    return f;
}

// A small 32-bit canvas and graph of distinct values.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int w_, int h_, uint32_t fill) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
    uint32_t& at(int x, int y) { return px[(size_t)y * w + x]; }
    MemTarget Target() { return {(uint8_t*)px.data(), w * 4, (uint8_t*)px.data(), w * 4}; }
    MemGraph Graph() { return {(const uint8_t*)px.data(), w * 4, nullptr, 0, w, h}; }
};

Canvas Numbered(int w, int h) {
    Canvas g(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.at(x, y) = 0x100 + y * 16 + x;  // never 0
    return g;
}

DrawSetup Setup32(int mode = 0, int p = 255) {
    DrawSetup s;
    s.bits = 32;
    s.blendMode = mode;
    s.blendParam = p;
    return s;
}

uint32_t Pixel32(Member m, int mode, int p, uint32_t src, uint32_t old, uint32_t bright = 0xFFFFFFFFu) {
    DrawSetup s = Setup32(mode, p);
    s.bright = bright;
    Canvas d(2, 1, old), g(1, 1, src);
    Box area{0, 0, 2, 1};
    if (m == Member::Graph)
        DrawGraphMem(s, d.Target(), g.Graph(), 0, 0, area);
    else
        DrawExtendMem(s, d.Target(), g.Graph(), 0, 0, 2, 1, area);
    return d.at(0, 0);
}

uint16_t Pixel565(Member m, int mode, int p, uint16_t src, uint16_t old) {
    DrawSetup s;
    s.bits = 16;
    s.format = Format565();
    s.blendMode = mode;
    s.blendParam = p;
    uint16_t d[2] = {old, old}, g = src;
    MemTarget t{(uint8_t*)d, 4, (uint8_t*)d, 4};
    MemGraph mg{(const uint8_t*)&g, 2, nullptr, 0, 1, 1};
    Box area{0, 0, 2, 1};
    if (m == Member::Graph)
        DrawGraphMem(s, t, mg, 0, 0, area);
    else
        DrawExtendMem(s, t, mg, 0, 0, 2, 1, area);
    return d[0];
}

}  // namespace

TEST(BlitArithmetic, HalfBlendOfWhiteOverWhiteLosesStepsPerDrawer) {
    EXPECT_EQ(Pixel32(Member::Graph, 1, 128, 0xFFFFFF, 0xFFFFFF), 0xFEFEFEu);   // 127 + 127
    EXPECT_EQ(Pixel32(Member::Extend, 1, 128, 0xFFFFFF, 0xFFFFFF), 0xFDFDFDu);  // 127 + 126
    // At 5:6:5 both weigh by p and 255 - p: red and blue 30, green 62.
    const uint16_t want = 30 << 11 | 62 << 5 | 30;
    EXPECT_EQ(Pixel565(Member::Graph, 1, 128, 0xFFFF, 0xFFFF), want);
    EXPECT_EQ(Pixel565(Member::Extend, 1, 128, 0xFFFF, 0xFFFF), want);
}

TEST(BlitArithmetic, PackedAddAndSubtractSaturateWithTheirQuirks) {
    // p = 255 adds x - 1; white plus white stays white.
    EXPECT_EQ(Pixel32(Member::Graph, 2, 255, 0x102030, 0x000000), 0x0F1F2Fu);
    EXPECT_EQ(Pixel32(Member::Graph, 2, 255, 0xFFFFFF, 0xFFFFFF) & 0xFFFFFF, 0xFFFFFFu);
    // Red overflow leaves its carry in bit 24.
    EXPECT_EQ(Pixel32(Member::Graph, 2, 255, 0xFF0000, 0xFF0000) >> 24, 1u);
    // A black source subtracts nothing but sets red's and green's lowest bit.
    EXPECT_EQ(Pixel32(Member::Graph, 3, 255, 0x000000, 0x102030), 0x112130u);
    // Subtracting more than there is stops at 0.
    EXPECT_EQ(Pixel32(Member::Graph, 3, 255, 0xFFFFFF, 0x102030), 0x000000u);
}

TEST(BlitArithmetic, BrightColourAndMultiply) {
    // Only the whole value -1 is white; (255, 255, 255) with another top byte
    // does not occur, but 254 in one channel goes through T(255, c) = c - 1.
    EXPECT_EQ(Pixel32(Member::Graph, 0, 255, 0x808080, 0, 0xFFFFFFFE), 0x7F7F7Fu);
    // White times a colour is that colour less the 255 division's rounding.
    EXPECT_EQ(Pixel32(Member::Graph, 4, 0, 0xFFFFFF, 0x123456), 0x123456u);
    EXPECT_EQ(Pixel32(Member::Graph, 4, 0, 0x000000, 0x123456), 0u);
}

TEST(BlitArithmetic, ExclusiveOrTwiceRestoresAndIsOnlyAt16Bits) {
    DrawSetup s;
    s.bits = 16;
    s.format = Format565();
    s.blendMode = 8;
    s.trans = 1;
    s.key = 0x1111;
    std::vector<uint16_t> d(8 * 3), g(5 * 2);
    for (size_t i = 0; i < d.size(); ++i) d[i] = (uint16_t)(i * 2654435761u >> 7);
    for (size_t i = 0; i < g.size(); ++i) g[i] = (uint16_t)(i * 40503u + 7);
    g[3] = 0x1111;
    const std::vector<uint16_t> before = d;
    MemTarget t{(uint8_t*)d.data(), 16, (uint8_t*)d.data(), 16};
    MemGraph mg{(const uint8_t*)g.data(), 10, nullptr, 0, 5, 2};
    Box area{0, 0, 8, 3};
    DrawGraphMem(s, t, mg, 1, 1, area);
    EXPECT_NE(d, before);
    EXPECT_EQ(d[1 * 8 + 1 + 3], before[1 * 8 + 1 + 3]);  // the key pixel is left alone
    DrawGraphMem(s, t, mg, 1, 1, area);
    EXPECT_EQ(d, before);
    EXPECT_EQ(Pixel32(Member::Graph, 8, 255, 0xFFFFFF, 0x123456), 0x123456u);  // nothing at 32 bits
}

namespace {
// Graph columns that the destination columns of row 0 take in a stretch.
std::vector<int> Columns(int gw, int x1, int x2, int areaLeft = 0) {
    Canvas g = Numbered(gw, 1);
    Canvas d(32, 1, 0);
    Box area{areaLeft, 0, 32, 1};
    EXPECT_EQ(DrawExtendMem(Setup32(), d.Target(), g.Graph(), x1, 0, x2, 1, area), 0);
    std::vector<int> cols;
    for (int x = 0; x < 32; ++x)
        if (d.at(x, 0)) cols.push_back((int)(d.at(x, 0) - 0x100));
    return cols;
}
}  // namespace

TEST(BlitStretch, ColumnSequences) {
    EXPECT_EQ(Columns(4, 0, 8), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(Columns(3, 0, 7), (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(Columns(4, 0, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Columns(3, 0, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(Columns(3, 7, 0), (std::vector<int>{2, 2, 2, 1, 1, 0, 0}));
    // Clipping keeps the pixels of the unclipped draw, mirrored or not.
    EXPECT_EQ(Columns(2, 0, 10, 3), (std::vector<int>{0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Columns(2, 10, 0, 3), (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
}

TEST(BlitStretch, EmptyAndUnscaledRectangles) {
    Canvas g = Numbered(3, 2), d(16, 8, 0);
    Box area{0, 0, 16, 8};
    EXPECT_EQ(DrawExtendMem(Setup32(), d.Target(), g.Graph(), 4, 1, 4, 5, area), -1);
    EXPECT_EQ(DrawExtendMem(Setup32(), d.Target(), g.Graph(), 20, 1, 30, 5, area), -1);
    EXPECT_EQ(d.px, Canvas(16, 8, 0).px);
    // A mirrored rectangle of the graph's own size goes through the stretch.
    EXPECT_EQ(DrawExtendMem(Setup32(), d.Target(), g.Graph(), 3, 0, 0, 2, area), 0);
    EXPECT_EQ(d.at(0, 0), 0x102u);
    EXPECT_EQ(d.at(2, 1), 0x110u);
}

TEST(BlitStretch, HugeRectanglesDrawOnlyInsideTheArea) {
    // Sides of 65536 and more would overflow 32-bit steps.
    Canvas g = Numbered(2, 2), d(16, 8, 0);
    Box area{2, 2, 14, 6};
    EXPECT_EQ(DrawExtendMem(Setup32(), d.Target(), g.Graph(), -100000, -100000, 100000, 100000, area), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            bool inside = x >= 2 && x < 14 && y >= 2 && y < 6;
            EXPECT_EQ(d.at(x, y) != 0, inside) << x << "," << y;
        }
    EXPECT_EQ(d.at(2, 2), 0x111u);  // right of and below the centre: pixel (1, 1)
    EXPECT_EQ(DrawExtendMem(Setup32(), d.Target(), g.Graph(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, area), 0);
}

namespace {
Canvas Rotated(int gw, int gh, int x, int y, double scale, double angle) {
    Canvas g = Numbered(gw, gh), d(24, 24, 0);
    Box area{0, 0, 24, 24};
    EXPECT_EQ(DrawRotaMem(Setup32(), d.Target(), g.Graph(), x, y, scale, angle, area), 0);
    return d;
}
uint32_t P(int x, int y) { return 0x100 + y * 16 + x; }
}  // namespace

TEST(BlitRotate, QuarterTurnStandsTheGraphUp) {
    Canvas d = Rotated(4, 2, 10, 10, 1.0, M_PI / 2);
    // 2 wide and 4 high, columns 10 and 11, rows 8 to 11; the top row
    // becomes the right column read from top to bottom.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) EXPECT_EQ(d.at(x, y) != 0, x >= 10 && x <= 11 && y >= 8 && y <= 11);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(d.at(11, 8 + j), P(j, 0));
    EXPECT_EQ(d.at(10, 10), P(2, 1));
}

TEST(BlitRotate, UnturnedScaleOneAndTwoAndZero) {
    Canvas d = Rotated(5, 3, 10, 10, 1.0, 0.0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(d.at(10 - 2 + i, 10 - 1 + j), P(i, j));
    Canvas one = Rotated(5, 1, 10, 10, 1.0, 0.0);
    int drawn = 0;
    for (uint32_t v : one.px) drawn += v != 0;
    EXPECT_EQ(drawn, 5);

    // Scale 2 on 2 x 2: column 0 covers 7 to 9, column 1 covers 10 and 11.
    Canvas two = Rotated(2, 2, 10, 10, 2.0, 0.0);
    for (int x = 6; x <= 12; ++x) {
        uint32_t want = x >= 7 && x <= 9 ? P(0, 0) : x >= 10 && x <= 11 ? P(1, 0) : 0;
        EXPECT_EQ(two.at(x, 8), want) << x;
    }
    // Scale 0: the 6 x 6 box takes the centre pixel everywhere.
    Canvas zero = Rotated(4, 4, 10, 10, 0.0, 0.7);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            bool inside = x >= 8 && x <= 13 && y >= 8 && y <= 13;
            EXPECT_EQ(zero.at(x, y), inside ? P(2, 2) : 0u) << x << "," << y;
        }
}

TEST(BlitRotate, ExtremeInputsStayInsideTheArea) {
    const double bad[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e-300, 0.0};
    for (double scale : bad)
        for (double angle : bad) {
            Canvas g = Numbered(3, 3), d(16, 16, 0);
            Box area{4, 4, 12, 12};
            for (int pos : {-2000000000, 8, 2000000000}) {
                EXPECT_EQ(DrawRotaMem(Setup32(), d.Target(), g.Graph(), pos, 8, scale, angle, area), 0);
                EXPECT_EQ(DrawRotaMem(Setup32(), d.Target(), g.Graph(), 8, pos, 1.0, angle, area), 0);
            }
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (x < 4 || x >= 12 || y < 4 || y >= 12) {
                        EXPECT_EQ(d.at(x, y), 0u);
                    }
        }
    // Positions beyond 8191 pixels still rotate about the right centre.
    Canvas near = Rotated(4, 2, 10, 10, 1.0, M_PI / 2);
    Canvas g = Numbered(4, 2), far(20032, 24, 0);
    Box area{0, 0, 20032, 24};
    DrawRotaMem(Setup32(), far.Target(), g.Graph(), 20010, 10, 1.0, M_PI / 2, area);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) EXPECT_EQ(far.at(20000 + x, y), near.at(x, y)) << x << "," << y;
}
