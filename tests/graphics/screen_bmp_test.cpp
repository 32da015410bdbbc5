// Screen rectangles saved as BMP files, read back by PIL: sizes and
// padding, 8-bit palettes as the display holds them, 16-bit channel
// widening, clipping to the draw area, a Direct3D graph as the draw screen,
// and files that cannot be written.
#include <sys/resource.h>

#include <csignal>

#include "support/screen_fixture.h"

using namespace screentest;

namespace {

// Runs Debian's python3 with PIL on `path`; returns its output: the size
// and mode, then every pixel as r,g,b (or the index) row by row.
std::string PilDump(const std::string& path) {
    std::string cmd =
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.size[0], im.size[1], im.mode)\n"
        "for y in range(im.size[1]):\n    print(' '.join(str(im.getpixel((x, y))).replace(' ', '') "
        "for x in range(im.size[0])))\n"
        "if im.mode == 'P':\n    p = im.getpalette()\n    print(p[0:3], p[200*3:200*3+3], p[7*3:7*3+3])\" '" +
        path + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

long FileSize(const std::string& path) { return long(ReadFile(path).size()); }

}  // namespace

TEST_F(Screen, ThirtyTwoBitRectangleIsTwentyFourBitRowsPaddedToFour) {
    Start(false, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    PutPixel(-2, 10, 20, 0x102030);
    PutPixel(-2, 12, 20, 0xFFFFFF);
    PutPixel(-2, 11, 21, 0xFF0000);
    ASSERT_EQ(SaveDrawScreenToBmp(10, 20, 13, 22, "a.bmp"), 0);
    EXPECT_EQ(FileSize("a.bmp"), 54 + 12 * 2);
    EXPECT_EQ(PilDump("a.bmp"), "3 2 RGB\n(16,32,48) (0,0,0) (255,255,255)\n(0,0,0) (255,0,0) (0,0,0)\n");
}

TEST_F(Screen, SixteenBitWhiteIsSavedWithZeroLowBits) {
    Start(false, 32, 640, 480, 16);
    ChangeDrawScreen(-2);
    PutPixel(-2, 0, 0, 0xFFFF);
    PutPixel(-2, 1, 0, 0x8410);
    ASSERT_EQ(SaveDrawScreenToBmp(0, 0, 2, 1, "w.bmp"), 0);
    // 0x8410: red 16 of 31, green 32 of 63, blue 16 of 31, each shifted up.
    EXPECT_EQ(PilDump("w.bmp"), "2 1 RGB\n(248,252,248) (128,128,128)\n");
}

TEST_F(Screen, EightBitRectangleCarriesTheDisplayPalette) {
    Start(false, 32, 640, 480, 8);
    ChangeDrawScreen(-2);
    for (int x = 0; x < 5; ++x) PutPixel(-2, x, 0, uint32_t(200 + x));
    // Entry 7 changed only in the kept copy is neither saved nor kept.
    SetPaletteEntry(7, 1, 2, 3);
    ASSERT_EQ(SaveDrawScreenToBmp(0, 0, 5, 1, "p.bmp"), 0);
    EXPECT_EQ(FileSize("p.bmp"), 1078 + 8);
    std::string dump = PilDump("p.bmp");
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "5 1 P");
    EXPECT_NE(dump.find("\n200 201 202 203 204\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[0, 0, 0] [253, 150, 0]"), std::string::npos) << dump;
    int r = -1, g = -1, b = -1;
    GetPaletteEntry(7, &r, &g, &b);
    EXPECT_FALSE(r == 1 && g == 2 && b == 3);
}

TEST_F(Screen, RectangleIsClippedToTheDrawArea) {
    Start(false, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    ChangeDrawArea(100, 100, 200, 200);
    PutPixel(-2, 100, 100, 0x0000FF);
    ASSERT_EQ(SaveDrawScreenToBmp(90, 95, 102, 101, "c.bmp"), 0);
    EXPECT_EQ(PilDump("c.bmp"), "2 1 RGB\n(0,0,255) (0,0,0)\n");
    EXPECT_EQ(SaveDrawScreenToBmp(0, 0, 50, 50, "none.bmp"), -1);
    EXPECT_EQ(FileSize("none.bmp"), 0);
    EXPECT_EQ(SaveDrawScreenToBmp(150, 150, 150, 160, "empty.bmp"), -1);
}

// A Direct3D graph as the draw screen is no surface the saver can read: the
// save refuses rather than write the back buffer under the graph's name.
TEST_F(Screen, Direct3DGraphAsDrawScreenIsNotSaved) {
    Start(false, 32, 640, 480, 32);
    ASSERT_EQ(CanUseDirect3D(), 1);
    ChangeDrawScreen(-2);
    PutPixel(-2, 2, 2, 0xFF0000);
    SetNewGraphDrawValidFlag(1);
    const int graph = CreateBlankGraph(16, 16);
    SetNewGraphDrawValidFlag(0);
    ASSERT_NE(graph, -1);
    ASSERT_EQ(ChangeDrawScreen(graph), 0);
    EXPECT_EQ(SaveDrawScreenToBmp(0, 0, 8, 8, "d3d.bmp"), -1);
    EXPECT_NE(access("d3d.bmp", F_OK), 0);
    // Back on the back buffer, saving works again.
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    ASSERT_EQ(SaveDrawScreenToBmp(2, 2, 3, 3, "back.bmp"), 0);
    EXPECT_EQ(PilDump("back.bmp"), "1 1 RGB\n(255,0,0)\n");
}

TEST_F(Screen, UnopenableFileIsLoggedAndCutOffFileRemoved) {
    Start(false, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    EXPECT_EQ(SaveDrawScreenToBmp(0, 0, 10, 10, "no/such/dir/x.bmp"), -1);
    EXPECT_NE(Log().find("ＢＭＰセーブ用ファイルのオープンに失敗しました"), std::string::npos);
    // A file size limit cuts the write short: the partial file goes.
    int status = RunInChild([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{300000, 300000};  // room for the log, not for the picture
        setrlimit(RLIMIT_FSIZE, &limit);
        int r = SaveDrawScreenToBmp(0, 0, 640, 480, "big.bmp");
        _exit(r == -1 ? 0 : 1);
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(access("big.bmp", F_OK), 0);
    EXPECT_NE(Log().find("ＢＭＰセーブ用ファイルの書き込みに失敗しました"), std::string::npos);
}
