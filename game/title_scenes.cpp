// The screens before the match: the logo that fades in and out, the title
// that waits for decide, and the option screen for WIN, TIME and devices.
#include "game/game_resources.h"
#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/input_tracker.h"
#include "game/play_scene.h"
#include "movra.h"

LogoScene Logo;
TitleScene Title;
// Play is a global, so the option screen writes its WIN and TIME directly.
PlayScene Play;
OptionScene Options;

// On a scene's first frame, subState is reset to 0 and Init runs before the first Update.
void GameScene::Run() {
    if (Game.framesInScene == 0) {
        Game.subState = 0;
        Init();
    }
    Update();
    Draw();
}

namespace {

int Pressed(int button) { return AnyInput.IsEdgeState(button, 1); }

void Click() { PlaySoundHandle(Resources.click, 1, 1); }

}  // namespace

void LogoScene::Init() {
    brightness = 0;
    fadingOut = 0;
    ChangeBrightColor(0, 0, 0);
}

// Brightness climbs 4 a frame. Fade-out starts once brightness is full and the scene is past 200
// frames, or at once on decide, even mid fade-in. When brightness goes below 0, scene 1 is
// requested.
void LogoScene::Update() {
    brightness += fadingOut ? -4 : 4;
    if (brightness > 255) {
        brightness = 255;
        if (Game.framesInScene > 200) fadingOut = 1;
    }
    if (brightness < 0) {
        brightness = 0;
        Game.RequestScene(1);
        ChangeBlendMode(0, 0);
        return;
    }
    if (Pressed(kButtonDecide)) fadingOut = 1;
}

void LogoScene::Draw() {
    ClearDrawTargets();
    ChangeBrightColor(brightness, brightness, brightness);
    DrawGraph(170, 205, Resources.logo[0], 0);
}

void TitleScene::Init() {
    ChangeBlendMode(0, 0);
    ChangeBrightColor(0, 0, 0);
    decided = 0;
    brightness = 0;
}

void TitleScene::Update() {
    // decided is acted on in the next frame, after one more Draw.
    if (decided) {
        Game.RequestScene(3);
        return;
    }
    // A decide during fade-in jumps straight to full brightness and returns, so the same press
    // does not also choose; choosing takes a later press.
    if (brightness < 255) {
        if (Pressed(kButtonDecide)) brightness = 255;
        brightness = brightness + 4 > 255 ? 255 : brightness + 4;
        return;
    }
    if (Pressed(kButtonDecide)) {
        decided = 1;
        return;
    }
    // If nothing is chosen after 3600 frames in the scene, it goes back to scene 0.
    if (Game.framesInScene > 3600) Game.RequestScene(0);
}

void TitleScene::Draw() {
    ClearDrawTargets();
    ChangeBrightColor(brightness, brightness, brightness);
    DrawGraph(0, 0, Resources.title[0], 0);
}

void OptionScene::Init() {
    ChangeBlendMode(0, 0);
    ChangeBrightColor(255, 255, 255);
    decided = 0;
    fade = 255;
    device = Game.deviceAssignment;
}

// Input waits until the fade from 255 reaches 0 at 16 a frame. After decide the fade returns to
// 255, and only then is the device choice stored in Game and scene 2 requested.
void OptionScene::Update() {
    if (!decided) {
        StepToward(&fade, 0, 16);
        if (fade > 0) return;
    } else if (StepToward(&fade, 255, 16)) {
        Game.RequestScene(2);
        Game.deviceAssignment = device;
        return;
    }
    // Inputs are still read on the frame decide is pressed, so a row or value change in that frame
    // also applies.
    int left = Pressed(kButtonLeft), right = Pressed(kButtonRight);
    if (Pressed(kButtonDecide)) {
        Click();
        decided = 1;
    }
    if (Pressed(kButtonUp)) {
        Click();
        --row;
    } else if (Pressed(kButtonDown)) {
        Click();
        ++row;
    }
    if (left || right) Click();
    if (row < 0) row = 2;
    if (row > 2) row = 0;
    // Left takes precedence when both are pressed.
    int step = left ? -1 : right ? 1 : 0;
    switch (row) {
        case 0:
            Play.WIN += step;
            // WIN cycles through 1 to 3 and TIME through 0 to 3 in both directions. A WIN of 0, as
            // the constructor leaves it, becomes 3 as soon as row 0 is handled, even with no key
            // pressed.
            if (Play.WIN < 1) Play.WIN = 3;
            if (Play.WIN > 3) Play.WIN = 1;
            break;
        case 1:
            Play.TIME += step;
            if (Play.TIME < 0) Play.TIME = 3;
            if (Play.TIME > 3) Play.TIME = 0;
            break;
        default:
            device += step;
            if (device < 0) device = 2;
            if (device > 2) device = 0;
            break;
    }
}

void OptionScene::Draw() {
    const int* ascii = Resources.font_ascii2;
    ClearDrawTargets();
    DrawGraph(0, 0, Resources.title[0], 0);
    ChangeBlendMode(1, 127);
    DrawExtendGraph(0, 320, 640, 460, Resources.black[0], 1);
    ChangeBlendMode(0, 0);
    DrawBitmapText(ascii, 50, 330, 20, 0, "OPTION");
    static const char* const kDevices[3] = {"1P(PAD1) 2P(PAD2)", "1P(KEY)  2P(PAD1)", "1P(PAD1) 2P(KEY)"};
    for (int r = 0; r < 3; ++r) {
        // Rows other than the selected one are drawn at half blend.
        if (r != row) ChangeBlendMode(1, 127);
        if (r == 0) {
            DrawBitmapTextFormat(ascii, 80, 370, 20, 0, "   WIN:%d", Play.WIN);
        } else if (r == 1) {
            DrawBitmapText(ascii, 80, 400, 20, 0, "  TIME:");
            if (Play.TIME == 0)
                DrawBitmapText(ascii, 220, 400, 16, 0, "infinity");
            else
                DrawBitmapTextFormat(ascii, 220, 400, 20, 0, "%d'00", Play.TIME);
        } else {
            DrawBitmapText(ascii, 80, 430, 20, 0, "DEVICE:");
            if (device >= 0 && device <= 2) DrawBitmapText(ascii, 220, 430, 20, 0, kDevices[device]);
        }
        ChangeBlendMode(0, 0);
    }
    // The fade overlays the title image before decide and the wall image after it, at alpha fade.
    if (fade > 0) {
        ChangeBlendMode(1, fade);
        DrawGraph(0, 0, decided ? Resources.wall[0] : Resources.title[0], 0);
    }
    ChangeBlendMode(0, 0);
    if (decided) DrawBitmapText(ascii, 176, 330, 20, 0, "Just a Moment...");
}
