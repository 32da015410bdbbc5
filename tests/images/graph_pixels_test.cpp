// What a program finds in a graph loaded from a file when it locks it: on
// 24- and 32-bit screens every kind of picture holds PIL's B, G, R (and a
// fourth byte of 0 at 32 bits, since colour keys compare the whole pixel),
// and the graph's alpha plane holds PIL's alpha, a grey picture's level or
// its alpha file's. A JPEG graph keyed on black shows the background
// wherever PIL decodes black.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/surface_data.h"
#include "image_test_support.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

using namespace imgtest;

namespace {

enum class Alpha { None, Channel, Grey, File };

struct Case {
    std::string file;  // in the working directory
    Alpha alpha;
    int tolerance = 0;  // per channel, where our colour arithmetic is not PIL's
};

// The library full screen at the parameter's depth in a working directory
// holding the fixtures and the wider pictures PIL writes there (wide
// enough that whole groups of pixels are finished at once).
class LoadedPixels : public TempDirTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string make =
            "/usr/bin/python3 -c \"from PIL import Image\n"
            "im = Image.new('RGBA', (37, 6))\n"
            "im.putdata([((x * 7 + y * 40) % 256, (x * 13) % 256, (y * 50 + x) % 256, (x * 29 + y * 3) % 256)"
            " for y in range(6) for x in range(37)])\n"
            "im.save('wide_rgba.png')\n"
            "im.convert('RGB').save('wide.png')\n"
            "im.convert('RGB').save('wide.jpg', quality=90)\n"
            "im.convert('L').save('wide_grey.png')\n"
            "im.convert('L').save('wide_grey.jpg', quality=90)\n"
            "im.getchannel('A').save('wide_a.png')\n"
            "im.getchannel('A').save('wide_a.jpg', format='PNG')\n"
            "key = Image.new('RGB', (48, 16), (0, 0, 0))\n"
            "key.paste((200, 120, 40), (16, 0, 32, 16))\n"
            "key.paste((30, 90, 220), (32, 8, 48, 16))\n"
            "key.save('keyed.jpg', quality=95, subsampling=0)\"";
        ASSERT_EQ(std::system(make.c_str()), 0);
        platform::ResetDisplayDevice();
        platform::headless::SetDesktop(1024, 768, 32);
        ChangeUse3DFlag(0);  // graphs are read as the software path stores them
        ChangeWindowMode(0);
        // The first set-up refuses 24 bits; a program asks for them afterwards.
        RequestScreenMode(640, 480, 32, 0);
        ASSERT_EQ(StartUpLibrary(), 0);
        started_ = true;
        if (GetParam() == 24) RequestScreenMode(640, 480, 24, -1);
        ASSERT_EQ(GetScreenBitsPerPixel(), GetParam());
    }
    void TearDown() override {
        if (started_) ShutDownLibrary();
        platform::ResetDisplayDevice();
        TempDirTest::TearDown();
    }
    std::string Put(const std::string& fixture) {
        WriteFileBytes(dir_ + "/" + fixture, ReadFileBytes(Fixture(fixture)));
        return fixture;
    }
    bool started_ = false;
};

// Empty when the graph's locked pixels and alpha plane hold the reference.
std::string Holds(int graph, const Rgba& ref, Alpha alpha, const Rgba& alphaRef, int tolerance) {
    const int bytes = GetScreenBitsPerPixel() / 8;
    int w = 0, h = 0, pitch = 0;
    void* bits = nullptr;
    if (QueryGraphSize(graph, &w, &h) != 0 || w != ref.width || h != ref.height) return "size";
    if (LockGraphPixels(graph, &pitch, &bits) != 0) return "no lock";
    std::string why;
    for (int y = 0; y < h && why.empty(); ++y)
        for (int x = 0; x < w && why.empty(); ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(bits) + size_t(y) * pitch + size_t(x) * bytes;
            const uint8_t* r = &ref.bytes[(size_t(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - r[2 - c]) > tolerance) why = "byte " + std::to_string(c);
            if (bytes == 4 && p[3] != 0) why = "fourth byte " + std::to_string(p[3]);
            if (!why.empty()) why += " of pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    UnlockGraphPixels(graph);
    if (!why.empty()) return why;
    const ImagePart* part = GetImagePartRecord(GetGraphRecord(graph)->StorageHandles[0]);
    const SurfaceData* sd = GetSurfaceData(part->Surface);
    if ((sd->AlphaPlane != nullptr) != (alpha != Alpha::None)) return "alpha plane where none belongs or none";
    for (int y = 0; y < h && alpha != Alpha::None; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t got = sd->AlphaPlane[size_t(part->YInSurface + y) * sd->AlphaPitch + part->XInSurface + x];
            const size_t at = (size_t(y) * w + x) * 4;
            const int want = alpha == Alpha::Channel ? ref.bytes[at + 3]
                             : alpha == Alpha::Grey  ? ref.bytes[at]
                                                     : alphaRef.bytes[at];
            if (std::abs(got - want) > (alpha == Alpha::Grey ? tolerance : 0))
                return "alpha " + std::to_string(got) + " against " + std::to_string(want) + " at " +
                       std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

}  // namespace

TEST_P(LoadedPixels, EveryKindHoldsItsColoursAZeroFourthByteAndItsAlpha) {
    const std::vector<Case> cases = {
        {Put("jpeg_rgb.jpg"), Alpha::None},
        {Put("jpeg_progressive.jpg"), Alpha::None},
        {Put("jpeg_grey.jpg"), Alpha::Grey},
        {Put("jpeg_cmyk.jpg"), Alpha::None, 1},
        {Put("src_rgb.png"), Alpha::None},
        {Put("png_rgb16.png"), Alpha::None},
        {Put("src_rgba.png"), Alpha::Channel},
        {Put("png_grey.png"), Alpha::Grey},
        {Put("png_grey2bit.png"), Alpha::Grey},
        {Put("png_grey_alpha.png"), Alpha::Channel},
        {Put("png_grey_trns.png"), Alpha::Channel},
        {Put("png_palette_trns.png"), Alpha::Channel},
        {Put("png_interlaced.png"), Alpha::Channel},
        {Put("bmp_24bit.bmp"), Alpha::None},
        {"wide_rgba.png", Alpha::Channel},
        {"wide_grey.png", Alpha::Grey},
        {"wide_grey.jpg", Alpha::Grey},
        {"wide.png", Alpha::File},
        {"wide.jpg", Alpha::File},
    };
    std::vector<std::string> files;
    for (const Case& c : cases) files.push_back(dir_ + "/" + c.file);
    files.push_back(dir_ + "/wide_a.png");
    const std::vector<Rgba> refs = ReferenceDecode(files);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        ASSERT_TRUE(refs[i].ok) << "PIL could not read it";
        // "wide.png" and "wide.jpg" find their alpha files "wide_a.png" and
        // "wide_a.jpg", the same PNG.
        const int graph = LoadFileIntoGraph(cases[i].file.c_str());
        ASSERT_NE(graph, -1);
        EXPECT_EQ(Holds(graph, refs[i], cases[i].alpha, refs.back(), cases[i].tolerance), "");
        DeleteGraphNoLog(graph);
    }
}

TEST_P(LoadedPixels, JpegKeyedOnBlackShowsTheBackgroundWherePilDecodesBlack) {
    const Rgba ref = ReferenceDecode(dir_ + "/keyed.jpg");
    ASSERT_TRUE(ref.ok);
    int r = -1, g = -1, b = -1;
    GetTransparentColor(&r, &g, &b);
    ASSERT_EQ(r | g | b, 0);  // black is the transparent colour after start-up
    const int graph = LoadFileIntoGraph("keyed.jpg");
    ASSERT_NE(graph, -1);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    std::vector<uint8_t> green(64 * 32 * 3);
    for (size_t i = 0; i < green.size(); i += 3) green[i] = 30, green[i + 1] = 200, green[i + 2] = 10;
    const int back = CreateGraphFromRgbBuffer(64, 32, 0, green.data(), nullptr, -1);
    ASSERT_NE(back, -1);
    ASSERT_EQ(DrawGraph(0, 0, back, 0), 0);
    ASSERT_EQ(DrawGraph(0, 0, graph, 1), 0);
    const int bytes = GetScreenBitsPerPixel() / 8;
    int pitch = 0, black = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(bits) + size_t(y) * pitch + size_t(x) * bytes;
            const uint8_t* want = &ref.bytes[(size_t(y) * ref.width + x) * 4];
            const bool keyed = (want[0] | want[1] | want[2]) == 0;
            black += keyed;
            const int shown[3] = {p[2], p[1], p[0]};
            const int expected[3] = {keyed ? 10 : want[0], keyed ? 200 : want[1], keyed ? 30 : want[2]};
            for (int c = 0; c < 3; ++c) EXPECT_EQ(shown[c], expected[c]) << x << "," << y << " channel " << c;
        }
    UnlockGraphPixels(-2);
    EXPECT_GT(black, 16 * 16);  // the picture does have black to key
}

INSTANTIATE_TEST_SUITE_P(Depths, LoadedPixels, ::testing::Values(32, 24),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Bits"; });
