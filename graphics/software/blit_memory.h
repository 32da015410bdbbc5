// The three drawers over plain memory: a target buffer (with the buffer its
// old pixels are read from) and a graph's pixels and alpha plane. The surface
// frame locks surfaces and calls the same plans and loops; benchmarks and
// tests drive these directly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/software/blit_geometry.h"
#include "graphics/software/blit_select.h"

namespace movra::blit {

struct MemTarget {
    uint8_t* bits;
    ptrdiff_t pitch;
    const uint8_t* old;  // same coordinates as bits; may be bits itself
    ptrdiff_t oldPitch;
};

struct MemGraph {
    const uint8_t* bits;  // the graph's pixel (0, 0)
    ptrdiff_t pitch;
    const uint8_t* alpha;  // its alpha byte, or null
    ptrdiff_t alphaPitch;
    int w, h;
};

// Copies a w x h rectangle of pixels, leaving out those equal to `key` when
// `keyed`; the plain copy of unblended draws.
void CopyPixels(int bytesPerPixel, uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w,
                int h, bool keyed, uint32_t key);

int DrawGraphMem(const DrawSetup& s, const MemTarget& t, const MemGraph& g, int x, int y, const Box& area);
int DrawExtendMem(const DrawSetup& s, const MemTarget& t, const MemGraph& g, int x1, int y1, int x2, int y2,
                  const Box& area);
int DrawRotaMem(const DrawSetup& s, const MemTarget& t, const MemGraph& g, int x, int y, double scale, double angle,
                const Box& area);

}  // namespace movra::blit
