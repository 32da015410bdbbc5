// The logo, title and option screens, and the four scene objects.
#pragma once

#include <stdint.h>

#include "game/game_scene.h"

class LogoScene : public GameScene {
public:
    void Init() override;
    void Update() override;
    void Draw() override;
    int32_t brightness = 0;
    uint8_t fadingOut = 0;
};

class TitleScene : public GameScene {
public:
    void Init() override;
    void Update() override;
    void Draw() override;
    uint8_t decided = 0;
    int32_t brightness = 0;
};

class OptionScene : public GameScene {
public:
    void Init() override;
    void Update() override;
    void Draw() override;
    int32_t row = 0;  // 0 WIN, 1 TIME, 2 DEVICE; kept between visits
    uint8_t decided = 0;
    int32_t fade = 0;
    int32_t device = 0;  // working copy of the device assignment
};

class PlayScene;
extern LogoScene Logo;
extern TitleScene Title;
extern PlayScene Play;
extern OptionScene Options;
