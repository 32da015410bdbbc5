// The sdl host's audio: a WAV played by a child run of this program on the
// real SDL host under Xvfb, with SDL's disk driver writing what the mixer
// gave it, comes out sample for sample.
#include <unistd.h>

#include "platform/host/host.h"
#include "sound_fixture.h"
#include "support/system_files.h"

using namespace sound_test;

TEST(SdlOutputChild, DISABLED_PlaysTheGameCoin) {
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    ASSERT_STREQ(platform::HostName(), "sdl");
    int h = LoadSoundToHandle(MOVRA_SOURCE_DIR "/Resource/sound/coin.wav");
    ASSERT_NE(h, -1);
    ASSERT_EQ(PlaySoundHandle(h, 0, 1), 0);  // waits in real time
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);
    usleep(200000);
    ShutDownLibrary();
}

TEST(SdlOutput, DiskDriverReceivesThePlayedWave) {
    ASSERT_TRUE(systemfiles::ProgramInstalled("xvfb-run", "xvfb"));
    char tmpl[] = "/tmp/movra-sdl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string cmd = "cd " + dir + " && MOVRA_HOST=sdl SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir +
                      "/out.raw timeout 60 xvfb-run -a -s '-screen 0 800x600x24' " + self +
                      " --gtest_also_run_disabled_tests --gtest_filter=SdlOutputChild.* > child.txt 2>&1";
    ASSERT_EQ(Shell(cmd), 0) << ReadFile(dir + "/child.txt");
    Reference("wav " MOVRA_SOURCE_DIR "/Resource/sound/coin.wav " + dir + "/ref.raw");
    std::string ref = ReadFile(dir + "/ref.raw"), out = ReadFile(dir + "/out.raw");
    std::vector<int16_t> mono(ref.size() / 2), stereo(out.size() / 2);
    std::memcpy(mono.data(), ref.data(), mono.size() * 2);
    std::memcpy(stereo.data(), out.data(), stereo.size() * 2);
    // Find the first frame that starts the sound, then hold the rest to it.
    size_t first = 0;
    while (first < mono.size() && mono[first] == 0) ++first;
    ASSERT_LT(first, mono.size());
    size_t at = 0;
    while (at + 1 < stereo.size() && stereo[at] != mono[first]) at += 2;
    ASSERT_LT(at + 2 * (mono.size() - first), stereo.size() + 1) << "the sound is not in the output";
    for (size_t k = first; k < mono.size(); ++k) {
        ASSERT_EQ(stereo[at + 2 * (k - first)], mono[k]) << k;
        ASSERT_EQ(stereo[at + 2 * (k - first) + 1], mono[k]) << k;
    }
    Shell("rm -rf " + dir);
}
