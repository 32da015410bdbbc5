// The software half's pixel slots: colour fill of a graph, read-back of the
// draw screen into a graph, locks of graphs and screens, and clearing the
// draw target.
#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/software/slots_internal.h"

using namespace platform;
using namespace movra::software;

int G_DDraw_PaintGraph(GraphRecord* graph, int red, int green, int blue, int alpha) {
    if (!HaveDirectDraw() || !graph) return -1;
    EndSceneIfAsked();
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        FillSurfaceDataColor(p->Surface, red, green, blue, alpha);
    }
    return 0;
}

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
        QueryGraphSize(ds.DrawScreen, &sw, &sh);
        ox = ds.TargetPlace.left;
        oy = ds.TargetPlace.top;
    }
    if (x1 < 0 || x1 >= x2 || y1 < 0 || y1 >= y2 || x1 > sw || y1 > sh ||
        x2 - x1 > graph->Width || y2 - y1 > graph->Height)
        return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        SurfaceData* sd = GetSurfaceData(p->Surface);
        if (!sd || !sd->Surface) return -1;
        int px = p->XInGraph, py = p->YInGraph, w = p->Width, h = p->Height;
        if (x1 + px > sw || y1 + py > sh) continue;
        if (w > sw - px - x1) w = sw - px - x1;
        if (h > sh - py - y1) h = sh - py - y1;
        // Only what the rectangle asked for is read.
        if (w > x2 - x1 - px) w = x2 - x1 - px;
        if (h > y2 - y1 - py) h = y2 - y1 - py;
        if (w <= 0 || h <= 0) continue;
        RECT r{x1 + px + ox, y1 + py + oy, x1 + px + ox + w, y1 + py + oy + h};
        if (sd->Format.SystemMemFlag)
            CopySurfaceRect(sd->Surface, source, p->XInSurface, p->YInSurface, &r);
        else
            sd->Surface->BltFast(p->XInSurface, p->YInSurface, source, &r, 0);
    }
    return 0;
}

int G_DDraw_LockGraph(GraphRecord* target, int* pitch, void** pointer) {
    if (int screen = ScreenTargetOf(target)) return LockImagePart(screen, pitch, pointer);
    if (!target || target->StorageCount == 0) return -1;
    int result = LockImagePart(target->StorageHandles[0], pitch, pointer);
    for (int i = 1; i < target->StorageCount; ++i)
        LockImagePart(target->StorageHandles[i], nullptr, nullptr);
    return result;
}

int G_DDraw_UnlockGraph(GraphRecord* target) {
    if (int screen = ScreenTargetOf(target)) return UnlockImagePart(screen);
    if (!target) return -1;
    for (int i = 0; i < target->StorageCount; ++i) UnlockImagePart(target->StorageHandles[i]);
    return 0;
}

int G_DDraw_ClearDrawTarget(void) {
    if (GScreen.SoftwareTargetOff || !HaveDirectDraw()) return -1;
    DrawState& ds = GGraphics.Draw;
    if (ds.DrawDisabled) return 0;
    EndSceneIfAsked();
    int sw = 0, sh = 0;
    GetScreenResolution(&sw, &sh);
    BltFx fx{};
    if (ds.DrawScreen == -4 || ds.DrawScreen == -2) {
        Surface* s = GScreen.TargetSurface;
        if (!s) return -1;
        RECT r{0, 0, sw, sh};
        if (ds.DrawScreen == -4 && IsWindowedMode()) {
            int client[4] = {0, 0, 0, 0};
            GetClientScreenRect(client);
            r = RECT{client[0], client[1], client[0] + sw, client[1] + sh};
        }
        s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx);
        return 0;
    }
    GraphRecord* g = GetGraphRecord(ds.DrawScreen);
    if (!g) return -1;
    if (g->BackEnd == 1) return 0;
    SurfaceData* sd = PartSurface(FirstPart(g));
    if (!sd || !sd->Surface) return -1;
    RECT r{0, 0, sd->Width, sd->Height};
    if (sd->ZSurface) {
        BltFx depth{};
        depth.fillColor = 0xFFFF;
        sd->ZSurface->Blt(&r, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &depth);
    }
    sd->Surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return 0;
}
