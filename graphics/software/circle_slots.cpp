// The software half's circle and oval slots (37, 38): each takes the
// display's frame and runs its member on it.
#include "graphics/draw_backend.h"
#include "graphics/software/frame_display.h"
#include "graphics/software/shape_frame.h"

using namespace movra::blit;
using namespace movra::prim;

int G_DDraw_DrawCircle(int x, int y, int radius, int color, int fill) {
    return CircleFrame(DisplayFrame(), x, y, radius, color, fill);
}
int G_DDraw_DrawOval(int x, int y, int radiusX, int radiusY, int color, int fill) {
    return OvalFrame(DisplayFrame(), x, y, radiusX, radiusY, color, fill);
}
