// The public MIDI music calls in both device modes, heard through the
// headless host's capture of the sound output as the virtual clock runs:
// timings against python3-mido, levels measured by sox, the end notice, the
// loop period, the volume law, the music-file fallback, bad files and a
// sound device that is down.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "midi_fixtures.h"
#include "movra.h"
#include "platform/host/headless.h"
#include "platform/host/headless_audio.h"
#include "platform/window/window.h"
#include "support/system_files.h"

using namespace midi_test;
namespace headless = platform::headless;

namespace {

constexpr int kStepMs = 10;

std::string SourceDir() { return MOVRA_SOURCE_DIR; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The output heard so far, as float stereo at the capture's rate.
struct Heard {
    int rate = 0;
    std::vector<float> pcm;
    double Seconds() const { return rate ? double(pcm.size() / 2) / rate : 0; }
    void Take() {
        headless::SoundCapture c = headless::TakeSoundCapture();
        if (c.bytes.empty()) return;
        rate = c.rate;
        size_t frames = c.bytes.size() / size_t(c.channels * c.bits / 8);
        for (size_t i = 0; i < frames; ++i) {
            float s[2];
            for (int ch = 0; ch < c.channels; ++ch) {
                size_t at = i * c.channels + ch;
                s[ch] = c.bits == 16 ? int16_t(c.bytes[2 * at] | c.bytes[2 * at + 1] << 8) / 32768.0f
                                     : (c.bytes[at] - 128) / 128.0f;
            }
            pcm.push_back(s[0]);
            pcm.push_back(c.channels == 2 ? s[1] : s[0]);
        }
    }
    // Also drops what the output mixed but nobody took yet (reading the
    // message queue mixes up to the clock).
    void Clear() {
        headless::TakeSoundCapture();
        pcm.clear();
    }
};

class MidiMusicTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(systemfiles::SoundFontInstalled());
        dir_ = TempDir();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        SetDoubleStartAllowed(1);
        ChangeWindowMode(1);
        SelectSoundDeviceMode(GetParam());
        ASSERT_EQ(StartUpLibrary(), 0);
        headless::TakeSoundCapture();
    }
    void TearDown() override {
        headless::SetClockTick(50);
        ShutDownLibrary();
        SelectSoundDeviceMode(0);
        if (chdir(old_.c_str()) != 0) {}
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }

    // Runs the virtual clock for `seconds` in 10 ms steps, pumping messages
    // after each step as a frame loop would; notes the times (seconds of
    // output heard) at which IsMidiMusicPlaying falls to 0.
    void Run(double seconds, std::vector<double>* ends = nullptr) {
        for (int i = 0; i < int(std::lround(seconds * 1000 / kStepMs)); ++i) {
            int before = IsMidiMusicPlaying();
            headless::AdvanceClock(kStepMs);
            heard_.Take();
            PumpMessages();
            if (ends && before == 1 && IsMidiMusicPlaying() == 0) ends->push_back(heard_.Seconds());
        }
    }
    double Db(double start, double length) {
        std::string wav = dir_ + "/heard.wav";
        WriteWav(wav, heard_.pcm, heard_.rate);
        return SoxRmsDb(wav, start, length);
    }
    // Times at which 10 ms of output rise above -40 dBFS shortly after a
    // tenth of a second below -60 dBFS.
    std::vector<double> Onsets() {
        const int window = heard_.rate / 100;
        std::vector<double> db;
        for (size_t at = 0; at + window <= heard_.pcm.size() / 2; at += window) {
            double sum = 0;
            for (int k = 0; k < window; ++k) sum += heard_.pcm[2 * (at + k)] * heard_.pcm[2 * (at + k)];
            db.push_back(10 * std::log10(sum / window + 1e-30));
        }
        std::vector<double> out;
        for (size_t i = 13; i < db.size(); ++i) {
            if (db[i] <= -40 || (!out.empty() && i * 0.01 - out.back() < 0.5)) continue;
            if (*std::max_element(db.begin() + long(i) - 13, db.begin() + long(i) - 3) < -60) out.push_back(i * 0.01);
        }
        return out;
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return WriteFile(dir_, name, bytes);
    }

    std::string dir_, old_;
    Heard heard_;
};

std::string ModeName(const ::testing::TestParamInfo<int>& info) { return info.param ? "Segment" : "Sequencer"; }

}  // namespace

// The game's tune and a Debian General MIDI file: quiet before the first
// note, sounding after it, and ending (state 0; in mode 0 the end notice
// handled) at mido's length.
TEST_P(MidiMusicTest, PlaysOnceAndEndsAtTheFileLength) {
    struct File {
        std::string path;
        bool whole;  // run to the end (the Debian file lasts ten minutes)
    } files[] = {{SourceDir() + "/Resource/sound/PSML067.mid", true},
                 {"/usr/share/planetblupi/music/music004.mid", GetParam() == 1},
                 {"/usr/share/planetblupi/music/music007.mid", false}};
    for (const File& f : files) {
        SCOPED_TRACE(f.path);
        if (f.path[0] == '/' && f.path.rfind(SourceDir(), 0) != 0) {
            ASSERT_TRUE(systemfiles::Installed(f.path, "planetblupi-music-midi"));
        }
        MidoTiming ref = MidoTimingOf(f.path);
        ASSERT_GT(ref.length, 0) << "python3-mido could not read it";
        heard_.Clear();
        ASSERT_EQ(StartMidiMusic(f.path.c_str(), 1), 0);
        EXPECT_EQ(IsMidiMusicPlaying(), 1);
        std::vector<double> ends;
        Run(f.whole ? ref.length + 0.5 : ref.firstNote + 1.2, &ends);
        if (ref.firstNote > 0.01) {
            EXPECT_LT(Db(0, ref.firstNote - 0.005), -70.0);
        }
        EXPECT_GT(Db(ref.firstNote, 1.0), -40.0);
        if (f.whole) {
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_NEAR(ends[0], ref.length, 0.05);
        } else {
            EXPECT_TRUE(ends.empty());
        }
        StopMidiMusic();
        EXPECT_EQ(IsMidiMusicPlaying(), 0);
    }
}

// Play type 3: the tune starts again every length, and only a stop ends it.
TEST_P(MidiMusicTest, PlayType3RepeatsAtTheFilePeriod) {
    std::string tune = Write("loop.mid", Tune(192, 2));
    MidoTiming ref = MidoTimingOf(tune);
    ASSERT_GT(ref.firstNote, 0.5);
    ASSERT_EQ(StartMidiMusic(tune.c_str(), 3), 0);
    std::vector<double> ends;
    Run(3 * ref.length + 0.2, &ends);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(IsMidiMusicPlaying(), 1);
    std::vector<double> onsets = Onsets();
    ASSERT_EQ(onsets.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(onsets[k], ref.firstNote + k * ref.length, 0.05) << "play " << k;
    EXPECT_EQ(StopMidiMusic(), 0);
    EXPECT_EQ(IsMidiMusicPlaying(), 0);
    heard_.Clear();
    Run(1.0);
    EXPECT_LT(Db(0, 1.0), -90.0);
}

// The game's tune loops with no drop in the sound where it starts again.
TEST_P(MidiMusicTest, TheGameTuneLoopsWithoutAGap) {
    std::string tune = SourceDir() + "/Resource/sound/PSML067.mid";
    MidoTiming ref = MidoTimingOf(tune);
    ASSERT_GT(ref.length, 10);
    ASSERT_EQ(StartMidiMusic(tune.c_str(), 3), 0);
    Run(ref.length + 1.0);
    EXPECT_EQ(IsMidiMusicPlaying(), 1);
    for (double t = ref.length - 0.3; t < ref.length + 0.3; t += 0.01) EXPECT_GT(Db(t, 0.01), -60.0) << "at " << t;
    EXPECT_GT(Db(ref.length, 1.0), -40.0);
}

// Play type 0 returns once the tune is over, with the whole tune heard.
TEST_P(MidiMusicTest, PlayType0ReturnsAtTheEnd) {
    std::string tune = Write("wait.mid", Tune(96, 3));
    MidoTiming ref = MidoTimingOf(tune);
    headless::SetClockTick(1000);  // every clock read in the wait moves it on 1 ms
    uint64_t before = headless::ClockMicroseconds();
    ASSERT_EQ(StartMidiMusic(tune.c_str(), 0), 0);
    EXPECT_EQ(IsMidiMusicPlaying(), 0);
    EXPECT_NEAR((headless::ClockMicroseconds() - before) / 1e6, ref.length, 0.05);
    heard_.Take();
    EXPECT_GT(Db(ref.firstNote, 0.5), -40.0);
}

// Mode 1: the volume scales the performance's master volume (128 of 255 is
// -50 dB, 0 silence); in mode 0 the sequencer has no volume.
TEST_P(MidiMusicTest, VolumeFollowsTheDeviceMode) {
    std::string tune = Write("vol.mid", Tune(0, 3));
    auto levelAt = [&](int volume) {
        heard_.Clear();
        EXPECT_EQ(StartMidiMusic(tune.c_str(), 1), 0);
        EXPECT_EQ(SetMidiMusicVolume(volume), 0);
        Run(1.0);
        return Db(0.1, 0.8);
    };
    double full = levelAt(255), half = levelAt(128), none = levelAt(0);
    if (GetParam() == 1) {
        EXPECT_NEAR(full - half, 50.0, 0.5);
        EXPECT_LT(none, -120.0);
    } else {
        EXPECT_NEAR(full, half, 0.1);
        EXPECT_NEAR(full, none, 0.1);
    }
}

// Files that are not MIDI go to the music-file player, whose end arrives as
// message 0x522; what no player takes fails with the player's log line; a
// second start stops the first.
TEST_P(MidiMusicTest, OtherFilesFallBackToTheMusicFilePlayer) {
    std::string wav = dir_ + "/tone.wav", mp3 = dir_ + "/tone.mp3", png = dir_ + "/picture.png";
    std::string cmd = "sox -n -r 22050 -c 1 -b 16 " + wav + " synth 1.0 sine 440 vol 0.5 && lame --quiet -b 128 " +
                      wav + " " + mp3 + " && convert -size 8x8 xc:red " + png;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const std::string& file : {wav, mp3}) {
        SCOPED_TRACE(file);
        heard_.Clear();
        ASSERT_EQ(StartMidiMusic(file.c_str(), 1), 0);
        EXPECT_EQ(IsFilterGraphMusicPlaying(), 1);
        std::vector<double> ends;
        Run(1.5, &ends);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_NEAR(ends[0], 1.0, file == mp3 ? 0.08 : 0.03);
        EXPECT_NEAR(Db(0.2, 0.6), SoxRmsDb(wav, 0.2, 0.6), 0.5);
    }
    EXPECT_EQ(StartMidiMusic(png.c_str(), 1), -1);
    EXPECT_EQ(IsMidiMusicPlaying(), 0);
    std::string line = "ミュージックファイル " + png + " の演奏に失敗しました";
    EXPECT_NE(ReadText(dir_ + "/AppLog.txt").find(line), std::string::npos);

    // A tune, then the tone: one tone alone is heard.
    std::string tune = Write("first.mid", Tune(0, 6));
    ASSERT_EQ(StartMidiMusic(tune.c_str(), 3), 0);
    Run(0.3);
    ASSERT_EQ(StartMidiMusic(wav.c_str(), 1), 0);
    heard_.Clear();
    Run(0.5);
    EXPECT_NEAR(Db(0.1, 0.3), SoxRmsDb(wav, 0.1, 0.3), 0.5);
}

// Damaged and odd files: a refusal through the fallback (-1 and its log
// line) or a tune that ends, never a hang; play type 0 returns.
TEST_P(MidiMusicTest, BadFilesFailOrEnd) {
    Track tempo0;
    tempo0.Tempo(0, 0).On(0, 0, 60, 100).Off(96, 0, 60).End(0);
    Track huge;
    huge.On(0, 0, 60, 100).Off(0x0FFFFFFF, 0, 60).End(0);
    Track nothing;
    nothing.End(0);
    std::vector<uint8_t> tune = Tune();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"empty.mid", {}, -1},
        {"text.mid", {'h', 'e', 'l', 'l', 'o'}, -1},
        {"header.mid", std::vector<uint8_t>(tune.begin(), tune.begin() + 14), -1},
        {"cut.mid", std::vector<uint8_t>(tune.begin(), tune.end() - 8), 0},
        {"tempo0.mid", Smf(0, 96, {tempo0}), 0},
        {"huge.mid", Smf(0, 96, {huge}), -1},
        {"silent.mid", Smf(0, 96, {nothing}), 0},
    };
    headless::SetClockTick(1000);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write(c.name, c.bytes);
        EXPECT_EQ(StartMidiMusic(path.c_str(), 0), c.result);
        EXPECT_EQ(IsMidiMusicPlaying(), 0);
    }
    EXPECT_EQ(StartMidiMusic((dir_ + "/missing.mid").c_str(), 1), -1);
    EXPECT_NE(ReadText(dir_ + "/AppLog.txt").find("ミュージックファイル " + dir_ + "/missing.mid"), std::string::npos);
}

// Relative names are looked up in the data directory in both modes.
TEST_P(MidiMusicTest, RelativeNamesAreInTheDataDirectory) {
    ASSERT_EQ(mkdir((dir_ + "/music").c_str(), 0755), 0);
    Write("music/song.mid", Tune(0, 3));
    ASSERT_EQ(StartMidiMusic("music\\song.mid", 1), 0);
    EXPECT_EQ(IsFilterGraphMusicPlaying(), 0);
    Run(0.5);
    EXPECT_GT(Db(0.1, 0.3), -40.0);
}

// A notice that belongs to no finished play does not cut the tune short.
TEST_P(MidiMusicTest, AStrayNoticeLeavesTheTunePlaying) {
    std::string tune = Write("long.mid", Tune(0, 12));
    ASSERT_EQ(StartMidiMusic(tune.c_str(), 1), 0);
    Run(0.2);
    platform::PostMessageA(reinterpret_cast<platform::HWND>(GetLibraryWindow()), 0x3B9, 1, 1);
    Run(0.3);
    EXPECT_EQ(IsMidiMusicPlaying(), 1);
    EXPECT_GT(Db(0.3, 0.2), -40.0);
}

// After a device-mode switch the old mode's music can still be stopped.
TEST_P(MidiMusicTest, StopReachesTheOldModesMusicAfterASwitch) {
    std::string tune = Write("switch.mid", Tune(0, 12));
    ASSERT_EQ(StartMidiMusic(tune.c_str(), 3), 0);
    Run(0.2);
    ASSERT_EQ(SelectSoundDeviceMode(1 - GetParam()), 0);
    headless::TakeSoundCapture();
    EXPECT_EQ(StopMidiMusic(), 0);
    EXPECT_EQ(IsMidiMusicPlaying(), 0);
    heard_.Clear();
    Run(0.5);
    EXPECT_LT(Db(0, 0.5), -90.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, MidiMusicTest, ::testing::Values(0, 1), ModeName);

// While sound is down every call answers -1 and nothing plays.
TEST(MidiMusicSoundDown, EveryCallAnswersMinusOne) {
    std::string dir = TempDir();
    std::string tune = WriteFile(dir, "t.mid", Tune());
    EXPECT_EQ(StartMidiMusic(tune.c_str(), 1), -1);
    EXPECT_EQ(IsMidiMusicPlaying(), -1);
    EXPECT_EQ(SetMidiMusicVolume(100), -1);
    EXPECT_EQ(StopMidiMusic(), -1);
}
