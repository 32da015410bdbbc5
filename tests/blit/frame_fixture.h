// Surfaces in plain memory behind the drawers' frame: each records what is
// done to it (copies, blits, locks with their flags), can fail or be lost on
// a chosen lock, and keys blits with its own colour key as the display does.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/software/blit_frame.h"
#include "model.h"

namespace fixture {

struct Surface {
    std::string name;
    model::Image img;
    uint32_t key = 0;  // source colour key, a pixel value
    int lockResult = movra::blit::kSurfaceOk;
    int lockCount = 0;
};

// What the program would end with.
struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Part {
    Surface* surface;
    int x, y, w, h;
    bool alpha, systemMem;
    const uint8_t* alphaPlane;
    int alphaPitch;
    uint32_t colorKey;
};

// The one display the frame sees in a test (the ops are plain functions).
struct Display {
    std::vector<std::string> calls;
    std::map<int, Part> parts;
    Surface* mask = nullptr;
    movra::blit::FrameEnv env;
    std::vector<int> modiArgs;  // last hand-over to the quadrilateral drawer

    Display();
    ~Display();
    static Display& Current();
    std::string Joined() const;
};

void MakeSurface(Surface& s, const std::string& name, int w, int h, int bpp);

// A screen value from 0x00RRGGBB as the fixture's screens store it.
uint32_t ScreenValue(int bits, const ColorFormat& f, uint32_t rgb);

}  // namespace fixture
