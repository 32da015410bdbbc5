// The sound device's start-up and shutdown in both modes: the primary format
// taken from the device's capabilities, the failure paths with their log
// lines, the beep tone against its formula, and device-mode switches.
#include <cmath>

#include "sound_fixture.h"

using namespace sound_test;

namespace {

size_t Find(const std::string& log, const char* line, size_t from = 0) { return log.find(line, from); }

::testing::AssertionResult InOrder(const std::string& log, std::vector<const char*> lines) {
    // Each line is searched from one past where the previous one was found, so the lines must
    // appear in this order.
    size_t at = 0;
    for (const char* l : lines) {
        size_t next = log.find(l, at);
        if (next == std::string::npos) return ::testing::AssertionFailure() << "missing or out of order: " << l;
        at = next + 1;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// The library runs (for its log) with sound down, so each test starts the
// device itself.
class SoundSystemTest : public SoundTest {
protected:
    // Brings the library up, then takes sound down so the test starts the device under its own
    // caps and faults.
    void StartWithoutSound() {
        Start();
        ASSERT_EQ(ShutDownDirectSound(), 0);
    }
};

TEST_F(SoundSystemTest, StartsInModeZeroWithTheDeviceReportAndPlaysSilence) {
    Start();
    EXPECT_NE(GetDirectSoundObject(), nullptr);
    EXPECT_EQ(StartUpDirectSound(), -1);  // already up
    std::string log = Log();
    // The start-up log in order: enumeration, module name, the 48 kHz maximum and 0.1 kHz minimum,
    // zero sound memory, then 16-bit and 8-bit primary and mono and stereo secondary all OK.
    EXPECT_TRUE(InOrder(log, {"DirectSound の初期化を行います", "DirectSound デバイスを列挙します",
                              "モジュール名:", "最大サンプリングレート:48.00KHz 最小サンプリングレート:0.10KHz",
                              "総サウンドメモリ領域:0.00KB 空きサウンドメモリ領域:0.00KB", "利用可能サンプリング精度",
                              " プライマリ １６bit = OK  ８bit = OK", " セカンダリ MONO = OK  STEREO = OK",
                              "DirectSound の初期化は正常に終了しました"}));
    headless::SoundCapture c = Play(100);
    EXPECT_EQ(c.rate, 44100);  // 48000 capped
    EXPECT_EQ(c.channels, 2);
    EXPECT_EQ(c.bits, 16);
    // 100 ms at 44100 Hz is 4410 frames of four bytes.
    EXPECT_EQ(c.bytes.size(), 4410u * 4);
    for (int s : Samples(c)) ASSERT_EQ(s, 0);
    EXPECT_EQ(ShutDownDirectSound(), 0);
    // With sound already down, a second shutdown and a beep are refused with -1.
    EXPECT_EQ(ShutDownDirectSound(), -1);
    EXPECT_EQ(PlayBeep(), -1);
    EXPECT_NE(Find(Log(), "DirectSound の終了処理は正常に終了しました"), std::string::npos);
}

// Each row maps capabilities to the expected primary format: 22050 Hz mono 8-bit, 44100 Hz stereo
// 8-bit, and 96000 capped to 44100 in mono 16-bit.
TEST_F(SoundSystemTest, PrimaryFormatFollowsTheCapabilities) {
    struct Case {
        headless::SoundCaps caps;
        int rate, channels, bits;
    } cases[] = {
        {{100, 22050, false, false}, 22050, 1, 8},
        {{100, 44100, true, false}, 44100, 2, 8},
        {{100, 96000, false, true}, 44100, 1, 16},
    };
    StartWithoutSound();
    for (const Case& k : cases) {
        headless::SetSoundCaps(k.caps);
        // Each case starts the device afresh under new caps and shuts it down at the end, so the
        // next start-up sees its own caps.
        ASSERT_EQ(StartUpDirectSound(), 0);
        headless::SoundCapture c = Play(10);
        EXPECT_EQ(c.rate, k.rate);
        EXPECT_EQ(c.channels, k.channels);
        EXPECT_EQ(c.bits, k.bits);
        for (int s : Samples(c)) ASSERT_EQ(s, 0);  // 8-bit silence is 0x80
        // A device without stereo logs the primary MONO-only line.
        if (!k.caps.stereo) {
            EXPECT_NE(Find(Log(), " プライマリ MONO = OK  STEREO = NO"), std::string::npos);
        }
        ASSERT_EQ(ShutDownDirectSound(), 0);
    }
}

TEST_F(SoundSystemTest, FailuresOfTheDeviceAndItsBuffers) {
    StartWithoutSound();
    // A failed device makes start-up fail with no object and a log line; the faults are then
    // cleared.
    headless::FailSoundDevice(true);
    EXPECT_EQ(StartUpDirectSound(), -1);
    EXPECT_EQ(GetDirectSoundObject(), nullptr);
    EXPECT_NE(Find(Log(), "DirectSoundの初期化に失敗しました"), std::string::npos);
    headless::ResetSoundFaults();

    headless::FailNthSoundBuffer(1);  // the primary buffer
    EXPECT_EQ(StartUpDirectSound(), -1);
    EXPECT_EQ(GetDirectSoundObject(), nullptr);
    EXPECT_NE(Find(Log(), "DirectSoundのプライマリサウンドバッファの作成に失敗しました"), std::string::npos);

    // A failed beep buffer: start-up reports success, but sound is down.
    headless::FailNthSoundBuffer(2);
    EXPECT_EQ(StartUpDirectSound(), 0);
    EXPECT_EQ(GetDirectSoundObject(), nullptr);
    EXPECT_FALSE(headless::SoundOutputOpen());
    EXPECT_EQ(PlayBeep(), -1);
    EXPECT_EQ(StopBeep(), -1);
    // Loading settings are refused too while sound is down.
    EXPECT_EQ(SetSoundLoadDataType(0), -1);
    std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"ビープ用DirectSoundのプライマリサウンドバッファの作成に失敗しました",
                              "DirectSound の初期化は正常に終了しました"}));

    // The silent buffer: missing or unlockable, start-up goes on.
    headless::FailNthSoundBuffer(3);
    // Failing the third buffer, the silent one, still leaves the device up, with a log line.
    EXPECT_EQ(StartUpDirectSound(), 0);
    EXPECT_NE(GetDirectSoundObject(), nullptr);
    EXPECT_NE(Find(Log(), "無音バッファの作成に失敗しました"), std::string::npos);
    ASSERT_EQ(ShutDownDirectSound(), 0);
    headless::FailNthSoundLock(2);  // the beep's lock is the first
    EXPECT_EQ(StartUpDirectSound(), 0);
    EXPECT_NE(Find(Log(), "無音バッファのロックに失敗しました"), std::string::npos);
    ASSERT_EQ(ShutDownDirectSound(), 0);
}

TEST_F(SoundSystemTest, ModeOneThroughThePerformanceAndItsFallBacks) {
    StartWithoutSound();
    EXPECT_EQ(SelectSoundDeviceMode(1), 0);  // down: only stored
    EXPECT_EQ(GetDirectSoundObject(), nullptr);
    // The stored mode 1 takes effect at the next start-up.
    ASSERT_EQ(StartUpDirectSound(), 0);
    EXPECT_NE(Find(Log(), "DirectSound8 の初期化を行います"), std::string::npos);
    headless::SoundCapture c = Play(10);
    EXPECT_EQ(c.rate, 44100);
    EXPECT_EQ(c.channels, 2);
    EXPECT_EQ(c.bits, 16);
    ASSERT_EQ(ShutDownDirectSound(), 0);

    // A failed performance, or a failed audio initialisation, makes start-up return -1 with its
    // own log line; after the latter no object is left.
    headless::FailMusicStep(headless::MusicStep::Performance, true);
    EXPECT_EQ(StartUpDirectSound(), -1);
    EXPECT_NE(Find(Log(), "DirectMusicPerformance オブジェクトの作成に失敗しました"), std::string::npos);
    headless::ResetSoundFaults();
    headless::FailMusicStep(headless::MusicStep::InitAudio, true);
    EXPECT_EQ(StartUpDirectSound(), -1);
    EXPECT_NE(Find(Log(), "DirectMusicPerformanceオブジェクトの初期化に失敗しました"), std::string::npos);
    EXPECT_EQ(GetDirectSoundObject(), nullptr);
    headless::ResetSoundFaults();

    // A failed beep buffer in mode 1 takes the performance down with it.
    headless::FailNthSoundBuffer(1);
    // In mode 1 the first buffer made is the beep's, not the primary's as in mode 0.
    EXPECT_EQ(StartUpDirectSound(), 0);
    EXPECT_EQ(GetDirectSoundObject(), nullptr);
    EXPECT_FALSE(headless::SoundOutputOpen());

    // No loader: mode 0 for good.
    headless::FailMusicStep(headless::MusicStep::Loader, true);
    // A missing loader falls back: start-up succeeds through the mode 0 path, as the log order
    // shows.
    ASSERT_EQ(StartUpDirectSound(), 0);
    EXPECT_TRUE(InOrder(Log(), {"DirectMusicLoader8 オブジェクトの作成に失敗しました",
                                "前バージョンでの初期化処理に移ります", "DirectSound の初期化を行います"}));
    EXPECT_NE(GetDirectSoundObject(), nullptr);
    EXPECT_EQ(SelectSoundDeviceMode(0), 0);  // already 0: nothing happens
    EXPECT_NE(GetDirectSoundObject(), nullptr);
}

TEST_F(SoundSystemTest, ModeSwitchWhileUpRestartsAndOtherModesAreRefused) {
    Start();
    void* before = GetDirectSoundObject();
    ASSERT_NE(before, nullptr);
    // Modes outside 0 and 1 are refused and leave the running device untouched.
    EXPECT_EQ(SelectSoundDeviceMode(2), -1);
    EXPECT_EQ(SelectSoundDeviceMode(-1), -1);
    EXPECT_EQ(GetDirectSoundObject(), before);
    // Switching while up restarts the device in mode 1, as its log line shows; switching back to 0
    // also leaves a device.
    EXPECT_EQ(SelectSoundDeviceMode(1), 0);
    EXPECT_NE(GetDirectSoundObject(), nullptr);
    EXPECT_NE(Find(Log(), "DirectSound8 の初期化を行います"), std::string::npos);
    EXPECT_EQ(SelectSoundDeviceMode(0), 0);
    EXPECT_NE(GetDirectSoundObject(), nullptr);
}

TEST_F(SoundSystemTest, BeepSamplesFollowTheToneFormula) {
    Start();
    EXPECT_EQ(StopBeep(), 0);  // silent: nothing to stop
    headless::TakeSoundCapture();
    ASSERT_EQ(PlayBeep(), 0);
    EXPECT_EQ(PlayBeep(), -1);     // already sounding
    headless::AdvanceClock(1500);  // past the buffer's end: it loops
    std::vector<int> s = Samples(headless::TakeSoundCapture());
    // At least 66150 frames (1.5 s at 44100 Hz), two samples each.
    ASSERT_GE(s.size(), size_t(66150) * 2);
    // The first frame captured may predate the play by a few frames.
    size_t lead = 0;
    while (lead < 64 && s[2 * lead] == 0 && s[2 * lead + 2] == 0) ++lead;
    // 44100 over 8000 gives c = 5.5125; frame k's phase index is (k mod 44100) mod 5, so the
    // values repeat every five frames and start over every 44100, where the buffer loops. For k =
    // 1 the value is 32764 * sin(2π / 5.5125), about 29767.
    const double c = 44100.0 / 8000.0;
    for (int k = 0; k < 66000; ++k) {
        int expect = int(32764.0 * std::sin(2.0 * M_PI * ((k % 44100) % 5) / c));
        ASSERT_EQ(s[2 * (lead + k)], expect) << k;
        ASSERT_EQ(s[2 * (lead + k) + 1], expect) << k;
    }
    EXPECT_EQ(StopBeep(), 0);
    // After the stop, the output is silent again.
    headless::SoundCapture after = Play(20);
    for (int v : Samples(after)) ASSERT_EQ(v, 0);
}
