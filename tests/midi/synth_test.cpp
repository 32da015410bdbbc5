// FluidSynth rendering: silence before the first note, sound after it, the
// end reported at the file's end (not the player's status), gapless repeats,
// and gain.
#include <gtest/gtest.h>

#include <cmath>

#include "midi_fixtures.h"
#include "platform/music/midi_sequencer.h"
#include "platform/music/midi_synth.h"
#include "platform/music/music_mix.h"
#include "support/system_files.h"

using namespace midi_test;

namespace {

constexpr int kRate = 44100;

struct Rendered {
    std::vector<float> pcm;
    std::vector<int64_t> endFrames;  // frames at which the end callback ran
};

// Renders in 441-frame blocks (10 ms); an end is placed at its block's end,
// so its time is known within 10 ms from the outside.
Rendered RenderSong(const std::vector<uint8_t>& smf, int repeats, double seconds, float gain = 1.0f) {
    auto info = std::make_shared<platform::MidiFileInfo>();
    EXPECT_TRUE(platform::ReadMidiFile(smf.data(), smf.size(), info.get()));
    EXPECT_TRUE(systemfiles::SoundFontInstalled());
    auto synth = platform::MidiSynth::Create(kRate);
    EXPECT_NE(synth, nullptr);
    Rendered r;
    if (!synth) return r;
    int64_t frame = 0;
    const int block = 441;
    int64_t* at = &frame;
    synth->SetGain(gain);
    synth->Play(info, repeats, [&r, at] { r.endFrames.push_back(*at); });
    int64_t total = int64_t(seconds * kRate);
    r.pcm.assign(size_t(total) * 2, 0.0f);
    for (; frame < total; frame += block) {
        int n = int(std::min<int64_t>(block, total - frame));
        synth->MixInto(r.pcm.data() + frame * 2, n, kRate);
    }
    return r;
}

}  // namespace

TEST(MidiSynth, QuietThenSoundThenEndAtFileLength) {
    std::string dir = TempDir();
    std::string path = WriteFile(dir, "tune.mid", Tune(96, 6));
    MidoTiming ref = MidoTimingOf(path);
    ASSERT_GT(ref.length, 0);
    Rendered r = RenderSong(Tune(96, 6), 0, ref.length + 1.0);
    std::string wav = dir + "/out.wav";
    WriteWav(wav, r.pcm, kRate);
    EXPECT_LT(SoxRmsDb(wav, 0, ref.firstNote - 0.01), -70.0);
    EXPECT_GT(SoxRmsDb(wav, ref.firstNote, 1.0), -40.0);
    ASSERT_EQ(r.endFrames.size(), 1u);
    EXPECT_NEAR(double(r.endFrames[0]) / kRate, ref.length, 0.05);
}

TEST(MidiSynth, RepeatsAtTheFilePeriodWithoutAGap) {
    std::vector<uint8_t> tune = Tune(0, 3);
    std::string dir = TempDir();
    MidoTiming ref = MidoTimingOf(WriteFile(dir, "tune.mid", tune));
    ASSERT_GT(ref.length, 0);
    Rendered r = RenderSong(tune, 2, ref.length * 3 + 1.0);
    ASSERT_EQ(r.endFrames.size(), 1u);  // only the last play ends
    EXPECT_NEAR(double(r.endFrames[0]) / kRate, 3 * ref.length, 0.05);
    std::string wav = dir + "/out.wav";
    WriteWav(wav, r.pcm, kRate);
    // Each play starts with its chord at once: sound right after every start.
    for (int k = 0; k < 3; ++k) EXPECT_GT(SoxRmsDb(wav, k * ref.length + 0.02, 0.2), -40.0) << "play " << k;
    // No fourth play: after the end only the release tail is left.
    EXPECT_LT(SoxRmsDb(wav, 3 * ref.length + 0.3, 0.2), SoxRmsDb(wav, 2 * ref.length + 0.3, 0.2) - 20.0);
}

TEST(MidiSynth, GainScalesTheOutput) {
    std::vector<uint8_t> tune = Tune(0, 3);
    Rendered loud = RenderSong(tune, 0, 1.0, 1.0f);
    Rendered soft = RenderSong(tune, 0, 1.0, std::pow(10.0f, -50.0f / 20));
    Rendered mute = RenderSong(tune, 0, 1.0, 0.0f);
    std::string dir = TempDir();
    WriteWav(dir + "/loud.wav", loud.pcm, kRate);
    WriteWav(dir + "/soft.wav", soft.pcm, kRate);
    WriteWav(dir + "/mute.wav", mute.pcm, kRate);
    double a = SoxRmsDb(dir + "/loud.wav", 0.1, 0.8), b = SoxRmsDb(dir + "/soft.wav", 0.1, 0.8);
    EXPECT_NEAR(a - b, 50.0, 0.5);
    EXPECT_LT(SoxRmsDb(dir + "/mute.wav", 0, 1.0), -120.0);
}

// One synth serves every sequencer device: a device whose song another
// device's play replaced reports itself stopped and never sends its notice.
TEST(MidiSequencer, ASecondDevicesPlayEndsTheFirst) {
    ASSERT_TRUE(systemfiles::SoundFontInstalled());
    std::string dir = TempDir();
    std::string a = WriteFile(dir, "a.mid", Tune(0, 3)), b = WriteFile(dir, "b.mid", Tune(0, 6));
    namespace pf = platform;
    pf::MCI_OPEN_PARMSA openA{0, 0, "sequencer", a.c_str(), nullptr}, openB{0, 0, "sequencer", b.c_str(), nullptr};
    const uintptr_t openFlags = pf::MCI_OPEN_TYPE | pf::MCI_OPEN_ELEMENT;
    ASSERT_EQ(pf::mciSendCommandA(0, pf::MCI_OPEN, openFlags, uintptr_t(&openA)), 0u);
    ASSERT_EQ(pf::mciSendCommandA(0, pf::MCI_OPEN, openFlags, uintptr_t(&openB)), 0u);
    auto mode = [](pf::MCIDEVICEID id) {
        pf::MCI_STATUS_PARMS s{0, 0, pf::MCI_STATUS_MODE, 0};
        EXPECT_EQ(pf::mciSendCommandA(id, pf::MCI_STATUS, pf::MCI_STATUS_ITEM, uintptr_t(&s)), 0u);
        return s.dwReturn;
    };
    pf::MCI_PLAY_PARMS play{0, 0, 0};
    ASSERT_EQ(pf::mciSendCommandA(openA.wDeviceID, pf::MCI_PLAY, pf::MCI_FROM, uintptr_t(&play)), 0u);
    EXPECT_EQ(mode(openA.wDeviceID), pf::MCI_MODE_PLAY);
    ASSERT_EQ(pf::mciSendCommandA(openB.wDeviceID, pf::MCI_PLAY, pf::MCI_FROM, uintptr_t(&play)), 0u);
    EXPECT_EQ(mode(openA.wDeviceID), pf::MCI_MODE_STOP);
    EXPECT_EQ(mode(openB.wDeviceID), pf::MCI_MODE_PLAY);
    EXPECT_EQ(pf::mciSendCommandA(openA.wDeviceID, pf::MCI_CLOSE, 0, 0), 0u);
    EXPECT_EQ(pf::mciSendCommandA(openB.wDeviceID, pf::MCI_CLOSE, 0, 0), 0u);
}
