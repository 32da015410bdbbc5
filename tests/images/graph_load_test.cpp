// Graphs from files and memory on the headless host: loads, divided sets,
// reloads, derived graphs, transparent colours, and the restore after
// surface loss, pixel for pixel against PIL's decoding of the same files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "graphics/graph_create.h"
#include "graphics/graph_table.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_load.h"
#include "graphics/image_part.h"
#include "graphics/surface_data.h"
#include "image_test_support.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

using namespace imgtest;

namespace {

// The library started full screen at 32 bits in a fresh working directory
// that holds copies of the fixtures the test names.
class GraphLoad : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (HasFatalFailure()) return;
        platform::ResetDisplayDevice();
        platform::headless::SetDesktop(1024, 768, 32);
        ChangeUse3DFlag(0);  // graphs are read as the software path stores them
        ChangeWindowMode(0);
        RequestScreenMode(640, 480, 32, 0);
        ASSERT_EQ(StartUpLibrary(), 0);
    }
    void TearDown() override {
        ShutDownLibrary();
        platform::ResetDisplayDevice();
        TempDirTest::TearDown();
    }
    // Copies a fixture into the working directory under `name`.
    std::string Put(const std::string& fixture, const std::string& name) {
        WriteFileBytes(dir_ + "/" + name, ReadFileBytes(Fixture(fixture)));
        return name;
    }
};

// A graph's pixel as 0xRRGGBB, read from its part's place in its surface
// (32 bits per pixel).
uint32_t Pixel(int graph, int x, int y) {
    GraphRecord* r = GetGraphRecord(graph);
    ImagePart* part = r ? GetImagePartRecord(r->StorageHandles[0]) : nullptr;
    int pitch = 0;
    void* bits = nullptr;
    if (!part || LockSurfaceData(part->Surface, &pitch, &bits) != 0) return 0xDEADBEEF;
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(bits) + (part->YInSurface + y) * pitch + (part->XInSurface + x) * 4, 4);
    UnlockSurfaceData(part->Surface);
    return v & 0xFFFFFF;
}

uint32_t RefPixel(const Rgba& ref, int x, int y) {
    const uint8_t* p = &ref.bytes[(size_t(y) * ref.width + x) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Empty when the graph shows the reference's rectangle at (sx, sy),
// mirrored when asked.
std::string ShowsReference(int graph, const Rgba& ref, int sx, int sy, int w, int h, bool mirror = false) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t want = RefPixel(ref, mirror ? sx + w - 1 - x : sx + x, sy + y);
            uint32_t got = Pixel(graph, x, y);
            if (got != want) {
                std::ostringstream o;
                o << "graph pixel " << x << "," << y << ": " << std::hex << got << " against " << want;
                return o.str();
            }
        }
    return "";
}

}  // namespace

TEST_F(GraphLoad, FilesOfEveryReaderBecomeGraphsOfTheirPixels) {
    for (const char* file : {"bmp_8bit.bmp", "bmp_rle4.bmp", "png_palette_trns.png", "jpeg_rgb.jpg",
                             "tga_t10_bottom.tga", "dds_xrgb.dds"}) {
        SCOPED_TRACE(file);
        const std::string name = Put(file, file);
        int graph = LoadFileIntoGraph(name.c_str());
        ASSERT_NE(graph, -1);
        Rgba ref = ReferenceDecode(dir_ + "/" + name);
        if (std::string(file) == "bmp_rle4.bmp") ref = ReferenceDecode(Fixture("src_16.png"));
        int w = 0, h = 0;
        ASSERT_EQ(QueryGraphSize(graph, &w, &h), 0);
        EXPECT_EQ(w, ref.width);
        EXPECT_EQ(h, ref.height);
        EXPECT_EQ(ShowsReference(graph, ref, 0, 0, w, h), "");
        std::string stored, directory;
        ASSERT_TRUE(GetGraphLoadOrigin(graph, &stored, &directory));
        EXPECT_EQ(stored, name);
    }
    // A picture with alpha gives a graph with an alpha channel.
    int graph = LoadFileIntoGraph(Put("src_rgba.png", "a.png").c_str());
    ASSERT_NE(graph, -1);
    EXPECT_EQ(GetGraphRecord(graph)->AlphaChFlag, 1);
    graph = LoadFileIntoGraph(Put("src_rgb.png", "b.png").c_str());
    EXPECT_EQ(GetGraphRecord(graph)->AlphaChFlag, 0);
}

TEST_F(GraphLoad, MirroredLoadAndMissingFile) {
    const std::string name = Put("bmp_24bit.bmp", "face.bmp");
    int graph = LoadFileIntoReverseGraph(name.c_str());
    ASSERT_NE(graph, -1);
    Rgba ref = ReferenceDecode(dir_ + "/" + name);
    EXPECT_EQ(ShowsReference(graph, ref, 0, 0, 13, 7, true), "");
    EXPECT_EQ(GetGraphRecord(graph)->ReverseFlag, 1);

    EXPECT_EQ(LoadFileIntoGraph("nothing-here.png"), -1);
    EXPECT_NE(Log().find("グラフィックファイル nothing-here.png がありません"), std::string::npos);
}

TEST_F(GraphLoad, DividedSetsTakeTheirCells) {
    const std::string name = Put("bmp_24bit.bmp", "cells.bmp");
    Rgba ref = ReferenceDecode(dir_ + "/" + name);
    int handles[6];
    // 6 cells of 4 x 3, three to a row: the picture (13 x 7) has room.
    ASSERT_EQ(LoadFileIntoDivGraph(name.c_str(), 6, 3, 2, 4, 3, handles), 0);
    for (int i = 0; i < 6; ++i) {
        GraphRecord* r = GetGraphRecord(handles[i]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->SourceX, 4 * (i % 3));
        EXPECT_EQ(r->SourceY, 3 * (i / 3));
        EXPECT_EQ(ShowsReference(handles[i], ref, 4 * (i % 3), 3 * (i / 3), 4, 3), "") << i;
    }
    // Mirrored: each graph shows its own cell mirrored; the columns'
    // places in the mirrored picture run the other way.
    int mirrored[6];
    ASSERT_EQ(LoadFileIntoReverseDivGraph(name.c_str(), 6, 3, 2, 4, 3, mirrored), 0);
    const int width = 13;
    for (int i = 0; i < 6; ++i) {
        GraphRecord* r = GetGraphRecord(mirrored[i]);
        EXPECT_EQ(r->SourceX, 4 * (2 - i % 3));
        // The mirrored picture's cell at SourceX is the original's columns
        // width - SourceX - 4 .. width - SourceX - 1, reversed.
        EXPECT_EQ(ShowsReference(mirrored[i], ref, width - r->SourceX - 4, 3 * (i / 3), 4, 3, true), "") << i;
    }
}

TEST_F(GraphLoad, DivisionsThatDoNotFitAreRefused) {
    const std::string name = Put("bmp_24bit.bmp", "cells.bmp");
    int handles[8];
    for (int i = 0; i < 8; ++i) handles[i] = 12345;
    struct {
        int count, xCount, yCount, width, height;
    } cases[] = {{0, 2, 2, 2, 2}, {-1, 2, 2, 2, 2}, {5, 2, 2, 2, 2}, {4, 0, 2, 2, 2},
                 {4, 2, 2, 0, 2}, {4, 2, 2, 7, 2},  {4, 2, 2, 2, 4}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.count * 10000 + c.xCount * 1000 + c.yCount * 100 + c.width * 10 + c.height);
        EXPECT_EQ(LoadFileIntoDivGraph(name.c_str(), c.count, c.xCount, c.yCount, c.width, c.height, handles), -1);
    }
    EXPECT_NE(Log().find("指定のサイズで分割できません in CreateMovraDivGraph"), std::string::npos);
    int graph = LoadFileIntoGraph(name.c_str());
    EXPECT_EQ(ReloadDivGraph(name.c_str(), 0, 1, 1, 2, 2, &graph, 0), -1);
    EXPECT_EQ(ReloadDivGraph(name.c_str(), 1, 1, 1, 20, 2, &graph, 0), -1);
    EXPECT_NE(Log().find("指定のサイズで分割できません cells.bmp in ReloadDivGraph"), std::string::npos);
}

TEST_F(GraphLoad, ReloadKeepsTheGraphUnlessTheSizeDiffers) {
    const std::string a = Put("bmp_24bit.bmp", "a.bmp");
    Put("bmp_8bit.bmp", "b.bmp");
    Put("png_grey.png", "c.png");
    Put("bmp_1bit.bmp", "wide.bmp");
    int graph = LoadFileIntoGraph(a.c_str());
    ASSERT_EQ(ReloadFileIntoGraph("b.bmp", graph, 0), graph);
    EXPECT_EQ(ShowsReference(graph, ReferenceDecode(dir_ + "/b.bmp"), 0, 0, 13, 7), "");
    std::string file, directory;
    ASSERT_TRUE(GetGraphLoadOrigin(graph, &file, &directory));
    EXPECT_EQ(file, "b.bmp");
    // A picture of another size is refused and the graph keeps its pixels.
    int big = LoadFileIntoGraph(Put("src_rgba.png", "big.png").c_str());
    ASSERT_NE(big, -1);
    std::vector<uint8_t> tiny = ReadFileBytes(Fixture("bgra_8.bgra"));
    tiny[8] = 2, tiny[12] = 2;  // a 2 x 2 picture
    tiny.resize(16 + 16);
    WriteFileBytes(dir_ + "/tiny.bgra", tiny);
    EXPECT_EQ(ReloadFileIntoGraph("tiny.bgra", graph, 0), -1);
    EXPECT_NE(Log().find("右記のグラフィックファイルのリロードでグラフィックのサイズが違いました：tiny.bgra"),
              std::string::npos);
    EXPECT_EQ(ShowsReference(graph, ReferenceDecode(dir_ + "/b.bmp"), 0, 0, 13, 7), "");
    EXPECT_EQ(ReloadFileIntoGraph("none.bmp", graph, 0), -1);
    // A divided reload accepts a picture larger than the division.
    int handles[2];
    ASSERT_EQ(LoadFileIntoDivGraph(a.c_str(), 2, 2, 1, 3, 3, handles), 0);
    EXPECT_EQ(ReloadDivGraph("b.bmp", 2, 2, 1, 3, 3, handles, 0), 0);
    EXPECT_EQ(ShowsReference(handles[1], ReferenceDecode(dir_ + "/b.bmp"), 3, 0, 3, 3), "");
}

TEST_F(GraphLoad, TransparentColourFromTheCorner) {
    ChangeTransparentColor(0, 0, 255);
    SetTransColorFromCornerFlag(1);
    // A picture whose top-left pixel is pure red.
    uint8_t file[16 + 8] = {'B', 'G', 'R', 'A', 8, 8, 8, 8, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 255, 255, 1, 2, 3, 255};
    WriteFileBytes(dir_ + "/red.bgra", std::vector<uint8_t>(file, file + sizeof file));
    int graph = LoadFileIntoGraph("red.bgra");
    ASSERT_NE(graph, -1);
    ImagePart* part = GetImagePartRecord(GetGraphRecord(graph)->StorageHandles[0]);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(GetSurfaceData(part->Surface)->ColorKey, 0xFF0000u);
    int r = 0, g = 0, b = 0;
    GetTransparentColor(&r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 255);  // the new-graph colour is back
    int fromMemory = CreateGraphFromImageBuffer(file, sizeof file, nullptr, 0, 1, 0);
    EXPECT_NE(fromMemory, -1);
    GetTransparentColor(&r, &g, &b);
    EXPECT_EQ(b, 255);
    SetTransColorFromCornerFlag(0);
}

TEST_F(GraphLoad, DerivedGraphs) {
    int parent = LoadFileIntoGraph(Put("bmp_24bit.bmp", "p.bmp").c_str());
    Rgba ref = ReferenceDecode(dir_ + "/p.bmp");
    EXPECT_EQ(DeriveGraph(13, 0, 2, 2, parent), -1);
    EXPECT_EQ(DeriveGraph(0, 7, 2, 2, parent), -1);
    EXPECT_EQ(DeriveGraph(-1, 0, 2, 2, parent), -1);
    EXPECT_EQ(DeriveGraph(0, -2, 2, 2, parent), -1);
    int child = DeriveGraph(10, 5, 8, 8, parent);
    ASSERT_NE(child, -1);
    int w = 0, h = 0;
    QueryGraphSize(child, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(ShowsReference(child, ref, 10, 5, 3, 2), "");
    EXPECT_EQ(GetGraphRecord(child)->SourceX, 10);
}

TEST_F(GraphLoad, MemoryPicturesAndRgbRows) {
    std::vector<uint8_t> png = ReadFileBytes(Fixture("src_rgba.png"));
    int graph = CreateGraphFromImageBuffer(png.data(), int(png.size()), nullptr, 0, 1, 0);
    ASSERT_NE(graph, -1);
    EXPECT_EQ(GetGraphRecord(graph)->AlphaChFlag, 1);
    EXPECT_EQ(GetGraphRecord(graph)->FileName[0], '\0');
    // An alpha block that does not decode is ignored; one of another size fails.
    EXPECT_NE(CreateGraphFromImageBuffer(png.data(), int(png.size()), png.data(), 5, 1, 0), -1);
    std::vector<uint8_t> other = ReadFileBytes(Fixture("bmp_mask_all_ones.bmp"));
    EXPECT_EQ(CreateGraphFromImageBuffer(png.data(), int(png.size()), other.data(), int(other.size()), 1, 0), -1);

    // Rows of 5 pixels with pitches 15 (copied into 16-byte rows), 16 (used
    // in place) and 24 (longer than a row: only the row's bytes are taken).
    for (int pitch : {15, 16, 24}) {
        SCOPED_TRACE(pitch);
        std::vector<uint8_t> rgb(size_t(pitch) * 2, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) {
                rgb[y * pitch + 3 * x] = uint8_t(10 * x + y);   // blue
                rgb[y * pitch + 3 * x + 2] = uint8_t(200 - x);  // red
            }
        int g = CreateGraphFromRgbBuffer(5, 2, pitch, rgb.data(), nullptr, -1);
        ASSERT_NE(g, -1);
        EXPECT_EQ(Pixel(g, 4, 1), uint32_t(196) << 16 | 41u);
        EXPECT_EQ(CreateGraphFromRgbBuffer(5, 2, pitch, rgb.data(), nullptr, g), 0);
    }
    BITMAPINFO header[2];
    void* bits = nullptr;
    std::vector<uint8_t> rows(24 * 2, 7);
    ASSERT_EQ(RgbBufferToBitmapInfo(header, 5, 2, 24, rows.data(), &bits), 0);
    EXPECT_EQ(header->bmiHeader.biHeight, -2);
    EXPECT_EQ(static_cast<uint8_t*>(bits)[15], 7);
    std::free(bits);
}

TEST_F(GraphLoad, SurfaceLossBringsBackEveryGraphFromItsFile) {
    const std::string cells = Put("src_rgba.png", "cells.png");
    const std::string single = Put("jpeg_rgb.jpg", "single.jpg");
    const std::string longName = std::string(70, 'n') + ".bmp";
    Put("bmp_8bit.bmp", longName);
    mkdir((dir_ + "/sub").c_str(), 0755);
    Put("tga_t9_top.tga", "sub/in-sub.tga");
    const std::string gone = Put("bmp_4bit.bmp", "gone.bmp");

    int divided[42];
    ASSERT_EQ(LoadFileIntoDivGraph(cells.c_str(), 42, 13, 4, 1, 1, divided), 0);  // 42 one-pixel cells
    int one = LoadFileIntoGraph(single.c_str());
    int mirrored = LoadFileIntoReverseGraph(single.c_str());
    int longOne = LoadFileIntoGraph(longName.c_str());
    SetDataDirectory((dir_ + "/sub").c_str());
    int inSub = LoadFileIntoGraph("in-sub.tga");
    SetDataDirectory(dir_.c_str());
    int parent = LoadFileIntoGraph(single.c_str());
    int derived = DeriveGraph(4, 2, 5, 3, parent);
    int deleted = LoadFileIntoGraph(gone.c_str());
    std::vector<uint8_t> png = ReadFileBytes(Fixture("src_rgb.png"));
    int fromMemory = CreateGraphFromImageBuffer(png.data(), int(png.size()), nullptr, 0, 1, 0);
    for (int g : {one, mirrored, longOne, inSub, parent, derived, deleted, fromMemory}) ASSERT_NE(g, -1);

    std::remove((dir_ + "/" + gone).c_str());
    SetDataDirectory("/tmp");
    const std::string logBefore = Log();
    platform::LoseAllSurfaces();
    RestoreAllGraphHandles();
    MarkGraphsLostAndRestore();
    const std::string log = Log().substr(logBefore.size());

    Rgba rgba = ReferenceDecode(dir_ + "/" + cells);
    for (int i = 0; i < 42; ++i) {
        EXPECT_EQ(ShowsReference(divided[i], rgba, i % 13, i / 13, 1, 1), "") << i;
        EXPECT_EQ(GetGraphRecord(divided[i])->LostFlag, 0);
    }
    Rgba jpeg = ReferenceDecode(dir_ + "/" + single);
    EXPECT_EQ(ShowsReference(one, jpeg, 0, 0, 13, 7), "");
    EXPECT_EQ(ShowsReference(mirrored, jpeg, 0, 0, 13, 7, true), "");
    EXPECT_EQ(ShowsReference(parent, jpeg, 0, 0, 13, 7), "");  // the derived graph did not cover its corner
    EXPECT_EQ(ShowsReference(derived, jpeg, 4, 2, 5, 3), "");
    EXPECT_EQ(ShowsReference(longOne, ReferenceDecode(dir_ + "/" + longName), 0, 0, 13, 7), "");
    EXPECT_EQ(ShowsReference(inSub, ReferenceDecode(dir_ + "/sub/in-sub.tga"), 0, 0, 13, 7), "");
    // What could not come back says so.
    EXPECT_EQ(GetGraphRecord(deleted)->LostFlag, 1);
    EXPECT_EQ(GetGraphRecord(fromMemory)->LostFlag, 1);
    // The loss was real: what no file brings back is gone.
    EXPECT_NE(ShowsReference(fromMemory, ReferenceDecode(Fixture("src_rgb.png")), 0, 0, 13, 7), "");
    EXPECT_EQ(GetGraphRecord(one)->LostFlag, 0);

    EXPECT_EQ(CountOf(log, "グラフィックを復帰します"), 1);
    EXPECT_EQ(CountOf(log, "ファイル:cells.png をロードします"), 1);   // one decode for 42 graphs
    EXPECT_EQ(CountOf(log, "ファイル:single.jpg をロードします"), 3);  // plain, mirrored, plain again
    EXPECT_EQ(CountOf(log, "ファイル:gone.bmp がロードできませんでした"), 1);
    char directory[261] = {};
    GetDataDirectory(directory);
    EXPECT_STREQ(directory, "/tmp");
}
