// The software half's read-back slot (26): a rectangle of the draw screen
// copied into a graph's parts.
#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/software/slots_internal.h"

using namespace platform;
using namespace movra::software;

// Copies the rectangle x1..x2, y1..y2 (right and bottom exclusive) of the draw screen into each
// image part of the graph, at the part's own offset in the graph. Returns -1 on any refused
// rectangle or unresolved part, else 0.
int G_DDraw_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int whole) {
    if (!HaveDirectDraw() || !graph) return -1;
    EndSceneIfAsked();
    Surface* source = GScreen.TargetSurface;
    if (!source) return -1;
    DrawState& ds = GGraphics.Draw;
    int sw = 0, sh = 0, ox = 0, oy = 0;
    if (whole == 0 && IsWindowedMode() && ds.DrawScreen == -4) {
        // The front buffer of a window is the whole desktop.
        sw = source->Width();
        sh = source->Height();
    } else {
        // Other targets are bounded by the draw screen graph's size and read at the target's place
        // in the surface.
        QueryGraphSize(ds.DrawScreen, &sw, &sh);
        ox = ds.TargetPlace.left;
        oy = ds.TargetPlace.top;
    }
    if (x1 < 0 || x1 >= x2 || y1 < 0 || y1 >= y2 || x1 > sw || y1 > sh || x2 - x1 > graph->Width ||
        y2 - y1 > graph->Height)
        return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        SurfaceData* sd = GetSurfaceData(p->Surface);
        if (!sd || !sd->Surface) return -1;
        int px = p->XInGraph, py = p->YInGraph, w = p->Width, h = p->Height;
        // Parts whose start falls past the screen's edge are skipped. With sw = 640, x1 = 100, px
        // = 512 and w = 64, the width is cut to 28.
        if (x1 + px > sw || y1 + py > sh) continue;
        if (w > sw - px - x1) w = sw - px - x1;
        if (h > sh - py - y1) h = sh - py - y1;
        // Only what the rectangle asked for is read.
        if (w > x2 - x1 - px) w = x2 - x1 - px;
        if (h > y2 - y1 - py) h = y2 - y1 - py;
        if (w <= 0 || h <= 0) continue;
        // The source rectangle is in the surface's coordinates, shifted by the target place.
        RECT r{x1 + px + ox, y1 + py + oy, x1 + px + ox + w, y1 + py + oy + h};
        if (sd->Format.SystemMemFlag)
            CopySurfaceRect(sd->Surface, source, p->XInSurface, p->YInSurface, &r);
        else
            sd->Surface->BltFast(p->XInSurface, p->YInSurface, source, &r, 0);
    }
    return 0;
}
