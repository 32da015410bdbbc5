// Sounds in the headless capture: nothing on the logo and title, a click
// from the frame of each option press, silence while the option screen
// fades out, and the tune from the play scene's first frame; the click, coin
// and drop of a match from their events, measured against their files; the
// tune through a match and its stop when the match is decided.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "game_run.h"
#include "platform/host/headless.h"
#include "platform/host/headless_audio.h"
#include "play_bot.h"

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

namespace {

// The output as one channel of signed 16-bit samples (the left one).
void Append(const hl::SoundCapture& c, std::vector<int>* out) {
    int step = (c.bits / 8) * c.channels;
    for (size_t i = 0; step > 0 && i + step <= c.bytes.size(); i += step)
        out->push_back(c.bits == 16 ? int(int16_t(uint16_t(c.bytes[i] | c.bytes[i + 1] << 8)))
                                    : (int(c.bytes[i]) - 128) * 256);
}

// A sound file's samples as Python's wave module reads them (mono, 16-bit).
std::vector<int> Reference(const char* name) {
    std::string cmd = std::string(
                          "/usr/bin/python3 -c \"import sys, wave; w = wave.open(sys.argv[1]); "
                          "assert (w.getnchannels(), w.getsampwidth()) == (1, 2); "
                          "sys.stdout.buffer.write(w.readframes(w.getnframes()))\" ") +
                      MOVRA_SOURCE_DIR + "/Resource/sound/" + name;
    std::vector<int> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    unsigned char b[2];
    while (fread(b, 1, 2, p) == 2) out.push_back(int(int16_t(uint16_t(b[0] | b[1] << 8))));
    pclose(p);
    return out;
}

// Normalised correlation of the stream from a sample on with a reference,
// and the level of the stream against it (least-squares gain).
struct Likeness {
    double correlation = 0, gain = 0;
};
Likeness Compare(const std::vector<int>& stream, size_t from, const std::vector<int>& ref) {
    double sr = 0, ss = 0, rr = 0;
    for (size_t i = 0; i < ref.size() && from + i < stream.size(); ++i) {
        double s = stream[from + i], r = ref[i];
        sr += s * r, ss += s * s, rr += r * r;
    }
    Likeness l;
    if (ss > 0 && rr > 0) l.correlation = sr / std::sqrt(ss * rr), l.gain = sr / rr;
    return l;
}

// Where each sound of the stream begins: the first sample above the
// threshold after at least a frame's worth of quiet.
std::vector<size_t> Onsets(const std::vector<int>& stream, size_t quiet) {
    std::vector<size_t> at;
    size_t still = quiet;
    for (size_t i = 0; i < stream.size(); ++i) {
        if (std::abs(stream[i]) > 64) {
            if (still >= quiet) at.push_back(i);
            still = 0;
        } else {
            ++still;
        }
    }
    return at;
}

}  // namespace

// Without the tune's file: the option screen's decide (a click), player 1 walks to a card that follows (a click a
// step), takes it (the coin), walks to one that does not and takes it (the
// drop). Each sound begins in the frame that reads its press and is its file
// as Python's wave module decodes it, at full level.
TEST(GameSoundTest, ClickCoinAndDropBeginOnTheirEventsAsTheirFiles) {
    setenv("MOVRA_RANDOM_SEED", "20240607", 1);
    GameRun run("sound/PSML067.mid");
    struct Event {
        size_t chunkStart, chunkEnd;  // samples taken after the frame that reads the press
        const char* sound;
    };
    std::vector<Event> events;
    std::vector<size_t> chunkAt;  // stream length before each frame's capture
    std::vector<int> stream;
    const char* pending = nullptr;
    int frames = 0, step = 0, quietAfter = 0, rate = 0;
    Inputs in;
    run.onFrame = [&](int) {
        hl::SoundCapture c = hl::TakeSoundCapture();
        rate = c.rate ? c.rate : rate;
        size_t before = stream.size();
        Append(c, &stream);
        if (pending) events.push_back(Event{before, stream.size(), pending});
        pending = nullptr;
        if (Game.framesInScene == 0) return true;
        ++frames;
        in.key = kNone;
        const PlayScene& s = Play;
        bool even = frames % 2 == 0;
        if (Game.scene == 0 || Game.scene == 1) {
            if (even) in.key = kDecide;
        } else if (Game.scene == 3) {
            if (Game.framesInScene >= 16 && even && !Options.decided) {
                in.key = kDecide;
                pending = "click.wav";
            }
        } else if (Game.scene == 2 && Game.subState == 3 && s.band == 255 && s.players[0].settled && BoardAtRest(s) &&
                   step < 2 && even) {
            int cell = FindCell(s, 0, step == 0);
            if (cell < 0) return false;
            if (5 * s.players[0].row + s.players[0].column != cell) {
                in.key = MoveToward(s, 0, cell);
                pending = "click.wav";
            } else {
                in.key = kDecide;
                pending = step == 0 ? "coin.wav" : "drop.wav";
                ++step;
            }
        } else if (step == 2 && ++quietAfter > 60) {
            return false;
        }
        in.Apply();
        return frames < 5000;
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    ASSERT_EQ(step, 2);
    ASSERT_EQ(rate, 44100);  // the files' own rate: no resampling between

    std::map<std::string, std::vector<int>> refs;
    for (const char* n : {"click.wav", "coin.wav", "drop.wav"}) {
        refs[n] = Reference(n);
        ASSERT_GT(refs[n].size(), 1000u) << n;
    }
    // Sounds follow each other closer than a click lasts only when a take
    // follows a step: a quiet of 100 samples separates them all.
    std::vector<size_t> onsets = Onsets(stream, 100);
    ASSERT_EQ(onsets.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        EXPECT_GE(onsets[i], e.chunkStart) << i << " " << e.sound;
        EXPECT_LT(onsets[i], e.chunkEnd) << i << " " << e.sound;
        // The reference's own first audible sample lines up with the onset.
        const std::vector<int>& ref = refs[e.sound];
        size_t lead = 0;
        while (lead < ref.size() && std::abs(ref[lead]) <= 64) ++lead;
        size_t from = onsets[i] >= lead ? onsets[i] - lead : 0;
        Likeness own = Compare(stream, from, ref);
        EXPECT_GT(own.correlation, 0.99) << i << " " << e.sound;
        EXPECT_NEAR(own.gain, 1.0, 0.05) << i << " " << e.sound;
        for (const auto& other : refs) {
            if (other.first == e.sound) continue;
            EXPECT_LT(Compare(stream, from, other.second).correlation, 0.5)
                << i << " " << e.sound << " vs " << other.first;
        }
    }
}

// WIN 1: player 1 takes followers until none is left, which decides the
// match. The tune sounds from the play scene's first frames through every
// second of the round and the result's popup, and stops in the frame that
// shows the winner's popup: silence from then on while nobody confirms.
TEST(GameSoundTest, TheTuneLoopsThroughTheMatchAndStopsWhenItIsDecided) {
    setenv("MOVRA_RANDOM_SEED", "20240607", 1);
    GameRun run;
    struct Frame {
        int scene, subState, peak;
    };
    std::vector<Frame> frames;
    int stopAt = -1, firstPlay = -1, n = 0, popupAtStop = 0;
    Inputs in;
    run.onFrame = [&](int) {
        int index = int(frames.size());
        frames.push_back(Frame{Game.scene, Game.subState, Peak(hl::TakeSoundCapture())});
        if (Game.framesInScene == 0) return true;
        ++n;
        in.key = kNone;
        const PlayScene& s = Play;
        bool even = n % 2 == 0;
        if (Game.scene == 0 || Game.scene == 1) {
            if (even) in.key = kDecide;
        } else if (Game.scene == 3 && Game.framesInScene >= 16 && even && !Options.decided) {
            in.key = Play.WIN == 2 ? kLeft : kDecide;  // row 0: WIN 2 down to 1
        } else if (Game.scene == 2) {
            if (firstPlay < 0) firstPlay = index;
            if (Game.subState == 1 && stopAt < 0) stopAt = index, popupAtStop = s.popup;
            if (stopAt >= 0 && index - stopAt >= 120) return false;
            if (Game.subState == 3 && s.band == 255 && s.players[0].settled && BoardAtRest(s) && even) {
                int cell = FindCell(s, 0, true);
                if (cell >= 0)
                    in.key = 5 * s.players[0].row + s.players[0].column == cell ? kDecide : MoveToward(s, 0, cell);
            }
        }
        in.Apply();
        return n < 20000;
    };
    ASSERT_EQ(run.Start("-disp2 -draw2"), 0);
    ASSERT_EQ(Play.WIN, 1);
    ASSERT_GT(firstPlay, 0);
    ASSERT_GT(stopAt, firstPlay);
    EXPECT_EQ(Play.players[0].wins, 1);
    EXPECT_EQ(popupAtStop, 5);

    // The first notes within a few frames of the scene's start.
    int first = -1;
    for (int i = firstPlay; i < stopAt && first < 0; ++i)
        if (frames[i].peak > 0) first = i;
    EXPECT_GE(first, firstPlay);
    EXPECT_LT(first - firstPlay, 10);
    // No second without sound until the stop, nor after the stop any sound.
    for (int i = first; i + 60 <= stopAt; i += 30) {
        int peak = 0;
        for (int k = i; k < i + 60; ++k) peak = std::max(peak, frames[k].peak);
        EXPECT_GT(peak, 0) << "frames " << i - firstPlay << " to " << i - firstPlay + 60 << " of the play scene";
    }
    for (size_t i = stopAt + 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].peak, 0) << "frame " << i - stopAt << " after the stop";
}
