// The software graph drawers' back-end slots: each takes a snapshot of the
// screen and the draw state, resolves the graph's image part and runs its
// member over the display's own surface operations. Slot 14 flushes the
// Direct3D batch and draws the graph's first part.
#include "graphics/draw_backend.h"
#include "graphics/software/frame_display.h"

using namespace movra::blit;

int G_DDraw_DrawGraph(int x, int y, int part, int trans) { return DrawGraphOn(DisplayFrame(), x, y, part, trans); }

int G_DDraw_DrawGraphRecord(int x, int y, GraphRecord* graph, int trans) {
    FlushDirect3DBatch();
    return G_DDraw_DrawGraph(x, y, GraphOf(graph).part, trans);
}

int G_DDraw_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int trans) {
    return DrawExtendOn(DisplayFrame(), x1, y1, x2, y2, GraphOf(graph), trans);
}

int G_DDraw_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int trans, int turn) {
    return DrawRotaOn(DisplayFrame(), x, y, scale, angle, GraphOf(graph), trans, turn);
}
