// Stand-ins for the software drawers that other subsystems build: the triangle
// rasteriser with its quadrilateral drawers, and the
// primitives. Until each is built its slot draws nothing and says so.
#include "graphics/draw_backend.h"

int G_DDraw_DrawModiGraph(int, int, int, int, int, int, int, int, GraphRecord*, int) { return -1; }
int G_DDraw_DrawModiGraphFloat(float, float, float, float, float, float, float, float, GraphRecord*,
                               int) {
    return -1;
}
int G_DDraw_RasterTriangle(const RasterTriangle*, const GraphRecord*, int, void*, int, const void*,
                           int, const void*, int, int) {
    return -1;
}
int G_DDraw_DrawFillBox(int, int, int, int, int) { return -1; }
int G_DDraw_DrawLine(int, int, int, int, int) { return -1; }
int G_DDraw_DrawBoxOutline(int, int, int, int, int) { return -1; }
int G_DDraw_DrawCircle(int, int, int, int, int) { return -1; }
int G_DDraw_DrawOval(int, int, int, int, int, int) { return -1; }
int G_DDraw_DrawTri(int, int, int, int, int, int, int, int) { return -1; }
int G_DDraw_DestPixel(int, int, int) { return -1; }
