// The DirectDraw half's string slot: the direct form and the drawing-part
// form, draw area, bright colour suspended, state restored.
#include <gtest/gtest.h>

#include <cstring>

#include "font/font_cache.h"
#include "font/graphics_link.h"
#include "font_test_support.h"
#include "graphics/draw_backend.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "movra.h"

using fonttest::FontSystem;
namespace fl = movra::font::link;

namespace {

// Reads the draw target as 32-bit pixels across 640 x 480. The fixture's default 32-bit screen is
// what makes the 4-byte stride right.
struct Target {
    uint8_t* px;
    int pitch;
    Target() { px = fonttest::SurfacePixels(GetDrawTargetSurface(), &pitch); }
    uint32_t at(int x, int y) { return *reinterpret_cast<uint32_t*>(px + size_t(y) * pitch + 4 * x); }
    void fill(uint32_t v) {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) std::memcpy(px + size_t(y) * pitch + 4 * x, &v, 4);
    }
};

}  // namespace

using FontTextSlot = FontSystem;

// The draw area ends at x 8. Every pixel from 8 to 39 in the first 16 rows must keep the fill, and
// more than 20 pixels inside must turn white.
TEST_F(FontTextSlot, DirectFormKeepsToTheDrawArea) {
    int font = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
    Target t;
    t.fill(0x123456);
    ChangeDrawArea(0, 0, 8, 480);
    EXPECT_EQ(G_DDraw_DrawFontText(0, 0, "\x81\xA1\x81\xA1", 0xFFFFFF, font, 0, 0), 0);
    int inside = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x >= 8)
                EXPECT_EQ(t.at(x, y), 0x123456u) << x << "," << y;
            else
                inside += t.at(x, y) == 0xFFFFFF;
        }
    EXPECT_GT(inside, 20);
    ChangeDrawArea(0, 0, 640, 480);
    // font + 1 is not a valid handle, so the call returns -1.
    EXPECT_EQ(G_DDraw_DrawFontText(0, 0, "a", 0xFFFFFF, font + 1, 0, 0), -1);
    ReleaseFontHandle(font);
}

// The bright colour tints the text once, as in the direct form: the copy
// from the drawing part runs with it suspended.
TEST_F(FontTextSlot, BlendedFormNeverShowsTheKeyAndTintsOnce) {
    REQUIRE_GRAPH_DRAWER();
    int font = CreateFontToHandle(nullptr, 16, 4, 1, 1, -1, -1);
    Target direct, through;
    direct.fill(0x123456);
    ChangeBrightColor(0x20, 0x20, 0x20);
    // The direct form's output under bright colour 0x20 is the expected picture for the blended
    // form.
    G_DDraw_DrawFontText(0, 0, "Score", 0xFFFFFF, font, 0xFF0000, 0);
    std::vector<uint32_t> expected(640 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 640; ++x) expected[size_t(y) * 640 + x] = direct.at(x, y);
    through.fill(0x123456);
    ChangeBlendMode(1, 255);
    EXPECT_EQ(G_DDraw_DrawFontText(0, 0, "Score", 0xFFFFFF, font, 0xFF0000, 0), 0);
    // After the drawing-part form, the bright colour and the full draw area must be back as they
    // were, and every pixel must match the direct form exactly.
    EXPECT_EQ(fl::BrightColor() & 0xFFFFFF, 0x202020u);
    int l, tp, r, b;
    fl::GetDrawArea(&l, &tp, &r, &b);
    EXPECT_EQ(r, 640);
    EXPECT_EQ(b, 480);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(through.at(x, y), expected[size_t(y) * 640 + x]) << x << "," << y;
    ChangeBrightColor(255, 255, 255);
    ChangeBlendMode(0, 255);
    ReleaseFontHandle(font);
}

// White over black with anti-aliasing: every pixel is a grey whose blue and green bytes are equal.
// More than 30 pixels must be full and more than 10 partial.
TEST_F(FontTextSlot, AntiAliasedTextBlendsOverTheTarget) {
    REQUIRE_GRAPH_DRAWER();
    int font = CreateFontToHandle(nullptr, 24, 4, 2, 1, -1, -1);
    Target t;
    t.fill(0x000000);
    EXPECT_EQ(G_DDraw_DrawFontText(0, 0, "\x8C\xEA", 0xFFFFFF, font, 0, 0), 0);
    int full = 0, partial = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            uint32_t v = t.at(x, y);
            EXPECT_EQ(v & 0xFF, (v >> 8) & 0xFF);
            full += v == 0xFFFFFF;
            partial += v != 0 && v != 0xFFFFFF;
        }
    EXPECT_GT(full, 30);
    EXPECT_GT(partial, 10);
    ReleaseFontHandle(font);
}

// 200 letters from x 600 run far past the 640 edge. The call must still succeed and ink the 40
// columns up to the edge.
TEST_F(FontTextSlot, WideStringsAreCutAtTheScreenEdge) {
    REQUIRE_GRAPH_DRAWER();
    int font = CreateFontToHandle(nullptr, 16, 4, 1, 1, -1, -1);
    Target t;
    t.fill(0);
    std::string wide(200, 'W');
    ChangeBlendMode(1, 255);
    EXPECT_EQ(G_DDraw_DrawFontText(600, 0, wide.c_str(), 0xFFFFFF, font, 0xFF, 0), 0);
    ChangeBlendMode(0, 255);
    int inked = 0;
    for (int x = 600; x < 640; ++x)
        for (int y = 0; y < 18; ++y) inked += t.at(x, y) != 0;
    EXPECT_GT(inked, 20);
    ReleaseFontHandle(font);
}
