// The game's one state record: the current scene and its phase, the frame
// counters, the running flag, the settings taken from the command line and
// the option screen's device assignment, and the pending scene request.
#pragma once

#include <stdint.h>

class GameState {
public:
    GameState();

    int32_t scene;     // 0 logo, 1 title, 2 play, 3 option
    int32_t subState;  // phase inside the scene, 0 whenever a scene begins
    int32_t framesPerSecond;
    int32_t framesInScene;  // 0 during the scene's first frame
    uint8_t running;        // the frame loop continues while this is 1
    uint8_t drawingPath;    // 1 Direct3D, 0 software
    uint8_t windowed;
    uint8_t syncMode;     // 0 the game paces itself at 16 ms, 1 no pacing of its own
    int32_t refreshRate;  // 60, or 0 to leave it to the library
    int32_t colorDepth;
    uint8_t log;
    int32_t deviceAssignment;  // 0, 1 or 2: which devices steer which player
    int32_t requestedScene;    // -1 none

    // Scenes change only here, at the start of the next frame.
    void RequestScene(int n);
    void ApplySceneRequest();

    void ApplyOption(const char* token);
    void ApplyStartSettings();
    void Initialize();
    void RunScene();
    void Finish();
};

extern GameState Game;
