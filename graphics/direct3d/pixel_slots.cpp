// The Direct3D half's surface operations on graphs: paint, lock, unlock and
// the clear of the draw target.
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/graphics_hooks.h"
#include "graphics/surface_data.h"

using namespace platform;

// Answers -1 without the object or a graph, and 0 without painting under the software fallback.
// The batch is sent first so queued quads are drawn before the fill. Every surface the graph's
// pieces lie in is filled, and the answer is ForEachPieceSurface's.
int G_D3D_PaintGraph(GraphRecord* graph, int red, int green, int blue, int alpha) {
    if (!GD3D.Object || !graph) return -1;
    if (GD3D.SoftwareFallback) return 0;
    FlushVertexBatch();
    return ForEachPieceSurface(*graph, TexDataSurface, [&](int surface) {
        FillSurfaceDataColor(surface, red, green, blue, alpha);
        return 0;
    });
}

// Answers -1 for a graph that is a screen target. Every piece is locked, but only the first
// reports pitch and pointer. Results are ORed, so any nonzero lock result makes the answer
// nonzero.
int G_D3D_LockGraph(GraphRecord* graph, int* pitch, void** pointer) {
    if (!GD3D.Object || !graph || ScreenTargetOf(graph)) return -1;
    ApplyDrawAreaViewport();
    FlushVertexBatch();
    int result = 0;
    for (int i = 0; i < graph->StorageCount; ++i)
        result |= i == 0 ? LockTexData(graph->StorageHandles[i], pitch, pointer)
                         : LockTexData(graph->StorageHandles[i], nullptr, nullptr);
    return result;
}

// Always 0, for null and screen-target graphs too.
int G_D3D_UnlockGraph(GraphRecord* graph) {
    if (!graph || ScreenTargetOf(graph)) return 0;
    for (int i = 0; i < graph->StorageCount; ++i) UnlockTexData(graph->StorageHandles[i]);
    return 0;
}

// For the front or back screen only depth is filled (0xFFFF over the screen size); colour is left
// as it is. The work screen answers 0. A graph target is cleared only when its back end is 1: its
// own Z surface is depth-filled when present, then the first piece's surface is colour-filled with
// 0 over its size.
int G_D3D_ClearDrawTarget(void) {
    if (!GD3D.Object) return -1;
    const DrawState& ds = GD3D.Draw ? *GD3D.Draw : *GetDrawState();
    if (ds.DrawDisabled) return 0;
    ApplyDrawAreaViewport();
    FlushVertexBatch();
    EndDeviceScene(GD3D.CurrentDevice);
    BltFx depth{0xFFFF};
    if (ds.DrawScreen == kScreenFront || ds.DrawScreen == kScreenBack) {
        if (GD3D.ZSurface) {
            int w = 0, h = 0;
            GetScreenResolution(&w, &h);
            RECT r{0, 0, w, h};
            GD3D.ZSurface->Blt(&r, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &depth);
        }
        return 0;
    }
    if (ds.DrawScreen == kScreenWork) return 0;
    GraphRecord* g = GetGraphRecord(ds.DrawScreen);
    // A target graph deleted since it was chosen: nothing to clear.
    if (!g) return -1;
    if (g->BackEnd != 1) return 0;
    TexData* p = g->StorageCount ? GetTexDataRecord(g->StorageHandles[0]) : nullptr;
    SurfaceData* sd = p ? GetSurfaceData(p->Texture) : nullptr;
    if (!sd || !sd->Surface) return -1;
    RECT r{0, 0, sd->Width, sd->Height};
    if (sd->ZSurface) sd->ZSurface->Blt(&r, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &depth);
    BltFx colour{0};
    sd->Surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &colour);
    return 0;
}
