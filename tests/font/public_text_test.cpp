// Text through the public calls, as a program draws it: the default font
// and a chosen face, plain, edged and anti-aliased, into the back buffer at
// 16 and 32 bits, compared with PIL's rendering of the same font files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/font_cache.h"
#include "font_test_support.h"
#include "movra.h"

using namespace fonttest;

namespace {

// The back buffer's pixels as red, green and blue of 0..255.
struct BackBuffer {
    int w = 640, h = 480;
    std::vector<int> r, g, b;
    void Read() {
        int pitch = 0;
        void* bits = nullptr;
        ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
        int bytes = GetScreenBitsPerPixel() / 8;
        r.assign(size_t(w) * h, 0), g.assign(size_t(w) * h, 0), b.assign(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, static_cast<uint8_t*>(bits) + size_t(y) * pitch + size_t(x) * bytes, size_t(bytes));
                size_t i = size_t(y) * w + x;
                ScreenColorToRgb(int(v), &r[i], &g[i], &b[i]);
            }
        ASSERT_EQ(UnlockGraphPixels(-2), 0);
    }
    bool Is(int x, int y, int rr, int gg, int bb) const {
        size_t i = size_t(y) * w + x;
        return r[i] == rr && g[i] == gg && b[i] == bb;
    }
};

void ClearBack() {
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    std::memset(bits, 0, size_t(pitch) * 480);
    ASSERT_EQ(UnlockGraphPixels(-2), 0);
}

// Pixels of the title's PIL rendering for `font` (placed at x, y) that our
// drawing misses, or ink of ours that PIL lacks. With `reach` 1 only those
// with no counterpart among their neighbours count: the thin strokes of a
// Mincho face may land a row apart between two rasterisers, a misplaced or
// wrong glyph cannot. `ink` decides what counts as ink in the back buffer.
template <class Ink>
void CompareWithPil(int font, const std::string& file, int x, int y, int reach, Ink ink, int* differ, int* inked) {
    std::vector<std::string> chars;
    std::vector<int> pens;
    TitleGlyphs(font, &chars, &pens);
    Metrics m = MetricsOf(font);
    int w = MeasureStringWithFont(kTitle, -1, font, 0), h = QueryFontHandleLineHeight(font);
    auto ref = PilGlyphs(chars, pens, m.ppem, m.ascent, w, h, "1", file);
    ASSERT_EQ(ref.size(), size_t(w) * h);
    auto theirs = [&](int i, int j) { return i >= 0 && j >= 0 && i < w && j < h && ref[size_t(j) * w + i] != 0; };
    auto near = [&](auto&& has, int i, int j) {
        for (int dj = -reach; dj <= reach; ++dj)
            for (int di = -reach; di <= reach; ++di)
                if (has(i + di, j + dj)) return true;
        return false;
    };
    auto ours = [&](int i, int j) { return ink(x + i, y + j); };
    *differ = *inked = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (theirs(i, j) && !near(ours, i, j)) ++*differ;
            if (ours(i, j) && !near(theirs, i, j)) ++*differ;
            *inked += theirs(i, j);
        }
}

class PublicText : public FontSystem, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        StartAt(GetParam());
        ChangeDrawScreen(-2);
        ClearBack();
    }
};

}  // namespace

TEST_P(PublicText, DefaultFontAndChosenFaceDrawThePlainTitle) {
    ChangeDefaultFontThickness(4);  // the faces' own weight, as PIL draws them
    const int white = RgbToScreenColor(255, 255, 255);
    int mincho = CreateFontToHandle("ＭＳ 明朝", 24, 4, 0, 1, -1, -1);
    ASSERT_NE(mincho, -1);
    EXPECT_EQ(DrawStringAt(8, 10, kTitle, white, 0), 0);
    EXPECT_EQ(DrawStringWithFont(8, 60, kTitle, white, mincho, 0, 0), 0);
    BackBuffer back;
    back.Read();
    auto ink = [&](int x, int y) {
        EXPECT_TRUE(back.Is(x, y, 0, 0, 0) || back.Is(x, y, 255, 255, 255)) << x << "," << y;
        return back.Is(x, y, 255, 255, 255);
    };
    int differ = 0, inked = 0;
    CompareWithPil(QueryDefaultFontHandle(), "", 8, 10, 0, ink, &differ, &inked);
    EXPECT_GT(inked, 300);
    EXPECT_LE(differ, inked / 25);
    CompareWithPil(mincho, MinchoFaceFile(), 8, 60, 1, ink, &differ, &inked);
    EXPECT_GT(inked, 400);
    EXPECT_LE(differ, inked / 100);
    // The pen ends where measuring says; nothing is drawn past it.
    int end = 8 + MeasureStringDefaultFont(kTitle, -1, 0);
    for (int y = 10; y < 26; ++y)
        for (int x = end; x < end + 20; ++x) EXPECT_TRUE(back.Is(x, y, 0, 0, 0)) << x << "," << y;
    ReleaseFontHandle(mincho);
}

TEST_P(PublicText, EdgedTitleHasItsGlyphsRingedByTheEdgeColour) {
    ChangeDefaultFontThickness(4);
    ChangeDefaultFontStyle(1);
    const int yellow = RgbToScreenColor(255, 255, 0), blue = RgbToScreenColor(0, 0, 255);
    int mincho = CreateFontToHandle("ＭＳ 明朝", 24, 4, 1, 1, -1, -1);
    EXPECT_EQ(DrawStringAt(8, 10, kTitle, yellow, blue), 0);
    EXPECT_EQ(DrawStringWithFont(8, 60, kTitle, yellow, mincho, blue, 0), 0);
    BackBuffer back;
    back.Read();
    auto glyph = [&](int x, int y) { return back.Is(x, y, 255, 255, 0); };
    int rings = 0;
    for (int y = 1; y < 120; ++y)
        for (int x = 1; x < 639; ++x) {
            bool near = glyph(x - 1, y) || glyph(x + 1, y) || glyph(x, y - 1) || glyph(x, y + 1);
            bool edge = back.Is(x, y, 0, 0, 255);
            if (!glyph(x, y)) {
                ASSERT_EQ(edge, near) << x << "," << y;
            }
            rings += edge;
        }
    EXPECT_GT(rings, 500);
    // Glyph pixels sit one pixel in from the cell's corner.
    int differ = 0, inked = 0;
    CompareWithPil(QueryDefaultFontHandle(), "", 9, 11, 0, glyph, &differ, &inked);
    EXPECT_LE(differ, inked / 25);
    CompareWithPil(mincho, MinchoFaceFile(), 9, 61, 1, glyph, &differ, &inked);
    EXPECT_LE(differ, inked / 100);
    ReleaseFontHandle(mincho);
}

TEST_P(PublicText, AntiAliasedTitleCarriesGreyLevels) {
    REQUIRE_GRAPH_DRAWER();
    ChangeDefaultFontThickness(4);
    ChangeDefaultFontStyle(2);
    EXPECT_EQ(DrawStringAt(8, 10, kTitle, RgbToScreenColor(255, 255, 255), 0), 0);
    BackBuffer back;
    back.Read();
    int font = QueryDefaultFontHandle();
    std::vector<std::string> chars;
    std::vector<int> pens;
    TitleGlyphs(font, &chars, &pens);
    Metrics m = MetricsOf(font);
    int w = MeasureStringWithFont(kTitle, -1, font, 0), h = QueryFontHandleLineHeight(font);
    auto ref = PilGlyphs(chars, pens, m.ppem, m.ascent, w, h, "L");
    int far = 0, grey = 0, inked = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            size_t k = size_t(10 + j) * back.w + 8 + i;
            int theirs = ref[size_t(j) * w + i], ours = back.g[k];
            EXPECT_NEAR(back.r[k], ours, 8);  // grey: white over black
            far += std::abs(theirs - ours) > 48;
            grey += ours > 20 && ours < 235;
            inked += theirs > 0;
        }
    EXPECT_GT(grey, 100);
    EXPECT_LE(far, inked / 20);
}

INSTANTIATE_TEST_SUITE_P(Depths, PublicText, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "Bits"; });
