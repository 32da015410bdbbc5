// Movies in graphs: every container of the table plays its pictures in
// order and in time, a seek shows the frame ffmpeg decodes there, the length
// is ffprobe's, bad files and failing steps leave log lines and nothing
// behind, focus changes go on where they were, and the full-screen player
// returns at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "graphics/graph_table.h"
#include "media/movie_table.h"
#include "movie_fixtures.h"
#include "movie_screen.h"
#include "platform/d3d/d3d.h"
#include "platform/host/headless.h"
#include "platform/host/headless_audio.h"
#include "platform/movie/media_objects.h"
#include "platform/movie/movie_decoder.h"
#include "platform/music/music_mix.h"
#include "support/screen_fixture.h"

namespace pf = platform;
using namespace movietest;

namespace {

// Frames are read back through graph locks, which on the 3D path give only
// a graph's first texture piece: the suite runs on the software path.
using Movie = MovieScreen;

TEST_F(Movie, EveryContainerPlaysItsFramesInOrderAndInTimeToItsLength) {
    Start(true, 32, 640, 480, 32);
    for (const Container& c : Containers()) {
        SCOPED_TRACE(c.name);
        const std::string path = FixturePath(c.file);
        const int graph = LoadFileIntoGraph(path.c_str());
        ASSERT_NE(graph, -1);
        int w = 0, h = 0;
        QueryGraphSize(graph, &w, &h);
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        EXPECT_EQ(GetGraphMovieFrameTime(graph), 400000);
        ASSERT_EQ(StartGraphMovie(graph), 0);
        const std::vector<double> times = FfprobeFrameTimes(path);
        ASSERT_EQ(times.size(), size_t(kFrames));
        std::vector<int> shown;
        int late = 0, steps = 0;
        while (GetGraphMovieState(graph) == 1 && steps++ < 400) {
            Frame(graph);
            const int t = GetGraphMovieTime(graph);
            const int n = Shown(graph);
            const int expected = FrameAt(times, t / 1000.0);
            // The picture shown is the one due now, give or take one presented
            // frame's worth of clock.
            if (n != -1 && std::abs(n - expected) > 1) ++late;
            shown.push_back(n == -1 ? kFlashFrame : n);
        }
        EXPECT_EQ(late, 0);
        ASSERT_FALSE(shown.empty());
        EXPECT_LE(shown.front(), 1);
        EXPECT_EQ(shown.back(), kFrames - 1);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        // Ended at the length ffprobe reports, measured from the first picture.
        const double ends = GetGraphMovieTime(graph) / 1000.0;
        // (ffprobe's length counts from the container's start, which may lie
        // before the first picture.)
        double expectedEnd = FfprobeEndFromFirstPicture(path);
        if (expectedEnd <= 0) expectedEnd = times.back() + 0.04;  // no length known: the last picture's end
        EXPECT_NEAR(ends, expectedEnd, 0.05);
        EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    }
}

TEST_F(Movie, ASeekShowsTheFrameFfmpegDecodesThere) {
    Start(true, 32, 640, 480, 32);
    for (const Container& c : Containers()) {
        SCOPED_TRACE(c.name);
        const std::string path = FixturePath(c.file);
        const int graph = LoadFileIntoGraph(path.c_str());
        ASSERT_NE(graph, -1);
        const std::vector<double> times = FfprobeFrameTimes(path);
        StartGraphMovie(graph);
        PauseGraphMovie(graph);
        for (int ms : {1480, 480}) {
            SCOPED_TRACE(ms);
            ASSERT_EQ(SeekGraphMovie(graph, ms), 0);
            StartGraphMovie(graph);
            DrawGraph(0, 0, graph, 0);
            PauseGraphMovie(graph);
            EXPECT_EQ(GetGraphMovieFrame(graph), ms / 40);
            const int frame = FrameAt(times, ms / 1000.0);
            EXPECT_EQ(Shown(graph), frame);
            std::vector<uint8_t> ref = FfmpegFrame(path, frame);
            ASSERT_EQ(ref.size(), size_t(kWidth) * kHeight * 3);
            int pitch = 0;
            void* bits = nullptr;
            ASSERT_EQ(LockGraphPixels(graph, &pitch, &bits), 0);
            int worst = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int k = 0; k < 3; ++k) {
                        int ours = static_cast<const uint8_t*>(bits)[y * pitch + x * 4 + k];
                        worst = std::max(worst, std::abs(ours - ref[(size_t(y) * kWidth + x) * 3 + k]));
                    }
            UnlockGraphPixels(graph);
            EXPECT_LE(worst, 1);
        }
        DeleteGraphHandle(graph, 0);
    }
}

// Every frame's time sought, in every container, shows that frame. Program
// streams read from the middle stamp some pictures from their packets a
// frame late, and which ones depends on where the encoder put its key
// frames (it differs from one encoding of the fixture to the next), so every
// time is tried rather than a few.
TEST_F(Movie, EveryFrameTimeSoughtShowsThatFrame) {
    Start(true, 32, 640, 480, 32);
    for (const Container& c : Containers()) {
        SCOPED_TRACE(c.name);
        const std::string path = FixturePath(c.file);
        const int graph = LoadFileIntoGraph(path.c_str());
        ASSERT_NE(graph, -1);
        const std::vector<double> times = FfprobeFrameTimes(path);
        ASSERT_EQ(times.size(), size_t(kFrames));
        StartGraphMovie(graph);
        PauseGraphMovie(graph);
        std::string wrong;
        for (int k = 0; k < kFrames; ++k) {
            // An elementary stream has no stamps; ffprobe times its second
            // picture 0.04 s and its third 0.12 s, where the library counts
            // 0.08 s for both from the start: that one time is left out.
            if (std::string(c.name) == "MPEG-ES" && k == 1) continue;
            const int ms = int(std::lround((times[size_t(k)] - times[0]) * 1000));
            ASSERT_EQ(SeekGraphMovie(graph, ms), 0);
            StartGraphMovie(graph);
            DrawGraph(0, 0, graph, 0);
            PauseGraphMovie(graph);
            int n = Shown(graph);
            if (n == -1) n = kFlashFrame;
            const int expected = FrameAt(times, ms / 1000.0);
            if (n != expected)
                wrong +=
                    " " + std::to_string(ms) + " ms: " + std::to_string(n) + " for " + std::to_string(expected) + ";";
        }
        EXPECT_EQ(wrong, "");
        DeleteGraphHandle(graph, 0);
    }
}

// A seek made while the decoder thread is busy with a frame from before it
// (taken from the queue by the draw just made): the next draw and present
// show the frame ffmpeg decodes at the time sought, backward, forward and
// to the start. Once with the decoder holding that frame until the seek is
// posted, so that the two meet every time; then three times as the threads
// happen to run.
TEST_F(Movie, ASeekRightAfterADrawShowsTheFrameSought) {
    Start(true, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    for (const Container& c : Containers()) {
        SCOPED_TRACE(c.name);
        const std::string path = FixturePath(c.file);
        const std::vector<double> times = FfprobeFrameTimes(path);
        for (int run = 0; run < 4; ++run) {
            const bool held = run == 0;
            SCOPED_TRACE(held ? "held" : "free");
            const int graph = LoadFileIntoGraph(path.c_str());
            ASSERT_NE(graph, -1);
            StartGraphMovie(graph);
            SeekGraphMovie(graph, 1200);
            for (int i = 0; i < 3; ++i) Frame(graph);
            pf::HoldDecodedFramesUntilSeek(held);
            for (int ms : {520, 1480, 0, 20}) {
                SCOPED_TRACE(ms);
                // A frame later: the draw takes one, and the decoder goes on.
                pf::headless::AdvanceClock(40);
                Frame(graph);
                ASSERT_EQ(SeekGraphMovie(graph, ms), 0);
                ClearDrawTargets();
                DrawGraph(0, 0, graph, 0);
                const int frame = FrameAt(times, GetGraphMovieTime(graph) / 1000.0);
                PresentScreen();
                int w = 0, h = 0;
                const std::vector<uint32_t> shown = pf::headless::LastFrame(&w, &h);
                ASSERT_EQ(w, 640);
                const std::vector<uint8_t> ref = FfmpegFrame(path, frame);
                ASSERT_EQ(ref.size(), size_t(kWidth) * kHeight * 3);
                EXPECT_EQ(SpelledFrame(reinterpret_cast<const uint8_t*>(shown.data()), w * 4, 4), frame);
                int worst = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        for (int k = 0; k < 3; ++k)
                            worst = std::max(worst, std::abs(int((shown[size_t(y) * w + x] >> (8 * k)) & 0xFF) -
                                                             ref[(size_t(y) * kWidth + x) * 3 + k]));
                EXPECT_LE(worst, 1);
            }
            pf::HoldDecodedFramesUntilSeek(false);
            DeleteGraphHandle(graph, 0);
        }
    }
}

// Each type's sample: 24-bit RGB on a 16-bit screen (type 2, copied into
// the graph's 5:6:5), the screen's own format for type 0.
TEST_F(Movie, SurfaceTypesSettleByTheScreenAndDrawTheSamePicture) {
    Start(true, 16, 640, 480, 16);
    const std::string path = FixturePath("movie.avi");
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        const int graph = LoadFileIntoGraphEx(path.c_str(), 1, 0, type);
        ASSERT_NE(graph, -1);
        MovieHandleRecord* r = GetMovieHandleRecord(GetGraphRecord(graph)->MovieHandle);
        ASSERT_NE(r, nullptr);
        // No overlay here: 1 becomes 2.
        EXPECT_EQ(r->SurfaceType, type == 0 ? 0 : 2);
        EXPECT_EQ(r->SampleFormat.BitsPerPixel, type == 0 ? 16 : 24);
        StartGraphMovie(graph);
        SeekGraphMovie(graph, 760);
        DrawGraph(0, 0, graph, 0);
        int pitch = 0;
        void* bits = nullptr;
        ASSERT_EQ(LockGraphPixels(graph, &pitch, &bits), 0);
        const uint16_t* row = static_cast<const uint16_t*>(bits) + (kHeight / 4) * pitch / 2;
        int spelled = 0;
        for (int k = 0; k < 8; ++k)
            if ((row[k * 20 + 10] >> 11) > 16) spelled |= 1 << k;
        UnlockGraphPixels(graph);
        EXPECT_EQ(spelled, FrameAt(FfprobeFrameTimes(path), 0.76));
        DeleteGraphHandle(graph, 0);
    }
}

// A flash at 1.0 s and a click at 1.0 s come out together.
TEST_F(Movie, PictureAndSoundMeet) {
    Start(true, 32, 640, 480, 32);
    const int graph = LoadFileIntoGraph(FixturePath("movie.mkv").c_str());
    ASSERT_NE(graph, -1);
    pf::headless::TakeSoundCapture();
    StartGraphMovie(graph);
    size_t heard = 0, flashAt = 0;
    int rate = 0;
    std::vector<int16_t> left;
    for (int i = 0; i < 120; ++i) {
        Frame(graph);
        pf::PollSoundOutput();
        pf::headless::SoundCapture c = pf::headless::TakeSoundCapture();
        rate = c.rate ? c.rate : rate;
        const size_t frames = c.bytes.size() / size_t(c.channels * c.bits / 8 ? c.channels * c.bits / 8 : 1);
        for (size_t k = 0; k < frames && c.bits == 16; ++k)
            left.push_back(int16_t(c.bytes[k * c.channels * 2] | c.bytes[k * c.channels * 2 + 1] << 8));
        heard += frames;
        if (!flashAt && Shown(graph) == -1) flashAt = heard;
    }
    ASSERT_GT(rate, 0);
    ASSERT_GT(flashAt, 0u);
    size_t click = 0;
    while (click < left.size() && std::abs(left[click]) < 3000) ++click;
    ASSERT_LT(click, left.size());
    EXPECT_NEAR(double(click) / rate, double(flashAt) / rate, 0.040);
    DeleteGraphHandle(graph, 0);
}

TEST_F(Movie, FilesThatAreNoMovieFailWithTheirLogLines) {
    Start(true, 16, 640, 480, 16);
    {
        std::ofstream("notes.txt") << "Just some text, which probes as a movie elsewhere.\n";
        std::ofstream("empty.avi");
        std::ifstream in(FixturePath("movie.avi"), std::ios::binary);
        std::string whole((std::istreambuf_iterator<char>(in)), {});
        std::ofstream("cut.avi", std::ios::binary) << whole.substr(0, 300);
    }
    for (const char* name : {"notes.txt", "empty.avi", "cut.avi"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadFileIntoGraph(name), -1);
    }
    // A music file has no size: types 1 and 2 stop at the format.
    std::string mp3 = FixturePath("tone.mp3");
    EXPECT_EQ(LoadFileIntoGraph(mp3.c_str()), -1);
    EXPECT_EQ(LoadFileIntoGraphEx(mp3.c_str(), 1, 0, 2), -1);
    const std::string log = Log();
    EXPECT_NE(log.find("が開けませんでした、終了します"), std::string::npos);
    EXPECT_NE(log.find("動画ファイルではない可能性があります！"), std::string::npos);
    EXPECT_NE(log.find("ストリームサンプルを作成できませんでした！"), std::string::npos);
    EXPECT_NE(log.find("ムービーファイルオープン処理時にエラーが発生しました"), std::string::npos);
}

TEST_F(Movie, EachFailingStepLogsItsTextAndReleasesEverything) {
    Start(true, 32, 640, 480, 16);
    struct Step {
        pf::MediaFault fault;
        const char* text;
    } steps[] = {
        {pf::MediaFault::CreateFilterGraph, "CLSID_FilterGraph の作成に失敗しました"},
        {pf::MediaFault::CreateMultiMediaStream, "IAMMultimediaインターフェイスを取得できませんでした！"},
        {pf::MediaFault::Initialize, "ストリームを読み取り用にセットアップできませんでした！"},
        {pf::MediaFault::QueryMediaControl, "IID_IMediaControlインターフェイスの取得に失敗しました"},
        {pf::MediaFault::QueryDirectDraw4, "DirectDraw4オブジェクトを取得できませんでした"},
        {pf::MediaFault::AddVideoStream, "プライマリビデオストリームを追加できませんでした！"},
        {pf::MediaFault::AddAudioStream, "デフォルトサウンドレンダラを追加できませんでした！\n"},
        {pf::MediaFault::OpenFile, " が開けませんでした、終了します"},
        {pf::MediaFault::QueryMediaSeeking, "メディアシーキングインターフェースの取得に失敗しました"},
        {pf::MediaFault::QueryBasicAudio, "BasicAudio インターフェースの取得に失敗しました"},
        {pf::MediaFault::GetMediaStream, "プライマリビデオストリームインターフェイスを取得できませんでした！"},
        {pf::MediaFault::QueryAMMediaStream, "AMMediaStreamインターフェイスの取得に失敗しました"},
        {pf::MediaFault::QueryDirectDrawMediaStream,
         "DirectDrawメディアストリームインターフェイスを取得できませんでした！"},
        {pf::MediaFault::GetSurface,
         "ストリームサンプルからIDirectDrawSurfaceインターフェイスを取得できませんでした！"},
        {pf::MediaFault::QuerySurface, "IDirectDrawSurface4インターフェイスを取得できませんでした！"},
    };
    const std::string path = FixturePath("movie.avi");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        pf::FailMediaStep(s.fault, true);
        const size_t before = Log().size();
        EXPECT_EQ(OpenMovieToGraph(path.c_str(), nullptr, nullptr, 0), -1);
        pf::FailMediaStep(s.fault, false);
        const std::string added = Log().substr(before);
        EXPECT_NE(added.find(s.text), std::string::npos);
        EXPECT_NE(added.find("ムービーファイルオープン処理時にエラーが発生しました"), std::string::npos);
        EXPECT_EQ(pf::LiveMediaObjects(), 0);
    }
    // A sample that cannot be made on the surface made for it falls back to
    // the stream's own.
    pf::FailMediaStep(pf::MediaFault::CreateSample, true);
    EXPECT_EQ(OpenMovieToGraph(path.c_str(), nullptr, nullptr, 2), -1);
    pf::FailMediaStep(pf::MediaFault::CreateSample, false);
}

TEST_F(Movie, TheHundredAndFirstMovieIsRefusedSilently) {
    Start(true, 32, 640, 480, 16);
    const std::string path = FixturePath("movie.m1v");
    std::vector<int> handles;
    for (int i = 0; i < 100; ++i) handles.push_back(OpenMovieToGraph(path.c_str(), nullptr, nullptr, 0));
    EXPECT_EQ(std::count(handles.begin(), handles.end(), -1), 0);
    const size_t before = Log().size();
    EXPECT_EQ(OpenMovieToGraph(path.c_str(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(Log().size(), before);
    for (int h : handles) CloseMovieHandle(h);
}

// Losing the focus pauses what played and only that comes back; full
// screen drops and re-builds the streams and goes on from where it was.
TEST_F(Movie, FocusChangesGoOnWhereTheyWere) {
    Start(true, 32, 640, 480, 32);
    const int playing = LoadFileIntoGraph(FixturePath("movie.mkv").c_str());
    const int paused = LoadFileIntoGraph(FixturePath("movie.mp4").c_str());
    ASSERT_NE(playing, -1);
    ASSERT_NE(paused, -1);
    StartGraphMovie(playing);
    for (int i = 0; i < 30; ++i) Frame(playing);
    EXPECT_EQ(PauseAllGraphMovies(), 0);
    const int at = GetGraphMovieTime(playing);
    pf::headless::AdvanceClock(500);
    EXPECT_EQ(GetGraphMovieTime(playing), at);
    EXPECT_EQ(ResumeAllGraphMovies(), 0);
    EXPECT_EQ(GetGraphMovieState(playing), 1);
    EXPECT_EQ(GetGraphMovieState(paused), 0);  // never started, stays so
    // Paused by the program while inactive: it stays paused. A seek while
    // inactive, or a second focus loss, leaves the focus's pause to undo.
    EXPECT_EQ(PauseAllGraphMovies(), 0);
    EXPECT_EQ(PauseGraphMovie(playing), 0);
    EXPECT_EQ(ResumeAllGraphMovies(), 0);
    EXPECT_EQ(GetGraphMovieState(playing), 0);
    EXPECT_EQ(StartGraphMovie(playing), 0);
    EXPECT_EQ(PauseAllGraphMovies(), 0);
    EXPECT_EQ(PauseAllGraphMovies(), 0);
    EXPECT_EQ(SeekGraphMovie(playing, 400), 0);
    EXPECT_EQ(GetGraphMovieState(playing), 0);
    EXPECT_EQ(ResumeAllGraphMovies(), 0);
    EXPECT_EQ(GetGraphMovieState(playing), 1);
    EXPECT_EQ(GetGraphMovieState(paused), 0);

    PauseGraphMovie(playing);
    const int kept = GetGraphMovieTime(playing);
    EXPECT_EQ(ReleaseAllMovieSurfaces(), 0);
    EXPECT_EQ(ReleaseAllMovieSurfaces(), 0);
    EXPECT_EQ(StartGraphMovie(playing), 0);  // released: no effect
    EXPECT_EQ(ReopenAllMovies(), 0);
    EXPECT_EQ(std::abs(GetGraphMovieTime(playing) - kept), 0);
    EXPECT_EQ(GetGraphMovieState(playing), 0);
    // The paused movie's frame is back in its graph at once.
    EXPECT_EQ(Shown(playing), std::min(kept / 40, kFrames - 1));
    DeleteGraphHandle(playing, 0);
    DeleteGraphHandle(paused, 0);
}

// With the display's overlays on, a type-1 movie plays on an overlay that
// covers the presented frame at its place and size, and goes with its graph.
TEST_F(Movie, AnOverlayMovieShowsOverThePresentedFrame) {
    pf::SetOverlaySupport(true);
    Start(true, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.avi");
    const int graph = LoadFileIntoGraphEx(path.c_str(), 0, 0, 1);
    ASSERT_NE(graph, -1);
    MovieHandleRecord* r = GetMovieHandleRecord(GetGraphRecord(graph)->MovieHandle);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->SurfaceType, 1);
    StartGraphMovie(graph);
    SeekGraphMovie(graph, 760);
    const int frame = FrameAt(FfprobeFrameTimes(path), 0.76);
    // The overlay holds packed 4:2:2 YUV, shown in video range.
    const std::vector<uint8_t> ref = FfmpegFrame(path, frame, "uyvy422");
    ASSERT_EQ(ref.size(), size_t(kWidth) * kHeight * 3);
    // The display places overlays on desktop columns that are multiples of
    // four (trimming the rest): these places are on such columns.
    int client[4] = {0, 0, 0, 0};
    GetClientScreenRect(client);
    const int aligned = (4 - client[0] % 4) % 4;
    struct Place {
        int x, y, scale;
    } places[] = {{100 + aligned, 50, 1}, {aligned, 0, 2}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.scale);
        ChangeDrawScreen(-2);
        ClearDrawTargets();
        if (p.scale == 1) {
            DrawGraph(p.x, p.y, graph, 0);
        } else {
            DrawExtendGraph(p.x, p.y, p.x + kWidth * p.scale, p.y + kHeight * p.scale, graph, 0);
        }
        PresentScreen();
        int w = 0, h = 0;
        const std::vector<uint32_t> shown = pf::headless::LastFrame(&w, &h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
        std::vector<uint32_t> picture(size_t(kWidth) * kHeight);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t px = shown[size_t(p.y + y * p.scale) * w + p.x + x * p.scale];
                picture[size_t(y) * kWidth + x] = px;
                const uint8_t* want = &ref[(size_t(y) * kWidth + x) * 3];
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int((px >> (8 * k)) & 0xFF) - want[k]));
            }
        EXPECT_EQ(SpelledFrame(reinterpret_cast<const uint8_t*>(picture.data()), kWidth * 4, 4), frame);
        EXPECT_LE(worst, 2);
        // Beside it the cleared back buffer shows.
        const int right = p.x + kWidth * p.scale, bottom = p.y + kHeight * p.scale;
        EXPECT_EQ(shown[size_t(p.y) * w + right], 0u);
        EXPECT_EQ(shown[size_t(bottom) * w + p.x], 0u);
        if (p.x > 0) {
            EXPECT_EQ(shown[size_t(p.y) * w + p.x - 1], 0u);
        }
    }
    // Deleting the graph hides the overlay.
    DeleteGraphHandle(graph, 0);
    ClearDrawTargets();
    PresentScreen();
    int w = 0, h = 0;
    const std::vector<uint32_t> after = pf::headless::LastFrame(&w, &h);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0u), std::ptrdiff_t(after.size()));
}

// On the 3D path a movie graph keeps its frames in textures: what is drawn
// and presented is the frame ffmpeg decodes, after each seek.
TEST_F(Movie, OnTheDirect3DPathThePresentedFrameIsFfmpegs) {
    pf::D3DSettings().available = true;
    ChangeUse3DFlag(1);
    Start(true, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.mp4");
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    EXPECT_EQ(GetGraphRecord(graph)->BackEnd, 1);
    const std::vector<double> times = FfprobeFrameTimes(path);
    StartGraphMovie(graph);
    for (int ms : {1480, 480}) {
        SCOPED_TRACE(ms);
        SeekGraphMovie(graph, ms);
        ChangeDrawScreen(-2);
        ClearDrawTargets();
        DrawGraph(0, 0, graph, 0);
        PresentScreen();
        const std::vector<uint8_t> ref = FfmpegFrame(path, FrameAt(times, ms / 1000.0));
        ASSERT_EQ(ref.size(), size_t(kWidth) * kHeight * 3);
        int w = 0, h = 0;
        const std::vector<uint32_t> shown = pf::headless::LastFrame(&w, &h);
        ASSERT_GE(w, kWidth);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int((shown[size_t(y) * w + x] >> (8 * k)) & 0xFF) -
                                                     ref[(size_t(y) * kWidth + x) * 3 + k]));
        EXPECT_LE(worst, 1);
    }
    DeleteGraphHandle(graph, 0);
    pf::ResetDirect3DSettings();
}

// A program that draws its movie seldom: the clock passes every frame the
// decoder holds ready, and the next draw shows the one due then.
TEST_F(Movie, AClockJumpPastTheFramesReadyShowsTheOneDue) {
    Start(true, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.mkv");
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    const std::vector<double> times = FfprobeFrameTimes(path);
    StartGraphMovie(graph);
    for (int i = 0; i < 3; ++i) Frame(graph);
    for (int jump : {700, 300, 400}) {
        SCOPED_TRACE(jump);
        pf::headless::AdvanceClock(uint32_t(jump));
        // Due at the draw: between the times before and after the frame.
        const int before = FrameAt(times, GetGraphMovieTime(graph) / 1000.0);
        Frame(graph);
        const int after = FrameAt(times, GetGraphMovieTime(graph) / 1000.0);
        EXPECT_GE(Shown(graph), before);
        EXPECT_LE(Shown(graph), after);
        EXPECT_GT(before, 0);
    }
    DeleteGraphHandle(graph, 0);
}

TEST_F(Movie, FullScreenPlayerReturnsAtTheEnd) {
    Start(false, 32, 640, 480, 32);
    const int before = GetDrawScreenHandle();
    const double start = pf::headless::ClockMicroseconds() / 1e6;
    EXPECT_EQ(PlayMovieFullScreen(FixturePath("movie.avi").c_str(), 2, 1), 0);
    const double took = pf::headless::ClockMicroseconds() / 1e6 - start;
    EXPECT_NEAR(took, FfprobeDuration(FixturePath("movie.avi")), 0.2);
    EXPECT_EQ(GetDrawScreenHandle(), before);
    EXPECT_EQ(PlayMovieFullScreen("missing.avi", 1, 0), 0);
}

}  // namespace

namespace {

// A piece cut from a movie graph shares the movie: drawing it brings the
// whole frame into the movie's graph, and deleting it leaves the movie open.
TEST_F(Movie, APieceOfAMovieGraphSharesTheMovie) {
    Start(true, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.mp4");
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    const int piece = DeriveGraph(0, 0, 40, 40, graph);
    ASSERT_NE(piece, -1);
    StartGraphMovie(piece);
    SeekGraphMovie(piece, 1480);
    DrawGraph(0, 0, piece, 0);
    EXPECT_EQ(Shown(graph), FrameAt(FfprobeFrameTimes(path), 1.48));
    EXPECT_EQ(DeleteGraphHandle(piece, 0), 0);
    EXPECT_EQ(GetGraphMovieState(graph), 1);
    EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    EXPECT_EQ(pf::LiveMediaObjects(), 0);
}

// Full screen: losing the focus drops the streams and marks the surfaces
// lost; coming back re-opens them and the movie goes on from where it was.
TEST_F(Movie, FullScreenFocusLossGoesOnWhereItWas) {
    Start(false, 32, 640, 480, 32);
    const std::string path = FixturePath("movie.ogv");
    const int graph = LoadFileIntoGraph(path.c_str());
    ASSERT_NE(graph, -1);
    StartGraphMovie(graph);
    for (int i = 0; i < 30; ++i) Frame(graph);
    const int at = GetGraphMovieTime(graph);
    pf::headless::SetFocus(false);
    pf::headless::SetFocus(true);
    PumpMessages();
    DrawGraph(0, 0, graph, 0);
    EXPECT_NEAR(GetGraphMovieTime(graph), at, 20);
    EXPECT_EQ(GetGraphMovieState(graph), 1);
    for (int i = 0; i < 10; ++i) Frame(graph);
    EXPECT_EQ(Shown(graph), FrameAt(FfprobeFrameTimes(path), GetGraphMovieTime(graph) / 1000.0));
    DeleteGraphHandle(graph, 0);
}

}  // namespace
