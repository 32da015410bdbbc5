// Movies on the default drawing path (the 3D device) and beside it on the
// software path, judged by what is presented: graphs play their frames in
// order and in time, the full-screen player centres each depth's sample
// type, and focus losses, desktop changes and lost surfaces go on where they
// were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/graph_table.h"
#include "media/movie_table.h"
#include "movie_fixtures.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "platform/movie/media_objects.h"
#include "support/screen_fixture.h"

namespace pf = platform;
using namespace movietest;

namespace {

// The frame number spelled at (x, y) of the last presented frame, the
// picture `scale` times its size (-1 the flash); -2 when no picture is
// there (the screen cleared by the restore after a focus loss).
int PresentedAt(int x, int y, int scale) {
    int w = 0, h = 0;
    const std::vector<uint32_t> f = pf::headless::LastFrame(&w, &h);
    if (w < x + kWidth * scale || h < y + kHeight * scale) return -2;
    // The lower half is never black: blue 96 or the flash's white.
    if ((f[size_t(y + kHeight * 3 / 4 * scale) * w + x + kWidth / 2 * scale] & 0xFF) < 48) return -2;
    std::vector<uint32_t> picture(size_t(kWidth) * kHeight);
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
            picture[size_t(py) * kWidth + px] = f[size_t(y + py * scale) * w + x + px * scale];
    return SpelledFrame(reinterpret_cast<const uint8_t*>(picture.data()), kWidth * 4, 4);
}

struct PathCase {
    const char* name;
    bool direct3D;
};
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class MoviePaths : public screentest::Screen, public testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        FixtureDir();
        Screen::SetUp();
        pf::ResetMediaFaults();
        ChangeUse3DFlag(GetParam().direct3D ? 1 : 0);
    }
    void TearDown() override {
        pf::headless::SetPresentObserver(nullptr, nullptr);
        Screen::TearDown();
        EXPECT_EQ(pf::LiveMediaObjects(), 0);
    }
    // One frame of a program drawing the graph at the corner of the back
    // buffer; the frame number it presented.
    int Frame(int graph) {
        ChangeDrawScreen(-2);
        ClearDrawTargets();
        DrawGraph(0, 0, graph, 0);
        PresentScreen();
        PumpMessages();
        return PresentedAt(0, 0, 1);
    }
    void ExpectPath(int graph) { EXPECT_EQ(GetGraphRecord(graph)->BackEnd, GetParam().direct3D ? 1 : 0); }
};

INSTANTIATE_TEST_SUITE_P(, MoviePaths, testing::Values(PathCase{"Direct3D", true}, PathCase{"Software", false}),
                         [](const testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

// Three codecs' pictures in order, each the one due, to the movie's end.
TEST_P(MoviePaths, GraphsPlayTheirFramesInOrderAndInTime) {
    Start(true, 32, 640, 480, 32);
    for (const char* file : {"movie.avi", "movie.mp4", "movie.ogv"}) {
        SCOPED_TRACE(file);
        const std::string path = FixturePath(file);
        const int graph = LoadFileIntoGraph(path.c_str());
        ASSERT_NE(graph, -1);
        ExpectPath(graph);
        const std::vector<double> times = FfprobeFrameTimes(path);
        StartGraphMovie(graph);
        std::vector<int> shown;
        int late = 0, steps = 0;
        while (GetGraphMovieState(graph) == 1 && steps++ < 400) {
            const int n = Frame(graph);
            if (n != -1 && std::abs(n - FrameAt(times, GetGraphMovieTime(graph) / 1000.0)) > 1) ++late;
            shown.push_back(n == -1 ? kFlashFrame : n);
        }
        EXPECT_EQ(late, 0);
        ASSERT_FALSE(shown.empty());
        EXPECT_LE(shown.front(), 1);
        EXPECT_EQ(shown.back(), kFrames - 1);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    }
}

// The player asks for an overlay: without one the sample is 24-bit RGB on
// a 16-bit screen (a DirectDraw graph, whatever the path) and the screen's
// own on a 32-bit one. Each is centred at twice its size, in order, and the
// player returns at the end having shown the last frame.
TEST_P(MoviePaths, FullScreenPlayerCentresEachDepthsSample) {
    for (int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        Start(false, 32, 640, 480, bits);
        std::vector<int> seen;
        pf::headless::SetPresentObserver(
            [](void* context) { static_cast<std::vector<int>*>(context)->push_back(PresentedAt(160, 120, 2)); }, &seen);
        const uint64_t start = pf::headless::ClockMicroseconds();
        EXPECT_EQ(PlayMovieFullScreen(FixturePath("movie.mp4").c_str(), 2, 1), 0);
        const double took = double(pf::headless::ClockMicroseconds() - start) / 1e6;
        pf::headless::SetPresentObserver(nullptr, nullptr);
        EXPECT_NEAR(took, FfprobeEndFromFirstPicture(FixturePath("movie.mp4")), 0.1);
        std::vector<int> frames;
        for (int n : seen)
            if (n >= 0) frames.push_back(n);
        EXPECT_GT(frames.size(), 40u);
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), kFrames - 1);
        ShutDownLibrary();
        started_ = false;
    }
}

// Full screen: the focus goes away for 400 ms in the middle of the
// full-screen player; the movie comes back where it was and the player
// returns at the end, 400 ms late.
TEST_P(MoviePaths, FullScreenPlayerGoesOnWhereItWasAfterAFocusLoss) {
    Start(false, 32, 640, 480, 32);
    std::vector<int> seen;
    pf::headless::SetPresentObserver(
        [](void* context) { static_cast<std::vector<int>*>(context)->push_back(PresentedAt(160, 120, 2)); }, &seen);
    pf::headless::ScheduleAfter(800, [] { pf::headless::SetFocus(false); });
    pf::headless::ScheduleAfter(1200, [] { pf::headless::SetFocus(true); });
    const uint64_t start = pf::headless::ClockMicroseconds();
    EXPECT_EQ(PlayMovieFullScreen(FixturePath("movie.mkv").c_str(), 2, 1), 0);
    const double took = double(pf::headless::ClockMicroseconds() - start) / 1e6;
    pf::headless::SetPresentObserver(nullptr, nullptr);
    EXPECT_NEAR(took, FfprobeEndFromFirstPicture(FixturePath("movie.mkv")) + 0.4, 0.1);
    std::vector<int> frames;
    for (int n : seen)
        if (n != -2) frames.push_back(n == -1 ? kFlashFrame : n);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), kFrames - 1);
    // No frame was skipped by the pause: the frames around it are neighbours.
    int gap = 0;
    for (size_t i = 1; i < frames.size(); ++i) gap = std::max(gap, frames[i] - frames[i - 1]);
    EXPECT_LE(gap, 2);
}

// In a window a desktop change drops and re-builds the screen and the
// movies: the one playing goes on from where it was.
TEST_P(MoviePaths, ADesktopChangeInAWindowGoesOnWhereItWas) {
    Start(true, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.mp4");
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    ExpectPath(graph);
    const std::vector<double> times = FfprobeFrameTimes(path);
    StartGraphMovie(graph);
    for (int i = 0; i < 20; ++i) Frame(graph);
    const int at = GetGraphMovieTime(graph);
    pf::headless::ChangeDesktopMode(1280, 1024, 32);
    PumpMessages();
    EXPECT_NEAR(GetGraphMovieTime(graph), at, 20);
    EXPECT_EQ(GetGraphMovieState(graph), 1);
    for (int i = 0; i < 5; ++i) {
        const int n = Frame(graph);
        EXPECT_LE(std::abs(n - FrameAt(times, GetGraphMovieTime(graph) / 1000.0)), 1);
    }
    DeleteGraphHandle(graph, 0);
}

// Surfaces lost in the middle of playing: the frame update neither reads
// nor writes a lost surface (which would end the program); once the graphs
// are restored the frame due shows again.
TEST_P(MoviePaths, LostSurfacesTakeNoFrameUntilRestored) {
    Start(true, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.avi");
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    const std::vector<double> times = FfprobeFrameTimes(path);
    StartGraphMovie(graph);
    for (int i = 0; i < 10; ++i) Frame(graph);
    pf::LoseAllSurfaces();
    for (int i = 0; i < 5; ++i) {
        pf::headless::AdvanceClock(40);
        MovieHandleRecord* r = GetMovieHandleRecord(GetGraphRecord(graph)->MovieHandle);
        ASSERT_NE(r, nullptr);
        r->LastUpdateFlipCount = -1;  // as after a presented frame
        EXPECT_EQ(UpdateMovieFrameOfGraph(graph), 0);
    }
    EXPECT_EQ(RestoreAllGraphHandles(), 0);
    for (int i = 0; i < 3; ++i) {
        const int n = Frame(graph);
        EXPECT_LE(std::abs(n - FrameAt(times, GetGraphMovieTime(graph) / 1000.0)), 1);
    }
    DeleteGraphHandle(graph, 0);
}

}  // namespace
