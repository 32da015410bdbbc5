// The software half's pixel slots: colour fill of a graph, locks of graphs
// and screens, and clearing the draw target.
#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/software/slots_internal.h"

using namespace platform;
using namespace movra::software;

// Returns -1 when there is no DirectDraw or no graph. The scene is ended, if asked, before any
// surface is touched. Then every piece surface of the graph is filled, and the result is whatever
// ForEachPieceSurface returns.
int G_DDraw_PaintGraph(GraphRecord* graph, int red, int green, int blue, int alpha) {
    if (!HaveDirectDraw() || !graph) return -1;
    EndSceneIfAsked();
    return ForEachPieceSurface(*graph, ImagePartSurface, [&](int surface) {
        FillSurfaceDataColor(surface, red, green, blue, alpha);
        return 0;
    });
}

// A screen target is handled first, through its own handle. Otherwise only the first part's pitch
// and pointer are reported back. The remaining parts are locked with null outputs so that the
// whole graph is held; their results are not returned.
int G_DDraw_LockGraph(GraphRecord* target, int* pitch, void** pointer) {
    if (int screen = ScreenTargetOf(target)) return LockImagePart(screen, pitch, pointer);
    if (!target || target->StorageCount == 0) return -1;
    int result = LockImagePart(target->StorageHandles[0], pitch, pointer);
    for (int i = 1; i < target->StorageCount; ++i) LockImagePart(target->StorageHandles[i], nullptr, nullptr);
    return result;
}

// Mirrors the lock: each part is unlocked, and the result is 0 whenever a graph is given.
int G_DDraw_UnlockGraph(GraphRecord* target) {
    if (int screen = ScreenTargetOf(target)) return UnlockImagePart(screen);
    if (!target) return -1;
    for (int i = 0; i < target->StorageCount; ++i) UnlockImagePart(target->StorageHandles[i]);
    return 0;
}

int G_DDraw_ClearDrawTarget(void) {
    if (GScreen.SoftwareTargetOff || !HaveDirectDraw()) return -1;
    DrawState& ds = GGraphics.Draw;
    // A disabled draw counts as success and touches nothing.
    if (ds.DrawDisabled) return 0;
    EndSceneIfAsked();
    int sw = 0, sh = 0;
    GetScreenResolution(&sw, &sh);
    // fx is zeroed, so the colour fill writes the value 0.
    BltFx fx{};
    // Draw screens -4 and -2 both clear the target surface. Only -4 in windowed mode shifts the
    // rectangle to the client area: with the client at (100, 50) and a 640×480 screen, the
    // rectangle becomes (100, 50, 740, 530).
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
    // A graph whose BackEnd is 1 is left alone and still reports success.
    if (g->BackEnd == 1) return 0;
    SurfaceData* sd = PartSurface(FirstPart(g));
    if (!sd || !sd->Surface) return -1;
    RECT r{0, 0, sd->Width, sd->Height};
    // When a depth surface is attached, it is filled with 0xFFFF before the colour surface is
    // cleared.
    if (sd->ZSurface) {
        BltFx depth{};
        depth.fillColor = 0xFFFF;
        sd->ZSurface->Blt(&r, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &depth);
    }
    sd->Surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return 0;
}
