// The SoundFont loaded ahead: the synth the loader's thread made when sound
// started plays the game's tune, through the music mix, sample for sample as
// a synth made at the open does, and the mix reads no sample data; an open
// after sound started reads no SoundFont; the library's reading of the file
// sounds as FluidSynth's own.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// The SoundFont read through the library's file functions (the sample data
// in parts, by several threads at once) sounds as FluidSynth's own reading of
// it: two synths alike but for the reading play the same notes of every
// eighth program and the drums, sample for sample.
TEST(SoundFontAhead, ReadingThroughTheFileFunctionsSoundsAsFluidSynthsOwnReading) {
    ASSERT_TRUE(systemfiles::SoundFontInstalled());
    struct Synth {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = nullptr;
        explicit Synth(bool ours) {
            fluid_settings_setnum(settings, "synth.sample-rate", kRate);
            fluid_settings_setint(settings, "synth.cpu-cores", 1);
            synth = new_fluid_synth(settings);
            if (ours) platform::AddSoundFontFileFunctions(synth, settings);
        }
        ~Synth() {
            delete_fluid_synth(synth);
            delete_fluid_settings(settings);
        }
    };
    // Copies of their own: FluidSynth shares the samples of a file that a
    // living synth has loaded, and reads them again for no other.
    char folder[] = "/tmp/movra-sf-read-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string oursPath = std::string(folder) + "/ours.sf2", plainPath = std::string(folder) + "/plain.sf2";
    for (const std::string& copy : {oursPath, plainPath})
        ASSERT_TRUE(std::filesystem::copy_file(systemfiles::kTestSoundFont, copy));
    const uint64_t before = platform::SoundFontSampleBytesRead();
    Synth ours(true), plain(false);
    ASSERT_NE(fluid_synth_sfload(ours.synth, oursPath.c_str(), 1), FLUID_FAILED);
    EXPECT_GT(platform::SoundFontSampleBytesRead() - before, uint64_t(1) << 20);  // the sample data came through ours
    ASSERT_NE(fluid_synth_sfload(plain.synth, plainPath.c_str(), 1), FLUID_FAILED);
    std::filesystem::remove_all(folder);

    std::vector<float> a(2 * 4410), b(a.size());
    size_t differ = 0;
    double energy = 0;
    for (int program = 0; program < 128; program += 8) {
        for (Synth* s : {&ours, &plain}) {
            fluid_synth_program_change(s->synth, 0, program);
            for (int key : {36, 60, 84}) fluid_synth_noteon(s->synth, 0, key, 100);
            fluid_synth_noteon(s->synth, 9, 36 + program / 4, 100);
        }
        for (int block = 0; block < 4; ++block) {
            if (block == 2)
                for (Synth* s : {&ours, &plain}) fluid_synth_all_notes_off(s->synth, -1);
            fluid_synth_write_float(ours.synth, int(a.size() / 2), a.data(), 0, 2, a.data(), 1, 2);
            fluid_synth_write_float(plain.synth, int(b.size() / 2), b.data(), 0, 2, b.data(), 1, 2);
            for (size_t k = 0; k < a.size(); ++k) {
                differ += std::memcmp(&a[k], &b[k], sizeof(float)) != 0;
                energy += double(b[k]) * b[k];
            }
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(energy, 1.0);  // the notes sound
}
