// The drawing back-end table: the software half, then the Direct3D half, in
// slot order. Entry k x 55 + s is the operation of back end k in slot s. Also
// the one way from the software half to the Direct3D half's pending work.
#include "graphics/draw_backend.h"

#include "graphics/direct3d/direct3d_hooks.h"

#define MOVRA_SLOT_SOFTWARE_ROW(slot, result, op, software, direct3d, arguments) G_DDraw_##software,
#define MOVRA_SLOT_DIRECT3D_ROW(slot, result, op, software, direct3d, arguments) G_D3D_##direct3d,

DrawBackend DrawBackendTable[2] = {
    {MOVRA_DRAW_BACKEND_SLOTS(MOVRA_SLOT_SOFTWARE_ROW)},
    {MOVRA_DRAW_BACKEND_SLOTS(MOVRA_SLOT_DIRECT3D_ROW)},
};

int FlushDirect3DBatch(void) { return FlushVertexBatch(); }
int EndDirect3DScene(void) { return EndCurrentScene(); }
