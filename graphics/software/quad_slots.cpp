// The software half's free quadrilateral slots (17, 18): the graph drawn
// into four corners, through the display's frame.
#include "graphics/draw_backend.h"
#include "graphics/software/frame_display.h"
#include "graphics/software/shape_frame.h"

using namespace movra::blit;
using namespace movra::prim;

int G_DDraw_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph,
                          int trans) {
    const int64_t xy[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    return ModiFrame(DisplayFrame(), xy, GraphOf(graph), trans);
}

int G_DDraw_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               GraphRecord* graph, int trans) {
    const float xy[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    return ModiFloatFrame(DisplayFrame(), xy, GraphOf(graph), trans);
}
