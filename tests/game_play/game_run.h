// Runs the game in this process from its entry, in a folder of its own with
// a link to the pictures and sounds, and calls back after every presented
// frame, where a test reads the state and sets the next frame's keys and pads.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct GameRun {
    // Called after each frame the game's loop presents, with its index (0
    // the first); return false to stop the game at the end of that frame.
    std::function<bool(int frame)> onFrame;
    std::string folder;
    int maxFrames = 20000;
    int framesSeen = 0;

    // A fresh folder linking Resource/, or its files but one: "image/card"
    // leaves out the card picture in every form, "sound/coin.wav" one file.
    explicit GameRun(const char* missing = nullptr);
    ~GameRun();
    int Start(const char* commandLine);
};

// Plays the game (Z pressed on every other frame from the 16th of a scene)
// until `scene` and `subState` have run 20 frames, calls `end` there and
// returns the number of frames the game ran after it: 0 when it stopped at
// once, -1 when the place was never reached. Sub-state 4 is reached through
// a round ended at once by time-up.
int FramesAfterEnding(int scene, int subState, const std::function<void()>& end);

// DirectInput key codes the game's keyboard overlay reads.
enum : int { kKeyEsc = 0x01, kKeyZ = 0x2C, kKeyUp = 0xC8, kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyDown = 0xD0 };
