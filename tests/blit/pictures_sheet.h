// A sheet of draws of the game's two pictures (a PNG with an alpha channel
// and a BMP keyed by magenta) and of a piece of the first: plain, stretched, mirrored, rotated and
// clipped, all through the public calls, under one set of drawing settings.
// Shared by the pictures test and the window demo.
#pragma once
#include <string>
#include <vector>

namespace pictures {

enum DrawKind { kPlain, kExtend, kRota };

struct Draw {
    DrawKind kind;
    int picture;         // 0 the PNG, 1 the BMP, 2 a piece of the PNG sharing its surface
    int x1, y1, x2, y2;  // position, or the stretch rectangle
    double scale, angle;
};

// The draws of one sheet on a 640 x 480 screen, in order.
const std::vector<Draw>& SheetDraws();
// The piece of the PNG: left, top, width, height.
constexpr int kPiece[4] = {7, 5, 25, 19};
int RunDraw(const Draw& d, int graph, int trans);

struct Sheet {
    int mode, param;
    int bright[3];
    int trans;
    int memory;  // 0 graphs in video memory, 1 in system memory
    bool inset;  // draw area cut on every side
    std::string Name() const;
};

// The inset draw area (left, top, right, bottom).
constexpr int kInset[4] = {23, 17, 611, 459};

// Every combination the test draws: blend mode and parameter class, bright
// colour, trans flag and graph memory; half of them in the inset area.
std::vector<Sheet> Sheets();
// Sets blend mode, bright colour and draw area.
void Apply(const Sheet& s);

}  // namespace pictures
