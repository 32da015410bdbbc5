// Movies on graphs: the overlay's placement over the client area and a
// frame copied from a movie's own sample surface into a graph.
#include "graphics/movie_overlay.h"
#include "media/media_hooks.h"
#include "tables_fixture.h"

using namespace tablestest;
using platform::RECT;

namespace {

struct Placed {
    bool shown;
    RECT src, dst;
};
Placed Place(int x, int y, int s, const platform::DeviceCaps& caps = {}) {
    Placed p{};
    // Every call uses a 320 by 240 video and a client area from (100, 50) to (740, 530), so only
    // the position, the scale s and the caps change between cases.
    p.shown = PlaceMovieOverlay(x, y, s, 320, 240, RECT{100, 50, 740, 530}, caps, &p.src, &p.dst);
    return p;
}
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(MovieOverlay, PlacedInTheClientAreaClippedTrimmedAndAligned) {
    Placed p = Place(0, 0, 1);
    ASSERT_TRUE(p.shown);
    EXPECT_TRUE(Same(p.src, RECT{0, 0, 320, 240}));
    EXPECT_TRUE(Same(p.dst, RECT{100, 50, 420, 290}));
    p = Place(500, 0, 1);  // past the right edge: 180 columns trimmed
    EXPECT_TRUE(Same(p.src, RECT{0, 0, 140, 240}));
    // The destination starts at 100 + 500 = 600 and would end at 920, so it is cut at the area's
    // right edge, 740.
    EXPECT_TRUE(Same(p.dst, RECT{600, 50, 740, 290}));
    p = Place(-20, 0, 2);  // 20 screen columns left of the area are 10 video columns
    EXPECT_TRUE(Same(p.src, RECT{10, 0, 320, 240}));
    // Scale 2 makes the video 640 by 480 on screen; starting at 100 - 20 = 80 it ends at 720, and
    // its left side is cut back to 100.
    EXPECT_TRUE(Same(p.dst, RECT{100, 50, 720, 530}));
    platform::DeviceCaps caps{};
    caps.caps = platform::DDCAPS_ALIGNBOUNDARYSRC | platform::DDCAPS_ALIGNBOUNDARYDEST;
    caps.alignBoundarySrc = 4;
    caps.alignBoundaryDest = 16;
    p = Place(-20, 0, 2, caps);
    // With both alignments set, the source left 10 drops to 8, a multiple of 4, and the
    // destination left moves by those 2 video columns times scale 2 to 96, a multiple of 16.
    EXPECT_EQ(p.src.left, 8);
    EXPECT_EQ(p.dst.left, 96);
    EXPECT_FALSE(Place(700, 0, 1).shown);  // wholly right of the area
    EXPECT_FALSE(Place(0, 0, 0).shown);    // no scale to divide by
}

TEST_F(Tables, MovieFramesLandInTheGraphsPartInTheScreensFormat) {
    StartFull();
    int g = CreateBlankGraph(8, 4);
    platform::SurfaceDesc d{};
    d.size = sizeof d;
    d.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
    d.width = 8;
    d.height = 4;
    d.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
    platform::Surface* sample = nullptr;
    ASSERT_EQ(GScreen.DirectDrawObject->CreateSurface(&d, &sample), platform::DD_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Each pixel holds its row in bits 20 and up and its column in the low bits, so pixel
            // (7, 3) reads 0x300007.
            uint32_t v = 0x00100000u * uint32_t(y) + uint32_t(x);
            std::memcpy(sample->MutablePixels() + y * sample->Pitch() + x * 4, &v, 4);
        }
    MovieFrameSource movie{};
    movie.SurfaceType = 0;
    movie.SampleSurface = sample;
    movie.SampleFormat = GScreen.ScreenColorFormat;
    ASSERT_EQ(CopyMovieFrameToImagePart(&movie, GetGraphRecord(g)), 0);
    // The copy changes the source's surface type from 0 to 2.
    EXPECT_EQ(movie.SurfaceType, 2);
    EXPECT_EQ(GraphPixel(g, 7, 3) & 0xFFFFFF, 0x300007u);
    EXPECT_EQ(CopyMovieFrameToImagePart(&movie, nullptr), -1);
    sample->Release();
}
