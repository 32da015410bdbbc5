// The game state's values at program start, the command-line options and
// the settings they become, and the scene switch.
#include "game/game_state.h"

#include <string.h>

#include "game/game_resources.h"
#include "game/game_scenes.h"
#include "game/play_scene.h"
#include "movra.h"

GameState Game;

// Defaults before any command-line option: the Direct3D path, full screen, library sync at 60,
// 32-bit colour, no log, and no pending scene request (-1).
GameState::GameState()
    : scene(0),
      subState(0),
      framesPerSecond(60),
      framesInScene(0),
      running(1),
      drawingPath(1),
      windowed(0),
      syncMode(1),
      refreshRate(60),
      colorDepth(32),
      log(0),
      deviceAssignment(0),
      requestedScene(-1) {}

// Any negative n is stored as -1, so a negative request cancels a pending one instead of naming a
// scene; RequestScene(-5) leaves ApplySceneRequest with nothing to do.
void GameState::RequestScene(int n) { requestedScene = n < 0 ? -1 : n; }

void GameState::ApplySceneRequest() {
    if (requestedScene < 0) return;
    scene = requestedScene;
    // A zero sub-state makes the new scene's Run call Init on its first frame. Clearing the
    // request afterwards keeps it from being applied again next frame.
    subState = 0;
    framesInScene = 0;
    requestedScene = -1;
}

void GameState::ApplyOption(const char* token) {
    struct Option {
        const char* name;
        void (*apply)(GameState&);
    };
    static const Option options[] = {
        {"-draw1", [](GameState& g) { g.drawingPath = 1; }},
        {"-draw2", [](GameState& g) { g.drawingPath = 0; }},
        {"-sync1", [](GameState& g) { g.syncMode = 0, g.refreshRate = 60; }},
        {"-sync2", [](GameState& g) { g.syncMode = 1, g.refreshRate = 60; }},
        {"-sync3", [](GameState& g) { g.syncMode = 1, g.refreshRate = 0; }},
        {"-disp1", [](GameState& g) { g.windowed = 0; }},
        {"-disp2", [](GameState& g) { g.windowed = 1; }},
        {"-dpth1", [](GameState& g) { g.colorDepth = 16; }},
        {"-dpth2", [](GameState& g) { g.colorDepth = 32; }},
        {"-errlg", [](GameState& g) { g.log = 1; }},
    };
    // No two names are equal, so a token matches at most one entry; an unknown token changes
    // nothing.
    for (const Option& o : options)
        if (strcmp(token, o.name) == 0) o.apply(*this);
}

void GameState::ApplyStartSettings() {
    if (drawingPath == 1) {
        ChangeUse3DFlag(1);
    } else {
        ChangeUse3DFlag(0);
        SetNewGraphVideoMemFlag(1);
        SetUseVideoMemoryBackBuffer(0);
    }
    ChangeWindowMode(windowed);
    // Only the sign of refreshRate matters: "-sync3" (0) passes -1, every other setting passes 60.
    RequestScreenMode(640, 480, colorDepth, refreshRate > 0 ? 60 : -1);
    SetWindowCaption("ヌマロキペ！");
    EnableAppLog(log);
}

void GameState::Initialize() {
    ChangeTransparentColor(255, 0, 255);
    ChangeDefaultFontThickness(1);
    ChangeDefaultFontStyle(1);
    scene = 0;
    // A failed picture load ends the frame loop and skips the restore handler and the sounds.
    if (!LoadGameImages()) {
        running = 0;
        return;
    }
    // Installed only after a full load, so a lost screen reloads every picture through
    // RestoreGameImages.
    SetGraphRestoreHandler(RestoreGameImages);
    Resources.click = LoadSoundToHandle("Resource/sound/click.wav");
    Resources.drop = LoadSoundToHandle("Resource/sound/drop.wav");
    Resources.coin = LoadSoundToHandle("Resource/sound/coin.wav");
    strcpy(Resources.musicPath, "Resource/sound/PSML067.mid");
    // With TIME at 2, Deal starts each round with 7200 frames left.
    deviceAssignment = 1;
    Play.WIN = 2;
    Play.TIME = 2;
}

void GameState::RunScene() {
    // Applied before the dispatch, so a request made during a frame takes effect at the start of
    // the next.
    ApplySceneRequest();
    switch (scene) {
        case 0: Logo.Run(); break;
        case 1: Title.Run(); break;
        case 2: Play.Run(); break;
        case 3: Options.Run(); break;
        // Any scene number outside 0-3 ends the frame loop.
        default: running = 0; break;
    }
}

void GameState::Finish() {}
