// Graphs on the screen, checked against PIL's decoding of the same files
// under the drawing arithmetic: every kind of picture the readers take,
// loaded whole, divided and mirrored, drawn with its corner colour as the
// transparent colour and its alpha blended, and saved with
// SaveDrawScreenToBmp, at 32, 16 and 8 bits per pixel; the 16-bit DIB and
// dither settings where pictures become DIB sections and graphs; and graphs
// coming back after the display is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "graphics/color_format.h"
#include "graphics/graph_create.h"
#include "image_test_support.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "screen_model.h"
#include "support/core_fixture.h"

using namespace imgtest;

namespace {

constexpr int kBackWidth = 64, kBackHeight = 32;

class ScreenImages : public TempDirTest {
protected:
    void Start(int bits, bool windowed = false) {
        platform::ResetDisplayDevice();
        platform::headless::SetDesktop(1024, 768, 32);
        ChangeUse3DFlag(0);  // the reference is the software path's arithmetic
        ChangeWindowMode(windowed ? 1 : 0);
        RequestScreenMode(640, 480, bits, 0);
        ASSERT_EQ(StartUpLibrary(), 0);
        started_ = true;
        ASSERT_EQ(ChangeDrawScreen(-2), 0);
    }
    void TearDown() override {
        if (started_) ShutDownLibrary();
        platform::ResetDisplayDevice();
        TempDirTest::TearDown();
    }
    // An opaque background of the model's size, drawn at (0, 0) and put
    // into the model.
    void DrawBackground(ScreenModel& model) {
        const int width = model.Width(), height = model.Height();
        std::vector<uint8_t> rgb(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int r = (x * 7 + 40) & 255, g = (y * 9 + 60) & 255, b = (x * 3 + y * 5 + 100) & 255;
                uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
                model.Set(x, y, r, g, b);
            }
        int back = CreateGraphFromRgbBuffer(width, height, 0, rgb.data(), nullptr, -1);
        ASSERT_NE(back, -1);
        ASSERT_EQ(DrawGraph(0, 0, back, 0), 0);
        DeleteGraphHandle(back, 0);
    }
    bool started_ = false;
};

// A committed fixture, or one of Debian's test pictures ("debian/...").
std::string PicturePath(const std::string& name) {
    return name.rfind("debian/", 0) == 0 ? PixbufTestImage(name.substr(7)) : Fixture(name);
}

struct Case {
    const char* file;
    PictureRule rule;
    const char* reference = nullptr;  // a picture of the same pixels where PIL cannot read the file
    int tolerance = 0;                // on the saved 8-bit channels
};

const PictureRule kOpaque{};
const PictureRule kAlpha{{8, 8, 8}, false, AlphaFrom::Channel};
const PictureRule kGrey{{8, 8, 8}, false, AlphaFrom::GreyLevel};
const PictureRule kDib555{{5, 5, 5}, true, AlphaFrom::None};
const PictureRule kDib565{{5, 6, 5}, true, AlphaFrom::None};
const PictureRule kNative555{{5, 5, 5}, false, AlphaFrom::None};
const PictureRule kNative565{{5, 6, 5}, false, AlphaFrom::None};
const PictureRule kNative332{{3, 3, 2}, false, AlphaFrom::None};

// The alpha each picture's graph gets follows the readers' formats: BMP
// rows are always 24-bit, a grey picture's level is its alpha, and a TGA
// without an extension area keeps the alpha of 32-bit pixels only.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"png_palette_trns.png", kAlpha},
        {"png_grey.png", kGrey},
        {"png_grey2bit.png", kGrey},
        {"png_grey_alpha.png", kAlpha},
        {"png_grey_trns.png", kAlpha},
        {"src_rgb.png", kOpaque},
        {"src_rgba.png", kAlpha},
        {"png_rgb16.png", kOpaque},
        {"png_interlaced.png", kAlpha},
        {"jpeg_grey.jpg", kGrey},
        {"jpeg_rgb.jpg", kOpaque},
        {"jpeg_progressive.jpg", kOpaque},
        {"jpeg_cmyk.jpg", kOpaque, nullptr, 1},
        {"bmp_1bit.bmp", kOpaque},
        {"bmp_4bit.bmp", kOpaque},
        {"bmp_8bit.bmp", kOpaque},
        {"bmp_8bit_topdown.bmp", kOpaque},
        {"bmp_rle8.bmp", kOpaque},
        {"bmp_rle4.bmp", kOpaque, "src_16.png"},
        {"bmp_16bit_plain.bmp", kDib555},
        {"bmp_555.bmp", kDib555},
        {"bmp_565.bmp", kDib565},
        {"bmp_24bit.bmp", kOpaque},
        {"bmp_24bit_topdown.bmp", kOpaque},
        {"bmp_32bit_plain.bmp", kOpaque},
        {"bmp_32bit_v4.bmp", kOpaque},
        {"bmp_32bit_v5.bmp", kOpaque},
        {"bmp_8bit_v5.bmp", kOpaque},
        {"tga_t1_bottom.tga", kOpaque},
        {"tga_t1_top.tga", kOpaque},
        {"tga_t2_bottom.tga", kOpaque},
        {"tga_t2_top.tga", kOpaque},
        {"tga_t2_32_bottom.tga", kAlpha},
        {"tga_t2_32_top.tga", kAlpha},
        {"tga_t9_bottom.tga", kOpaque},
        {"tga_t9_top.tga", kOpaque},
        {"tga_t10_bottom.tga", kOpaque},
        {"tga_t10_top.tga", kOpaque},
        {"tga_16bit_top.tga", kNative555},
        {"tga_right_to_left.tga", kOpaque},
        {"dds_argb.dds", kAlpha},
        {"dds_xrgb.dds", kOpaque},
        // PIL reads none of these: the pictures they were made from stand in.
        {"dds_fourcc23.dds", kNative565, "src_rgba.png"},
        {"dds_fourcc25.dds", {{5, 5, 5}, false, AlphaFrom::Channel, 1}, "src_rgba.png"},
        {"dds_fourcc26.dds", {{4, 4, 4}, false, AlphaFrom::Channel, 4}, "src_rgba.png"},
        {"dds_fourcc27.dds", kNative332, "src_rgba.png"},
        {"dds_fourcc29.dds", {{3, 3, 2}, false, AlphaFrom::Channel, 8}, "src_rgba.png"},
        {"dds_fourcc32.dds", kAlpha, "src_rgba.png"},
        {"dds_fourcc21.dds", kAlpha, "src_rgba.png"},
        {"bgra_8.bgra", kAlpha, "src_rgba.png"},
        {"bgra_16.bgra", kAlpha, "src_rgba.png"},
        // Pictures of other sizes made by other programs.
        {"debian/test-image.png", kAlpha},
        {"debian/dpi.jpeg", kOpaque},
        {"debian/icc-profile.jpeg", kOpaque},
        {"debian/test-images/randomly-modified/valid.1.bmp", kOpaque},
        {"debian/test-images/randomly-modified/valid.1.png", kAlpha},
    };
    return cases;
}

using PixelAt = std::function<SourcePixel(int, int)>;

// Draws a graph at (x, y) and puts the same draw of its w x h pixels into
// the model.
void DrawBoth(ScreenModel& model, int graph, int x, int y, int w, int h, const PixelAt& source, bool trans,
              uint32_t key = 0) {
    ASSERT_NE(graph, -1);
    ASSERT_EQ(DrawGraph(x, y, graph, trans ? 1 : 0), 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) model.Draw(x + i, y + j, source(i, j), trans, key);
}

// Draws the picture five times: whole at (0, 0); as 3 x 2 cells of a
// divided set put back at (w + 2, 0); mirrored at (0, h + 2); as mirrored
// cells at (w + 2, h + 2), each at the place in the mirrored picture it
// was cut from; loaded, drawn and deleted in one call at (2w + 4, 0).
// Every graph keyed by its picture's corner colour.
void DrawAllFour(const std::string& name, const Rgba& ref, const PictureRule& rule, ScreenModel& model) {
    const int w = ref.width, h = ref.height, cw = w / 3, ch = h / 2;
    for (int mirror = 0; mirror < 2; ++mirror) {
        const int top = mirror ? h + 2 : 0;
        const PixelAt picture = [&](int x, int y) { return PicturePixel(ref, rule, mirror ? w - 1 - x : x, y); };
        const uint32_t key = model.KeyFor(picture(0, 0));
        DrawBoth(model, mirror ? LoadFileIntoReverseGraph(name.c_str()) : LoadFileIntoGraph(name.c_str()), 0, top, w, h,
                 picture, true, key);
        int cells[6];
        ASSERT_EQ((mirror ? LoadFileIntoReverseDivGraph : LoadFileIntoDivGraph)(name.c_str(), 6, 3, 2, cw, ch, cells),
                  0);
        for (int i = 0; i < 6; ++i) {
            // A mirrored set numbers its columns from the right.
            const int x = (mirror ? 2 - i % 3 : i % 3) * cw, y = i / 3 * ch;
            DrawBoth(
                model, cells[i], w + 2 + x, top + y, cw, ch, [&](int i2, int j2) { return picture(x + i2, y + j2); },
                true, key);
        }
    }
    ASSERT_EQ(LoadAndDrawGraph(2 * w + 4, 0, name.c_str(), 1), 0);
    const PixelAt picture = [&](int x, int y) { return PicturePixel(ref, rule, x, y); };
    const uint32_t key = model.KeyFor(picture(0, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) model.Draw(2 * w + 4 + x, y, picture(x, y), true, key);
}

}  // namespace

TEST_F(ScreenImages, EveryKindDrawnMatchesTheReferenceAtEveryDepth) {
    const std::vector<Case>& cases = Cases();
    std::vector<std::string> references;
    for (const Case& c : cases) {
        ASSERT_TRUE(PictureThere(PicturePath(c.file)));
        references.push_back(PicturePath(c.reference ? c.reference : c.file));
    }
    const std::vector<Rgba> refs = ReferenceDecode(references);
    for (const Layout& layout : {kScreen32, kScreen565, kScreen8}) {
        SCOPED_TRACE(layout.bits);
        Start(layout.bits);
        SetTransColorFromCornerFlag(1);
        std::vector<uint32_t> palette(256);
        for (int i = 0; i < 256 && layout.bits == 8; ++i) {
            int r = 0, g = 0, b = 0;
            GetPaletteEntry(i, &r, &g, &b);
            palette[size_t(i)] = uint32_t(r << 16 | g << 8 | b);
        }
        std::vector<ScreenModel> models;
        std::vector<std::string> shots;
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].file);
            ASSERT_TRUE(refs[i].ok);
            // Under a name of another extension: the readers go by content.
            const std::string name = "picture" + std::to_string(i) + ".dat";
            WriteFileBytes(dir_ + "/" + name, ReadFileBytes(PicturePath(cases[i].file)));
            models.emplace_back(layout, std::max(kBackWidth, 3 * refs[i].width + 4),
                                std::max(kBackHeight, 2 * refs[i].height + 2));
            models.back().SetPalette(palette);
            DrawBackground(models.back());
            DrawAllFour(name, refs[i], cases[i].rule, models.back());
            if (HasFatalFailure()) return;
            shots.push_back(dir_ + "/shot" + std::to_string(i) + ".bmp");
            ASSERT_EQ(SaveDrawScreenToBmp(0, 0, models.back().Width(), models.back().Height(), shots.back().c_str()),
                      0);
            DeleteAllGraphHandles(0);
        }
        const std::vector<Rgba> saved = ReferenceDecode(shots);
        for (size_t i = 0; i < cases.size(); ++i) {
            // A channel that differs by one before the screen narrows it may
            // land one step of the narrow channel away.
            const int tolerance = cases[i].tolerance * (layout.bits == 16 ? 8 : 1);
            EXPECT_EQ(models[i].CompareShot(saved[i], tolerance), "") << cases[i].file;
        }
        ShutDownLibrary();
        started_ = false;
    }
}

TEST_F(ScreenImages, RefusedAndDamagedFilesGiveNoGraph) {
    Start(32);
    // Grey TGA types are not among the types read.
    for (const char* file : {"tga_t3_top.tga", "tga_t3_bottom.tga", "tga_t11_top.tga", "tga_t11_bottom.tga"}) {
        SCOPED_TRACE(file);
        WriteFileBytes(dir_ + "/grey.tga", ReadFileBytes(Fixture(file)));
        EXPECT_EQ(LoadFileIntoGraph("grey.tga"), -1);
        int cells[2] = {0, 0};
        EXPECT_EQ(LoadFileIntoDivGraph("grey.tga", 2, 2, 1, 2, 2, cells), -1);
    }
    EXPECT_NE(Log().find("右記のグラフィックファイルのロードに失敗しました：grey.tga"), std::string::npos);
    // Debian's damaged pictures: a graph only of a whole picture, never a crash.
    const std::string base = PixbufTestImage("test-images/");
    for (const char* name :
         {"fail/empty-file.tga", "fail/invalid.1.png", "fail/invalid.1.bmp", "fail/bug776694.bmp", "fail/bug777315.bmp",
          "fail/overflow.tga", "fail/DoS.tga", "fail/bug793470-crasher.png", "fail/CVE-2017-2862.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(PictureThere(base + name, true));
        EXPECT_EQ(LoadFileIntoGraph((base + name).c_str()), -1);
    }
    std::vector<std::string> damaged, modified;
    ASSERT_TRUE(PixbufTestFolder("test-images/fail", &damaged));
    ASSERT_TRUE(PixbufTestFolder("test-images/randomly-modified", &modified));
    damaged.insert(damaged.end(), modified.begin(), modified.end());
    for (const std::string& file : damaged) {
        SCOPED_TRACE(file);
        int graph = LoadFileIntoGraph(file.c_str());
        if (graph == -1) continue;
        int w = 0, h = 0;
        EXPECT_EQ(QueryGraphSize(graph, &w, &h), 0);
        EXPECT_EQ(DrawGraph(0, 0, graph, 1), 0);
        DeleteGraphHandle(graph, 0);
    }
}

namespace {

// 24-bit rows (blue, green, red) of a reference picture.
std::vector<uint8_t> BgrRows(const Rgba& ref) {
    std::vector<uint8_t> rgb(size_t(ref.width) * ref.height * 3);
    for (size_t i = 0; i < size_t(ref.width) * ref.height; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = ref.bytes[i * 4 + 2 - c];
    return rgb;
}

// Empty when a DIB section holds the reference's pixels in the given
// format (channels narrowed by dropping their low bits).
std::string SectionShows(void* section, const ColorFormat& format, const Rgba& ref) {
    int w = 0, h = 0, bits = 0;
    void* pixels = nullptr;
    if (GetDIBGraphBits(section, &w, &h, &pixels, &bits) != 0) return "no section";
    if (bits != format.BitsPerPixel || w != ref.width || std::abs(h) != ref.height) return "section of another shape";
    const int pitch = (bits * w + 31) / 32 * 4;
    const uint32_t masks[3] = {format.RedMask, format.GreenMask, format.BlueMask};
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = static_cast<uint8_t*>(pixels) + y * pitch + x * (bits / 8);
            const uint32_t v = bits == 16 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16);
            for (int c = 0; c < 3; ++c) {
                int shift = 0, width = 0;
                while (!(masks[c] >> shift & 1)) ++shift;
                while (masks[c] >> (shift + width) & 1) ++width;
                const uint32_t want = ref.bytes[(size_t(y) * w + x) * 4 + c] >> (8 - width);
                if ((v & masks[c]) >> shift != want)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c);
            }
        }
    return "";
}

// 4 x 4 ordered dither of an 8-bit channel down to `bits` bits at (x, y).
int Dithered(int value, int bits, int x, int y) {
    static const int matrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    const int lost = 8 - bits;
    const int threshold = ((1 << lost) * matrix[(y & 3) * 4 + (x & 3)]) >> 4;
    const int v = (value >> lost) + (threshold < (value & ((1 << lost) - 1)) ? 1 : 0);
    return std::min(v, (1 << bits) - 1);
}

}  // namespace

// A picture loaded into a DIB section for a 16-bit target is kept at 24
// bits while 16-bit sections are off or dithering is on (so that a later
// copy can dither from all the bits); a section made from a caller's DIB
// always takes the target.
TEST_F(ScreenImages, SixteenBitDibTargetsFollowTheFlags) {
    Start(16);
    const std::string file = Fixture("src_rgb.png");
    const Rgba ref = ReferenceDecode(file);
    ASSERT_TRUE(ref.ok);
    std::vector<uint8_t> rows = BgrRows(ref);
    BITMAPINFO header[2];
    void* bits = nullptr;
    ASSERT_EQ(RgbBufferToBitmapInfo(header, ref.width, ref.height, 0, rows.data(), &bits), 0);
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    struct {
        int use16, dither;
        const char* source;  // "file", "memory", "pair", "info"
        uint32_t red, green;
        int wantBits;
    } cases[] = {
        {-1, 0, "file", 0xF800, 0x07E0, 16},  // allowed after start-up
        {1, 0, "file", 0xF800, 0x07E0, 16},   {1, 0, "memory", 0x7C00, 0x03E0, 16}, {0, 0, "file", 0xF800, 0x07E0, 24},
        {2, 0, "memory", 0xF800, 0x07E0, 24},  // only 1 switches them on
        {1, 1, "file", 0x7C00, 0x03E0, 24},   {1, 1, "pair", 0xF800, 0x07E0, 24},   {0, 0, "pair", 0xF800, 0x07E0, 24},
        {1, 0, "pair", 0xF800, 0x07E0, 16},   {0, 1, "info", 0xF800, 0x07E0, 16},   {1, 0, "info", 0x7C00, 0x03E0, 16},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " use16 " + std::to_string(c.use16) + " dither " +
                     std::to_string(c.dither) + " red " + std::to_string(c.red));
        if (c.use16 != -1) SetDIB16BitUseFlag(c.use16);
        ChangeDitherFlag(c.dither);
        ColorFormat target{};
        ColorFormatFromMasks(&target, 16, c.red, c.green, 0x1F, 0);
        void* section = nullptr;
        const std::string source = c.source;
        if (source == "file") section = CreateDIBGraphFromFile(file.c_str(), 0, &target);
        if (source == "memory") section = CreateDIBGraph(nullptr, bytes.data(), int(bytes.size()), 1, 0, &target);
        if (source == "pair") {
            ASSERT_EQ(CreateDIBGraphPairFromFile(file.c_str(), &section, nullptr, 0, &target), 0);
        }
        if (source == "info") section = CreateDIBGraphFromBitmapInfo(header, bits, 0, &target);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(target.BitsPerPixel, c.wantBits);
        EXPECT_EQ(target.RedMask, c.wantBits == 24 ? 0xFF0000u : c.red);
        EXPECT_EQ(SectionShows(section, target, ref), "");
        DeleteDIBGraph(section);
    }
    std::free(bits);
}

// Dithering applies where a DIB section is copied into a graph of fewer
// bits, not where a decoded picture is.
TEST_F(ScreenImages, DitherFlagReachesBitmapCopiesOnly) {
    Start(16);
    const std::string file = Fixture("src_rgb.png");
    const Rgba ref = ReferenceDecode(file);
    ASSERT_TRUE(ref.ok);
    const int w = ref.width, h = ref.height;
    ScreenModel model(kScreen565, kBackWidth, kBackHeight);
    DrawBackground(model);
    const PixelAt picture = [&](int x, int y) { return PicturePixel(ref, kOpaque, x, y); };
    const PixelAt dithered = [&](int x, int y) {
        SourcePixel p = picture(x, y);
        for (int c = 0; c < 3; ++c) {
            p.c[c] = Dithered(p.c[c], kScreen565.width[c], x, y);
            p.bits[c] = kScreen565.width[c];
        }
        return p;
    };
    ColorFormat screen{};
    ColorFormatFromMasks(&screen, 16, 0xF800, 0x07E0, 0x001F, 0);
    for (int dither = 0; dither < 2; ++dither) {
        ChangeDitherFlag(dither);
        ColorFormat target = screen;
        void* section = CreateDIBGraphFromFile(file.c_str(), 0, &target);
        ASSERT_NE(section, nullptr);
        int graph = CreateBlankGraph(w, h);
        ASSERT_EQ(BltBitmapToGraph(&target, section, nullptr, nullptr, 0, 0, graph, 0), 0);
        DeleteDIBGraph(section);
        DrawBoth(model, graph, dither * (w + 2), 0, w, h, dither ? dithered : picture, false);
        DrawBoth(model, LoadFileIntoGraph(file.c_str()), dither * (w + 2), h + 2, w, h, picture, false);
    }
    const std::string shot = dir_ + "/dither.bmp";
    ASSERT_EQ(SaveDrawScreenToBmp(0, 0, kBackWidth, kBackHeight, shot.c_str()), 0);
    EXPECT_EQ(model.CompareShot(ReferenceDecode(shot)), "");
}

namespace {

// How the display goes away and comes back.
enum class Loss { FullScreenFocus, WindowDesktopChange };

void LoseTheDisplay(Loss how) {
    if (how == Loss::FullScreenFocus) {
        // The user switches to another program, which takes the display.
        platform::headless::SetFocus(false);
        platform::LoseAllSurfaces();
        platform::headless::SetFocus(true);
    } else {
        platform::ChangeDesktopDisplayMode(platform::DisplayMode{1280, 1024, 32, 60, false});
    }
    PumpMessages();
    PresentScreen();
}

std::vector<uint8_t> g_memoryPicture;
int g_memoryGraph = -1;
int g_handlerCalls = 0;

// A program's own restore handler: refills the graph it made from memory.
void RefillMemoryGraph() {
    ++g_handlerCalls;
    RecreateGraphFromImageBuffer(g_memoryPicture.data(), int(g_memoryPicture.size()), g_memoryGraph, nullptr, 0, 0, 0);
}

}  // namespace

// Graphs loaded from files, whole, divided, mirrored, from another data
// directory and derived from them, come back pixel for pixel after the
// display is lost and regained, whichever way it happens; a graph made
// from memory comes back only through a handler of the program's own.
TEST_F(ScreenImages, GraphsComeBackAfterTheDisplayIsLost) {
    for (Loss how : {Loss::FullScreenFocus, Loss::WindowDesktopChange}) {
        SCOPED_TRACE(how == Loss::FullScreenFocus ? "full screen" : "window");
        Start(32, how == Loss::WindowDesktopChange);
        WriteFileBytes(dir_ + "/a.png", ReadFileBytes(Fixture("src_rgba.png")));
        WriteFileBytes(dir_ + "/cells.bmp", ReadFileBytes(Fixture("bmp_8bit.bmp")));
        mkdir((dir_ + "/sub").c_str(), 0755);
        WriteFileBytes(dir_ + "/sub/other.tga", ReadFileBytes(Fixture("tga_t10_bottom.tga")));
        const std::vector<Rgba> refs = ReferenceDecode(
            {Fixture("src_rgba.png"), Fixture("bmp_8bit.bmp"), Fixture("tga_t10_bottom.tga"), Fixture("jpeg_rgb.jpg")});
        const Rgba &rgba = refs[0], &cellsRef = refs[1], &tga = refs[2], &jpeg = refs[3];
        const int w = rgba.width, h = rgba.height;

        int whole = LoadFileIntoGraph("a.png");
        int mirrored = LoadFileIntoReverseGraph("a.png");
        int cells[6], mirroredCells[6];
        ASSERT_EQ(LoadFileIntoDivGraph("cells.bmp", 6, 3, 2, 4, 3, cells), 0);
        ASSERT_EQ(LoadFileIntoReverseDivGraph("a.png", 6, 3, 2, 4, 3, mirroredCells), 0);
        SetDataDirectory((dir_ + "/sub").c_str());
        int other = LoadFileIntoGraph("other.tga");
        SetDataDirectory(dir_.c_str());
        int derived = DeriveGraph(3, 2, 6, 4, other);
        g_memoryPicture = ReadFileBytes(Fixture("jpeg_rgb.jpg"));
        g_memoryGraph =
            CreateGraphFromImageBuffer(g_memoryPicture.data(), int(g_memoryPicture.size()), nullptr, 0, 1, 0);
        ASSERT_NE(g_memoryGraph, -1);

        // Lost once with the default handler, once with the program's own,
        // and once more after going back to the default.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            g_handlerCalls = 0;
            SetGraphRestoreHandler(round == 1 ? RefillMemoryGraph : nullptr);
            LoseTheDisplay(how);
            EXPECT_EQ(g_handlerCalls, round == 1 ? 1 : 0);
            const std::string shot = dir_ + "/restored" + std::to_string(round) + ".bmp";
            // The memory graph shows its picture only when the handler refilled it.
            ScreenModel memory(kScreen32, w, h);
            DrawBoth(
                memory, g_memoryGraph, 0, 0, w, h, [&](int x, int y) { return PicturePixel(jpeg, kOpaque, x, y); },
                false);
            ASSERT_EQ(SaveDrawScreenToBmp(0, 0, w, h, shot.c_str()), 0);
            EXPECT_EQ(memory.CompareShot(ReferenceDecode(shot)) == "", round == 1) << "memory graph";
            if (round == 1) continue;  // the file graphs wait for the default handler

            char directory[261] = {};
            GetDataDirectory(directory);
            EXPECT_EQ(std::string(directory), dir_);

            ScreenModel model(kScreen32, kBackWidth, kBackHeight);
            DrawBackground(model);
            const PixelAt a = [&](int x, int y) { return PicturePixel(rgba, kAlpha, x, y); };
            const PixelAt aMirrored = [&](int x, int y) { return a(w - 1 - x, y); };
            DrawBoth(model, whole, 0, 0, w, h, a, false);
            DrawBoth(model, mirrored, w + 2, 0, w, h, aMirrored, false);
            for (int i = 0; i < 6; ++i) {
                const int x = i % 3 * 4, y = i / 3 * 3, mx = (2 - i % 3) * 4;
                DrawBoth(
                    model, cells[i], x, h + 2 + y, 4, 3,
                    [&](int i2, int j2) { return PicturePixel(cellsRef, kOpaque, x + i2, y + j2); }, false);
                DrawBoth(
                    model, mirroredCells[i], w + 2 + mx, h + 2 + y, 4, 3,
                    [&](int i2, int j2) { return aMirrored(mx + i2, y + j2); }, false);
            }
            DrawBoth(
                model, other, 2 * w + 4, 0, w, h, [&](int x, int y) { return PicturePixel(tga, kOpaque, x, y); },
                false);
            DrawBoth(
                model, derived, 2 * w + 4, h + 2, 6, 4,
                [&](int x, int y) { return PicturePixel(tga, kOpaque, 3 + x, 2 + y); }, false);
            ASSERT_EQ(SaveDrawScreenToBmp(0, 0, kBackWidth, kBackHeight, shot.c_str()), 0);
            EXPECT_EQ(model.CompareShot(ReferenceDecode(shot)), "");
        }
        EXPECT_EQ(CountOf(Log(), "グラフィックを復帰します"), 2);
        ShutDownLibrary();
        started_ = false;
    }
}
