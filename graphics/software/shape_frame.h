// The software primitives and the quadrilateral drawer over the drawers'
// frame: refusals, the Direct3D hand-over, the colour with the bright
// colour, the read-back copy into the first work surface, the ordered locks
// with each member's messages, and the unlocks. Pure functions of a
// FrameEnv, so tests run them on memory surfaces.
#pragma once
#include <cstdint>

#include "graphics/software/blit_frame.h"
#include "graphics/software/raster_triangle.h"

struct GraphRecord;

namespace movra::prim {

using movra::blit::FrameEnv;
using movra::blit::FrameGraph;

// A line of the line array: x1, y1, x2, y2, colour and a value not read.
struct ArrayLine {
    int x1, y1, x2, y2, color, unused;
};
using LineArrayFn = int (*)(const ArrayLine* lines, int count);

int FillBoxFrame(const FrameEnv& env, int x1, int y1, int x2, int y2, int color);
int LineFrame(const FrameEnv& env, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int color);
int BoxOutlineFrame(const FrameEnv& env, int x1, int y1, int x2, int y2, int color);
int CircleFrame(const FrameEnv& env, int x, int y, int r, int color, int fill);
int OvalFrame(const FrameEnv& env, int x, int y, int rx, int ry, int color, int fill);
int TriFrame(const FrameEnv& env, int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill,
             LineArrayFn lineArray);
int PixelFrame(const FrameEnv& env, int x, int y, int color);

// The graph's top-left, top-right, bottom-left and bottom-right corners.
int ModiFrame(const FrameEnv& env, const int64_t xy[8], const FrameGraph& g, int trans);
// Float corners: NaN or infinite ones draw nothing (-1); others clamp into
// +-2^30 and truncate toward zero.
int ModiFloatFrame(const FrameEnv& env, const float xy[8], const FrameGraph& g, int trans);
// A float coordinate as the quadrilateral and primitive drawers take it;
// false for NaN or infinity.
bool CornerOf(double v, int64_t* out);

// The rasteriser with the draw state's blend mode, parameter, bright colour
// and area, the texture's alpha plane and key taken from its first image
// part; -1 without a DirectDraw object, for a texture without a valid part,
// or for collinear vertices.
int RasterWithDrawState(const RasterVertex v[3], const GraphRecord* texture, int trans, void* dest, int destPitch,
                        const void* texels, int texelPitch, const void* readBack, int readBackPitch, int color);

}  // namespace movra::prim
