// Masks: the mask screen and its hooks around real draws, inversion, the
// colour key, stamping and tiling, mask handles and their table.
#include "tables_fixture.h"

using namespace tablestest;

namespace {

uint32_t BackPixel(int x, int y) {
    const platform::Surface* s = GScreen.BackSurface;
    uint32_t v;
    std::memcpy(&v, s->Pixels() + y * s->Pitch() + x * 4, 4);
    return v & 0xFFFFFF;
}

// Ten pixels in a row at (10..19, 5) through the point array.
void DrawRow(int color) {
    PointRecord points[10];
    for (int i = 0; i < 10; ++i) points[i] = PointRecord{10 + i, 5, color, 0};
    ASSERT_EQ(DrawPixelArray(points, 10), 0);
}

int CountRow(uint32_t color) {
    int n = 0;
    for (int x = 10; x < 20; ++x) n += BackPixel(x, 5) == color;
    return n;
}

}  // namespace

TEST_F(Tables, MaskScreenBlocksOrPassesDrawsAndSkipsTheKeyColour) {
    StartFull();
    ChangeDrawScreen(-2);
    DrawRow(0x111111);  // mask use is on, but no mask screen: straight through
    EXPECT_EQ(CountRow(0x111111), 10);
    ASSERT_EQ(OpenMaskScreen(), 0);
    EXPECT_EQ(QueryMaskScreenUse(), 1);
    ASSERT_EQ(FlatFillMaskScreen(1), 0);
    DrawRow(0x222222);
    EXPECT_EQ(CountRow(0x111111), 10);  // all blocked
    ChangeMaskInvertFlag(1);
    DrawRow(0x333333);
    EXPECT_EQ(CountRow(0x333333), 10);  // inverted: all pass
    ChangeMaskInvertFlag(0);
    FlatFillMaskScreen(0);
    // Half the row blocked by stamped bytes.
    const uint8_t bytes[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(StampBytesOnMaskScreen(15, 5, 5, 1, bytes, 2), 0);
    DrawRow(0x444444);
    EXPECT_EQ(CountRow(0x444444), 5);
    EXPECT_EQ(BackPixel(14, 5), 0x444444u);
    EXPECT_EQ(BackPixel(15, 5), 0x333333u);
    // Pixels drawn in the key's value do not come back even where passed.
    FlatFillMaskScreen(0);
    SetMaskSurfaceColorKey(0x00ABCDEF);
    DrawRow(0xABCDEF);
    EXPECT_EQ(CountRow(0xABCDEF), 0);
    EXPECT_EQ(CloseMaskScreen(), 0);
    EXPECT_EQ(QueryMaskScreenUse(), 0);
    EXPECT_EQ(ChangeMaskScreenUse(1), -1);
    EXPECT_EQ(FlatFillMaskScreen(1), -1);
}

TEST_F(Tables, MaskHooksStayInsideTheMaskScreenWithALargerTarget) {
    StartFull();
    int big = CreateBlankGraph(1000, 700);
    ASSERT_EQ(OpenMaskScreen(), 0);
    FlatFillMaskScreen(0);
    ChangeDrawScreen(big);
    EXPECT_EQ(G_DDraw_BeginMaskedDraw(-50, -50, 1000, 700), 0);
    EXPECT_EQ(G_DDraw_EndMaskedDraw(-50, -50, 1000, 700), 0);
    PointRecord far{900, 650, 0x00FF00, 0};
    EXPECT_EQ(DrawPixelArray(&far, 1), 0);  // off the mask screen: not drawn anywhere
    LineRecord line{0, 0, 999, 699, 0x00FF00, 0};
    EXPECT_EQ(DrawLineArray(&line, 1), 0);
}

TEST_F(Tables, StampAndTileAnchorAndModes) {
    StartFull();
    ChangeDrawScreen(-2);
    OpenMaskScreen();
    int m = CreateMaskHandle(4, 2);
    ASSERT_GT(m, 0);
    EXPECT_EQ(m >> 27, 8);
    const uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(WriteMaskHandleData(4, 2, pattern, m), 0);
    EXPECT_EQ(WriteMaskHandleData(4, 3, pattern, m), -1);
    ChangeDrawArea(15, 0, 640, 480);
    EXPECT_EQ(TileMaskOnScreen(10, 0, 30, 4, m), 0);
    const uint8_t* buf = GGraphics.Mask.Buffer;
    const int pitch = GGraphics.Mask.Pitch;
    EXPECT_EQ(buf[14], 0);              // left of the area
    EXPECT_EQ(buf[15], 2);              // column (15 - 10) mod 4 = 1
    EXPECT_EQ(buf[18], 1);              // column 0 again
    EXPECT_EQ(buf[pitch * 3 + 16], 7);  // row 3 mod 2 = 1, column 2
    ChangeDrawArea(0, 0, 640, 480);
    FlatFillMaskScreen(0);
    const uint8_t stamp[4] = {0xFF, 0, 9, 0xFF};
    int s = CreateMaskHandle(4, 1);
    WriteMaskHandleData(4, 1, stamp, s);
    FlatFillMaskScreen(1);          // 0xFF everywhere
    StampMaskOnScreen(0, 0, s, 0);  // all but 0xFF
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[2], 9);
    FlatFillMaskScreen(0);
    StampMaskOnScreen(0, 0, s, 1);  // all but 0
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[2], 9);
    FlatFillMaskScreen(0);
    EXPECT_EQ(StampMaskOnScreen(0, 0, s, 3), 0);  // no such mode
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(StampMaskOnScreen(0, 0, -1, 2), -1);
    // A screen rectangle partly off the screen no longer matches the mask.
    EXPECT_EQ(CopyScreenRectToMaskHandle(638, 0, 642, 1, s), -1);
    StampMaskOnScreen(100, 100, s, 2);
    EXPECT_EQ(CopyScreenRectToMaskHandle(100, 100, 104, 101, m), -1);  // other size
    int copy = CreateMaskHandle(4, 1);
    EXPECT_EQ(CopyScreenRectToMaskHandle(100, 100, 104, 101, copy), 0);
    int w = 0, h = 0;
    EXPECT_EQ(QueryMaskSize(&w, &h, copy), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(QueryMaskSize(nullptr, nullptr, -1), -1);
    EXPECT_EQ(TileBytesOnMaskScreen(0, 0, 8, 1, 2, 1, pattern), 0);
    EXPECT_EQ(buf[6], 1);
    EXPECT_EQ(buf[7], 2);
}

TEST_F(Tables, MaskTableHas512SlotsAndReusesThem) {
    StartFull();
    std::vector<int> masks;
    for (int i = 0; i < 512; ++i) masks.push_back(CreateMaskHandle(2, 2));
    for (int m : masks) ASSERT_GT(m, 0);
    EXPECT_EQ(CreateMaskHandle(2, 2), -1);
    EXPECT_EQ(CreateMaskHandle(0, 2), -1);
    ReleaseMaskHandle(masks[100]);
    int again = CreateMaskHandle(2, 2);
    EXPECT_EQ(again & 0xFFFF, 100);
    EXPECT_NE(again, masks[100]);
    EXPECT_EQ(ReleaseMaskHandle(masks[100]), -1);
    EXPECT_EQ(ReleaseAllMaskHandles(), 0);
    EXPECT_EQ(GGraphics.Masks.liveCount, 0);
    EXPECT_EQ(QueryMaskSize(nullptr, nullptr, again), -1);
}

TEST_F(Tables, TilePatternFillsPixelsOfEachDepth) {
    const uint8_t tile[4] = {0x01, 0x02, 0x03, 0x04};  // 2 x 2
    uint8_t p8[4 * 3] = {};
    TileMaskPattern(1, 1, 3, 2, p8, 4, 8, 2, 2, tile);
    EXPECT_EQ(p8[4 + 1], 0x04);  // row 1 mod 2, column 1 mod 2
    EXPECT_EQ(p8[4 + 2], 0x03);
    EXPECT_EQ(p8[8 + 1], 0x02);
    uint16_t p16[2] = {};
    TileMaskPattern(0, 0, 2, 1, p16, 4, 16, 2, 2, tile);
    EXPECT_EQ(p16[1], 0x0202);
    uint32_t p32[2] = {};
    TileMaskPattern(0, 1, 1, 1, p32, 4, 32, 2, 2, tile);
    EXPECT_EQ(p32[0], 0u);
    EXPECT_EQ(p32[1], 0x030303u);
    uint32_t untouched = 7;
    TileMaskPattern(0, 0, 1, 1, &untouched, 4, 24, 2, 2, tile);
    EXPECT_EQ(untouched, 7u);
}

TEST_F(Tables, MasksLoadFromPictureFilesWithoutReadingPastThem) {
    StartFull();
    // A 6 x 4 24-bit BMP written by PIL: blue = 10 x + y, red and green noise.
    const std::string script =
        "from PIL import Image\n"
        "im = Image.new('RGB', (6, 4))\n"
        "im.putdata([(200, 100, 10 * x + y) for y in range(4) for x in range(6)])\n"
        "im.save('mask.bmp')\n";
    std::ofstream("make_mask.py") << script;
    ASSERT_EQ(std::system("/usr/bin/python3 make_mask.py"), 0);
    int m = LoadMaskHandleFromFile("mask.bmp");
    ASSERT_GT(m, 0);
    int w = 0, h = 0;
    QueryMaskSize(&w, &h, m);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    MaskRecord* r = GGraphics.Masks.Lookup(m);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(r->Bytes[y * r->Pitch + x], 10 * x + y) << x << "," << y;
    int parts[4] = {};
    EXPECT_EQ(LoadDividedMaskHandles("mask.bmp", 4, 2, 2, 3, 2, parts), 0);
    MaskRecord* last = GGraphics.Masks.Lookup(parts[3]);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Bytes[0], 10 * 3 + 2);
    // More cells than the picture holds are refused, and nothing is left made.
    int live = GGraphics.Masks.liveCount;
    int many[9] = {};
    EXPECT_EQ(LoadDividedMaskHandles("mask.bmp", 9, 3, 3, 3, 2, many), -1);
    EXPECT_EQ(GGraphics.Masks.liveCount, live);
    EXPECT_EQ(LoadMaskHandleFromFile("missing.bmp"), -1);
}
