// The drawing back-end table: two halves of the same 55 operations in the
// same slot order, the software (DirectDraw) half first and the Direct3D half
// second. A graph's back-end byte picks the half for every operation on it;
// primitives and strings pick it per call. The slots themselves are listed
// once in draw_backend_slots.h; the struct and both halves' declarations are
// expanded from that list here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/draw_backend_slots.h"
#include "movra.h"
#include "platform/rect.h"

struct DrawState;
struct GraphRecord;
struct SurfaceCreateFormat;

// Slots 27 and 28 take a graph or one of the screen values -4, -3, -2; the
// screen values travel as these reserved record addresses.
inline GraphRecord* ScreenTargetRecord(int screen) {
    return reinterpret_cast<GraphRecord*>(static_cast<intptr_t>(screen));
}
inline int ScreenTargetOf(const GraphRecord* graph) {
    intptr_t v = reinterpret_cast<intptr_t>(graph);
    return (v == -4 || v == -3 || v == -2) ? int(v) : 0;
}

#define MOVRA_SLOT_MEMBER(slot, result, op, software, direct3d, arguments) result(*op) arguments;
struct DrawBackend {
    MOVRA_DRAW_BACKEND_SLOTS(MOVRA_SLOT_MEMBER)
};
#undef MOVRA_SLOT_MEMBER
constexpr int kBackendSlots = 55;
static_assert(sizeof(DrawBackend) == kBackendSlots * sizeof(void*), "55 slots per half");

// Each member sits at its slot number; with the size above this also keeps
// the numbers of the list consecutive.
#define MOVRA_SLOT_ORDER(slot, result, op, software, direct3d, arguments) \
    static_assert(offsetof(DrawBackend, op) == (slot) * sizeof(void*), #op " is not slot " #slot);
MOVRA_DRAW_BACKEND_SLOTS(MOVRA_SLOT_ORDER)
#undef MOVRA_SLOT_ORDER

// [0] the software half, [1] the Direct3D half. Nothing in the library writes
// to it after start; tests may put recording members in and take them out.
extern DrawBackend DrawBackendTable[2];
constexpr int kBackendSoftware = 0;
constexpr int kBackendDirect3D = 1;

// Both halves' members, G_DDraw_ and G_D3D_ with their own names.
#define MOVRA_SLOT_DECLARE(slot, result, op, software, direct3d, arguments) \
    result G_DDraw_##software arguments;                                    \
    result G_D3D_##direct3d arguments;
MOVRA_DRAW_BACKEND_SLOTS(MOVRA_SLOT_DECLARE)
#undef MOVRA_SLOT_DECLARE

// The Direct3D half's pending work, which the software half settles before
// it touches display memory: the vertex batch sent out, the scene ended. The
// halves reach each other only through this core.
int FlushDirect3DBatch(void);
int EndDirect3DScene(void);

// The software graph drawers behind slots 14 (through G_DDraw_DrawGraphRecord),
// 15 and 16, and the triangle rasteriser behind slots 17, 18 and 21.
int G_DDraw_DrawGraph(int x, int y, int part, int trans);
struct RasterTriangleVertex {
    int x, y, u, v;  // u and v in texels
};
struct RasterTriangle {
    RasterTriangleVertex v[3];
};
int G_DDraw_RasterTriangle(const RasterTriangle* triangle, const GraphRecord* texture, int trans, void* dest,
                           int destPitch, const void* texels, int texelPitch, const void* readBack, int readBackPitch,
                           int color);
