// Movies and music at their edges: no display object, names longer than
// the record's old field, an overlay movie closed while its streams are
// released, a stream without a frame rate, scales past the int range, each
// failing step of the music start, and a piece that ends before its window
// is known.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <string>

#include "graphics/graph_table.h"
#include "media/media_window.h"
#include "media/movie_table.h"
#include "movie_fixtures.h"
#include "movie_screen.h"
#include "platform/host/headless.h"
#include "platform/host/headless_audio.h"
#include "platform/movie/media_objects.h"
#include "platform/music/music_mix.h"
#include "platform/window/window.h"
#include "support/screen_fixture.h"

namespace pf = platform;
using namespace movietest;

namespace {

class MovieEdges : public MovieScreen {
protected:
    void TearDown() override {
        SetNoGraphicsMode(0);
        MovieScreen::TearDown();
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
                           FixturePath("frames.rgb") + "' -c:v mpeg4 -q:v 3 -f m4v '" + path + "'")
                              .c_str()),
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
    for (pf::MediaFault fault :
         {pf::MediaFault::CreateFilterGraph, pf::MediaFault::QueryMediaControl, pf::MediaFault::QueryMediaEventEx,
          pf::MediaFault::QueryMediaSeeking, pf::MediaFault::QueryBasicAudio, pf::MediaFault::RenderFile}) {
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

// Sound-only files open as far as the stream and have no picture: types 1
// and 2 stop where the size is asked for, type 0 where the sample is made.
TEST_F(MovieEdges, SoundOnlyFilesStopAtTheirStep) {
    Start(true, 16, 640, 480, 16);
    for (const char* file : {"tone.mp3", "tone.wav", "tone.flac", "tone.ogg", "tone.m4a", "tone.wma"}) {
        for (int type : {0, 2}) {
            SCOPED_TRACE(testing::Message() << file << ", type " << type);
            const size_t before = Log().size();
            EXPECT_EQ(LoadFileIntoGraphEx(FixturePath(file).c_str(), 1, 0, type), -1);
            const std::string added = Log().substr(before);
            EXPECT_NE(added.find(type == 0 ? "ストリームサンプルを作成できませんでした！"
                                           : "動画ファイルではない可能性があります！"),
                      std::string::npos);
            EXPECT_EQ(added.find("が開けませんでした"), std::string::npos);
            EXPECT_EQ(pf::LiveMediaObjects(), 0);
        }
    }
}

// A movie's sound follows SetGraphMovieVolume in hundredths of a decibel
// below 10000: 5000 is 50 dB down, 12000 full, -5 silent.
TEST_F(MovieEdges, AMoviesVolumeIsInHundredthsOfADecibel) {
    Start(true, 32, 640, 480, 32);
    auto clickPeak = [&](int volume) {
        const int graph = LoadFileIntoGraph(FixturePath("movie.mkv").c_str());
        EXPECT_NE(graph, -1);
        EXPECT_EQ(SetGraphMovieVolume(volume, graph), 0);
        pf::headless::TakeSoundCapture();
        StartGraphMovie(graph);
        int peak = 0;
        for (int i = 0; i < 90; ++i) {
            Frame(graph);
            pf::PollSoundOutput();
            pf::headless::SoundCapture c = pf::headless::TakeSoundCapture();
            for (size_t k = 0; c.bits == 16 && k + 1 < c.bytes.size(); k += 2)
                peak = std::max(peak, std::abs(int(int16_t(c.bytes[k] | c.bytes[k + 1] << 8))));
        }
        DeleteGraphHandle(graph, 0);
        return peak;
    };
    const int full = clickPeak(10000);
    ASSERT_GT(full, 10000);
    EXPECT_NEAR(clickPeak(12000), full, full / 100);
    EXPECT_NEAR(clickPeak(5000), full * std::pow(10.0, -50.0 / 20), 3);
    EXPECT_EQ(clickPeak(-5), 0);
}

// On an 8-bit screen the stream's own sample is 24-bit RGB, copied into the
// graph as palette indices: the picture still spells its frame.
TEST_F(MovieEdges, OnAnEightBitScreenTheFrameGoesThroughThePalette) {
    Start(false, 32, 640, 480, 8);
    const std::string path = FixturePath("movie.avi");
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    MovieHandleRecord* r = GetMovieHandleRecord(GetGraphRecord(graph)->MovieHandle);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SampleFormat.BitsPerPixel, 24);
    StartGraphMovie(graph);
    SeekGraphMovie(graph, 760);
    DrawGraph(0, 0, graph, 0);
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(graph, &pitch, &bits), 0);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int red = 0, green = 0, blue = 0;
            ScreenColorToRgb(static_cast<const uint8_t*>(bits)[y * pitch + x], &red, &green, &blue);
            uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            p[0] = uint8_t(blue), p[1] = uint8_t(green), p[2] = uint8_t(red);
        }
    UnlockGraphPixels(graph);
    const int frame = FrameAt(FfprobeFrameTimes(path), 0.76);
    EXPECT_EQ(SpelledFrame(rgb.data(), kWidth * 3, 3), frame);
    // Each pixel is the palette entry nearest to ffmpeg's (give or take the
    // rounding of the two conversions).
    int palette[256][3];
    for (int i = 0; i < 256; ++i) ScreenColorToRgb(i, &palette[i][0], &palette[i][1], &palette[i][2]);
    const std::vector<uint8_t> ref = FfmpegFrame(path, frame);
    ASSERT_EQ(ref.size(), rgb.size());
    int far = 0;
    for (size_t k = 0; k < ref.size(); k += 3) {
        auto distance = [&](const int* e) {
            const int db = e[2] - ref[k], dg = e[1] - ref[k + 1], dr = e[0] - ref[k + 2];
            return dr * dr + dg * dg + db * db;
        };
        int best = INT_MAX;
        for (auto& e : palette) best = std::min(best, distance(e));
        const int ours[3] = {rgb[k + 2], rgb[k + 1], rgb[k]};
        if (distance(ours) > best + 3 * 2 * 2 * 255) ++far;
    }
    EXPECT_EQ(far, 0);
    DeleteGraphHandle(graph, 0);
}

}  // namespace
