// The SoundFont loaded ahead: the synth the loader's thread made when sound
// started plays the game's tune, through the music mix, sample for sample as
// a synth made at the open does, and the mix reads no sample data; an open
// after sound started reads no SoundFont.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "movra.h"
#include "platform/music/midi_file.h"
#include "platform/music/midi_synth.h"
#include "platform/music/music_mix.h"
#include "platform/music/soundfont_loader.h"
#include "support/system_files.h"

namespace {

constexpr int kRate = 44100;

// Renders `seconds` of `file` through the music mix in the output's blocks;
// `sampleBytes` gets what the SoundFont files gave during the mix.
std::vector<float> Render(platform::MidiSynth& synth, std::shared_ptr<const platform::MidiFileInfo> file,
                          double seconds, uint64_t* sampleBytes) {
    platform::AttachMusicSource(&synth);
    {
        std::lock_guard<std::mutex> hold(platform::MusicLock());
        synth.Play(file, -1, nullptr);
    }
    const uint64_t before = platform::SoundFontSampleBytesRead();
    std::vector<float> out(size_t(seconds * kRate) * 2, 0.0f);
    for (size_t at = 0; at < out.size(); at += 2 * 512) {
        int frames = int(std::min<size_t>(512, (out.size() - at) / 2));
        platform::MixMusicSources(out.data() + at, frames, kRate);
    }
    *sampleBytes = platform::SoundFontSampleBytesRead() - before;
    platform::DetachMusicSource(&synth);
    return out;
}

}  // namespace

TEST(SoundFontAhead, TheGameTunesFirst30SecondsAreTheSameAndTheMixReadsNothing) {
    ASSERT_TRUE(systemfiles::SoundFontInstalled());
    auto file = std::make_shared<platform::MidiFileInfo>();
    ASSERT_TRUE(platform::ReadMidiFilePath(MOVRA_SOURCE_DIR "/Resource/sound/PSML067.mid", file.get()));

    auto atOpen = platform::MidiSynth::Make(kRate);
    ASSERT_NE(atOpen, nullptr);
    uint64_t read = 0;
    std::vector<float> expect = Render(*atOpen, file, 30.0, &read);
    atOpen.reset();

    platform::StartSoundFontLoad();
    std::unique_ptr<platform::MidiSynth> ahead = platform::TakeLoadedSynth();
    platform::StopSoundFontLoad();
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(platform::TakeLoadedSynth(), nullptr);  // taken once
    std::vector<float> got = Render(*ahead, file, 30.0, &read);
    EXPECT_EQ(read, 0u) << "sample data read inside the mix";

    ASSERT_EQ(got.size(), expect.size());
    size_t differ = 0, first = got.size();
    for (size_t k = 0; k < got.size(); ++k)
        if (std::memcmp(&got[k], &expect[k], sizeof(float)) != 0 && differ++ == 0) first = k;
    EXPECT_EQ(differ, 0u) << "first at frame " << first / 2;
    double energy = 0;
    for (float v : expect) energy += double(v) * v;
    EXPECT_GT(energy / double(expect.size()), 1e-4);  // the tune sounds
}

// Through the library, in both device modes: a shutdown right after
// start-up waits for the load under way; after a start-up has loaded the
// SoundFont, the open reads none of it and the tune plays.
TEST(SoundFontAhead, TheOpenAfterSoundStartedReadsNoSoundFont) {
    ASSERT_TRUE(systemfiles::SoundFontInstalled());
    char folder[] = "/tmp/movra-ahead-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    SetDoubleStartAllowed(1);
    ChangeWindowMode(1);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SelectSoundDeviceMode(mode);
        ASSERT_EQ(StartUpLibrary(), 0);
        ASSERT_EQ(ShutDownLibrary(), 0);

        ASSERT_EQ(StartUpLibrary(), 0);
        platform::StopSoundFontLoad();  // waits for what the start-up began
        const uint64_t before = platform::SoundFontSampleBytesRead();
        ASSERT_EQ(StartMidiMusic(MOVRA_SOURCE_DIR "/Resource/sound/PSML067.mid", 1), 0);
        EXPECT_EQ(platform::SoundFontSampleBytesRead(), before);
        EXPECT_EQ(IsMidiMusicPlaying(), 1);
        StopMidiMusic();
        ASSERT_EQ(ShutDownLibrary(), 0);
    }
    SelectSoundDeviceMode(0);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(std::system((std::string("rm -rf ") + folder).c_str()), 0);
}
