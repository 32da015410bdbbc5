// The game's pictures loaded through the library on the headless host, from
// the committed files and from their fall-back forms made here, brought back
// after surface loss, and the bitmap text and numbers drawn with them: the
// back buffer is compared with a model that pastes PIL's decoding of the
// glyph cells where the rules put them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/game_resources.h"
#include "game/game_state.h"
#include "image_test_support.h"
#include "movra.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

using imgtest::ReadFileBytes;
using imgtest::Rgba;
using imgtest::WriteFileBytes;

namespace {

// The order must match across uses, because Reference pairs each decoded picture with its name by
// position.
const char* const kPictureNames[] = {"logo",    "title",  "card", "wall", "cursol",      "cardback", "black",
                                     "message", "status", "font", "ok",   "font_ascii2", "light"};

std::string SourcePicture(const std::string& name) {
    return std::string(MOVRA_SOURCE_DIR) + "/Resource/image/" + name + ".bmp";
}

// PIL's decoding of every committed picture, made once.
const Rgba& Reference(const std::string& name) {
    // Filled on the first call by one batch decode of all thirteen files; later calls reuse it. An
    // unknown name inserts a default Rgba through operator[].
    static std::map<std::string, Rgba> pictures;
    if (pictures.empty()) {
        std::vector<std::string> files;
        for (const char* n : kPictureNames) files.push_back(SourcePicture(n));
        std::vector<Rgba> decoded = imgtest::ReferenceDecode(files);
        for (size_t i = 0; i < files.size(); ++i) pictures[kPictureNames[i]] = decoded[i];
    }
    return pictures[name];
}

// Every file the library opened through the data-file functions.
std::vector<std::string> g_opened;
// Installed by RecordOpens as the library's open hook; only paths that actually opened are
// recorded, so a missing file never shows up in g_opened.
void* RecordingOpen(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f) g_opened.push_back(path);
    return f;
}
bool Opened(const std::string& path) {
    for (const std::string& p : g_opened)
        if (p == path) return true;
    return false;
}

// The screen as the model sees it: 0x00RRGGBB, 640 x 480.
using Picture = std::vector<uint32_t>;

// Pastes cell `cell` of a picture divided into cells of w x h, `columns`
// across, with its top-left at (x, y); magenta is left out when `trans`.
void Paste(Picture& screen, const Rgba& ref, int columns, int w, int h, int cell, int x, int y, bool trans) {
    // Finds the cell's top-left in the source picture: with 10 columns of 64 x 64, cell 42 starts
    // at sx = 2*64 = 128 and sy = 4*64 = 256.
    const int sx = (cell % columns) * w, sy = (cell / columns) * h;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int tx = x + i, ty = y + j;
            if (tx < 0 || ty < 0 || tx >= 640 || ty >= 480) continue;
            // ref.bytes is RGBA, four bytes a pixel, in rows of ref.width.
            const uint8_t* p = &ref.bytes[(size_t(sy + j) * ref.width + sx + i) * 4];
            // Magenta matches the colour that SetUp passes to ChangeTransparentColor, so the model
            // leaves out the same pixels as the library.
            if (trans && p[0] == 255 && p[1] == 0 && p[2] == 255) continue;
            screen[size_t(ty) * 640 + tx] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
}

Picture BackBuffer() {
    // Model pixels never have a top byte, so if the lock fails every pixel of this fill differs
    // from any model.
    Picture out(640 * 480, 0xDEADBEEF);
    int pitch = 0;
    void* bits = nullptr;
    // -2 is the same screen handle that SetUp makes the draw target.
    if (LockGraphPixels(-2, &pitch, &bits) != 0) return out;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t v;
            // Rows are stepped by pitch, which may be wider than 640*4; the top byte is masked off
            // so only RGB is compared.
            std::memcpy(&v, static_cast<uint8_t*>(bits) + size_t(y) * pitch + x * 4, 4);
            out[size_t(y) * 640 + x] = v & 0xFFFFFF;
        }
    UnlockGraphPixels(-2);
    return out;
}

// Empty when the back buffer is the model; else the first difference.
std::string Differs(const Picture& model) {
    // Reports only the first difference in row order, as x = i % 640 and y = i / 640.
    Picture got = BackBuffer();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != model[i]) {
            char why[96];
            std::snprintf(why, sizeof why, "pixel %zu,%zu: %06X against %06X", i % 640, i / 640, got[i], model[i]);
            return why;
        }
    return "";
}

// The library full screen at 32 bits in a fresh directory whose
// Resource/image/ links to the committed pictures.
class GameImages : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (HasFatalFailure()) return;
        // The reference decode must succeed before the library starts, or every picture comparison
        // would be meaningless.
        ASSERT_TRUE(Reference("logo").ok);
        mkdir("Resource", 0755);
        mkdir("Resource/image", 0755);
        // Each picture is a link in the test's own directory, so a test can remove or replace one
        // without touching the committed files.
        for (const char* n : kPictureNames) ASSERT_EQ(symlink(SourcePicture(n).c_str(), Image(n, ".bmp").c_str()), 0);
        platform::ResetDisplayDevice();
        platform::headless::SetDesktop(1024, 768, 32);
        ChangeWindowMode(0);
        RequestScreenMode(640, 480, 32, 60);
        ASSERT_EQ(StartUpLibrary(), 0);
        ChangeTransparentColor(255, 0, 255);
        ChangeDrawScreen(-2);
        // Resources and Game go back to their defaults, so handles from an earlier test cannot
        // leak into this one.
        Resources = GameResources();
        Game = GameState();
        g_opened.clear();
    }
    void TearDown() override {
        // The library is shut down before the base class tears down the directory its pictures
        // came from.
        ShutDownLibrary();
        platform::ResetDisplayDevice();
        TempDirTest::TearDown();
    }
    static std::string Image(const std::string& name, const char* extension) {
        return "Resource/image/" + name + extension;
    }
    static void RecordOpens() {
        // Every hook except Open stays zero in this struct.
        DataFileFuncs funcs{};
        funcs.Open = RecordingOpen;
        SetDataFileFuncs(&funcs);
    }
    // The model of a cleared screen: every pixel black.
    static Picture Blank() { return Picture(640 * 480, 0); }
};

TEST_F(GameImages, AllThirteenLoadInTheirCellsRowByRow) {
    ASSERT_TRUE(LoadGameImages());
    struct Group {
        const char* name;
        const int* handles;
        int count, columns, w, h;
    } groups[] = {
        {"logo", Resources.logo, 1, 1, 300, 70},
        {"title", Resources.title, 1, 1, 640, 480},
        {"card", Resources.card, 100, 10, 64, 64},
        {"wall", Resources.wall, 1, 1, 640, 480},
        {"cursol", Resources.cursol, 2, 2, 64, 64},
        {"cardback", Resources.cardback, 1, 1, 64, 64},
        {"black", Resources.black, 1, 1, 640, 90},
        {"message", Resources.message, 6, 1, 640, 120},
        {"status", Resources.status, 3, 3, 150, 200},
        {"font", Resources.font, 48, 12, 10, 20},
        {"font_ascii2", Resources.font_ascii2, 96, 16, 21, 21},
        {"ok", Resources.ok, 1, 1, 80, 40},
        {"light", Resources.light, 9, 9, 64, 64},
    };
    std::vector<int> seen;
    for (const Group& g : groups) {
        SCOPED_TRACE(g.name);
        for (int i = 0; i < g.count; ++i) {
            int w = 0, h = 0;
            ASSERT_EQ(QueryGraphSize(g.handles[i], &w, &h), 0) << i;
            // Packing both sizes into one number lets a single expectation show both: 64 x 64
            // becomes 640064.
            EXPECT_EQ(w * 10000 + h, g.w * 10000 + g.h) << i;
            // Handles must be distinct across all groups, not only within one group.
            for (int other : seen) ASSERT_NE(other, g.handles[i]);
            seen.push_back(g.handles[i]);
        }
        // The second and the last cell, drawn opaque, are those places of the file.
        for (int i : {g.count > 1 ? 1 : 0, g.count - 1}) {
            ClearDrawTargets();
            ASSERT_EQ(DrawGraph(0, 0, g.handles[i], 0), 0);
            Picture model = Blank();
            Paste(model, Reference(g.name), g.columns, g.w, g.h, i, 0, 0, false);
            EXPECT_EQ(Differs(model), "") << "cell " << i;
        }
    }
    // The 270 handles are 1+1+100+1+2+1+1+6+3+48+96+1+9, the cell counts of the groups above.
    EXPECT_EQ(seen.size(), 270u);
}

TEST_F(GameImages, FallBackFormsOfAPicture) {
    const std::vector<uint8_t> logo = ReadFileBytes(SourcePicture("logo"));
    std::vector<uint8_t> inverted = logo;
    for (uint8_t& b : inverted) b = uint8_t(~b);
    inverted[0] = 'z', inverted[1] = '?';  // what the first two bytes hold does not matter
    ASSERT_NE(std::count(inverted.begin(), inverted.end(), 0), 0) << "the file's 0xFF bytes are stored as 0x00";
    std::vector<uint8_t> invertedCardback = ReadFileBytes(SourcePicture("cardback"));
    for (uint8_t& b : invertedCardback) b = uint8_t(~b);
    // A file of one repeated byte that is neither a picture nor a picture inverted.
    const std::vector<uint8_t> garbage(4000, 0x5A);

    struct Case {
        const char* what;
        bool bmp;                  // logo.bmp left in place
        std::vector<uint8_t> img;  // logo.img, when not empty or `emptyImg`
        bool emptyImg;
        bool loads;
        bool imgOpened;
    } cases[] = {
        {"a bmp wins over a broken img", true, garbage, false, true, false},
        {"a plain bmp stored as img", false, logo, false, true, true},
        {"an inverted img", false, inverted, false, true, true},
        {"no file at all", false, {}, false, false, false},
        {"an empty img", false, {}, true, false, true},
        {"an img of one byte", false, {0xBD}, false, false, true},
        {"an img shorter than a file header", false, std::vector<uint8_t>(inverted.begin(), inverted.begin() + 13),
         false, false, true},
        {"an img cut inside the pixels", false, std::vector<uint8_t>(inverted.begin(), inverted.begin() + 400), false,
         false, true},
        {"an img that is no picture inverted", false, garbage, false, false, true},
        {"an img too small for the cells", false, invertedCardback, false, false, true},
    };
    // Each case starts from neither logo.bmp nor logo.img, then builds only the files it names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(Image("logo", ".bmp").c_str());
        std::remove(Image("logo", ".img").c_str());
        if (c.bmp) {
            ASSERT_EQ(symlink(SourcePicture("logo").c_str(), Image("logo", ".bmp").c_str()), 0);
        }
        // emptyImg tells a zero-length logo.img apart from no logo.img at all, because both have
        // an empty img.
        if (!c.img.empty() || c.emptyImg) WriteFileBytes(Image("logo", ".img"), c.img);
        // The hook is installed again and the list cleared for every case, so imgOpened reflects
        // this case alone.
        RecordOpens();
        g_opened.clear();
        // The log is taken before loading, so only the lines this case adds are searched for the
        // failure message.
        const std::string logBefore = Log();
        // -7 is a sentinel used to check that a failed load leaves the handle untouched.
        int handle = -7;
        EXPECT_EQ(LoadGameImage("logo", 1, 1, 1, 300, 70, &handle), c.loads);
        EXPECT_EQ(Opened(Image("logo", ".img")), c.imgOpened);
        if (!c.loads) {
            EXPECT_EQ(handle, -7) << "nothing written on failure";
            EXPECT_NE(Log().substr(logBefore.size()).find("ゲーム画像 logo を読み込めませんでした"), std::string::npos);
            continue;
        }
        ClearDrawTargets();
        // Whichever form was read, the loaded picture must draw exactly as the committed logo.
        ASSERT_EQ(DrawGraph(170, 205, handle, 0), 0);
        Picture model = Blank();
        Paste(model, Reference("logo"), 1, 300, 70, 0, 170, 205, false);
        EXPECT_EQ(Differs(model), "");
        DeleteGraphHandle(handle, 0);
    }
}

// Loading follows the order of the picture names: card comes before the missing wall and loads,
// while cursol comes after and is never opened.
TEST_F(GameImages, LoadingStopsAtTheFirstPictureThatIsMissing) {
    std::remove(Image("wall", ".bmp").c_str());
    RecordOpens();
    EXPECT_FALSE(LoadGameImages());
    EXPECT_TRUE(Opened(Image("card", ".bmp")));
    for (const std::string& p : g_opened) EXPECT_EQ(p.find("cursol"), std::string::npos) << p;
    // card, loaded before the stop, keeps a valid handle for its last cell, while wall and cursol
    // stay at -1.
    EXPECT_EQ(QueryGraphSize(Resources.card[99], nullptr, nullptr), 0);
    EXPECT_EQ(Resources.wall[0], -1);
    EXPECT_EQ(Resources.cursol[0], -1);
}

// A surface loss followed by focus out and back, with messages pumped, must call
// RestoreGameImages, which reloads every picture under new handles.
TEST_F(GameImages, SurfaceLossBringsThePicturesBackOrEndsTheLoop) {
    ASSERT_TRUE(LoadGameImages());
    SetGraphRestoreHandler(RestoreGameImages);
    auto loseAndComeBack = [] {
        platform::LoseAllSurfaces();
        platform::headless::SetFocus(false);
        platform::headless::SetFocus(true);
        PumpMessages();
    };
    const int oldWall = Resources.wall[0];
    loseAndComeBack();
    ASSERT_EQ(Game.running, 1);
    EXPECT_NE(Resources.wall[0], oldWall) << "every handle is replaced";
    EXPECT_EQ(QueryGraphSize(oldWall, nullptr, nullptr), -1);
    ChangeDrawScreen(-2);
    ClearDrawTargets();
    ASSERT_EQ(DrawGraph(0, 0, Resources.wall[0], 0), 0);
    // The card is drawn with transparency on, matching a model paste that leaves magenta out.
    ASSERT_EQ(DrawGraph(152 + 67, 30, Resources.card[42], 1), 0);
    Picture model = Blank();
    Paste(model, Reference("wall"), 1, 640, 480, 0, 0, 0, false);
    Paste(model, Reference("card"), 10, 64, 64, 42, 152 + 67, 30, true);
    EXPECT_EQ(Differs(model), "");

    // With status gone the reload fails, and that failure must clear Game.running instead of
    // leaving stale handles.
    std::remove(Image("status", ".bmp").c_str());
    loseAndComeBack();
    EXPECT_EQ(Game.running, 0);
}

// One glyph cell expected at a place.
struct Glyph {
    int cell, x, y;
};

// Each byte from 0x20 to 0x7E uses cell byte - 0x20 ('A' is 33, 'z' is 90, '~' is 94), and every
// other byte uses cell 95. A blank moves the place on without changing the screen. A glyph wholly
// to the right of 640 or below 480 is skipped, while one to the left of or above the screen is
// still drawn. A null text draws nothing.
TEST_F(GameImages, BitmapTextPutsOneGlyphCellPerByte) {
    ASSERT_TRUE(LoadGameImages());
    struct Case {
        const char* text;
        int x, y, dx, dy;
        std::vector<Glyph> glyphs;
    } cases[] = {
        {"A B", 100, 50, 20, 0, {{33, 100, 50}, {34, 140, 50}}},
        {"AB", 650, 60, -20, 0, {{34, 630, 60}}},                  // right of 640: skipped, but the place moves on
        {"AB", 100, 490, 0, -20, {{34, 100, 470}}},                // below 480 likewise
        {"Az", -10, -12, 20, 0, {{33, -10, -12}, {90, 10, -12}}},  // left and above the screen: drawn
        {"\x01\x7f\x80\xff~!",
         0,
         200,
         22,
         0,
         {{95, 0, 200}, {95, 22, 200}, {95, 44, 200}, {95, 66, 200}, {94, 88, 200}, {1, 110, 200}}},
        {"\x82\xa0"
         "0",
         300,
         300,
         16,
         4,
         {{95, 300, 300}, {95, 316, 304}, {16, 332, 308}}},  // a double-byte character
        {"  ", 0, 0, 21, 0, {}},
        {nullptr, 0, 0, 21, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        ClearDrawTargets();
        DrawBitmapText(Resources.font_ascii2, c.x, c.y, c.dx, c.dy, c.text);
        Picture model = Blank();
        for (const Glyph& g : c.glyphs) Paste(model, Reference("font_ascii2"), 16, 21, 21, g.cell, g.x, g.y, true);
        EXPECT_EQ(Differs(model), "");
    }
}

TEST_F(GameImages, FormattedBitmapTextIsCutToItsBuffer) {
    ASSERT_TRUE(LoadGameImages());
    ClearDrawTargets();
    // "3'00" maps to cells 19, 7, 16 and 16, one glyph every 20 pixels from x=220.
    DrawBitmapTextFormat(Resources.font_ascii2, 220, 400, 20, 0, "%d'00", 3);
    Picture model = Blank();
    for (Glyph g : std::vector<Glyph>{{19, 220, 400}, {7, 240, 400}, {16, 260, 400}, {16, 280, 400}})
        Paste(model, Reference("font_ascii2"), 16, 21, 21, g.cell, g.x, g.y, true);
    EXPECT_EQ(Differs(model), "");

    // 510 blanks, then "AB": byte 510 fits the 512-byte buffer, byte 511 does not.
    const std::string longText = std::string(510, ' ') + "AB" + std::string(3000, 'C');
    ClearDrawTargets();
    // Starting 510 pixels left of 100 with a step of 1 puts byte 510 at x=100; the blanks before
    // it draw nothing, so only 'A' appears.
    DrawBitmapTextFormat(Resources.font_ascii2, 100 - 510, 50, 1, 0, "%s", longText.c_str());
    model = Blank();
    Paste(model, Reference("font_ascii2"), 16, 21, 21, 33, 100, 50, true);
    EXPECT_EQ(Differs(model), "");
}

// The digit font has 12 cells a row, so font + 12 * row passes one row's handles, and digit d uses
// cell 12 * row + d. As the cases show, a value above the largest that fits is drawn as all 9s,
// and a negative value as 0. At most nine cells are drawn, and n of zero or less gives one cell.
TEST_F(GameImages, BitmapNumbersFillTheirCellsFromTheRight) {
    ASSERT_TRUE(LoadGameImages());
    const int row = 2;  // a glint frame of the digit font
    struct Case {
        int value, n, leadingZeros, dx, dy;
        const char* cells;  // one character a cell, blank for a cell left empty
    } cases[] = {
        {7, 3, 0, 11, 0, "  7"},
        {7, 3, 1, 11, 0, "007"},
        {1234, 3, 0, 11, 0, "999"},
        {-5, 3, 0, 11, 0, "  0"},
        {0, 3, 0, 11, 0, "  0"},
        {105, 3, 0, 11, 0, "105"},
        {50, 5, 0, 10, 0, "   50"},
        {42, 2, 1, 11, 7, "42"},
        {3, 0, 0, 11, 0, "0"},
        {5, -4, 1, 11, 0, "0"},
        {INT_MAX, 12, 0, 11, 0, "999999999"},
        {5, 10, 1, 11, 0, "000000005"},
        {INT_MIN, 40, 1, 11, 0, "000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.n));
        ClearDrawTargets();
        // The first cell's x is 605 - 200 = 405, and each further cell moves by dx and dy.
        DrawBitmapNumber(Resources.font + 12 * row, c.value, c.n, 605 - 200, 100, c.dx, c.dy, c.leadingZeros);
        Picture model = Blank();
        for (int i = 0; c.cells[i]; ++i)
            if (c.cells[i] != ' ')
                Paste(model, Reference("font"), 12, 10, 20, 12 * row + c.cells[i] - '0', 405 + i * c.dx, 100 + i * c.dy,
                      true);
        EXPECT_EQ(Differs(model), "");
    }
}

// As the cases show, an overshoot stops on the target: 250 toward 255 by 16 ends at 255 with
// reached 1. INT_MIN toward INT_MAX by INT_MAX gives -1 without overflow. On a ring of 8, 1 toward
// 6 by 2 goes down past 0 to 7, because that way is 3 steps against 5.
TEST(StepToward, MovesByTheStepAndStopsOnTheTarget) {
    struct Case {
        int value, target, step, ring;
        int after, reached;
    } cases[] = {
        {250, 255, 16, 0, 255, 1},
        {0, 0, 16, 0, 0, 1},
        {0, 255, 16, 0, 16, 0},
        {255, 0, 16, 0, 239, 0},
        {10, 0, 16, 0, 0, 1},
        {100, 120, 20, 0, 120, 1},
        {INT_MAX - 1, INT_MAX, INT_MAX, 0, INT_MAX, 1},
        {INT_MIN, INT_MAX, INT_MAX, 0, -1, 0},
        {INT_MIN + 1, INT_MIN, INT_MAX, 0, INT_MIN, 1},
        {5, 9, 3, -1, 8, 0},
        // On a ring of 8: the shorter way round, wrapping past 0 when that is shorter.
        {1, 6, 2, 8, 7, 0},
        {7, 6, 2, 8, 6, 1},
        {6, 1, 2, 8, 0, 0},
        {0, 1, 2, 8, 1, 1},
        {2, 6, 1, 8, 3, 0},
        {6, 2, 1, 8, 5, 0},  // equal ways: no wrap
        {9, 14, 1, 8, 0, 0},
        {-1, 0, 1, 8, 0, 1},
        {3, 3, 5, 8, 3, 1},
        {1, 6, 4, 8, 6, 1},
        {1, 2, 1, 1, 0, 1},
        {0, INT_MAX - 1, 1, INT_MAX, INT_MAX - 1, 1},
    };
    for (const Case& c : cases) {
        int v = c.value;
        // A ring of 0 selects the plain function; any other ring, including -1, goes to the ring
        // version.
        int reached = c.ring == 0 ? StepToward(&v, c.target, c.step) : StepTowardOnRing(&v, c.target, c.step, c.ring);
        EXPECT_EQ(v, c.after) << c.value << " to " << c.target << " by " << c.step << " ring " << c.ring;
        EXPECT_EQ(reached, c.reached) << c.value << " to " << c.target << " by " << c.step << " ring " << c.ring;
    }
}

std::string Repeat(const std::string& unit, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
}

// As the cases show, RepeatString writes at most 254 bytes and a terminator. It keeps only whole
// units (84 * 3 = 252, where 85 units would need 255). It uses the fallback when count is 0 or
// less, and it writes an empty string for an empty or null unit. A cut fallback ends before a
// double-byte character that would be split.
TEST(RepeatString, RepeatsWholeUnitsWithinItsBuffer) {
    const std::string longFallback(300, 'f');
    // 1 + 127 * 2 = 255 bytes; keeping 254 would split the last pair, so the expected result stops
    // at 253.
    const std::string cutFallback = "a" + Repeat("\x82\xa0", 127);  // 255 bytes
    struct Case {
        int count;
        const char* unit;
        const char* fallback;
        std::string expected;
    } cases[] = {
        {3, "ab", "x", "ababab"},
        {0, "ab", "none", "none"},
        {-2, "ab", nullptr, ""},
        {1, "", "x", ""},
        {1, nullptr, "x", ""},
        {1000, "abc", nullptr, Repeat("abc", 84)},  // 84 whole units fit in 254 bytes
        {300, "\x82\xa0", nullptr, Repeat("\x82\xa0", 127)},
        {0, "x", longFallback.c_str(), std::string(254, 'f')},
        {0, "x", cutFallback.c_str(), "a" + Repeat("\x82\xa0", 126)},  // not half a character
    };
    for (const Case& c : cases) {
        char buffer[300];
        // The '#' fill shows any byte written past the 255 the function may use.
        std::memset(buffer, '#', sizeof buffer);
        RepeatString(buffer, c.count, c.unit, c.fallback);
        EXPECT_EQ(std::string(buffer), c.expected) << c.count;
        for (size_t i = 255; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i << " written";
    }
}

}  // namespace
