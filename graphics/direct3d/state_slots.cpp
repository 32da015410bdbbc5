// The Direct3D half's state slots: filter, blend, bright, draw area and the
// draw target, which is the one device's render target.
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"

using namespace platform;

// Sets the device viewport from the pending draw area, at most once per change. The draw state's
// TargetPlace is added, which turns area coordinates into target coordinates. Example: area
// {10,20,110,70} with TargetPlace at (5,5) gives a viewport at (15,25), 100 by 50, with depth 0 to
// 1.
void ApplyDrawAreaViewport(void) {
    const RECT& a = GD3D.PendingDrawArea;
    // An area of zero width or height sets no viewport and leaves ViewportApplied clear, so a
    // later call can still apply it.
    if (GD3D.ViewportApplied || a.right - a.left == 0 || a.bottom - a.top == 0) return;
    GD3D.ViewportApplied = 1;
    const DrawState* ds = GD3D.Draw ? GD3D.Draw : GetDrawState();
    Viewport7 v{uint32_t(a.left + ds->TargetPlace.left),
                uint32_t(a.top + ds->TargetPlace.top),
                uint32_t(a.right - a.left),
                uint32_t(a.bottom - a.top),
                0.0f,
                1.0f};
    SetDeviceViewport(GD3D.CurrentDevice, &v);
}

int G_D3D_ApplyDrawMode(int mode) {
    if (!GD3D.Object) return -1;
    SetDeviceFilterMode(GD3D.CurrentDevice, mode);
    return 0;
}

int G_D3D_ApplyBlendMode(int mode, int param) {
    SetDeviceBlendMode(GD3D.CurrentDevice, mode, param);
    return 0;
}

int G_D3D_ApplyDrawBright(int, int, int) { return 0; }

int G_D3D_ApplyDrawArea(int x1, int y1, int x2, int y2) {
    if (!GD3D.Object) return -1;
    // While the software fallback is set, the area is not stored and the viewport is left as it
    // was.
    if (GD3D.SoftwareFallback) return 0;
    GD3D.PendingDrawArea = RECT{x1, y1, x2, y2};
    // Clearing the flag makes the next ApplyDrawAreaViewport push the new rectangle.
    GD3D.ViewportApplied = 0;
    ApplyDrawAreaViewport();
    return 0;
}

int G_D3D_SelectDrawTarget(int screen) {
    if (!GD3D.Object) return 0;
    const int dev = GD3D.CurrentDevice;
    // The scene is ended, the viewport applied and the vertex batch flushed while the old target
    // is still set. Target and texture are then cleared before the new target is chosen.
    EndDeviceScene(dev);
    ApplyDrawAreaViewport();
    FlushVertexBatch();
    SetDeviceRenderTarget(dev, nullptr);
    SetDeviceTexture(dev, nullptr);
    if (screen == kScreenFront) {
        SetDeviceRenderTarget(dev, GetPrimarySurface());
        GD3D.SoftwareFallback = 0;
        // Only the front screen sets EndSceneAfterDraw; every other successful target clears it.
        GD3D.EndSceneAfterDraw = 1;
        return 0;
    }
    if (screen == kScreenBack) {
        SetDeviceRenderTarget(dev, GetBackSurface());
        GD3D.SoftwareFallback = GD3D.EndSceneAfterDraw = 0;
        return 0;
    }
    GraphRecord* g = GetGraphRecord(screen);
    if (!g) return -1;
    // A graph of several pieces cannot be one render target: refused, so
    // that drawing stays where it was instead of landing on the screen.
    if (g->StorageCount != 1) return -1;
    Surface* target = nullptr;
    if (g->BackEnd == 1) {
        TexData* p = GetTexDataRecord(g->StorageHandles[0]);
        SurfaceData* sd = p ? GetSurfaceData(p->Texture) : nullptr;
        if (!sd || sd->Format.DrawValid != 1 || !sd->Surface) return -1;
        target = sd->Surface;
    } else {
        ImagePart* part = GetImagePartRecord(g->StorageHandles[0]);
        SurfaceData* sd = part ? GetSurfaceData(part->Surface) : nullptr;
        if (!sd) return -1;
        // A graph in system memory cannot become the render target. The call fails and sets
        // SoftwareFallback, which makes G_D3D_ApplyDrawArea skip the viewport.
        if (sd->Format.SystemMemFlag) {
            GD3D.SoftwareFallback = 1;
            return -1;
        }
        target = sd->Surface;
    }
    SetDeviceRenderTarget(dev, target);
    GD3D.SoftwareFallback = GD3D.EndSceneAfterDraw = 0;
    return 0;
}
