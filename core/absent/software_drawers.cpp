// Stand-ins for the software drawers that other subsystems build: the triangle
// rasteriser with its quadrilateral drawers, and the primitives. Until each
// is built its slot draws nothing and says so. The slots still marked absent
// for the software half in the slot list are defined here.
#include "graphics/draw_backend.h"

#define MOVRA_SOFTWARE_STAND_IN(slot, result, op, software, direct3d, answer, softwareMark, \
                                direct3dMark, arguments)                                     \
    MOVRA_SLOT_STAND_IN(softwareMark, result, G_DDraw_##software, arguments, answer)
MOVRA_DRAW_BACKEND_SLOTS(MOVRA_SOFTWARE_STAND_IN)

int G_DDraw_RasterTriangle(const RasterTriangle*, const GraphRecord*, int, void*, int, const void*,
                           int, const void*, int, int) {
    return -1;
}
