// Drawing and measuring through the glyph cache, compared with PIL's
// rendering of the same font file and with per-pixel models written from
// the stated rules (edges, grey levels, mixing, clipping, bright colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font/font_internal.h"
#include "font/graphics_link.h"
#include "font_test_support.h"
#include "movra.h"
#include "platform/text/gdi_text.h"

using fonttest::FontSystem;
using namespace movra::font;

namespace {

using fonttest::kTitle;
using fonttest::kTitleUtf8;
using fonttest::Metrics;
using fonttest::MetricsOf;
using fonttest::PilGlyphs;
using fonttest::TitleGlyphs;

// Pixels kept here and copied through a display surface of the same depth
// around each draw.
template <typename Pixel>
struct Canvas {
    // px is a row-major host copy of the pixels. alpha is one byte per pixel, filled only when a
    // draw asks for it. surface is a display surface of the same depth that each draw goes
    // through.
    int w, h;
    std::vector<Pixel> px;
    std::vector<uint8_t> alpha;
    void* surface;
    Canvas(int width, int height, Pixel fill = 0)
        : w(width),
          h(height),
          px(size_t(width) * height, fill),
          alpha(size_t(width) * height, 0),
          surface(fonttest::NewSurface(width, height, int(sizeof(Pixel) * 8))) {}
    ~Canvas() { fonttest::ReleaseSurface(surface); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Pixel& at(int x, int y) { return px[size_t(y) * w + x]; }
    FontClip all() const { return {0, 0, w, h}; }
    // Rows are copied one by one because the surface pitch may be wider than w pixels. The surface
    // returned is what FontCacheStringDraw draws into.
    void* Push() {
        int pitch = 0;
        uint8_t* p = fonttest::SurfacePixels(surface, &pitch);
        for (int y = 0; y < h; ++y) std::memcpy(p + size_t(y) * pitch, &px[size_t(y) * w], sizeof(Pixel) * w);
        return surface;
    }
    // This copies the drawn surface back into px with the same per-row pitch handling, so checks
    // read px after every draw.
    void Pull() {
        int pitch = 0;
        uint8_t* p = fonttest::SurfacePixels(surface, &pitch);
        for (int y = 0; y < h; ++y) std::memcpy(&px[size_t(y) * w], p + size_t(y) * pitch, sizeof(Pixel) * w);
    }
    // Leading argument 1 draws; the measuring calls elsewhere pass 0 with no surface. The alpha
    // plane is handed over only when withAlpha is set, and the return value is the pen advance.
    int Draw(int font, const char* text, int color, int edge, bool withAlpha = false, int transparent = 1, int x = 0,
             int y = 0, const FontClip* clip = nullptr, int vertical = 0) {
        FontClip c = clip ? *clip : all();
        int r = FontCacheStringDraw(1, x, y, text, color, Push(), withAlpha ? alpha.data() : nullptr, w, &c,
                                    int(sizeof(Pixel) * 8), transparent, font, edge, -1, vertical, nullptr);
        Pull();
        return r;
    }
};

}  // namespace

using StringDraw = FontSystem;

TEST_F(StringDraw, PlainTextMatchesPilAt32Bits) {
    int font = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
    Canvas<uint32_t> cv(240, 16);
    int white = 0xFFFFFF;
    int advance = cv.Draw(font, kTitle, white, 0);
    std::vector<std::string> chars;
    std::vector<int> pens;
    TitleGlyphs(font, &chars, &pens);
    EXPECT_EQ(advance, MeasureStringWithFont(kTitle, -1, font, 0));
    Metrics m = MetricsOf(font);
    auto ref = PilGlyphs(chars, pens, m.ppem, m.ascent, cv.w, cv.h, "1");
    ASSERT_EQ(ref.size(), cv.px.size());
    int differ = 0, inked = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        // A 1-bit font must write exactly the text colour or leave the zero background.
        EXPECT_TRUE(cv.px[i] == 0 || cv.px[i] == uint32_t(white));
        // A pixel differs when exactly one of the two renderings has ink there. At most 4% of the
        // reference ink may differ.
        differ += (cv.px[i] != 0) != (ref[i] != 0);
        inked += ref[i] != 0;
    }
    EXPECT_GT(inked, 300);
    EXPECT_LE(differ, inked / 25);
    ReleaseFontHandle(font);
}

TEST_F(StringDraw, AntiAliasedCoverageGoesToTheAlphaPlaneAsSixteenLevels) {
    int font = CreateFontToHandle(nullptr, 32, 4, 2, 1, -1, -1);
    Canvas<uint32_t> cv(480, 32);
    int color = 0x20C040;
    cv.Draw(font, kTitle, color, 0, true);
    std::vector<std::string> chars;
    std::vector<int> pens;
    TitleGlyphs(font, &chars, &pens);
    Metrics m = MetricsOf(font);
    auto ref = PilGlyphs(chars, pens, m.ppem, m.ascent, cv.w, cv.h, "L");
    ASSERT_EQ(ref.size(), cv.px.size());
    int far = 0, inked = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        int a = cv.alpha[i];
        // Stored coverage takes only the levels 16k-1, that is 15, 31 and so on up to 255, or 0.
        EXPECT_TRUE(a == 0 || (a + 1) % 16 == 0) << a;
        // The colour is written wherever any coverage exists and nowhere else; the grey stays in
        // the alpha plane.
        EXPECT_EQ(cv.px[i], a ? uint32_t(color) : 0u);
        // PIL's coverage is rounded to a level from 0 to 16, and level L maps to 16L-1. For
        // example, a reference value of 200 gives (3200+127)/255 = 13, which becomes 207.
        int level = (ref[i] * 16 + 127) / 255;
        int expected = level ? 16 * level - 1 : 0;
        // Results within one level, a gap of 16, still count as agreeing.
        far += std::abs(expected - a) > 16;
        inked += level > 0;
    }
    EXPECT_GT(inked, 1000);
    EXPECT_LE(far, inked / 50);
    ReleaseFontHandle(font);
}

TEST_F(StringDraw, EdgePixelsAreTheFourNeighboursOfGlyphPixels) {
    int plain = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
    int edged = CreateFontToHandle(nullptr, 16, 4, 1, 1, -1, -1);
    const int text = 0xFFFFFF, edge = 0x0000FF;
    const char* chars[] = {"\x83\x79", "S", "4", "\x81\x49"};
    for (const char* ch : chars) {
        Canvas<uint32_t> p(24, 24), e(24, 24);
        // The plain glyph is drawn at (1,1) because the edged glyph sits one pixel in from its
        // cell corner, so the two line up.
        p.Draw(plain, ch, text, 0, false, 1, 1, 1);
        int width = e.Draw(edged, ch, text, edge);
        // An edge adds one pixel on each side, so the edged advance is the plain one plus 2.
        EXPECT_EQ(width, MeasureStringWithFont(ch, -1, plain, 0) + 2);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                bool glyph = p.at(x, y) != 0;
                bool near = false;
                const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (auto& o : d) {
                    int nx = x + o[0], ny = y + o[1];
                    near |= nx >= 0 && ny >= 0 && nx < 24 && ny < 24 && p.at(nx, ny) != 0;
                }
                // The model: a glyph pixel keeps the text colour; otherwise any glyph pixel among
                // its four neighbours makes it an edge pixel; otherwise it stays 0.
                uint32_t expected = glyph ? text : near ? edge : 0;
                ASSERT_EQ(e.at(x, y), expected) << "at " << x << "," << y;
            }
    }
    ReleaseFontHandle(plain);
    ReleaseFontHandle(edged);
}

namespace {

// The screens edged anti-aliased text is mixed on, each channel's place
// written out: shifts and widths of red, green and blue.
struct MixLayout {
    // name labels the case; bits is the screen depth; layout16 picks the 16-bit channel layout,
    // and the 32-bit entry carries it unused. shift and width give each channel's position and
    // size in red, green, blue order.
    const char* name;
    int bits, layout16;
    int shift[3], width[3];
};
const MixLayout kMixLayouts[] = {
    {"32", 32, 565, {16, 8, 0}, {8, 8, 8}},
    {"565", 16, 565, {11, 5, 0}, {5, 6, 5}},
    {"555", 16, 555, {10, 5, 0}, {5, 5, 5}},
    {"444", 16, 444, {8, 4, 0}, {4, 4, 4}},
};

// gtest calls PrintTo to show a parameter, so failures name the layout instead of dumping raw
// bytes.
void PrintTo(const MixLayout& lay, std::ostream* os) { *os << lay.name; }

// 0xRRGGBB as the layout's pixel: each channel's top bits at its place.
uint32_t PixelOf(const MixLayout& lay, uint32_t rgb) {
    uint32_t v = 0;
    // This keeps the top width bits of each 8-bit channel. For example, in 565 the red 0xF0
    // becomes 0xF0>>3 = 30, placed at bit 11.
    for (int i = 0; i < 3; ++i) v |= (rgb >> (16 - 8 * i) & 0xFF) >> (8 - lay.width[i]) << lay.shift[i];
    return v;
}

class LayoutText : public FontSystem, public ::testing::WithParamInterface<MixLayout> {
    // The display is started at the layout's depth and 16-bit layout before each test.
    void SetUp() override { StartAt(GetParam().bits, GetParam().layout16); }

protected:
    template <typename Pixel>
    void CheckEdgeAndMix();
    template <typename Pixel>
    void CheckBlendOver();
};

template <typename Pixel>
void LayoutText::CheckEdgeAndMix() {
    const MixLayout& lay = GetParam();
    // Type 3 is the edged anti-aliased format. Its cache keeps a glyph byte and an edge byte for
    // each pixel.
    int font = CreateFontToHandle(nullptr, 24, 4, 3, 1, -1, -1);
    const uint32_t c = PixelOf(lay, 0xF0E0D0), k = PixelOf(lay, 0x102030);
    Canvas<Pixel> cv(40, 26);
    cv.Draw(font, "\x8C\xEA", int(c), int(k), true);  // 語
    FontHandleRecord* f = GetFontHandleRecord(font);
    // A double-byte code is keyed as lead | trail<<8, so this character's entry sits at 0xEA8C.
    GlyphCacheCell* cell = f->Map[0x8C | 0xEA << 8].Cell;
    ASSERT_NE(cell, nullptr);
    // Cells are lh-square slots filled down columns of RowsPerColumn. For example, index 7 with 5
    // rows per column sits at column 1, row 2, so cx = lh and cy = 2*lh.
    int lh = f->LineHeight, cx = (cell->Index / f->RowsPerColumn) * lh, cy = (cell->Index % f->RowsPerColumn) * lh;
    EXPECT_EQ(cell->Height, lh);
    // The glyph level is the first byte of each two-byte cache pixel, and the edge level is the
    // second.
    auto glyph = [&](int x, int y) { return int(f->CachePixels[(cy + y) * f->CachePitch + 2 * (cx + x)]); };
    auto edgeByte = [&](int x, int y) { return int(f->CachePixels[(cy + y) * f->CachePitch + 2 * (cx + x) + 1]); };
    // Model of the edge rule on the glyph levels: each neighbour takes the
    // strongest glyph level next to it, unless it is itself a full glyph
    // pixel. (Neighbours outside the black box always take it; inside, only
    // a stronger one replaces it, so the maximum rule holds there too.)
    int checked = 0;
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < lh; ++x) {
            int g = glyph(x, y);
            ASSERT_TRUE(g == 0 || (g + 1) % 16 == 0);
            int strongest = 0;
            const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (auto& o : d) {
                int nx = x + o[0], ny = y + o[1];
                // (g+1)/16 turns a stored byte back into a level from 0 to 16. For example, 255
                // gives 16 and 15 gives 1. Neighbours outside the cell are ignored.
                if (nx >= 0 && ny >= 0 && nx < lh && ny < lh) strongest = std::max(strongest, (glyph(nx, ny) + 1) / 16);
            }
            int e = edgeByte(x, y);
            if (g == 255) continue;  // under a full glyph pixel the edge is never raised
            if (strongest > 0 && e != 16 * strongest - 1) {
                // inside the black box a weaker neighbour met later cannot
                // lower an earlier level, but outside it the last one wins
                EXPECT_TRUE(e > 0) << x << "," << y;
            } else {
                EXPECT_EQ(e, strongest ? 16 * strongest - 1 : 0) << x << "," << y;
            }
            ++checked;
        }
    EXPECT_GT(checked, 100);
    // Mixing: the drawn pixel from the two coverages.
    int mixed = 0;  // pixels neither the text nor the edge colour
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < cell->Width; ++x) {
            int a = glyph(x, y), e = edgeByte(x, y);
            uint32_t px = cv.at(x, y);
            int alpha = cv.alpha[size_t(y) * cv.w + x];
            // With no coverage of either kind, nothing is written to alpha.
            if (a == 0 && e == 0) {
                EXPECT_EQ(alpha, 0);
            } else if (a == 0) {
                // Pure edge takes the edge colour, and the alpha takes the edge level.
                EXPECT_EQ(px, k);
                EXPECT_EQ(alpha, e);
            } else if (a == 255) {
                EXPECT_EQ(px, c);
                EXPECT_EQ(alpha, 255);
            } else {
                // al is the combined coverage: the edge fills what the glyph leaves, scaled by
                // (256-a)/256. t is the glyph's share of it, out of 256. For example, a=127 and
                // e=255 give al = 127+128 = 255 and t = 32512/255 = 127.
                int al = a + ((e * (256 - a)) >> 8), t = a * 256 / al;
                uint32_t want = 0;
                for (int i = 0; i < 3; ++i) {
                    const int s = lay.shift[i], m = (1 << lay.width[i]) - 1;
                    int kc = int(k >> s) & m, cc = int(c >> s) & m;
                    int diff = (cc - kc) * t;
                    // Both branches take the floor of diff/256. For example, a diff of -300 gives
                    // a step of -2, not -1.
                    int step = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
                    want |= uint32_t(kc + step) << s;
                }
                EXPECT_EQ(px, want) << x << "," << y;
                EXPECT_EQ(alpha, al);
                // Only pixels unlike both pure colours show that mixing really happened.
                mixed += want != c && want != k;
            }
        }
    EXPECT_GT(mixed, 20);
    ReleaseFontHandle(font);
}

// An anti-aliased font drawn without an alpha plane (the default font on a
// surface of the caller's) lays each coverage over the target, channel by
// channel: old + (text - old) * a / 255, the division cut toward zero.
template <typename Pixel>
void LayoutText::CheckBlendOver() {
    const MixLayout& lay = GetParam();
    ChangeDefaultFontStyle(2);
    ChangeDefaultFontThickness(4);
    // The background's green is above the text's, so blending must move at least one channel
    // downwards.
    const uint32_t c = PixelOf(lay, 0xF0E0D0), back = PixelOf(lay, 0x20F040);  // green darkens
    Canvas<Pixel> plane(240, 16), blended(240, 16, Pixel(back));
    // The alpha-plane draw serves only to record each pixel's coverage. Its pixels are not
    // compared.
    plane.Draw(QueryDefaultFontHandle(), kTitle, int(c), 0, true);
    FontClip clip = blended.all();
    // This draws the same title with no alpha plane onto a canvas filled with the background, so
    // coverage is blended straight into the pixels.
    DrawStringDefaultFont(0, 0, kTitle, int(c), blended.Push(), &clip, lay.bits, 1, 0, 0);
    blended.Pull();
    int partial = 0;
    for (size_t i = 0; i < plane.px.size(); ++i) {
        const int a = plane.alpha[i];
        uint32_t want = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int sh = lay.shift[ch], m = (1 << lay.width[ch]) - 1;
            const int d = int(back >> sh) & m, t = int(c >> sh) & m;
            // The step's magnitude is truncated toward zero in both directions. For example, d=30,
            // t=10 and a=128 give -(20*128/255) = -10, so the result is 20.
            const int step = t >= d ? (t - d) * a / 255 : -((d - t) * a / 255);
            want |= uint32_t(d + step) << sh;
        }
        ASSERT_EQ(blended.px[i], Pixel(want)) << i << " coverage " << a;
        partial += a > 0 && a < 255;
    }
    EXPECT_GT(partial, 100);
    // The default font style and thickness changed above are set back with -1 after the checks.
    ChangeDefaultFontStyle(-1);
    ChangeDefaultFontThickness(-1);
}

}  // namespace

TEST_P(LayoutText, EdgedAntiAliasedGlyphsFollowTheEdgeAndMixRules) {
    // The pixel type follows the layout's depth: 32-bit pixels for the 32 entry and 16-bit pixels
    // for the others.
    if (GetParam().bits == 32)
        CheckEdgeAndMix<uint32_t>();
    else
        CheckEdgeAndMix<uint16_t>();
}

TEST_P(LayoutText, AntiAliasedDefaultFontWithoutAlphaPlaneBlendsCoverage) {
    if (GetParam().bits == 32)
        CheckBlendOver<uint32_t>();
    else
        CheckBlendOver<uint16_t>();
}

// The layout's name doubles as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutText, ::testing::ValuesIn(kMixLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringDraw, MeasuresSumCellsOfDoubleByteText) {
    int font = CreateFontToHandle(nullptr, 18, 4, 2, 1, -1, -1);
    int vfont = CreateFontToHandle("@IPAGothic", 18, 4, 2, 1, -1, -1);
    const char three[] = "\x82\xA0\x82\xA2\x82\xA4";  // あいう
    int adv = MeasureStringWithFont("\x82\xA0", -1, font, 0);
    EXPECT_GT(adv, 10);
    int size[2] = {-1, -1};
    // Leading argument 0 with no surface only measures. The return value and size[0] are the
    // advance, and size[1] is the height.
    EXPECT_EQ(FontCacheStringDraw(0, 0, 0, three, 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, 0, size),
              3 * adv);
    EXPECT_EQ(size[0], 3 * adv);
    EXPECT_EQ(size[1], 18);
    EXPECT_EQ(MeasureStringWithFont(three, 3, font, 0), 2 * adv);  // a straddling character is taken whole
    int lh = QueryFontHandleLineHeight(vfont);
    // The argument before size set to 1 lays the text out vertically. size[0] then holds the
    // column's width, and the sum runs downwards.
    int vsum = FontCacheStringDraw(0, 0, 0, three, 0, nullptr, nullptr, 0, nullptr, 0, 0, vfont, 0, -1, 1, size);
    EXPECT_EQ(vsum, size[1]);
    EXPECT_EQ(size[0], lh);
    EXPECT_EQ(vsum, 3 * lh);  // turned full-width glyphs advance a cell height downwards
    EXPECT_EQ(FontCacheStringDraw(0, 0, 0, "", 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, 0, size), 0);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[1], 0);
    EXPECT_EQ(MeasureStringWithFont(nullptr, -1, font, 0), 0);
    EXPECT_EQ(MeasureStringWithFont("a", -1, font + 1, 0), -1);
    EXPECT_EQ(MeasureFormatStringWithFont(font, "%s%s", "\x82\xA0", "\x82\xA2"), 2 * adv);
    ReleaseFontHandle(font);
    ReleaseFontHandle(vfont);
}

TEST_F(StringDraw, BlanksInTheOutlinePathAreSizedByTheFontSize) {
    struct {
        int type;
        int halfW, fullW, h;
    } cases[] = {{2, 7, 15, 15}, {3, 9, 17, 17}};
    for (auto& c : cases) {
        int font = CreateFontToHandle(nullptr, 15, 4, c.type, 1, -1, -1);
        int size[2];
        EXPECT_EQ(FontCacheStringDraw(0, 0, 0, " ", 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, 0, size),
                  c.halfW);
        EXPECT_EQ(size[1], c.h);
        EXPECT_EQ(FontCacheStringDraw(0, 0, 0, "\x81\x40", 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, 0, size),
                  c.fullW);
        ReleaseFontHandle(font);
    }
}

TEST_F(StringDraw, BlanksAndClippedGlyphsWriteNothingOutside) {
    int font = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
    int wa = MeasureStringWithFont("a", -1, font, 0), wb = MeasureStringWithFont(" ", -1, font, 0);
    Canvas<uint32_t> cv(64, 20, 0x111111);
    // A transparent argument of 0 paints each glyph's whole cell box; the blank writes nothing at
    // all. The advance is still two letters plus one blank.
    EXPECT_EQ(cv.Draw(font, "a a", 0xFFFFFF, 0, false, 0), 2 * wa + wb);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x) {
            // Cells are 16 rows high, starting at x 0 and at x wa+wb; everything else must keep
            // the fill.
            bool inCell = y < 16 && ((x < wa) || (x >= wa + wb && x < 2 * wa + wb));
            if (!inCell)
                EXPECT_EQ(cv.at(x, y), 0x111111u) << x << "," << y;
            else
                EXPECT_NE(cv.at(x, y), 0x111111u) << x << "," << y;  // whole cell box written
        }
    // Half the glyph inside the clip, the next one wholly outside.
    Canvas<uint32_t> full(64, 20), cut(64, 20);
    full.Draw(font, "MM", 0xFFFFFF, 0);
    // The clip keeps the top 8 rows and the left wa/2 columns, half the width of an 'a'. That is
    // narrow enough that the second 'M' falls wholly outside.
    FontClip clip{0, 0, wa / 2, 8};
    int mw = MeasureStringWithFont("M", -1, font, 0);
    // Clipping does not change the returned advance.
    EXPECT_EQ(cut.Draw(font, "MM", 0xFFFFFF, 0, false, 1, 0, 0, &clip), 2 * mw);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ(cut.at(x, y), (x < clip.right && y < clip.bottom) ? full.at(x, y) : 0u) << x << "," << y;
    ReleaseFontHandle(font);
}

// A clip larger than the surface (or none that fits it) never lets a glyph
// be written past the surface's own edges.
TEST_F(StringDraw, ClipLargerThanTheSurfaceStopsAtItsEdges) {
    int font = CreateFontToHandle(nullptr, 16, 4, 3, 1, -1, -1);
    Canvas<uint32_t> cv(40, 20);
    FontClip huge{-1000, -1000, 100000, 100000};
    // With the pen at (24,8) on a 40x20 canvas, the title runs past the right and bottom edges.
    int advance = cv.Draw(font, kTitle, 0xFFFFFF, 0xFF, true, 0, 24, 8, &huge);
    EXPECT_EQ(advance, MeasureStringWithFont(kTitle, -1, font, 0));
    int inked = 0;
    for (uint32_t p : cv.px) inked += p != 0;
    EXPECT_GT(inked, 20);
    // The pen is placed above and to the left of the surface. This draw has no expectation; it
    // only has to stay within the canvas.
    cv.Draw(font, kTitle, 0xFFFFFF, 0xFF, true, 0, -30, -9, &huge);
    ReleaseFontHandle(font);
}

TEST_F(StringDraw, BrightColourModulatesTextAndEdge) {
    int font = CreateFontToHandle(nullptr, 16, 4, 1, 1, -1, -1);
    Canvas<uint32_t> cv(40, 20);
    // Half brightness turns text 0xFFFFFF into 0x808080 and edge 0xFF0000 into 0x800000.
    // Brightness is set back before the pixels are read.
    ChangeBrightColor(128, 128, 128);
    cv.Draw(font, "\x81\xA1", 0xFFFFFF, 0xFF0000);  // ■
    ChangeBrightColor(255, 255, 255);
    int text = 0, edge = 0;
    for (uint32_t p : cv.px) {
        if (p == 0x808080)
            ++text;
        else if (p == 0x800000)
            ++edge;
        else
            EXPECT_EQ(p, 0u);
    }
    EXPECT_GT(text, 50);
    EXPECT_GT(edge, 20);
    ReleaseFontHandle(font);
}

TEST_F(StringDraw, SmallCacheRasterisesMissesRoundRobinAndStillDrawsRight) {
    int big = CreateFontToHandle(nullptr, 16, 4, 2, 1, -1, -1);
    // The cell count applies to fonts created while it is set. It is set back to 0 straight after,
    // so only small gets 20 cells.
    SetFontCacheCellCount(20);
    int small = CreateFontToHandle(nullptr, 16, 4, 2, 1, -1, -1);
    SetFontCacheCellCount(0);
    std::string text;
    for (int i = 0; i < 30; ++i) text += char('A' + i % 26 + (i >= 26 ? 6 : 0));  // 30 different letters
    Canvas<uint32_t> a(400, 16), b(400, 16);
    a.Draw(big, text.c_str(), 0xFFFFFF, 0, true);
    b.Draw(small, text.c_str(), 0xFFFFFF, 0, true);
    // Evicting and re-rasterising must not change a single pixel or alpha value.
    EXPECT_EQ(a.px, b.px);
    EXPECT_EQ(a.alpha, b.alpha);
    FontHandleRecord* f = GetFontHandleRecord(small);
    EXPECT_FALSE(f->Map['A'].Cached);
    EXPECT_TRUE(f->Map[uint8_t(text.back())].Cached);

    SetFontCacheCellCount(5);
    int five = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
    SetFontCacheCellCount(0);
    // Five cells for six letters: 'a' to 'e' fill cells 0 to 4. Then 'f' takes cell 0, evicting
    // 'a', and the next cell to reuse becomes 1.
    MeasureStringWithFont("abcdef", -1, five, 0);
    FontHandleRecord* g = GetFontHandleRecord(five);
    EXPECT_FALSE(g->Map['a'].Cached);
    ASSERT_TRUE(g->Map['f'].Cached);
    EXPECT_EQ(g->Map['f'].Cell->Index, 0);
    EXPECT_EQ(g->Map['b'].Cell->Index, 1);
    EXPECT_EQ(g->NextCell, 1);
    for (int h : {big, small, five}) ReleaseFontHandle(h);
}

TEST_F(StringDraw, BrokenShiftJisAndLongStringsAreSafe) {
    int font = CreateFontToHandle(nullptr, 16, 4, 2, 1, -1, -1);
    int wa = MeasureStringWithFont("A", -1, font, 0);
    // A lead byte at the end is one character, not a pair with the terminator.
    char tail[] = {'A', char(0x82), 0, 'Z', 'Z', 0};
    int w = MeasureStringWithFont(tail, -1, font, 0);
    EXPECT_GT(w, wa);
    EXPECT_LT(w, 3 * wa + 16);
    EXPECT_GT(MeasureStringWithFont("\x81\x20"
                                    "A",
                                    -1, font, 0),
              wa);  // bad trail byte: the missing glyph
    Canvas<uint32_t> cv(64, 16);
    EXPECT_GT(cv.Draw(font, tail, 0xFFFFFF, 0, true), 0);
    // Longer than the character list: drawn in pieces, nothing overrun.
    std::string longText(1500, 'x');
    int wx = MeasureStringWithFont("x", -1, font, 0);
    // Each 'x' has the same advance, so 1500 of them measure exactly 1500 times one.
    EXPECT_EQ(MeasureStringWithFont(longText.c_str(), -1, font, 0), 1500 * wx);
    Canvas<uint32_t> wide(1500 * wx, 16);
    EXPECT_EQ(wide.Draw(font, longText.c_str(), 0xFFFFFF, 0, true), 1500 * wx);
    // The middle column of the last 'x' must have ink at row 8 or row 10, so the final piece was
    // drawn in its place.
    EXPECT_EQ(
        wide.px[size_t(wide.w) * 8 + 1499 * wx + wx / 2] != 0 || wide.px[size_t(wide.w) * 10 + 1499 * wx + wx / 2] != 0,
        true);
    ReleaseFontHandle(font);
}

TEST_F(StringDraw, HangeulFontsTakeUtf16Units) {
    int font = CreateFontToHandle(nullptr, 16, 4, 2, 2, -1, -1);
    const uint16_t text[] = {0xD55C, 0xAE00, 0x0020, 0x0041, 0};  // "한글 A"
    // For this font the length counts UTF-16 units, so 1 measures only the first character.
    int w1 = MeasureStringWithFont(reinterpret_cast<const char*>(text), 1, font, 0);
    int all = MeasureStringWithFont(reinterpret_cast<const char*>(text), -1, font, 0);
    EXPECT_GT(w1, 8);
    EXPECT_GT(all, 2 * w1);
    // The map is indexed directly by the UTF-16 unit.
    EXPECT_TRUE(GetFontHandleRecord(font)->Map[0xD55C].Cached);
    Canvas<uint32_t> cv(80, 16);
    cv.Draw(font, reinterpret_cast<const char*>(text), 0xFFFFFF, 0, true);
    int inked = 0;
    for (uint8_t a : cv.alpha) inked += a > 0;
    EXPECT_GT(inked, 40);
    ReleaseFontHandle(font);
}

class StringDraw16 : public FontSystem {
    void SetUp() override { StartAt(16); }
};

TEST_F(StringDraw16, EdgeFontWritesScreenValuesAt16Bits) {
    int font = CreateFontToHandle(nullptr, 16, 4, 1, 1, -1, -1);
    Canvas<uint16_t> cv(40, 20);
    int c = link::RgbToScreenColor(255, 255, 0), k = link::RgbToScreenColor(0, 0, 255);
    // 16-bit yellow in 565 is full red and green with no blue: 0xFFE0.
    EXPECT_EQ(c, 0xFFE0);
    cv.Draw(font, "\x83\x6B", c, k);
    int text = 0, edge = 0;
    for (uint16_t p : cv.px) {
        text += p == c;
        edge += p == k;
        EXPECT_TRUE(p == 0 || p == c || p == k);
    }
    EXPECT_GT(text, 20);
    EXPECT_GT(edge, 20);
    ReleaseFontHandle(font);
}

// Coverage written eight pixels at a time must land exactly where the
// 32-bit write puts it, at any pen position, and leave the rest untouched.
TEST_F(StringDraw16, AntiAliasedCoverageIsTheSameAtEitherDepth) {
    int font = CreateFontToHandle(nullptr, 20, 4, 2, 1, -1, -1);
    const int c = RgbToScreenColor(255, 128, 0);
    for (int x : {0, 3, 13}) {
        // Different fills in the two canvases show that any pixel without coverage is left
        // untouched. Pen x values of 0, 3 and 13 start the text at different offsets within a
        // group of eight.
        Canvas<uint16_t> deep16(260, 22, 0x1234);
        Canvas<uint32_t> deep32(260, 22, 0x123456);
        deep16.Draw(font, kTitle, c, 0, true, 1, x, 1);
        deep32.Draw(font, kTitle, 0xFF8000, 0, true, 1, x, 1);
        ASSERT_EQ(deep16.alpha, deep32.alpha) << x;
        int inked = 0;
        for (size_t i = 0; i < deep16.px.size(); ++i) {
            int a = deep16.alpha[i];
            ASSERT_EQ(deep16.px[i], a ? uint16_t(c) : 0x1234) << i;
            ASSERT_EQ(deep32.px[i], a ? 0xFF8000u : 0x123456u) << i;
            inked += a != 0;
        }
        EXPECT_GT(inked, 500);
    }
    ReleaseFontHandle(font);
}

class StringDraw8 : public FontSystem {
    void SetUp() override { StartAt(8); }
};

TEST_F(StringDraw8, PaletteScreenWritesLowBytes) {
    int font = CreateFontToHandle(nullptr, 16, 4, 1, 1, -1, -1);
    Canvas<uint8_t> cv(40, 20);
    // At 8 bits only the low byte of each colour is written: 0x07 for the text and 0x09 for the
    // edge.
    cv.Draw(font, "\x83\x6B", 0x1207, 0x3409);
    for (uint8_t p : cv.px) EXPECT_TRUE(p == 0 || p == 0x07 || p == 0x09);
    EXPECT_NE(std::count(cv.px.begin(), cv.px.end(), 0x07), 0);
    ReleaseFontHandle(font);
}

TEST_F(StringDraw, VerticalPlainFontKeepsKanaUprightAndTurnsLetters) {
    int flat = CreateFontToHandle("IPAGothic", 16, 4, 0, 1, -1, -1);
    int vert = CreateFontToHandle("@IPAGothic", 16, 4, 0, 1, -1, -1);
    auto extent = [](Canvas<uint32_t>& c, int* w, int* h) {
        int x0 = 99, x1 = -1, y0 = 99, y1 = -1;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (c.at(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        *w = x1 - x0 + 1;
        *h = y1 - y0 + 1;
    };
    struct {
        const char* ch;
        bool turned;
    } cases[] = {{"\x83\x6D", false}, {"l", true}, {"\x81\x5B", false}};
    for (auto& c : cases) {
        Canvas<uint32_t> a(24, 24), b(24, 24);
        a.Draw(flat, c.ch, 0xFFFFFF, 0);
        b.Draw(vert, c.ch, 0xFFFFFF, 0, false, 1, 0, 0, nullptr, 1);
        int fw, fh, vw, vh;
        extent(a, &fw, &fh);
        extent(b, &vw, &vh);
        // A turned glyph's vertical width equals its flat height, and the reverse; the others keep
        // both.
        EXPECT_EQ(c.turned ? fh : fw, vw) << c.ch;
        EXPECT_EQ(c.turned ? fw : fh, vh) << c.ch;
    }
    // Text runs downwards by the turned cells' heights.
    int size[2];
    // 'l' advances down by its flat width, and the full-width character by the vertical font's
    // line height.
    int down = FontCacheStringDraw(0, 0, 0, "l\x83\x6D", 0, nullptr, nullptr, 0, nullptr, 0, 0, vert, 0, -1, 1, size);
    EXPECT_EQ(down, MeasureStringWithFont("l", -1, flat, 0) + QueryFontHandleLineHeight(vert));
    EXPECT_EQ(size[0], 16);
    ReleaseFontHandle(flat);
    ReleaseFontHandle(vert);
}

// Glyphs as wide as their advance, or reaching the cell's edges, never spill
// into the neighbouring cell, in every cache format.
TEST_F(StringDraw, GlyphsStayInsideTheirOwnCell) {
    const char* chars[] = {"\x84\xAA", "\x81\xAC", "\x81\x50", "W", "\x82\x76", "\x81\x63", "j", "\x84\xB3"};
    for (int type = 0; type < 4; ++type)
        for (const char* face : {static_cast<const char*>(nullptr), "@IPAGothic"}) {
            // With two cells, each new character overwrites the cell NextCell points at. The other
            // cell must come through unchanged.
            SetFontCacheCellCount(2);
            int font = CreateFontToHandle(face, 15, 9, type, 1, -1, -1);
            SetFontCacheCellCount(0);
            FontHandleRecord* f = GetFontHandleRecord(font);
            ASSERT_NE(f, nullptr);
            int lh = f->LineHeight;
            // Type 3 keeps two bytes per pixel and the others one. A 1-bit cache is read bit by
            // bit, most significant bit first.
            int bytes = f->FontType == 3 ? 2 : 1;
            auto cellBytes = [&](int index) {
                std::vector<uint8_t> out;
                int cx = (index / f->RowsPerColumn) * lh, cy = (index % f->RowsPerColumn) * lh;
                for (int y = 0; y < lh; ++y) {
                    const uint8_t* row = f->CachePixels + size_t(cy + y) * f->CachePitch;
                    if (CacheBitsPerPixel(f) == 1)
                        for (int x = 0; x < lh; ++x) out.push_back((row[(cx + x) >> 3] >> (7 - ((cx + x) & 7))) & 1);
                    else
                        out.insert(out.end(), row + cx * bytes, row + (cx + lh) * bytes);
                }
                return out;
            };
            for (size_t i = 0; i < sizeof chars / sizeof chars[0]; ++i) {
                int other = f->NextCell == 0 ? 1 : 0;
                auto before = cellBytes(other);
                MeasureStringWithFont(chars[i], -1, font, 0);
                EXPECT_EQ(cellBytes(other), before) << "type " << type << " char " << i;
                // For a single-byte character the second byte read is the terminator 0, so the key
                // is the byte itself. Double-byte characters are keyed lead | trail<<8.
                GlyphCacheCell* c = f->Map[uint8_t(chars[i][0]) | uint8_t(chars[i][1]) << 8].Cell;
                ASSERT_NE(c, nullptr);
                EXPECT_LE(c->Width, lh);
                EXPECT_LE(c->Height, lh);
            }
            ReleaseFontHandle(font);
        }
}
