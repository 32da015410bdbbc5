// Movies and music at their edges: no display object, names longer than
// the record's old field, an overlay movie closed while its streams are
// released, a stream without a frame rate, scales past the int range, each
// failing step of the music start, and a piece that ends before its window
// is known.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <string>

#include "graphics/graph_table.h"
#include "media/movie_table.h"
#include "media/media_window.h"
#include "movie_fixtures.h"
#include "platform/host/headless.h"
#include "platform/movie/media_objects.h"
#include "platform/music/music_mix.h"
#include "platform/window/window.h"
#include "support/screen_fixture.h"

namespace pf = platform;
using namespace movietest;

namespace {

class MovieEdges : public screentest::SoftwareScreen {
protected:
    void SetUp() override {
        FixtureDir();
        SoftwareScreen::SetUp();
        pf::ResetMediaFaults();
    }
    void TearDown() override {
        pf::ResetMediaFaults();
        SetNoGraphicsMode(0);
        SoftwareScreen::TearDown();
        EXPECT_EQ(pf::LiveMediaObjects(), 0);
    }
    int Shown(int graph) {
        int pitch = 0;
        void* bits = nullptr;
        EXPECT_EQ(LockGraphPixels(graph, &pitch, &bits), 0);
        int n = SpelledFrame(static_cast<const uint8_t*>(bits), pitch, GetScreenColorBits() / 8);
        UnlockGraphPixels(graph);
        return n;
    }
    void Frame(int graph) {
        DrawGraph(0, 0, graph, 0);
        PresentScreen();
        PumpMessages();
    }
    // A copy of a fixture file under a folder whose name alone passes 259 bytes.
    std::string LongCopy(const std::string& file) {
        std::string path = dir_;
        for (char c : {'a', 'b', 'c'}) {
            path += "/" + std::string(120, c);
            mkdir(path.c_str(), 0755);
        }
        path += "/" + file;
        std::ifstream in(FixturePath(file), std::ios::binary);
        std::ofstream(path, std::ios::binary) << in.rdbuf();
        return path;
    }
};

// In no-graphics mode there is no display object: the display step fails
// with its text, nothing is called through a null object.
TEST_F(MovieEdges, WithoutGraphicsTheDisplayStepFails) {
    SetNoGraphicsMode(1);
    Start(true, 32, 640, 480, 32);
    EXPECT_EQ(OpenMovieToGraph(FixturePath("movie.avi").c_str(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(OpenMovieToGraph(FixturePath("movie.avi").c_str(), nullptr, nullptr, 2), -1);
    const std::string log = Log();
    EXPECT_NE(log.find("DirectDraw4オブジェクトを取得できませんでした"), std::string::npos);
    EXPECT_NE(log.find("ムービーファイルオープン処理時にエラーが発生しました"), std::string::npos);
}

// The whole name is opened, and opened again after a release; music too.
TEST_F(MovieEdges, NamesPastTwoHundredAndFiftyNineBytesOpenWhole) {
    Start(true, 32, 640, 480, 32);
    const std::string movie = LongCopy("movie.mkv");
    ASSERT_GT(movie.size(), 360u);
    const int graph = LoadFileIntoGraph(movie.c_str());
    ASSERT_NE(graph, -1);
    StartGraphMovie(graph);
    SeekGraphMovie(graph, 400);
    Frame(graph);
    EXPECT_EQ(Shown(graph), 10);
    EXPECT_EQ(ReleaseAllMovieSurfaces(), 0);
    EXPECT_EQ(ReopenAllMovies(), 0);
    for (int i = 0; i < 5; ++i) Frame(graph);
    EXPECT_EQ(GetGraphMovieState(graph), 1);
    EXPECT_GE(Shown(graph), 10);
    DeleteGraphHandle(graph, 0);

    const std::string music = LongCopy("tone.ogg");
    ASSERT_EQ(PlayMusicByFilterGraph(music.c_str(), 1), 0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);
    StopFilterGraphMusic();
}

// A type-1 movie whose streams were released has no overlay: deleting its
// graph hides nothing and frees everything.
TEST_F(MovieEdges, AReleasedOverlayMovieClosesWithoutItsOverlay) {
    pf::SetOverlaySupport(true);
    Start(true, 32, 640, 480, 32);
    const int graph = LoadFileIntoGraphEx(FixturePath("movie.avi").c_str(), 0, 0, 1);
    ASSERT_NE(graph, -1);
    MovieHandleRecord* r = GetMovieHandleRecord(GetGraphRecord(graph)->MovieHandle);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->SurfaceType, 1);
    StartGraphMovie(graph);
    DrawGraph(0, 0, graph, 0);
    EXPECT_EQ(ReleaseAllMovieSurfaces(), 0);
    EXPECT_EQ(r->Surfaces[0], nullptr);
    EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    EXPECT_EQ(pf::LiveMediaObjects(), 0);
}

// An MPEG-4 elementary stream states no average rate: its frame time is 0,
// its frame number 0, and it still plays in time to its end.
TEST_F(MovieEdges, AStreamWithoutAFrameRateHasFrameZeroAndPlays) {
    Start(true, 32, 640, 480, 32);
    const std::string path = std::string(dir_) + "/rate.m4v";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 160x120 -r 25 -i '" +
                           FixturePath("frames.rgb") + "' -c:v mpeg4 -q:v 3 -f m4v '" + path + "'").c_str()),
              0);
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    EXPECT_EQ(GetGraphMovieFrameTime(graph), 0);
    StartGraphMovie(graph);
    const std::vector<double> times = FfprobeFrameTimes(path);
    int steps = 0, late = 0, last = -1;
    while (GetGraphMovieState(graph) == 1 && steps++ < 400) {
        Frame(graph);
        EXPECT_EQ(GetGraphMovieFrame(graph), 0);
        const int n = Shown(graph);
        if (n != -1 && std::abs(n - FrameAt(times, GetGraphMovieTime(graph) / 1000.0)) > 1) ++late;
        if (n != -1) last = n;
    }
    EXPECT_EQ(late, 0);
    EXPECT_EQ(last, kFrames - 1);
    EXPECT_EQ(SeekGraphMovieToFrame(graph, 10), 0);
    EXPECT_EQ(GetGraphMovieTime(graph), 0);
    DeleteGraphHandle(graph, 0);
}

// Scales whose products leave the int range draw clamped and return; 0
// draws nothing; -1 turns the picture about the centre (both axes mirrored).
TEST_F(MovieEdges, FullScreenScalesPastTheIntRangeAndMirrored) {
    Start(false, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.avi");
    for (int scale : {INT_MAX, INT_MIN, 1 << 28, 0}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(PlayMovieFullScreen(path.c_str(), scale, 1), 0);
    }
    struct Seen {
        int mirrored = 0, plain = 0;
    } seen;
    pf::headless::SetPresentObserver(
        [](void* context) {
            auto* s = static_cast<Seen*>(context);
            int w = 0, h = 0;
            const std::vector<uint32_t> f = pf::headless::LastFrame(&w, &h);
            if (w != 640 || h != 480) return;
            // Centred on (240, 180) to (400, 300), right to left and bottom up.
            std::vector<uint32_t> picture(size_t(kWidth) * kHeight), flipped(picture.size());
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    picture[size_t(y) * kWidth + x] = f[size_t(299 - y) * w + 399 - x];
                    flipped[size_t(y) * kWidth + x] = f[size_t(180 + y) * w + 240 + x];
                }
            const int n = SpelledFrame(reinterpret_cast<const uint8_t*>(picture.data()), kWidth * 4, 4);
            const int m = SpelledFrame(reinterpret_cast<const uint8_t*>(flipped.data()), kWidth * 4, 4);
            if (n > 0 && n != m) ++s->mirrored;
            if (m > 0 && n != m) ++s->plain;
        },
        &seen);
    EXPECT_EQ(PlayMovieFullScreen(path.c_str(), -1, 1), 0);
    pf::headless::SetPresentObserver(nullptr, nullptr);
    EXPECT_GT(seen.mirrored, 20);
    EXPECT_EQ(seen.plain, 0);
}

// Every step of the music start that can fail releases what it made and
// logs the file.
TEST_F(MovieEdges, EachFailingStepOfTheMusicStartLogsAndLeavesNothing) {
    Start(true, 32, 640, 480, 32);
    const std::string path = FixturePath("tone.flac");
    for (pf::MediaFault fault : {pf::MediaFault::CreateFilterGraph, pf::MediaFault::QueryMediaControl,
                                 pf::MediaFault::QueryMediaEventEx, pf::MediaFault::QueryMediaSeeking,
                                 pf::MediaFault::QueryBasicAudio, pf::MediaFault::RenderFile}) {
        SCOPED_TRACE(int(fault));
        pf::FailMediaStep(fault, true);
        const size_t before = Log().size();
        EXPECT_EQ(PlayMusicByFilterGraph(path.c_str(), 1), -1);
        pf::FailMediaStep(fault, false);
        EXPECT_NE(Log().find("ミュージックファイル " + path + " の演奏に失敗しました", before), std::string::npos);
        EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
        EXPECT_EQ(pf::LiveMediaObjects(), 0);
    }
    EXPECT_EQ(PlayMusicByFilterGraph(path.c_str(), 1), 0);
    StopFilterGraphMusic();
}

// A piece that has ended before the window to tell was given announces its
// end as soon as the window is known.
TEST_F(MovieEdges, APieceThatEndsBeforeItsWindowIsKnownAnnouncesIt) {
    Start(true, 32, 640, 480, 32);
    pf::FilterGraph* graph = nullptr;
    ASSERT_EQ(pf::FilterGraph::Create(&graph), pf::S_OK);
    ASSERT_EQ(graph->RenderFile(FixturePath("tone.wav").c_str(), nullptr), pf::S_OK);
    graph->Run();
    std::vector<float> pcm(size_t(44100) * 2 * 2);
    pf::MixMusicSources(pcm.data(), 44100 * 2, 44100);
    const auto window = reinterpret_cast<pf::HWND>(movra::media::NotifyWindow());
    pf::MSG msg{};
    EXPECT_FALSE(pf::PeekMessageA(&msg, window, 0x522, 0x522, pf::PM_REMOVE));
    graph->SetNotifyWindow(movra::media::NotifyWindow(), 0x522, 0);
    EXPECT_TRUE(pf::PeekMessageA(&msg, window, 0x522, 0x522, pf::PM_REMOVE));
    int32_t code = 0;
    intptr_t p1 = 0, p2 = 0;
    EXPECT_EQ(graph->GetEvent(&code, &p1, &p2, 1), pf::S_OK);
    EXPECT_EQ(code, pf::EC_COMPLETE_CODE);
    graph->SetNotifyWindow(0, 0, 0);
    graph->Release();
}

}  // namespace
