// The Direct3D half while Direct3D is not built: a complete half of a back
// end that is not running. Start-up finds it unusable (slot 0 answers -1),
// so nothing but the front end's own probes ever reaches it; every drawing,
// storage and state member answers -1, and the members that do nothing in
// a running Direct3D half (12, 45, 46) answer 0. Only the slots still
// marked absent for Direct3D in the slot list are defined here.
#include "graphics/draw_backend.h"

#define MOVRA_DIRECT3D_STAND_IN(slot, result, op, software, direct3d, answer, softwareMark, \
                                direct3dMark, arguments)                                     \
    MOVRA_SLOT_STAND_IN(direct3dMark, result, G_D3D_##direct3d, arguments, answer)
MOVRA_DRAW_BACKEND_SLOTS(MOVRA_DIRECT3D_STAND_IN)
