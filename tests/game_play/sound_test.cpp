// Sounds in the headless capture: nothing on the logo and title, a click
// from the frame of each option press, silence while the option screen
// fades out, and the tune from the play scene's first frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/game_state.h"
#include "game_run.h"
#include "platform/host/headless.h"
#include "platform/host/headless_audio.h"

namespace hl = platform::headless;

namespace {

int Peak(const hl::SoundCapture& c) {
    int peak = 0;
    if (c.bits == 16) {
        for (size_t i = 0; i + 1 < c.bytes.size(); i += 2) {
            int v = int16_t(uint16_t(c.bytes[i] | c.bytes[i + 1] << 8));
            peak = std::max(peak, std::abs(v));
        }
    } else {
        for (uint8_t b : c.bytes) peak = std::max(peak, std::abs(int(b) - 128) * 256);
    }
    return peak;
}

}  // namespace

TEST(GameSoundTest, ClicksFromTheirFramesAndTheTuneFromThePlaySceneOn) {
    GameRun run;
    struct Frame {
        int scene, framesInScene, peak;
    };
    std::vector<Frame> frames;
    int decideAt = -1;
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false);
        hl::KeyByCode(kKeyDown, false);
        frames.push_back(Frame{Game.scene, Game.framesInScene, Peak(hl::TakeSoundCapture())});
        if (Game.scene == 1 && Game.framesInScene == 100) hl::KeyByCode(kKeyZ, true);
        if (Game.scene == 3 && Game.framesInScene == 30) hl::KeyByCode(kKeyDown, true);
        if (Game.scene == 3 && Game.framesInScene == 60) {
            hl::KeyByCode(kKeyZ, true);
            decideAt = int(frames.size());
        }
        return !(Game.scene == 2 && Game.framesInScene >= 200);
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    ASSERT_GT(decideAt, 0);

    bool clickAfterDown = false, tune = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        // A frame is seen after its frames-in-scene count went up: the
        // press set when 30 is seen is read in the frame seen as 31.
        bool silent = f.scene == 0 || f.scene == 1 ||
                      (f.scene == 3 && (f.framesInScene <= 30 || (f.framesInScene >= 40 && f.framesInScene <= 60) ||
                                        f.framesInScene >= 66));
        if (silent) {
            EXPECT_EQ(f.peak, 0) << "frame " << i << " scene " << f.scene << " in scene " << f.framesInScene;
        }
        if (f.scene == 3 && f.framesInScene == 31 && f.peak > 0) clickAfterDown = true;
        if (f.scene == 2 && f.peak > 0) tune = true;
    }
    EXPECT_TRUE(clickAfterDown);
    EXPECT_TRUE(tune);
}
