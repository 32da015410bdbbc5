// The software half's mask slots: the hooks that the front end calls around
// every draw made while the mask is in use, whatever half draws; the switch
// itself needs nothing from this half.
#include "graphics/draw_backend.h"
#include "graphics/mask.h"
#include "graphics/screen_state.h"

int G_DDraw_SetMaskDraw(int) { return 0; }

int G_DDraw_BeginMaskedDraw(int x1, int y1, int x2, int y2) {
    SaveMaskTargetRect(x1, y1, x2, y2, GScreen.TargetSurface);
    return 0;
}

int G_DDraw_EndMaskedDraw(int x1, int y1, int x2, int y2) {
    ApplyMaskToTarget(x1, y1, x2, y2, GScreen.TargetSurface);
    return 0;
}
