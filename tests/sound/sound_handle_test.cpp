// Sound handles on the headless output: the game's WAVs played sample-exact,
// copies, volume and pan against a numpy model of the decibel law,
// frequency by FFT, positions and times, waits, the file player, handle
// checks and damaged input.
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "sound/sound_handle.h"
#include "sound_fixture.h"

using namespace sound_test;

namespace {

// 16-bit mono samples of a file as Python's wave module reads them.
std::vector<int> WaveSamples(const std::string& file, const std::string& scratch) {
    // The reference writes 16-bit little-endian samples to scratch; a trailing odd byte is
    // ignored.
    Reference("wav " + file + " " + scratch);
    std::string raw = ReadFile(scratch);
    std::vector<int> s;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) s.push_back(int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8));
    return s;
}

// Where `expect` starts in channel `channel` of the capture (within the
// first 64 frames), or -1.
int FindStart(const std::vector<int>& captured, const std::vector<int>& expect, int channel = 0, double gain = 1.0,
              int tolerance = 0) {
    // Tries each lead from 0 to 63 frames and returns the first where up to 200 samples of expect,
    // scaled by gain and rounded, match one channel of the interleaved capture within tolerance.
    // E.g. lead 3, channel 1, k 0 reads index 7. Running off the capture's end counts as a
    // mismatch.
    for (int lead = 0; lead < 64; ++lead) {
        bool ok = true;
        for (size_t k = 0; k < std::min<size_t>(expect.size(), 200) && ok; ++k) {
            size_t at = 2 * (lead + k) + channel;
            if (at >= captured.size() || std::abs(captured[at] - int(std::lrint(expect[k] * gain))) > tolerance)
                ok = false;
        }
        if (ok) return lead;
    }
    return -1;
}

// A replaced directory function that writes all 260 bytes it is given.
char g_directory[260];
// Copies the whole 260-byte buffer, so a 260-character directory arrives with no terminator.
int FixedDirectory(char* buffer) {
    std::memcpy(buffer, g_directory, sizeof g_directory);
    return 1;
}

}  // namespace

class SoundHandleTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Start();
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
};

TEST_F(SoundHandleTest, GameWavesPlaySampleExact) {
    for (const char* name : {"click.wav", "coin.wav", "drop.wav"}) {
        SCOPED_TRACE(name);
        std::string file = std::string(MOVRA_SOURCE_DIR "/Resource/sound/") + name;
        std::vector<int> expect = WaveSamples(file, Path("ref.raw"));
        int h = LoadSoundToHandle(file.c_str());
        ASSERT_NE(h, -1);
        // A loaded handle that was never played reports 0; play type 1 returns at once with the
        // sound playing.
        EXPECT_EQ(IsSoundHandlePlaying(h), 0);
        headless::TakeSoundCapture();
        ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
        EXPECT_EQ(IsSoundHandlePlaying(h), 1);
        // The sound's length in ms at 44100 samples per second plus 50 ms, e.g. 22050 samples give
        // 550 ms, so the sound has ended when captured.
        headless::AdvanceClock(uint32_t(expect.size() * 1000 / 44100 + 50));
        std::vector<int> got = Samples(headless::TakeSoundCapture());
        EXPECT_EQ(IsSoundHandlePlaying(h), 0);
        int lead = FindStart(got, expect);
        ASSERT_GE(lead, 0);
        for (size_t k = 0; k < expect.size(); ++k) {
            // The mono file must appear unchanged on both channels of the stereo output.
            ASSERT_EQ(got[2 * (lead + k)], expect[k]) << k;
            ASSERT_EQ(got[2 * (lead + k) + 1], expect[k]) << k;
        }
        // Everything after the sound's last frame must be silence.
        for (size_t k = (lead + expect.size()) * 2; k < got.size(); ++k) ASSERT_EQ(got[k], 0);  // silent after
        EXPECT_EQ(DeleteSoundHandle(h, 1), 0);
        // The deletion leaves a log line naming the file; Log() strips the time stamps before the
        // search.
        EXPECT_NE(Log().find(std::string("サウンドデータ ") + file + " の削除"), std::string::npos);
    }
}

TEST_F(SoundHandleTest, VolumeAndPanFollowTheDecibelLaw) {
    ASSERT_EQ(Shell("sox -n -r 44100 -c 1 -b 16 " + Path("sine.wav") + " synth 0.2 sine 1000 vol 0.9 2>/dev/null"), 0);
    std::vector<int> expect = WaveSamples(Path("sine.wav"), Path("ref.raw"));
    int h = LoadSoundToHandle(Path("sine.wav").c_str());
    ASSERT_NE(h, -1);
    struct Case {
        int volume, pan;  // as the handle functions take them
    } cases[] = {{10000, 0},      {9000, 0},  {5000, 0}, {7000, 1500}, {8000, -3000}, {10000, 10000},
                 {10000, -20000}, {20000, 0}, {0, 0},    {-5, 0},      {9990, 4321}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        ASSERT_EQ(SetSoundHandleVolume(c.volume, h), 0);
        ASSERT_EQ(SetSoundHandlePan(c.pan, h), 0);
        // Volume above 10000 clamps to no attenuation and below 0 to -10000, e.g. 7000 gives
        // -3000, 20000 gives 0 and -5 gives -10000; pan clamps to ±10000, so -20000 acts as
        // -10000.
        int attenuation = std::min(0, std::max(-10000, c.volume - 10000));
        int pan = std::min(10000, std::max(-10000, c.pan));
        double gl = 0, gr = 0;
        // The model gives linear left and right gains for this attenuation and pan.
        std::istringstream(Reference("gains " + std::to_string(attenuation) + " " + std::to_string(pan))) >> gl >> gr;
        headless::TakeSoundCapture();
        ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
        headless::AdvanceClock(150);
        std::vector<int> got = Samples(headless::TakeSoundCapture());
        StopSoundHandle(h);
        // Find the start on the louder channel, then hold both to the model.
        bool leftLouder = gl >= gr;
        // The start is sought on the louder channel, since full pan can silence the other;
        // tolerance 1 allows for rounding.
        int lead = FindStart(got, expect, leftLouder ? 0 : 1, leftLouder ? gl : gr, 1);
        // With both gains zero there is no start to find, and every captured sample must be zero.
        if (gl == 0 && gr == 0) {
            for (int v : got) ASSERT_EQ(v, 0);
            continue;
        }
        ASSERT_GE(lead, 0);
        // 4000 frames fit both the 0.2 s tone and the 150 ms captured; each must lie within one
        // step of the model on both channels.
        for (size_t k = 0; k < 4000; ++k) {
            ASSERT_NEAR(got[2 * (lead + k)], expect[k] * gl, 1.0) << k;
            ASSERT_NEAR(got[2 * (lead + k) + 1], expect[k] * gr, 1.0) << k;
        }
    }
}

TEST_F(SoundHandleTest, FrequencyChangesThePitchByTheRatio) {
    // The 2 s tone outlasts the 1000 ms capture, so the FFT sees a steady sine.
    ASSERT_EQ(Shell("sox -n -r 44100 -c 1 -b 16 " + Path("sine.wav") + " synth 2 sine 1000 vol 0.5 2>/dev/null"), 0);
    int h = LoadSoundToHandle(Path("sine.wav").c_str());
    ASSERT_NE(h, -1);
    struct Case {
        int hz;
        double expect;
    } cases[] = {{22050, 500}, {66150, 1500}, {-1, 1000}, {0, 1000}, {30000, 30000.0 / 44.1}};
    // Frequency scales pitch by hz / 44100, the file's rate: 22050 gives 500 Hz, 66150 gives 1500
    // Hz, 30000 about 680.3 Hz; -1 and 0 both leave the tone at 1000 Hz.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        ASSERT_EQ(SetSoundHandleFrequency(c.hz, h), 0);
        headless::TakeSoundCapture();
        ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
        headless::AdvanceClock(1000);
        headless::SoundCapture cap = headless::TakeSoundCapture();
        StopSoundHandle(h);
        WriteFile(Path("out.raw"), cap.bytes.data(), cap.bytes.size());
        double peak = std::atof(Reference("peak " + Path("out.raw") + " 44100 2").c_str());
        // The FFT peak must fall within 0.1% of the expected frequency.
        EXPECT_NEAR(peak, c.expect, c.expect * 0.001);
    }
}

TEST_F(SoundHandleTest, CopiesPositionsTimesAndWaits) {
    ASSERT_EQ(Shell("sox -n -r 22050 -c 2 -b 16 " + Path("tone.wav") + " synth 1 sine 440 2>/dev/null"), 0);
    // Copy counts run from 1 to 10; 0 and 11 are refused.
    EXPECT_EQ(LoadSoundCopiesToHandle(Path("tone.wav").c_str(), 11), -1);
    EXPECT_EQ(LoadSoundCopiesToHandle(Path("tone.wav").c_str(), 0), -1);
    int ten = LoadSoundCopiesToHandle(Path("tone.wav").c_str(), 10);
    EXPECT_NE(ten, -1);
    EXPECT_EQ(DeleteSoundHandle(ten, 0), 0);

    int h = LoadSoundCopiesToHandle(Path("tone.wav").c_str(), 3);
    ASSERT_NE(h, -1);
    // Three plays take the three copies; the fourth restarts the first.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
        headless::AdvanceClock(100);
    }
    // At 22050 Hz stereo 16-bit a millisecond is 88.2 bytes, so a position above 300 × 88 = 26400
    // bytes means about 300 ms played.
    EXPECT_GT(GetSoundHandlePosition(h), 300 * 88);
    EXPECT_EQ(SetSoundHandlePosition(0, h), -1);  // every copy plays
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    // The fourth play restarts a copy, and the reported position drops below 400 bytes, under 5
    // ms.
    EXPECT_LT(GetSoundHandlePosition(h), 4 * 100);
    EXPECT_EQ(StopSoundHandle(h), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);

    EXPECT_EQ(SetSoundHandleTime(500, h), 0);
    EXPECT_EQ(GetSoundHandleTime(h), 500);
    // 500 ms is 11025 frames of 4 bytes, 44100 bytes.
    EXPECT_EQ(GetSoundHandlePosition(h), 22050 / 2 * 4);
    // The one-second file is 88200 bytes long, so position 88200 lies past its last byte.
    EXPECT_EQ(SetSoundHandlePosition(88200, h), -1);  // past the end

    // Play type 0 returns once the sound has ended, virtual time later.
    uint64_t before = headless::ClockMicroseconds();
    ASSERT_EQ(PlaySoundHandle(h, 0, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);
    // At least 950 ms of virtual time passes before play type 0 returns.
    EXPECT_GE(headless::ClockMicroseconds() - before, 950000u);
}

TEST_F(SoundHandleTest, HandlesAreCheckedAndTheFilePlayerReplacesItsSound) {
    ASSERT_EQ(Shell("sox -n -r 8000 -c 1 -b 8 " + Path("a.wav") + " synth 0.1 sine 440 2>/dev/null"), 0);
    int h = LoadSoundToHandle(Path("a.wav").c_str());
    ASSERT_NE(h, -1);
    ASSERT_EQ(DeleteSoundHandle(h, 0), 0);
    // Each bad handle is the deleted one, -1, 0, the handle with bit 27 flipped, or its upper bits
    // with slot 600; every call on any of them must return -1.
    for (int bad : {h, -1, 0, h ^ (1 << 27), (h & ~0xFFFF) | 600}) {
        EXPECT_EQ(PlaySoundHandle(bad, 1, 1), -1);
        EXPECT_EQ(StopSoundHandle(bad), -1);
        EXPECT_EQ(IsSoundHandlePlaying(bad), -1);
        EXPECT_EQ(SetSoundHandleVolume(0, bad), -1);
        EXPECT_EQ(GetSoundHandlePosition(bad), -1);
        EXPECT_EQ(DeleteSoundHandle(bad, 0), -1);
    }
    // The low 16 bits name the slot; reloading reuses it with different upper bits, so the stale
    // handle stays rejected.
    int again = LoadSoundToHandle(Path("a.wav").c_str());  // the same slot, a new check id
    EXPECT_EQ(again & 0xFFFF, h & 0xFFFF);
    EXPECT_NE(again, h);
    EXPECT_EQ(IsSoundHandlePlaying(h), -1);

    EXPECT_EQ(IsSoundFilePlaying(), 0);
    ASSERT_EQ(PlaySoundFile(Path("a.wav").c_str(), 1), 0);
    EXPECT_EQ(IsSoundFilePlaying(), 1);
    EXPECT_EQ(SetSoundFileVolume(5000), 0);
    EXPECT_EQ(StopSoundFile(), 0);
    EXPECT_EQ(IsSoundFilePlaying(), 0);
    EXPECT_EQ(PlaySoundFile(Path("missing.wav").c_str(), 1), -1);
    // A failed file load leaves no file sound, so the player reports 0, not -1.
    EXPECT_EQ(IsSoundFilePlaying(), 0);  // the slot is empty

    // After the sound system shuts down, loads and plays fail and the queries return -1 instead of
    // 0.
    ASSERT_EQ(ShutDownDirectSound(), 0);
    EXPECT_EQ(LoadSoundToHandle(Path("a.wav").c_str()), -1);
    EXPECT_EQ(IsSoundHandlePlaying(again), -1);
    EXPECT_EQ(PlaySoundFile(Path("a.wav").c_str(), 1), -1);
    EXPECT_EQ(IsSoundFilePlaying(), -1);
}

TEST_F(SoundHandleTest, MemoryAndRawLoads) {
    ASSERT_EQ(Shell("sox -n -r 11025 -c 1 -b 16 " + Path("a.wav") + " synth 0.1 sine 440 2>/dev/null"), 0);
    std::string image = ReadFile(Path("a.wav"));
    int h = LoadSoundMemToHandle(image.data(), int(image.size()));
    ASSERT_NE(h, -1);
    EXPECT_EQ(SetSoundHandleTime(50, h), 0);
    // 50 ms at 11025 Hz is 11025 / 20 = 551 frames after integer division, × 2 bytes = 1102.
    EXPECT_EQ(GetSoundHandlePosition(h), 11025 / 20 * 2);

    std::vector<int16_t> pcm(4410);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(10000 * std::sin(i * 0.1));
    // PCM, mono, 44100 Hz, 88200 bytes per second, block align 2, 16 bits, cbSize 0.
    WAVEFORMATEX f{1, 1, 44100, 88200, 2, 16, 0};
    // Raw data has no stream to play from: every load data type loads it whole.
    for (int type : {0, 1, 2}) {
        ASSERT_EQ(SetSoundLoadDataType(type), 0);
        int raw = LoadRawSoundMemToHandle(pcm.data(), int(pcm.size() * 2), &f, sizeof f);
        ASSERT_NE(raw, -1);
        headless::TakeSoundCapture();
        ASSERT_EQ(PlaySoundHandle(raw, 1, 1), 0);
        // 120 ms covers the 4410 samples, 100 ms, so the whole sine is in the capture.
        headless::AdvanceClock(120);
        std::vector<int> got = Samples(headless::TakeSoundCapture());
        std::vector<int> expect(pcm.begin(), pcm.end());
        EXPECT_GE(FindStart(got, expect), 0);
        DeleteSoundHandle(raw, 0);
    }
    SetSoundLoadDataType(0);
    // Load data types run from 0 to 2; 3 is refused.
    EXPECT_EQ(SetSoundLoadDataType(3), -1);
}

// A file's sound keeps the data directory it was loaded under, with one "\"
// after it, even for the longest directory the 260-byte buffer holds.
TEST_F(SoundHandleTest, LoadDirectoryKeepsTheWholeDataDirectory) {
    ASSERT_EQ(Shell("sox -n -r 11025 -c 1 -b 16 " + Path("a.wav") + " synth 0.05 sine 440 2>/dev/null"), 0);
    const std::string d259(259, 'd'), c258(258, 'c'), e260(260, 'e');
    struct Case {
        std::string given;  // the first 260 bytes reach the buffer, unterminated at 260
        std::string kept;
    } cases[] = {
        {"/games/x", "/games/x\\"},
        {d259, d259 + "\\"},
        {c258 + "\\", c258 + "\\"},
        {e260, std::string(259, 'e') + "\\"},
    };
    for (const Case& c : cases) {
        // Clearing first terminates every given string shorter than 260 bytes.
        std::memset(g_directory, 0, sizeof g_directory);
        std::memcpy(g_directory, c.given.data(), std::min(c.given.size(), sizeof g_directory));
        DataFileFuncs funcs{};
        funcs.GetDirectory = FixedDirectory;
        ASSERT_EQ(SetDataFileFuncs(&funcs), 0);
        int h = LoadSoundToHandle(Path("a.wav").c_str());
        // The default functions are restored before the checks, so a failed ASSERT cannot leave
        // the replacement installed.
        SetDataFileFuncs(nullptr);
        ASSERT_NE(h, -1) << c.given.size();
        // A missing trailing backslash is added, an existing one is not doubled, and 260
        // unterminated bytes are cut to 259 before the backslash.
        EXPECT_EQ(std::string(SoundRecord(h)->loadDirectory), c.kept) << c.given.size();
        DeleteSoundHandle(h, 0);
    }
}

TEST_F(SoundHandleTest, DamagedAndOddFormatsFailCleanlyOrConvert) {
    // 4000 bytes of 0x10 serve as audio for every case; only the fmt chunk varies.
    const std::string pcm(4000, '\x10');
    struct Case {
        const char* what;
        std::string fmt;
        bool loads;
    } cases[] = {
        {"zero channels", FmtPcm(0, 8000, 16), false},
        {"zero rate", FmtPcm(1, 0, 16), false},
        {"zero block align", Le16(1) + Le16(1) + Le32(8000) + Le32(16000) + Le16(0) + Le16(16), false},
        {"12 bits", FmtPcm(1, 8000, 12), false},
        {"rate 200000", FmtPcm(1, 200000, 16), false},
        {"24-bit", FmtPcm(1, 8000, 24), true},
        {"6 channels", FmtPcm(6, 8000, 16), true},
        {"unknown codec", Le16(0x1234) + Le16(1) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = Riff(Chunk("fmt ", c.fmt) + Chunk("data", pcm));
        WriteFile(Path("odd.wav"), file);
        int h = LoadSoundToHandle(Path("odd.wav").c_str());
        // Malformed or unsupported formats are refused; 24-bit and 6-channel PCM load and must
        // play.
        EXPECT_EQ(h != -1, c.loads);
        if (h != -1) {
            EXPECT_EQ(PlaySoundHandle(h, 1, 1), 0);
            DeleteSoundHandle(h, 0);
        }
        // Loading the same image from memory must agree with the file load.
        EXPECT_EQ(LoadSoundMemToHandle(file.data(), int(file.size())) != -1, c.loads);
    }
    // A null pointer or a zero size is refused.
    EXPECT_EQ(LoadSoundMemToHandle(nullptr, 100), -1);
    EXPECT_EQ(LoadSoundMemToHandle(pcm.data(), 0), -1);
    // A name longer than the record's field is cut, not overrun.
    std::string longName = dir_ + "/" + std::string(200, 'n') + ".wav";
    ASSERT_EQ(Shell("sox -n -r 8000 -c 1 -b 8 " + longName + " synth 0.05 sine 440 2>/dev/null"), 0);
    // The name is longer than the record's field; loading and the logged deletion must still
    // succeed.
    int h = LoadSoundToHandle(longName.c_str());
    ASSERT_NE(h, -1);
    EXPECT_EQ(DeleteSoundHandle(h, 1), 0);
}

namespace {
// Runs in the death-test child: it exits 3 if the library won't start and 4 if any of the first
// 512 raw loads fails, so only the 513th load can end the run before exit 5.
[[noreturn]] void LoadUntilFull() {
    ChangeWindowMode(1);
    if (StartUpLibrary() != 0) std::exit(3);
    int16_t pcm[64] = {};
    WAVEFORMATEX f{1, 1, 8000, 16000, 2, 16, 0};
    for (int i = 0; i < 512; ++i)
        if (LoadRawSoundMemToHandle(pcm, sizeof pcm, &f, sizeof f) == -1) std::exit(4);
    LoadRawSoundMemToHandle(pcm, sizeof pcm, &f, sizeof f);
    std::exit(5);
}
}  // namespace

TEST(SoundHandleLimits, The513thSoundEndsTheProgram) {
    // The threadsafe style re-executes the test binary for the child, so LoadUntilFull starts the
    // library in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The 513th load must end the program with code 255; codes 3, 4 or 5 point to the step that
    // went wrong instead.
    EXPECT_EXIT(LoadUntilFull(), testing::ExitedWithCode(255), "");
}
