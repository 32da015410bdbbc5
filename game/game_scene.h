// The scene interface shared by the game's four screens: a per-frame Run and
// the Init, Update and Draw steps it calls, in this virtual slot order.
#pragma once

class GameScene {
public:
    virtual ~GameScene() {}
    // Init on the scene's first frame (sub-state 0), then Update and Draw.
    virtual void Run();
    virtual void Init() {}
    virtual void Update() {}
    virtual void Draw() {}
};
