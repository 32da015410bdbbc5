// Resources linked in by movra_add_resources (tests/resources/CMakeLists.txt):
// bitmaps drawn from LoadGraphFromBitmapResource against PIL's reading of
// the same files, and the program's icons as the host receives them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics_hooks.h"
#include "movra.h"
#include "platform/host/headless.h"
#include "platform/resource/resource.h"
#include "support/screen_fixture.h"

namespace {

// A picture as PIL read it: width x height pixels, R, G, B, A each.
struct Expected {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Expected ReadExpected(const std::string& file) {
    std::ifstream in(std::string(MOVRA_RESOURCE_FIXTURES) + "/" + file + ".expect", std::ios::binary);
    Expected e;
    in >> e.width >> e.height;
    in.get();
    e.rgba.resize(size_t(e.width) * e.height * 4);
    in.read(reinterpret_cast<char*>(e.rgba.data()), std::streamsize(e.rgba.size()));
    if (!in) e.width = e.height = 0;
    return e;
}

struct LinkedBitmap {
    int id;
    const char* file;
};
// Ids as the build links them (11 was given as 65547).
const LinkedBitmap kBitmaps[] = {
    {1, "bitmap_1.bmp"},          {11, "bitmap_4.bmp"},
    {12, "bitmap_8.bmp"},         {13, "bitmap_8_core.bmp"},
    {14, "bitmap_24.bmp"},        {15, "bitmap_24_top_down.bmp"},
    {16, "bitmap_16_fields.bmp"}, {17, "bitmap_32_fields_v5.bmp"},
};

// Each bitmap drawn side by side on the back buffer of a 32-bit screen, on
// the software path and on the Direct3D path.
class LinkedBitmaps : public screentest::Screen, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkedBitmaps, DrawAsPilReadsTheirFiles) {
    const bool direct3d = GetParam();
    ChangeUse3DFlag(direct3d ? 1 : 0);
    Start(false, 32, 640, 480, 32);
    ASSERT_EQ(CanUseDirect3D(), direct3d ? 1 : 0);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    struct Drawn {
        Expected want;
        int x;
    };
    std::vector<Drawn> drawn;
    int x = 0;
    for (const LinkedBitmap& b : kBitmaps) {
        SCOPED_TRACE(b.file);
        Drawn d{ReadExpected(b.file), x};
        ASSERT_GT(d.want.width, 0);
        const int graph = LoadGraphFromBitmapResource(b.id);
        ASSERT_NE(graph, -1);
        int w = 0, h = 0;
        ASSERT_EQ(QueryGraphSize(graph, &w, &h), 0);
        EXPECT_EQ(w, d.want.width);
        EXPECT_EQ(h, d.want.height);
        ASSERT_EQ(DrawGraph(x, 10, graph, 0), 0);
        drawn.push_back(d);
        x += d.want.width + 2;
    }
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Expected& e = drawn[i].want;
        int wrong = 0;
        for (int y = 0; y < e.height; ++y)
            for (int px = 0; px < e.width; ++px) {
                const uint8_t* got =
                    static_cast<const uint8_t*>(bits) + size_t(10 + y) * pitch + size_t(drawn[i].x + px) * 4;
                const uint8_t* want = &e.rgba[(size_t(y) * e.width + px) * 4];
                if ((got[2] != want[0] || got[1] != want[1] || got[0] != want[2]) && wrong++ == 0)
                    ADD_FAILURE() << kBitmaps[i].file << " pixel " << px << "," << y << ": drawn " << int(got[2]) << ","
                                  << int(got[1]) << "," << int(got[0]) << " against " << int(want[0]) << ","
                                  << int(want[1]) << "," << int(want[2]);
            }
        EXPECT_EQ(wrong, 0) << kBitmaps[i].file;
    }
    UnlockGraphPixels(-2);
}

INSTANTIATE_TEST_SUITE_P(Paths, LinkedBitmaps, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Direct3D" : "Software");
                         });

class Resources : public screentest::SoftwareScreen {};

TEST_F(Resources, BitmapIdsAreTheirLow16BitsAndMissingOnesGiveMinusOne) {
    Start(false, 32, 640, 480, 32);
    EXPECT_NE(LoadGraphFromBitmapResource(12 + 65536), -1);
    EXPECT_NE(LoadGraphFromBitmapResource(-65536 + 14), -1);
    EXPECT_EQ(LoadGraphFromBitmapResource(99), -1);
    EXPECT_EQ(LoadGraphFromBitmapResource(2), -1);  // an icon's id, not a bitmap's
    EXPECT_EQ(LoadGraphFromBitmapResource(0), -1);
}

TEST_F(Resources, ABitmapRegisteredShortIsRefusedNotReadPastItsEnd) {
    Start(false, 32, 640, 480, 32);
    // A 4 x 4 24-bit bitmap (rows of 12 bytes) whole, one byte short, and
    // its header cut off.
    static uint8_t bitmap[40 + 4 * 12];
    BITMAPINFOHEADER h{40, 4, 4, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(bitmap, &h, sizeof h);
    platform::RegisterResource(platform::RT_BITMAP, 500, bitmap, sizeof bitmap);
    platform::RegisterResource(platform::RT_BITMAP, 501, bitmap, sizeof bitmap - 1);
    platform::RegisterResource(platform::RT_BITMAP, 502, bitmap, 20);
    EXPECT_NE(LoadGraphFromBitmapResource(500), -1);
    EXPECT_EQ(LoadGraphFromBitmapResource(501), -1);
    EXPECT_EQ(LoadGraphFromBitmapResource(502), -1);
}

// The icon the headless host holds, against PIL's reading of `file`.
std::string HostShows(const std::string& file) {
    int w = 0, h = 0;
    std::vector<uint32_t> icon = platform::headless::Icon(&w, &h, nullptr);
    if (file.empty()) return w == 0 && h == 0 && icon.empty() ? "" : "the host holds an icon";
    Expected e = ReadExpected(file);
    std::ostringstream o;
    if (w != e.width || h != e.height || icon.size() != size_t(w) * h) {
        o << "the host holds " << w << " x " << h << ", PIL reads " << e.width << " x " << e.height;
        return o.str();
    }
    for (size_t i = 0; i < icon.size(); ++i) {
        const uint8_t* p = &e.rgba[i * 4];
        const uint32_t want = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        if (icon[i] != want) {
            o << "pixel " << i % w << "," << i / w << ": " << std::hex << icon[i] << " against " << want;
            return o.str();
        }
    }
    return "";
}

TEST_F(Resources, TheClassIconReachesTheHostAtCreationAndWhenItChanges) {
    SetWindowIconResource(2 + 65536);
    Start(true, 32, 640, 480, 32);
    int times = 0;
    platform::headless::Icon(nullptr, nullptr, &times);
    EXPECT_GE(times, 1);
    EXPECT_EQ(HostShows("icon_dib.ico"), "");
    // Each change after creation; a PNG larger than 256 gives way to the next
    // largest; the stock icon and an id without an icon leave the host none.
    const struct {
        int id;
        const char* file;
    } changes[] = {
        {1, "icon_png.ico"}, {3, "icon_mask.ico"}, {4, "icon_large.ico"}, {0, ""}, {2, "icon_dib.ico"}, {98, ""}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(SetWindowIconResource(c.id), 0);
        EXPECT_EQ(HostShows(c.file), "");
    }
}

TEST(IconReader, ABrokenLargestPictureGivesWayAndNothingReadableGivesNone) {
    std::ifstream in(std::string(MOVRA_RESOURCE_FIXTURES) + "/icon_dib.ico", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 6u + 4 * 16);
    platform::IconImage image;
    ASSERT_TRUE(ReadIconImage(file.data(), file.size(), &image));
    EXPECT_EQ(image.width, 32);
    // Entry 2 (32 x 32 at 32 bits) given an unknown compression: the 24-bit
    // picture of the same size is shown instead, with its mask's holes.
    uint32_t offset;
    std::memcpy(&offset, &file[6 + 2 * 16 + 12], 4);
    std::vector<uint8_t> broken = file;
    broken[offset + 16] = 9;
    ASSERT_TRUE(ReadIconImage(broken.data(), broken.size(), &image));
    EXPECT_EQ(image.width, 32);
    int holes = 0;
    for (uint32_t p : image.pixels) holes += (p >> 24) == 0;
    EXPECT_GT(holes, 0);
    // Directories whose every picture lies outside the file, and files too
    // short for their directory.
    std::vector<uint8_t> outside = file;
    for (int i = 0; i < 4; ++i) outside[6 + i * 16 + 15] = 0x7F;
    EXPECT_FALSE(ReadIconImage(outside.data(), outside.size(), &image));
    for (size_t size : {size_t(0), size_t(5), size_t(6 + 3 * 16)})
        EXPECT_FALSE(ReadIconImage(file.data(), size, &image)) << size;
}

}  // namespace
