// Music files of every common format on the filter graph: each plays once at
// the level ffmpeg decodes it to and ends at its length, ADTS AAC is not taken
// for MPEG audio, seeking is sample-exact, the volume refuses what lies
// outside its range, and a file without sound is refused with the log line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "movie_fixtures.h"
#include "movra.h"
#include "platform/movie/media_objects.h"
#include "platform/music/music_mix.h"
#include "platform/music/music_source.h"

using namespace movietest;

namespace {

constexpr int kRate = 44100;

// Mixes `seconds` of the music sources in 10 ms blocks, handling the
// player's events after each as the message pump would.
std::vector<float> Mix(double seconds, std::vector<double>* ends = nullptr) {
    std::vector<float> pcm(size_t(seconds * kRate) * 2, 0.0f);
    const int block = 441;
    for (size_t f = 0; f < pcm.size() / 2; f += block) {
        const int n = int(std::min<size_t>(block, pcm.size() / 2 - f));
        const int before = IsFilterGraphMusicPlaying();
        platform::MixMusicSources(pcm.data() + f * 2, n, kRate);
        HandleFilterGraphMusicEvent();
        if (ends && before && !IsFilterGraphMusicPlaying()) ends->push_back(double(f + n) / kRate);
    }
    return pcm;
}

double RmsDb(const std::vector<float>& stereo, double from, double length) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(from * kRate); i < size_t((from + length) * kRate) && 2 * i < stereo.size(); ++i, ++n)
        sum += double(stereo[2 * i]) * stereo[2 * i];
    return 10 * std::log10(sum / double(std::max<size_t>(n, 1)) + 1e-30);
}

// The first channel as ffmpeg decodes the file, at 44.1 kHz.
std::vector<float> FfmpegDecode(const std::string& file) {
    std::string cmd = "ffmpeg -v error -i '" + file + "' -ac 2 -ar 44100 -f f32le -";
    std::vector<float> out;
    FILE* p = popen(cmd.c_str(), "r");
    float buf[2048];
    size_t got;
    while (p && (got = fread(buf, sizeof(float), 2048, p)) > 0) out.insert(out.end(), buf, buf + got);
    if (p) pclose(p);
    return out;
}

}  // namespace

TEST(FilterGraphMusic, EveryFormatPlaysOnceAtItsLevelAndEndsAtItsLength) {
    for (const MusicFile& m : MusicFiles()) {
        SCOPED_TRACE(m.name);
        const std::string path = FixturePath(m.file);
        ASSERT_EQ(PlayMusicByFilterGraph(path.c_str(), 1), 0);
        EXPECT_EQ(QueryFilterGraphMusicPlaying(), 1);
        std::vector<double> ends;
        const std::vector<float> pcm = Mix(1.5, &ends);
        ASSERT_EQ(ends.size(), 1u);
        const std::vector<float> ref = FfmpegDecode(path);
        // At the length ffmpeg decodes (lossy coders keep some padding), give
        // or take the 10 ms blocks.
        EXPECT_NEAR(ends[0], double(ref.size() / 2) / kRate, 0.015);
        EXPECT_NEAR(RmsDb(pcm, 0.2, 0.6), RmsDb(ref, 0.2, 0.6), 0.3);
        EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
    }
}

TEST(FilterGraphMusic, AdtsAacIsDecodedAsAacNotAsMpegAudio) {
    // An ADTS sync (layer bits 00) is not MPEG audio: the MPEG decoder must
    // not take it, and what plays is the tone, not noise.
    auto routed = platform::OpenMusicFile(FixturePath("tone.aac"));
    ASSERT_NE(routed, nullptr);
    ASSERT_EQ(routed->rate, kRate);
    std::vector<int16_t> pcm(size_t(kRate) * 2);
    const int got = routed->Read(pcm.data(), kRate / 2);
    ASSERT_EQ(got, kRate / 2);
    const std::vector<float> ref = FfmpegDecode(FixturePath("tone.aac"));
    ASSERT_GE(ref.size(), size_t(got) * 2);
    double worst = 0;
    for (int i = 0; i < got; ++i)
        worst = std::max(worst, std::fabs(pcm[size_t(i) * routed->channels] / 32768.0 - ref[size_t(i) * 2]));
    EXPECT_LT(worst, 2.0 / 32768);
}

TEST(FilterGraphMusic, SeekIsSampleExactAndLoopsRewind) {
    // The movie fixtures' click: 10 ms of 1 kHz at 1.0 s.
    for (const char* file : {"click.wav", "tone.flac"}) {
        SCOPED_TRACE(file);
        const std::string path = FixturePath(file);
        ASSERT_EQ(PlayMusicByFilterGraph(path.c_str(), 1), 0);
        ASSERT_EQ(SeekFilterGraphMusic(600), 0);
        const std::vector<float> pcm = Mix(0.8);
        const std::vector<float> ref = FfmpegDecode(path);
        // Sample k of the output is sample 0.6 s + k of the file.
        const size_t at = size_t(0.6 * kRate);
        double worst = 0;
        for (size_t k = 0; k < size_t(0.3 * kRate); ++k)
            worst = std::max(worst, double(std::fabs(pcm[2 * k] - ref[2 * (at + k)])));
        EXPECT_LT(worst, 1e-3);
        StopFilterGraphMusic();
    }
    ASSERT_EQ(PlayMusicByFilterGraph(FixturePath("tone.ogg").c_str(), 3), 0);
    std::vector<double> ends;
    const std::vector<float> pcm = Mix(2.5, &ends);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);
    EXPECT_GT(RmsDb(pcm, 2.1, 0.3), -30.0);  // the third pass sounds
    EXPECT_EQ(ReleaseFilterGraphMusic(), 0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
}

// Only a completion or a segment's end loops a piece of play type 3; the
// five ends that report an abort or a failed stream release it as they do
// any other piece; an event that ends nothing leaves it loaded.
TEST(FilterGraphMusic, OnlyCompletionAndSegmentEndsLoop) {
    const std::string path = FixturePath("tone.wav");  // 1.0 s
    struct End {
        int32_t code;
        bool ends, loops;
    } ends[] = {{platform::EC_COMPLETE_CODE, true, true},
                {platform::EC_USERABORT_CODE, true, false},
                {platform::EC_ERRORABORT_CODE, true, false},
                {platform::EC_STREAM_ERROR_STOPPED, true, false},
                {platform::EC_STREAM_ERROR_STILLPLAYING, true, false},
                {platform::EC_ERROR_STILLPLAYING, true, false},
                {platform::EC_END_OF_SEGMENT, true, true},
                {0x0D, false, false}};
    for (const End& e : ends) {
        for (int type : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "code " << e.code << ", play type " << type);
            platform::EndMusicWithEvent(e.code);
            ASSERT_EQ(PlayMusicByFilterGraph(path.c_str(), type), 0);
            std::vector<double> stops;
            const std::vector<float> pcm = Mix(2.5, &stops);
            const bool loops = type == 3 && e.loops, released = e.ends && !loops;
            EXPECT_EQ(IsFilterGraphMusicPlaying(), released ? 0 : 1);
            if (released) {
                ASSERT_EQ(stops.size(), 1u);
                EXPECT_NEAR(stops[0], 1.0, 0.015);
            }
            if (loops) {
                EXPECT_GT(RmsDb(pcm, 2.1, 0.3), -30.0);  // the third pass sounds
            } else {
                EXPECT_LT(RmsDb(pcm, 1.1, 1.3), -100.0);
            }
            ReleaseFilterGraphMusic();
        }
    }
    platform::ResetMediaFaults();
}

TEST(FilterGraphMusic, VolumesOutsideTheRangeLeaveTheLevelAlone) {
    const std::string path = FixturePath("tone.wav");
    auto levelAt = [&](std::initializer_list<int> volumes) {
        EXPECT_EQ(PlayMusicByFilterGraph(path.c_str(), 1), 0);
        for (int v : volumes) SetFilterGraphMusicVolume(v);
        double db = RmsDb(Mix(0.6), 0.1, 0.4);
        StopFilterGraphMusic();
        return db;
    };
    const double full = levelAt({255});
    const double half = levelAt({128});
    EXPECT_NEAR(full - half, 50.0, 0.5);  // -5000 hundredths of a decibel
    for (int v : {300, 400, 100000, INT32_MAX, INT32_MIN, -1}) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(levelAt({128, v}), half, 0.1);
    }
}

TEST(FilterGraphMusic, AFileWithoutSoundIsRefusedWithTheLogLine) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(FixtureDir().c_str()), 0);
    SetDoubleStartAllowed(1);
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    EXPECT_EQ(PlayMusicByFilterGraph("movie.m1v", 0), -1);
    EXPECT_EQ(PlayMusicByFilterGraph("frames.rgb", 0), -1);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
    // Play type 0 waits for the end, the output catching up as messages are read.
    EXPECT_EQ(PlayMusicByFilterGraph("tone.opus", 0), 0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
    ShutDownLibrary();
    std::string log;
    if (FILE* f = std::fopen("AppLog.txt", "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) log.append(buf, n);
        std::fclose(f);
    }
    EXPECT_NE(log.find("ミュージックファイル movie.m1v の演奏に失敗しました"), std::string::npos);
    std::remove("AppLog.txt");
    ASSERT_EQ(chdir(cwd), 0);
}
