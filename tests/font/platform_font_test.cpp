// The GDI-style font layer against PIL rendering the same font file: cell
// metrics, 1-bit text output and 17-level glyph bitmaps, face mapping,
// vertical faces, UTF-16 lookup, bad codes and face listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "font_test_support.h"
#include "platform/text/gdi_text.h"

using namespace platform::gdi;

namespace {

// Runs before each test. A fatal assertion in SetUp stops gtest from running the test body, so no
// font test runs without the faces it compares against.
class PlatformFont : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fonttest::FacesInstalled()); }
};

// Owns one font and one memory DC. The font is selected into the DC only when creation succeeded.
// The destructor deletes the DC before the font, so the font is no longer selected into a live DC
// when it is deleted.
struct Dc {
    HFONT font;
    HDC dc;
    explicit Dc(int height, const char* face = nullptr, int weight = 400, uint32_t charset = SHIFTJIS_CHARSET) {
        // Every font is non-anti-aliased and fixed pitch, which makes the 1-bit comparisons with
        // PIL meaningful. Following GDI, a positive height asks for the cell height and a negative
        // one asks for the em.
        font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, charset, 0, 0, NONANTIALIASED_QUALITY, FIXED_PITCH, face);
        dc = CreateCompatibleDC(nullptr);
        if (font) SelectObject(dc, font);
    }
    ~Dc() {
        DeleteDC(dc);
        if (font) DeleteObject(font);
    }
};

// PIL's rendering of UTF-8 text at a pixel size, baseline at `ascent`, on a
// w x h canvas; mode "1" (0/255) or "L" (0..255).
std::vector<uint8_t> PilText(const std::string& utf8, int ppem, int ascent, int w, int h, const char* mode) {
    // The UTF-8 bytes go into the Python source as lowercase hex and are decoded there again, so
    // no quote or backslash in the text can break the program. For example, byte 0xE3 becomes
    // "e3".
    std::string hex;
    for (unsigned char ch : utf8) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", ch);
        hex += b;
    }
    // Anchor 'ls' puts the left end of the baseline at (0, ascent), so PIL's baseline lands on the
    // same row as the GDI cell's baseline at tmAscent. The canvas is always 'L'; fontmode alone
    // chooses between 1-bit and grey output.
    std::string prog =
        "import sys\nfrom PIL import Image, ImageDraw, ImageFont\n"
        "f = ImageFont.truetype('" +
        fonttest::DefaultFaceFile() + "', " + std::to_string(ppem) +
        ")\n"
        "im = Image.new('L', (" +
        std::to_string(w) + ", " + std::to_string(h) +
        "), 0)\n"
        "d = ImageDraw.Draw(im)\n"
        "d.fontmode = '" +
        mode +
        "'\n"
        "d.text((0, " +
        std::to_string(ascent) + "), bytes.fromhex('" + hex +
        "').decode('utf-8'), fill=255, font=f, anchor='ls')\n"
        "open(sys.argv[1], 'wb').write(im.tobytes())\n";
    // The result is one byte per pixel, row-major, w*h bytes; callers check that size before
    // indexing.
    return fonttest::RunReference(prog);
}

}  // namespace

TEST_F(PlatformFont, PositiveHeightIsTheCellHeight) {
    for (int h : {12, 16, 18, 24, 33}) {
        Dc d(h);
        ASSERT_NE(d.font, nullptr);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(d.dc, &tm));
        // A positive height is the whole cell, and it splits exactly into ascent plus descent with
        // no remainder.
        EXPECT_EQ(tm.tmHeight, h);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, h);
        EXPECT_GT(tm.tmAscent, tm.tmDescent);
    }
    Dc em(-16);
    TEXTMETRICA tm{};
    GetTextMetricsA(em.dc, &tm);
    EXPECT_GT(tm.tmHeight, 16);  // a negative height asks for the em, the cell is taller
}

TEST_F(PlatformFont, SizesOutOfRangeFailOrDefault) {
    // A height far out of range makes creation fail outright instead of being clamped.
    EXPECT_EQ(CreateFontA(100000, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 3, 1, nullptr), nullptr);
    Dc zero(0);
    ASSERT_NE(zero.font, nullptr);
    TEXTMETRICA tm{};
    GetTextMetricsA(zero.dc, &tm);
    // Height 0 does not fail; it falls back to a 16-pixel cell.
    EXPECT_EQ(tm.tmHeight, 16);
}

TEST_F(PlatformFont, OneBitTextMatchesPilRendering) {
    Dc d(16);
    TEXTMETRICA tm{};
    GetTextMetricsA(d.dc, &tm);
    const int w = 64, h = 16;
    // The negative height makes the DIB top-down, so row 0 is the top as in PIL. With 8 bits per
    // pixel and a width of 64, each row is already a multiple of 4 bytes, so index y*w+x matches
    // the reference layout.
    BITMAPINFOHEADER bh{40, w, -h, 1, 8, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(d.dc, &bh, DIB_RGB_COLORS, &bits);
    ASSERT_NE(dib, nullptr);
    SelectObject(d.dc, dib);
    SetTextColor(d.dc, RGB(255, 255, 255));
    SetBkColor(d.dc, RGB(0, 0, 0));
    // "ヌマAg" in Shift-JIS
    const char text[] =
        "\x83\x6B\x83\x7D"
        "Ag";
    // The count is 6 bytes: two double-byte characters plus two single-byte letters.
    ASSERT_TRUE(TextOutA(d.dc, 0, 0, text, 6));
    // The em size PIL is asked for is the cell height minus internal leading, so both renderers
    // scale the outlines alike.
    int ppem = tm.tmHeight - tm.tmInternalLeading;
    auto ref = PilText(u8"ヌマAg", ppem, tm.tmAscent, w, h, "1");
    ASSERT_EQ(ref.size(), size_t(w * h));
    int differ = 0, inked = 0;
    const auto* px = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < w * h; ++i) {
        bool ours = px[i] != 0, theirs = ref[i] != 0;
        differ += ours != theirs;
        inked += theirs;
    }
    // The reference must have real ink, or the tolerance below would pass on empty images.
    EXPECT_GT(inked, 40);
    // At most 2% of the reference ink may differ. For example, 300 inked pixels allow 6
    // mismatches.
    EXPECT_LE(differ, inked / 50) << "pixels differing from the reference";
    DeleteObject(dib);
}

TEST_F(PlatformFont, GreyLevelsMatchPilCoverageQuantised) {
    Dc d(32);
    TEXTMETRICA tm{};
    GetTextMetricsA(d.dc, &tm);
    GLYPHMETRICS gm{};
    // A zero-sized buffer call only reports the byte size needed and fills gm.
    uint32_t size = GetGlyphOutlineA(d.dc, 0x8CEA, GGO_GRAY4_BITMAP, &gm, 0, nullptr, nullptr);  // 語
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> buf(size);
    ASSERT_EQ(GetGlyphOutlineA(d.dc, 0x8CEA, GGO_GRAY4_BITMAP, &gm, size, buf.data(), nullptr), size);
    // Rows are padded, so the pitch is recovered as bytes per row and must be a multiple of 4.
    int pitch = int(size / gm.gmBlackBoxY);
    EXPECT_EQ(pitch % 4, 0);
    const int w = 40, h = 32;
    int ppem = tm.tmHeight - tm.tmInternalLeading;
    auto ref = PilText(u8"語", ppem, tm.tmAscent, w, h, "L");
    ASSERT_EQ(ref.size(), size_t(w * h));
    int far = 0, total = 0;
    for (uint32_t y = 0; y < gm.gmBlackBoxY; ++y)
        for (uint32_t x = 0; x < gm.gmBlackBoxX; ++x) {
            int ours = buf[y * pitch + x];
            ASSERT_LE(ours, 16);
            // This maps a black-box pixel onto the PIL canvas. x is offset by the origin's x. y
            // starts at the ascent minus the origin's y, because gmptGlyphOrigin.y is the box
            // top's height above the baseline.
            int cx = gm.gmptGlyphOrigin.x + int(x), cy = tm.tmAscent - gm.gmptGlyphOrigin.y + int(y);
            ASSERT_TRUE(cx >= 0 && cx < w && cy >= 0 && cy < h);
            // PIL's 0..255 coverage is rounded to GDI's 0..16 levels. For example, 128 becomes
            // (2048+127)/255 = 8.
            int theirs = (ref[cy * w + cx] * 16 + 127) / 255;
            // Only pixels more than one level apart count as disagreeing.
            far += std::abs(ours - theirs) > 1;
            total += theirs > 0;
        }
    EXPECT_GT(total, 100);
    EXPECT_LE(far, total / 50);
}

TEST_F(PlatformFont, OneBitGlyphRowsArePaddedToFourBytes) {
    Dc d(16);
    GLYPHMETRICS gm{};
    uint32_t size = GetGlyphOutlineA(d.dc, 'W', GGO_BITMAP, &gm, 0, nullptr, nullptr);
    ASSERT_GT(size, 0u);
    // 1-bit rows are padded to 32 bits. For example, a box 13 pixels wide gives (13+31)/32*4 = 4
    // bytes per row.
    EXPECT_EQ(size, (gm.gmBlackBoxX + 31) / 32 * 4 * gm.gmBlackBoxY);
    std::vector<uint8_t> small(size - 1);
    // A buffer one byte short fails with GDI_ERROR rather than being partly written, and so does
    // an unknown format number.
    EXPECT_EQ(GetGlyphOutlineA(d.dc, 'W', GGO_BITMAP, &gm, size - 1, small.data(), nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(d.dc, 'W', 99, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

TEST_F(PlatformFont, BrokenShiftJisDrawsTheMissingGlyphInsteadOfFailing) {
    Dc d(16);
    GLYPHMETRICS gm{};
    struct {
        uint32_t code;
        const char* what;
    } cases[] = {{0x8120, "bad trail byte"}, {0x81, "lone lead byte"}, {0xFCFC, "unused code"}, {0x12345, "too large"}};
    for (auto& c : cases) {
        EXPECT_NE(GetGlyphOutlineA(d.dc, c.code, GGO_GRAY4_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR) << c.what;
        // Even for an invalid code, the missing glyph's advance must be positive so that text
        // keeps moving.
        EXPECT_GT(gm.gmCellIncX, 0) << c.what;
    }
    SIZE s{};
    // A lead byte that is the whole string is measured as one character and does not fail.
    EXPECT_TRUE(GetTextExtentPoint32A(d.dc, "\x82", 1, &s));
    EXPECT_GT(s.cx, 0);
}

TEST_F(PlatformFont, HangeulUnitsAndMissingCharactersFallBack) {
    Dc d(16, nullptr, 400, HANGEUL_CHARSET);
    ASSERT_NE(d.font, nullptr);
    GLYPHMETRICS gm{};
    // The W call takes one UTF-16 unit, not a Shift-JIS pair.
    uint32_t size = GetGlyphOutlineW(d.dc, 0xD55C, GGO_GRAY4_BITMAP, &gm, 0, nullptr, nullptr);  // 한
    EXPECT_GT(size, 20u);
    EXPECT_GE(gm.gmCellIncX, 9);
    // A surrogate half alone is no character: the missing glyph, not a failure.
    EXPECT_NE(GetGlyphOutlineW(d.dc, 0xD800, GGO_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

TEST_F(PlatformFont, BoldIsSynthesisedWhereTheFaceHasNone) {
    // Both fonts use the same face, which has only one weight, so any extra ink at weight 700
    // comes from emboldening.
    Dc thin(24, nullptr, 100), bold(24, nullptr, 700);
    auto ink = [](Dc& d) {
        GLYPHMETRICS gm{};
        uint32_t size = GetGlyphOutlineA(d.dc, 0x8C8A, GGO_GRAY4_BITMAP, &gm, 0, nullptr, nullptr);
        std::vector<uint8_t> buf(size);
        GetGlyphOutlineA(d.dc, 0x8C8A, GGO_GRAY4_BITMAP, &gm, size, buf.data(), nullptr);
        int sum = 0;
        for (uint8_t v : buf) sum += v;
        return sum;
    };
    // Bold must carry more than 10% more total grey level. For example, thin ink of 1000 needs
    // bold above 1100.
    EXPECT_GT(ink(bold), ink(thin) * 11 / 10);
}

TEST_F(PlatformFont, JapaneseFaceNamesMapToInstalledFaces) {
    // Names that programs written for other systems ask for, and names of
    // faces that do not exist, all give a face that draws kana.
    const char* names[] = {"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e",  // ＭＳ ゴシック
                           "\x96\xbe\x92\xa9", "IPAMincho", "No Such Face At All"};
    for (const char* name : names) {
        Dc d(16, name);
        ASSERT_NE(d.font, nullptr) << name;
        GLYPHMETRICS gm{};
        uint32_t size = GetGlyphOutlineA(d.dc, 0x82A0, GGO_BITMAP, &gm, 0, nullptr, nullptr);  // あ
        EXPECT_GT(size, 8u) << name;
    }
}

TEST_F(PlatformFont, VerticalFaceTurnsFullWidthGlyphs) {
    // A leading '@' selects the vertical variant of the same face.
    Dc flat(24, "IPAGothic"), upright(24, "@IPAGothic");
    // "ー" (long vowel mark): wide and flat normally, tall and thin when turned.
    auto inkBox = [](Dc& d, int* w, int* h) {
        GLYPHMETRICS gm{};
        uint32_t size = GetGlyphOutlineA(d.dc, 0x815B, GGO_BITMAP, &gm, 0, nullptr, nullptr);
        std::vector<uint8_t> buf(size);
        GetGlyphOutlineA(d.dc, 0x815B, GGO_BITMAP, &gm, size, buf.data(), nullptr);
        // 999 and -1 are sentinels that the first inked pixel replaces. Bits are read most
        // significant first within each byte.
        int pitch = int(size / gm.gmBlackBoxY), x0 = 999, x1 = -1, y0 = 999, y1 = -1;
        for (int y = 0; y < int(gm.gmBlackBoxY); ++y)
            for (int x = 0; x < int(gm.gmBlackBoxX); ++x)
                if (buf[y * pitch + x / 8] & (0x80 >> (x % 8))) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        *w = x1 - x0 + 1;
        *h = y1 - y0 + 1;
    };
    int fw, fh, uw, uh;
    inkBox(flat, &fw, &fh);
    inkBox(upright, &uw, &uh);
    // Turned, the box is the flat box transposed: its width becomes the old height and its height
    // the old width.
    EXPECT_GT(fw, fh * 3);
    EXPECT_EQ(uw, fh);
    EXPECT_EQ(uh, fw);
    GLYPHMETRICS a{}, b{};
    // Half-width letters are not turned.
    GetGlyphOutlineA(flat.dc, 'l', GGO_BITMAP, &a, 0, nullptr, nullptr);
    GetGlyphOutlineA(upright.dc, 'l', GGO_BITMAP, &b, 0, nullptr, nullptr);
    // A half-width letter's box height is the same in both faces, showing it is not rotated.
    EXPECT_EQ(a.gmBlackBoxY, b.gmBlackBoxY);
}

TEST_F(PlatformFont, EnumerationGivesJapaneseFacesAlsoUnderVerticalNames) {
    struct Seen {
        bool ipa = false, atIpa = false, japaneseScript = false;
        int count = 0;
    } seen;
    LOGFONTA filter{};
    // DEFAULT_CHARSET asks for faces of every charset, not just one.
    filter.lfCharSet = uint8_t(DEFAULT_CHARSET);
    EnumFontFamiliesExA(
        nullptr, &filter,
        [](const ENUMLOGFONTEXA* f, const void*, uint32_t type, intptr_t p) {
            auto* s = reinterpret_cast<Seen*>(p);
            ++s->count;
            // Each full name must fit its 64-byte field along with the terminator.
            EXPECT_LT(std::strlen(f->elfFullName), 64u);
            if (std::strcmp(f->elfFullName, "IPAGothic") == 0) {
                s->ipa = true;
                // The script name must match exactly, and the type flags must mark a TrueType
                // face.
                s->japaneseScript = std::strcmp(f->elfScript, "日本語") == 0 && (type & TRUETYPE_FONTTYPE);
            }
            if (std::strcmp(f->elfFullName, "@IPAGothic") == 0) s->atIpa = true;
            return 1;
        },
        reinterpret_cast<intptr_t>(&seen), 0);
    EXPECT_TRUE(seen.ipa);
    EXPECT_TRUE(seen.atIpa);
    EXPECT_TRUE(seen.japaneseScript);
    EXPECT_GT(seen.count, 5);
}
