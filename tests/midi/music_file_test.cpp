// The music-file player: WAV, MP3 and Ogg files made by sox and lame play
// through the music voice at their level, end with a completion event that
// releases or rewinds them, take the volume law, and refuse other files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "midi_fixtures.h"
#include "movra.h"
#include "platform/music/music_mix.h"
#include "platform/music/music_source.h"
#include "platform/music/music_voice.h"
#include "support/system_files.h"

using namespace midi_test;

namespace {

constexpr int kRate = 44100;

// Mixes `seconds` of the music sources in 10 ms blocks, handling the player's
// events after each block as the message pump would.
std::vector<float> Mix(double seconds, std::vector<double>* endTimes = nullptr) {
    std::vector<float> pcm(size_t(seconds * kRate) * 2, 0.0f);
    const int block = 441;
    for (size_t f = 0; f < pcm.size() / 2; f += block) {
        int n = int(std::min<size_t>(block, pcm.size() / 2 - f));
        int before = IsFilterGraphMusicPlaying();
        platform::MixMusicSources(pcm.data() + f * 2, n, kRate);
        HandleFilterGraphMusicEvent();
        if (endTimes && before && !IsFilterGraphMusicPlaying()) endTimes->push_back(double(f + n) / kRate);
    }
    return pcm;
}

struct Files {
    std::string dir, wav, mp3, ogg, png;
    Files() {
        dir = TempDir();
        wav = dir + "/tone.wav";
        mp3 = dir + "/tone.mp3";
        ogg = dir + "/tone.ogg";
        png = dir + "/picture.png";
        std::string cmd = "sox -n -r 22050 -c 1 -b 16 " + wav + " synth 1.0 sine 440 vol 0.5 && " +
                          "lame --quiet -b 128 " + wav + " " + mp3 + " && " + "sox -n -r 44100 -c 2 " + ogg +
                          " synth 1.0 sine 440 vol 0.5 && " + "convert -size 8x8 xc:red " + png;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
};

}  // namespace

TEST(MusicFile, PlaysEachFormatAtItsLevelAndEndsAtItsLength) {
    Files f;
    for (const std::string& file : {f.wav, f.mp3, f.ogg}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(PlayMusicByFilterGraph(file.c_str(), 1), 0);
        EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);
        std::vector<double> ends;
        std::vector<float> pcm = Mix(1.5, &ends);
        ASSERT_EQ(ends.size(), 1u);
        // mp3 encoders pad the start and end by a frame or so.
        EXPECT_NEAR(ends[0], 1.0, file == f.mp3 ? 0.08 : 0.02);
        EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
        std::string out = f.dir + "/out.wav";
        WriteWav(out, pcm, kRate);
        const std::string& ref = file == f.mp3 ? f.wav : file;  // the mp3's own source; sox reads no mp3
        EXPECT_NEAR(SoxRmsDb(out, 0.2, 0.6), SoxRmsDb(ref, 0.2, 0.6), 0.5);
        EXPECT_LT(SoxRmsDb(out, 1.2, 0.3), -120.0);
    }
}

TEST(MusicFile, LoopsRewindAndVolumeFollowsTheLaw) {
    Files f;
    ASSERT_EQ(PlayMusicByFilterGraph(f.wav.c_str(), 3), 0);
    std::vector<float> full = Mix(2.5);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);  // still looping
    std::string out = f.dir + "/loop.wav";
    WriteWav(out, full, kRate);
    EXPECT_GT(SoxRmsDb(out, 2.1, 0.3), -10.0);  // the third pass sounds

    ASSERT_EQ(PlayMusicByFilterGraph(f.wav.c_str(), 1), 0);
    SetFilterGraphMusicVolume(128);  // -10000 + trunc(128 x 39.0625) = -5000
    std::vector<float> soft = Mix(0.8);
    WriteWav(out, soft, kRate);
    double softDb = SoxRmsDb(out, 0.2, 0.5);
    ASSERT_EQ(PlayMusicByFilterGraph(f.wav.c_str(), 1), 0);
    SetFilterGraphMusicVolume(255);
    WriteWav(out, Mix(0.8), kRate);
    EXPECT_NEAR(SoxRmsDb(out, 0.2, 0.5) - softDb, 50.0, 0.5);
    ASSERT_EQ(PlayMusicByFilterGraph(f.wav.c_str(), 1), 0);
    SetFilterGraphMusicVolume(0);
    WriteWav(out, Mix(0.8), kRate);
    EXPECT_LT(SoxRmsDb(out, 0.0, 0.8), -120.0);
    StopFilterGraphMusic();
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
}

TEST(MusicFile, PauseHoldsTheVoiceAndASecondStartReplacesTheFirst) {
    Files f;
    ASSERT_EQ(PlayMusicByFilterGraph(f.wav.c_str(), 1), 0);
    Mix(0.5);
    PauseFilterGraphMusic();
    std::string out = f.dir + "/pause.wav";
    WriteWav(out, Mix(2.0), kRate);
    EXPECT_LT(SoxRmsDb(out, 0, 2.0), -120.0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);
    ResumeFilterGraphMusic();
    std::vector<double> ends;
    Mix(1.0, &ends);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 0.5, 0.02);  // the half left after the pause

    ASSERT_EQ(PlayMusicByFilterGraph(f.wav.c_str(), 1), 0);
    ASSERT_EQ(PlayMusicByFilterGraph(f.ogg.c_str(), 1), 0);
    WriteWav(out, Mix(0.5), kRate);
    // One tone, not two: the level of the Ogg file alone.
    EXPECT_NEAR(SoxRmsDb(out, 0.1, 0.3), SoxRmsDb(f.ogg, 0.1, 0.3), 0.5);
    EXPECT_EQ(ShutDownMediaPlayback(), 1);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
}

TEST(MusicFile, RefusesWhatItCannotDecodeWithTheLogLine) {
    Files f;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(f.dir.c_str()), 0);
    SetDoubleStartAllowed(1);
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    std::string empty = WriteFile(f.dir, "empty.ogg", {});
    for (const std::string& file : {f.png, empty, f.dir + "/missing.wav"}) {
        EXPECT_EQ(PlayMusicByFilterGraph(file.c_str(), 0), -1) << file;
        EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
    }
    std::ifstream log(f.dir + "/AppLog.txt", std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    std::string expected = "ミュージックファイル " + f.png + " の演奏に失敗しました";
    EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
    ShutDownLibrary();
    ASSERT_EQ(chdir(cwd), 0);
}

// A voice at its end stays there when run again (a focus change resumes the
// music): its end is announced once, until a rewind.
TEST(MusicFile, AnEndedVoiceRunsAgainOnlyAfterARewind) {
    Files f;
    auto voice = platform::MusicVoice::Open(f.wav.c_str());
    ASSERT_NE(voice, nullptr);
    voice->Run();
    std::vector<float> pcm(size_t(kRate) * 2 * 2, 0.0f);
    platform::MixMusicSources(pcm.data(), kRate * 2, kRate);
    voice->Run();
    EXPECT_FALSE(voice->IsRunning());
    platform::MixMusicSources(pcm.data(), kRate * 2, kRate);
    int events = 0;
    for (int32_t code; voice->GetEvent(&code);) ++events;
    EXPECT_EQ(events, 1);
    voice->Rewind();
    voice->Run();
    EXPECT_TRUE(voice->IsRunning());
}

// Every WAV sample width reaches the voice as numpy's 16-bit reading of the
// file's own samples; wide ones within a step for their rounding.
TEST(MusicFile, EveryWaveSampleWidthDecodesToItsSixteenBitValue) {
    const std::string dir = TempDir();
    struct Case {
        const char* format;  // sox's sample options
        int tolerance;
    } cases[] = {{"-b 8 -e unsigned-integer", 0},
                 {"-b 16 -e signed-integer", 0},
                 {"-b 24 -e signed-integer", 1},
                 {"-b 32 -e signed-integer", 1},
                 {"-b 32 -e floating-point", 1}};
    const std::string wav = dir + "/width.wav", ref = dir + "/width.s16";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(std::system(("sox -n -r 8000 -c 2 " + std::string(c.format) + " " + wav +
                               " synth 0.05 sine 300 sine 700 vol 0.9")
                                  .c_str()),
                  0);
        ASSERT_EQ(
            std::system(
                ("/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/midi/wave_reference.py " + wav + " " + ref).c_str()),
            0);
        std::ifstream in(ref, std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> expect(raw.size() / 2);
        std::memcpy(expect.data(), raw.data(), expect.size() * 2);
        ASSERT_EQ(expect.size(), 800u);

        auto source = platform::OpenWaveMusic(wav);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->rate, 8000);
        EXPECT_EQ(source->channels, 2);
        std::vector<int16_t> got(expect.size() + 20);
        ASSERT_EQ(source->Read(got.data(), int(got.size() / 2)), 400);
        int worst = 0, negatives = 0;
        for (size_t i = 0; i < expect.size(); ++i) {
            worst = std::max(worst, std::abs(got[i] - expect[i]));
            negatives += expect[i] < 0;
        }
        EXPECT_LE(worst, c.tolerance);
        EXPECT_GT(negatives, 300);
    }
}

// A MIDI file on the filter graph renders on the synthesiser: quiet before
// its first note, sounding after it, ending once at mido's length; with play
// type 3 each pass sounds again and only a stop ends it.
TEST(MusicFile, MidiFilesPlayOnTheFilterGraphOnceOrLooping) {
    const std::string dir = TempDir();
    const std::string tune = WriteFile(dir, "tune.mid", Tune(192, 2));
    const MidoTiming ref = MidoTimingOf(tune);
    ASSERT_GT(ref.firstNote, 0.5) << "python3-mido could not read it";
    const std::string out = dir + "/out.wav";
    ASSERT_EQ(PlayMusicByFilterGraph(tune.c_str(), 1), 0);
    std::vector<double> ends;
    WriteWav(out, Mix(ref.length + 0.5, &ends), kRate);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], ref.length, 0.05);
    EXPECT_LT(SoxRmsDb(out, 0, ref.firstNote - 0.01), -70.0);
    EXPECT_GT(SoxRmsDb(out, ref.firstNote, 0.5), -40.0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);

    ASSERT_EQ(PlayMusicByFilterGraph(tune.c_str(), 3), 0);
    ends.clear();
    WriteWav(out, Mix(2 * ref.length + ref.firstNote + 0.5, &ends), kRate);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);
    for (int pass : {1, 2}) {
        SCOPED_TRACE(pass);
        EXPECT_LT(SoxRmsDb(out, pass * ref.length + 0.1, ref.firstNote - 0.2), -60.0);
        EXPECT_GT(SoxRmsDb(out, pass * ref.length + ref.firstNote, 0.3), -40.0);
    }
    EXPECT_EQ(StopFilterGraphMusic(), 0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);

    // A General MIDI file from Debian sounds from its first note on.
    const std::string debian = "/usr/share/planetblupi/music/music004.mid";
    ASSERT_TRUE(systemfiles::Installed(debian, "planetblupi-music-midi"));
    const MidoTiming song = MidoTimingOf(debian);
    ASSERT_GE(song.firstNote, 0);
    ASSERT_EQ(PlayMusicByFilterGraph(debian.c_str(), 1), 0);
    WriteWav(out, Mix(song.firstNote + 1.0), kRate);
    EXPECT_GT(SoxRmsDb(out, song.firstNote, 1.0), -40.0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);
    StopFilterGraphMusic();
}
