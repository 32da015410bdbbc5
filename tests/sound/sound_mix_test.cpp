// Several sounds at once in both device modes: the game's effects, an MP3 and
// a looping Ogg stream mixed together into the output, measured with sox;
// and the sum saturates instead of wrapping.
#include <cmath>

#include "sound_fixture.h"

using namespace sound_test;

namespace {

// Wraps the capture's raw bytes in a RIFF file whose "fmt " chunk takes the capture's own
// channels, rate and bits, so sox reads the mix as it was produced.
std::string WaveFile(const headless::SoundCapture& c) {
    std::string body(c.bytes.begin(), c.bytes.end());
    return Riff(Chunk("fmt ", FmtPcm(c.channels, c.rate, c.bits)) + Chunk("data", body));
}

// sox's "stat" value for a line such as "RMS     amplitude:".
double SoxStat(const std::string& file, const std::string& key, double start, double length) {
    // Trims the file to `length` seconds from `start` and runs stat; stat reports on stderr, hence
    // 2>&1 to bring its lines through the pipe.
    std::string cmd = "sox " + file + " -n trim " + std::to_string(start) + " " + std::to_string(length) + " stat 2>&1";
    std::string out;
    // If popen fails, the output stays empty, the key is not found and the result is -1, which
    // fails the expectations below.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    size_t at = out.find(key);
    return at == std::string::npos ? -1 : std::atof(out.c_str() + out.find(':', at) + 1);
}

}  // namespace

class SoundMixTest : public SoundTest {
protected:
    std::string Path(const char* name) const { return dir_ + "/" + name; }
};

TEST_F(SoundMixTest, EffectsMp3AndALoopingOggStreamTogetherInBothModes) {
    // One second of a 440 Hz tone as MP3 and 0.8 s of 660 Hz as Ogg, both at 0.3 of full scale;
    // the commands are chained with &&, so any failing tool fails the assertion.
    ASSERT_EQ(
        Shell("sox -n -r 44100 -c 2 -b 16 " + Path("m.wav") + " synth 1 sine 440 vol 0.3 2>/dev/null && lame --quiet " +
              Path("m.wav") + " " + Path("m.mp3") + " && sox -n -r 44100 -c 2 -b 16 " + Path("o.wav") +
              " synth 0.8 sine 660 vol 0.3 2>/dev/null && oggenc -Q -o " + Path("o.ogg") + " " + Path("o.wav")),
        0);
    Start();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(SelectSoundDeviceMode(mode), 0);
        int effects[3];
        const char* names[] = {"click.wav", "coin.wav", "drop.wav"};
        for (int i = 0; i < 3; ++i) {
            effects[i] = LoadSoundToHandle((std::string(MOVRA_SOURCE_DIR "/Resource/sound/") + names[i]).c_str());
            ASSERT_NE(effects[i], -1);
        }
        int mp3 = LoadSoundToHandle(Path("m.mp3").c_str());
        ASSERT_NE(mp3, -1);
        // Only the Ogg is loaded with data type 2; setting 0 again means the next mode's effect
        // and MP3 loads use type 0.
        ASSERT_EQ(SetSoundLoadDataType(2), 0);
        int ogg = LoadSoundToHandle(Path("o.ogg").c_str());
        ASSERT_NE(ogg, -1);
        ASSERT_EQ(SetSoundLoadDataType(0), 0);
        // Discards what was captured before, so the capture starts with the plays.
        headless::TakeSoundCapture();
        ASSERT_EQ(PlaySoundHandle(ogg, 3, 1), 0);
        ASSERT_EQ(PlaySoundHandle(mp3, 1, 1), 0);
        for (int e : effects) ASSERT_EQ(PlaySoundHandle(e, 1, 1), 0);
        // 188 steps of 16 ms, about 3 s of virtual time, pumping after each.
        for (int t = 0; t < 3000; t += 16) {
            headless::AdvanceClock(16);
            ASSERT_EQ(PumpMessages(), 0);
        }
        headless::SoundCapture c = headless::TakeSoundCapture();
        EXPECT_EQ(c.rate, 44100);
        WriteFile(Path("mix.wav"), WaveFile(c));
        // Early on everything sounds; after 1.1 s only the looping Ogg (0.3
        // of full scale, RMS 0.3 / sqrt 2) is left, still going at 2.9 s.
        EXPECT_GT(SoxStat(Path("mix.wav"), "RMS     amplitude", 0.05, 0.3), 0.3);
        EXPECT_NEAR(SoxStat(Path("mix.wav"), "RMS     amplitude", 1.2, 1.7), 0.3 / std::sqrt(2.0), 0.01);
        // The byte offset of 1.2 s: 52920 frames of four bytes each (two 16-bit channels).
        size_t from = size_t(44100 * 1.2) * 4;
        WriteFile(Path("tail.raw"), c.bytes.data() + from, c.bytes.size() - from);
        // The tail's measured frequency must be the Ogg's 660 Hz within 0.1%.
        EXPECT_NEAR(std::atof(Reference("peak " + Path("tail.raw") + " 44100 2").c_str()), 660, 0.66);
        EXPECT_EQ(IsSoundHandlePlaying(ogg), 1);
        // The one-second MP3 has ended by 3 s, while the looping Ogg goes on.
        EXPECT_EQ(IsSoundHandlePlaying(mp3), 0);
        EXPECT_EQ(DeleteAllSoundHandles(0), 0);
    }
}

TEST_F(SoundMixTest, TheSumSaturates) {
    Start();
    std::vector<int16_t> loud(4410, 30000), low(4410, -30000);
    // PCM, one channel, 44100 Hz, 88200 bytes per second, 2-byte blocks, 16 bits: 4410 samples are
    // 0.1 s.
    WAVEFORMATEX f{1, 1, 44100, 88200, 2, 16, 0};
    int a = LoadRawSoundMemToHandle(loud.data(), int(loud.size() * 2), &f, sizeof f);
    int b = LoadRawSoundMemToHandle(loud.data(), int(loud.size() * 2), &f, sizeof f);
    int c = LoadRawSoundMemToHandle(low.data(), int(low.size() * 2), &f, sizeof f);
    headless::TakeSoundCapture();
    // Two sounds of 30000 sum to 60000, past the 16-bit range; the last captured sample must be
    // clamped to 32767, not wrapped negative.
    PlaySoundHandle(a, 3, 1);
    PlaySoundHandle(b, 3, 1);
    headless::AdvanceClock(50);
    std::vector<int> s = Samples(headless::TakeSoundCapture());
    ASSERT_GT(s.size(), 1000u);
    EXPECT_EQ(s[s.size() - 1], 32767);
    // c starts before a and b stop, then only b is started again, leaving one loud and one low
    // sound.
    PlaySoundHandle(c, 3, 1);
    StopSoundHandle(a);
    StopSoundHandle(b);
    SetSoundHandleVolume(10000, c);
    PlaySoundHandle(b, 3, 1);  // 30000 - 30000
    headless::AdvanceClock(50);
    s = Samples(headless::TakeSoundCapture());
    // A zero shows the earlier saturation leaves nothing behind in the sum.
    EXPECT_EQ(s[s.size() - 1], 0);
}
