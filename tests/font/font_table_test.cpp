// Font handles: the 40-slot table, check ids, re-creation in place, the
// default font's re-sync rule, cache geometry and face listing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "font/font_internal.h"
#include "font/graphics_link.h"
#include "font_test_support.h"
#include "graphics/image_part.h"
#include "movra.h"

using fonttest::FontSystem;
using namespace movra::font;

using FontTable = FontSystem;

// The default font already holds one of the 40 slots, so 39 more creations fill the table. The
// 40th must fail with -1 and log the limit message, and a refused creation must leave every
// existing handle, the default's included, valid.
TEST_F(FontTable, FortyFirstFontIsRefusedWithTheLimitMessage) {
    std::vector<int> handles;
    for (int i = 0; i < 39; ++i) {  // the default font holds the 40th slot
        int h = CreateFontToHandle(nullptr, 12, 1, 0, 1, -1, -1);
        ASSERT_NE(h, -1) << i;
        handles.push_back(h);
    }
    EXPECT_EQ(CreateFontToHandle(nullptr, 12, 1, 0, 1, -1, -1), -1);
    EXPECT_NE(ReadLog().find("作成できるフォントハンドル数 40 の限界を超えました"), std::string::npos);
    for (int h : handles) EXPECT_EQ(IsFontHandleValid(h), 1);
    EXPECT_EQ(IsFontHandleValid(QueryDefaultFontHandle()), 1);
    for (int h : handles) ReleaseFontHandle(h);
}

// The bits under mask 0x78000000 hold the kind (0x20000000 for fonts), the low 16 bits hold the
// slot, and the bits between hold a check id that changes each time a slot is reused. A stale
// handle therefore names a live slot but is rejected.
TEST_F(FontTable, HandlesCarryKindSlotAndCheckId) {
    int a = CreateFontToHandle(nullptr, 12, 1, 0, 1, -1, -1);
    ASSERT_NE(a, -1);
    EXPECT_EQ(a & 0x78000000, 0x20000000);
    // Starts at 7 rather than 0 or 1 so that the attach visibly writes 0 and the release visibly
    // writes 1.
    int deleted = 7;
    EXPECT_EQ(AttachFontDeletedFlag(a, &deleted), 0);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(ReleaseFontHandle(a), 0);
    EXPECT_EQ(deleted, 1);
    int b = CreateFontToHandle(nullptr, 12, 1, 0, 1, -1, -1);
    EXPECT_EQ(b & 0xFFFF, a & 0xFFFF);  // same slot reused
    EXPECT_NE(b, a);                    // with the next check id
    EXPECT_EQ(IsFontHandleValid(a), 0);
    EXPECT_EQ(ReleaseFontHandle(a), -1);
    EXPECT_EQ(QueryFontHandleSize(a), -1);
    // Rejected in turn: -1, 0, b with its kind bits changed to 0x10000000, and b pointed at slot
    // 40, one past the last slot 0..39.
    for (int bad : {-1, 0, 0x10000000 | (b & 0x07FFFFFF), (b & ~0xFFFF) | 40})
        EXPECT_EQ(IsFontHandleValid(bad), 0) << std::hex << bad;
    // A caller-chosen slot must be free and in range.
    EXPECT_EQ(CreateFontToHandle(nullptr, 12, 1, 0, 1, b & 0xFFFF, 5), -1);
    // The first call asks for b's slot, which is taken; this one asks for slot 40, which is out of
    // range. Both give -1 and make nothing.
    EXPECT_EQ(CreateFontToHandle(nullptr, 12, 1, 0, 1, 40, 5), -1);
    ReleaseFontHandle(b);
}

// The leading '@' makes the font vertical. Measuring "ab" caches 'a'. Re-creation must clear the
// cache map and the next-cell counter, but keep the handle, face string, size, thickness, type,
// vertical flag and the attached deleted flag.
TEST_F(FontTable, RecreationKeepsHandlesAndEmptiesCaches) {
    int a = CreateFontToHandle("@IPAGothic", 20, 3, 3, 1, -1, -1);
    int owned = -1;
    AttachFontDeletedFlag(a, &owned);
    ASSERT_EQ(MeasureStringWithFont("ab", -1, a, 0) > 0, true);
    EXPECT_TRUE(GetFontHandleRecord(a)->Map['a'].Cached);
    ASSERT_EQ(RecreateAllFontHandles(), 0);
    ASSERT_EQ(IsFontHandleValid(a), 1);
    FontHandleRecord* f = GetFontHandleRecord(a);
    EXPECT_FALSE(f->Map['a'].Cached);
    EXPECT_EQ(f->NextCell, 0);
    EXPECT_EQ(f->Vertical, 1);
    EXPECT_EQ(f->FontType, 3);
    char face[256];
    int size = 0, thick = 0;
    QueryFontHandleParams(face, &size, &thick, a);
    EXPECT_STREQ(face, "@IPAGothic");
    EXPECT_EQ(size, 20);
    EXPECT_EQ(thick, 3);
    // The owner still holds a live font: its flag says so, and deleting the
    // re-created font still reaches it.
    EXPECT_EQ(owned, 0);
    ReleaseFontHandle(a);
    EXPECT_EQ(owned, 1);
}

// Size, thickness and type -1 resolve to size 16 and thickness 6. Line heights come out even. Size
// 15 plain gives 16, and the same size edged gives 18, two more than plain.
TEST_F(FontTable, DefaultsResolveAndLineHeightIsEven) {
    int h = CreateFontToHandle(nullptr, -1, -1, -1, 1, -1, -1);
    int size = 0, thick = 0;
    QueryFontHandleParams(nullptr, &size, &thick, h);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(thick, 6);
    EXPECT_EQ(QueryFontHandleLineHeight(h), 16);
    int odd = CreateFontToHandle(nullptr, 15, 4, 0, 1, -1, -1);
    int oddEdge = CreateFontToHandle(nullptr, 15, 4, 1, 1, -1, -1);
    EXPECT_EQ(QueryFontHandleLineHeight(odd), 16);
    EXPECT_EQ(QueryFontHandleLineHeight(oddEdge), 18);
    EXPECT_EQ(GetFontHandleRecord(odd)->Vertical, 0);
    EXPECT_EQ(QueryFontHandleTextureCache(odd), 0);  // texture caches are off in these suites
    for (int f : {h, odd, oddEdge}) ReleaseFontHandle(f);
    // A size no face can be made at fails with the message, leaving no record.
    EXPECT_EQ(CreateFontToHandle(nullptr, 100000, 4, 0, 1, -1, -1), -1);
    EXPECT_NE(ReadLog().find("フォントの作成に失敗しました"), std::string::npos);
    EXPECT_EQ(CreateFontToHandle("IPAGothic", 100000, 4, 0, 1, -1, -1), -1);
    EXPECT_NE(ReadLog().find("指定のフォントの作成に失敗しました"), std::string::npos);
}

// The default is already size 16, so asking for 16 keeps the handle. A new face replaces it, and
// the old handle turns invalid.
TEST_F(FontTable, DefaultFontIsRemadeOnlyWhenItsSettingsChange) {
    int d = QueryDefaultFontHandle();
    ASSERT_EQ(IsFontHandleValid(d), 1);
    ChangeDefaultFontSize(16);
    EXPECT_EQ(QueryDefaultFontHandle(), d);
    ChangeDefaultFontFace("IPAMincho", 1);
    int d2 = QueryDefaultFontHandle();
    EXPECT_NE(d2, d);
    EXPECT_EQ(IsFontHandleValid(d), 0);
    EXPECT_EQ(QueryDefaultFontSize(), 16);
    ChangeDefaultFontStyle(1);
    EXPECT_EQ(GetFontHandleRecord(QueryDefaultFontHandle())->FontType, 1);
    // A new size re-makes the default too. Size 24 gives line height 26.
    EXPECT_EQ(SetDefaultFontSizeThick(nullptr, 24, 2), 0);
    EXPECT_EQ(QueryDefaultFontSize(), 24);
    EXPECT_EQ(QueryDefaultFontLineHeight(), 26);
    // Puts back the null face so that the default face is used again.
    ChangeDefaultFontFace(nullptr, 1);
}

// While the draw-disabled flag is set, creation, font-system start-up and default resizing all
// refuse with -1. The flag is cleared before TearDown shuts the library down.
TEST_F(FontTable, NothingIsMadeWhileDrawingIsDisabled) {
    ChangeDrawDisabledFlag(1);
    EXPECT_EQ(CreateFontToHandle(nullptr, 12, 1, 0, 1, -1, -1), -1);
    EXPECT_EQ(StartUpFontSystem(), -1);
    EXPECT_EQ(SetDefaultFontSizeThick(nullptr, 12, 1), -1);
    ChangeDrawDisabledFlag(0);
}

// Shutdown must empty every one of the 40 slots, not just invalidate the handles the test knows
// about.
TEST_F(FontTable, ShutdownLeavesTheTableEmpty) {
    int a = CreateFontToHandle(nullptr, 12, 1, 0, 1, -1, -1);
    ShutDownFontSystem();
    EXPECT_EQ(IsFontHandleValid(a), 0);
    EXPECT_EQ(IsFontHandleValid(QueryDefaultFontHandle()), 0);
    for (FontHandleRecord* r : FontState().table.slots) EXPECT_EQ(r, nullptr);
}

// The same fixture, but on an 8-bit palette screen.
class FontTablePalette : public FontSystem {
    void SetUp() override { StartAt(8); }
};

// On 8 bits the anti-aliasing is removed and the edge is kept: type 2 becomes 0 and type 3 becomes
// 1.
TEST_F(FontTablePalette, AntiAliasingIsDroppedOnAnEightBitScreen) {
    int aa = CreateFontToHandle(nullptr, 16, 4, 2, 1, -1, -1);
    int aaEdge = CreateFontToHandle(nullptr, 16, 4, 3, 1, -1, -1);
    EXPECT_EQ(GetFontHandleRecord(aa)->FontType, 0);
    EXPECT_EQ(GetFontHandleRecord(aaEdge)->FontType, 1);
    // An anti-aliased default asked for on this screen is not remade on every sync.
    ChangeDefaultFontStyle(2);
    int d = QueryDefaultFontHandle();
    SyncDefaultFont();
    EXPECT_EQ(QueryDefaultFontHandle(), d);
    ReleaseFontHandle(aa);
    ReleaseFontHandle(aaEdge);
    // -1 returns the default style to its unset value for later tests.
    ChangeDefaultFontStyle(-1);
}

// Cells are whole squares of height h across times down. For example, h 18 on 512 x 512 gives 28
// per side, and 28 * 28 = 784. h 200 on 1024 x 512 gives 5 * 2 = 10. A request of 60 at h 12 gets
// the full 128 x 128 sheet of 10 * 10 = 100. h 8 fits 4096 on 512 x 512, but the table expects
// only 2024 cells.
TEST(FontCacheGeometry, TextureCachesFollowTheSizingRules) {
    struct {
        int n, h, cells, w, height;
    } cases[] = {
        {0, 18, 784, 512, 512}, {0, 200, 10, 1024, 512}, {60, 12, 100, 128, 128},
        {0, 8, 2024, 512, 512}, {1, 2, 16, 8, 8},
    };
    for (auto& c : cases) {
        CacheGeometry g = TextureCacheGeometry(c.n, c.h);
        EXPECT_EQ(g.cells, c.cells) << c.n << "," << c.h;
        EXPECT_EQ(g.width, c.w) << c.n << "," << c.h;
        EXPECT_EQ(g.height, c.height) << c.n << "," << c.h;
    }
}

// Cells are stacked in columns of width h up to 16384 rows. Plain h 16 gives one column of 1024
// cells, 16384 rows. Edged and vertical plain give two columns: 32 wide, 640 cells each, 10240
// rows. A count of 5000 is held to 2024, and a given count below 20 is kept.
TEST(FontCacheGeometry, DibCachesFoldOrCutAt16384Rows) {
    struct {
        int n, h, type;
        bool vertical;
        int cells, w, height;
    } cases[] = {
        {0, 16, 0, false, 1024, 16, 16384},  // plain: one column, cut
        {0, 16, 1, false, 1280, 32, 10240},  // edge: folded once
        {0, 16, 0, true, 1280, 32, 10240},   // vertical plain folds too
        {0, 18, 2, false, 1011, 36, 9117},   // odd row count: one more row
        {5, 16, 0, false, 5, 16, 80},        // a given count below 20 stays
        {5000, 16, 2, false, 2024, 32, 16192}, {0, 200, 3, false, 20, 200, 4000},
    };
    for (auto& c : cases) {
        CacheGeometry g = DibCacheGeometry(c.n, c.h, c.type, c.vertical);
        EXPECT_EQ(g.cells, c.cells) << c.n << "," << c.h << "," << c.type;
        EXPECT_EQ(g.width, c.w) << c.n << "," << c.h << "," << c.type;
        EXPECT_EQ(g.height, c.height) << c.n << "," << c.h << "," << c.type;
        // Every geometry must hold its cell count in whole cells. For h 18, 9117 rows give 506
        // rows of cells, and two columns give 1012, at least 1011.
        EXPECT_GE((g.width / c.h) * (g.height / c.h), g.cells);
    }
    EXPECT_EQ(DibCacheGeometry(0, 18, 2, false).height / 18, 506);
}

// The cell-count setting affects only fonts made after it. Cells[5], the first entry past the five
// in use, is expected to hold index -1. Setting 0 restores the default for later tests.
TEST_F(FontTable, CellCountSettingAppliesToLaterFonts) {
    SetFontCacheCellCount(5);
    EXPECT_EQ(QueryFontCacheCellCount(), 5);
    int a = CreateFontToHandle(nullptr, 16, 4, 2, 1, -1, -1);
    EXPECT_EQ(GetFontHandleRecord(a)->CellCount, 5);
    EXPECT_EQ(GetFontHandleRecord(a)->Cells[5].Index, -1);
    SetFontCacheCellCount(0);
    ReleaseFontHandle(a);
}

// With a null buffer the call only counts names. The first call expects 1 and the second 0 for
// these flag values. The buffer gets one entry more than the count.
TEST_F(FontTable, FaceListingFiltersAndStops) {
    EXPECT_EQ(ListFontFaceNames(nullptr, 1, 0), 1);
    EXPECT_EQ(ListFontFaceNames(nullptr, 0, 2), 0);
    int all = ListFontFaceNames(nullptr, 0, 0);
    std::vector<char[64]> names(size_t(all) + 1);
    ASSERT_EQ(ListFontFaceNames(names.data(), 0, 0), all);
    // Third argument 1 must list some faces but fewer than all. None of them may start with '@',
    // each must fit in 64 bytes, and IPAGothic must be among them.
    int japanese = ListFontFaceNames(names.data(), 0, 1);
    EXPECT_GT(japanese, 0);
    EXPECT_LT(japanese, all);
    bool ipa = false;
    for (int i = 0; i < japanese; ++i) {
        EXPECT_NE(names[i][0], '@');
        EXPECT_LT(std::strlen(names[i]), 64u);
        ipa |= std::strcmp(names[i], "IPAGothic") == 0;
    }
    EXPECT_TRUE(ipa);
}

// All 256 byte values are checked. Only 0x81-0x9F and 0xE0-0xFC count as lead bytes.
TEST(ShiftJis, LeadBytes) {
    for (int b = 0; b < 256; ++b) {
        char c = char(b);
        int expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsShiftJisLeadByte(&c), expected) << b;
    }
}

// Losing the surfaces empties the caches but keeps the handle. Deleting the drawing part sets
// DrawingPartLost, and preparing the cache surfaces re-makes the part at the screen's 640 x 480
// and clears the flag. Releasing the font deletes the part.
TEST_F(FontTable, SurfaceLossAndDeletedPartsBringFontsBackInPlace) {
    int a = CreateFontToHandle(nullptr, 20, 4, 1, 1, -1, -1);
    ASSERT_GT(MeasureStringWithFont("ab", -1, a, 0), 0);
    ASSERT_EQ(MarkGraphsLostAndRestore(), 0);
    ASSERT_EQ(IsFontHandleValid(a), 1);
    FontHandleRecord* f = GetFontHandleRecord(a);
    EXPECT_FALSE(f->Map['a'].Cached);
    // The graphics core may delete the drawing part: the font notices and
    // makes it again before its next string.
    ASSERT_NE(GetImagePartRecord(f->DrawingPart), nullptr);
    DeleteImagePart(f->DrawingPart);
    EXPECT_EQ(f->DrawingPartLost, 1);
    EXPECT_EQ(PrepareFontCacheSurfaces(a), 0);
    EXPECT_EQ(f->DrawingPartLost, 0);
    ImagePart* part = GetImagePartRecord(f->DrawingPart);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Width, 640);
    EXPECT_EQ(part->Height, 480);
    int kept = f->DrawingPart;
    ReleaseFontHandle(a);
    EXPECT_EQ(GetImagePartRecord(kept), nullptr);
}

// A screen-mode change keeps the default's size, thickness and face but resets its type to 0. The
// drawing part is re-made at the new width of 800.
TEST_F(FontTable, ModeChangeKeepsTheDefaultSizeAndStartUpResetsTheRest) {
    ChangeDefaultFontSize(24);
    ChangeDefaultFontThickness(3);
    ChangeDefaultFontStyle(1);
    ChangeDefaultFontFace("IPAMincho", 1);
    ASSERT_EQ(RequestScreenMode(800, 600, 32, 0), 0);
    ASSERT_EQ(GetScreenBitsPerPixel(), 32);
    FontHandleRecord* d = GetFontHandleRecord(QueryDefaultFontHandle());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Size, 24);
    EXPECT_EQ(d->Thickness, 3);
    // Graphics start-up put type and charset back; the face stays.
    EXPECT_EQ(d->FontType, 0);
    EXPECT_STREQ(d->FaceName, "IPAMincho");
    // The drawing part follows the new screen.
    ASSERT_EQ(PrepareFontCacheSurfaces(QueryDefaultFontHandle()), 0);
    EXPECT_EQ(GetImagePartRecord(d->DrawingPart)->Width, 800);
    ChangeDefaultFontFace(nullptr, 1);
}
