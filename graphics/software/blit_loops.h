// The specialised pixel loops of the three drawers over locked memory: the
// descriptions of one run (pointers, pitches, geometry) and the entry points
// that pick the loop chosen for a draw and run it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/software/blit_select.h"

namespace movra::blit {

// The target, old-pixel, source and alpha rows every walk starts from.
struct RunPointers {
    uint8_t* dst;
    ptrdiff_t dstPitch;
    const uint8_t* old;
    ptrdiff_t oldPitch;
    const uint8_t* src;
    ptrdiff_t srcPitch;
    const uint8_t* alpha;  // null without an alpha plane
    ptrdiff_t alphaPitch;
};

// An unscaled rectangle: every pointer addresses its first pixel.
struct GraphRun : RunPointers {
    int w, h;
};

// A stretched rectangle walked with 16.16 counters. `src` and `alpha` address
// the first graph pixel read (first column and row, mirrored when dir < 0).
// `cols` is filled by RunExtendLoop: the graph column of each destination
// column, counted in pixels from the first one.
struct ExtendRun : RunPointers {
    int cw, ch;            // visible destination size
    int dirX, dirY;        // +1, or -1 on a mirrored axis
    int64_t stepX, stepY;  // destination pixels per graph pixel, 16.16
    int64_t startX, startY;
    const int32_t* cols;
};

// A rotated box scanned with 14.18 source positions. `dst` and `old` address
// the box's top-left pixel; `src` and `alpha` the graph's pixel (0, 0).
struct RotaRun : RunPointers {
    int cols, rows;
    uint32_t w, h;           // graph size: the bounds of every read
    int64_t uT, vT, dU, dV;  // row starts and their steps
    int64_t du, dv;          // steps along a row
};

// Each runs the loop the choice names (Pick::Loop); they return false when
// no loop exists for it, in which case nothing was written.
bool RunGraphLoop(const Choice& c, const GraphRun& r);
bool RunExtendLoop(const Choice& c, const ExtendRun& r);
bool RunRotaLoop(const Choice& c, const RotaRun& r);

// The loops of one instruction set, as function entry points.
struct LoopSet {
    bool (*graph)(const Choice&, const GraphRun&);
    bool (*extend)(const Choice&, const ExtendRun&);
    bool (*rota)(const Choice&, const RotaRun&);
    void (*keyedCopy)(int bytesPerPixel, uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                      int w, int h, uint32_t key);
    int (*graphCount)();
    int (*extendCount)();
    int (*rotaCount)();
};
extern const LoopSet kBaseLoops;  // any x86-64 (or other) processor
extern const LoopSet kAvx2Loops;  // processors with AVX2; kBaseLoops elsewhere

// The loop set in use; tests may force the base set to compare the two.
const LoopSet& ActiveLoops();
void ForceBaseLoops(bool on);

// Number of distinct specialised loops each drawer has.
int GraphLoopCount();
int ExtendLoopCount();
int RotaLoopCount();

}  // namespace movra::blit
