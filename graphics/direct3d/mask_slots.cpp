// The Direct3D half's mask slots: the switch moves the device's rendering
// into the mask surface and back; the two hooks around masked draws belong
// to the software half, so these do nothing.
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/mask.h"
#include "graphics/screen.h"

using namespace platform;

int G_D3D_SetMaskDraw(int flag) {
    if (!GD3D.Object) return -1;
    ApplyDrawAreaViewport();
    FlushVertexBatch();
    const int dev = GD3D.CurrentDevice;
    Surface* mask = flag ? GetMaskSurface() : nullptr;
    // Without a mask surface the device would fall back to its default
    // target, the front buffer: keep drawing where it was.
    if (flag && !mask) return -1;
    SetDeviceRenderTarget(dev, flag ? mask : GetDrawTargetSurface());
    const DrawState& ds = GD3D.Draw ? *GD3D.Draw : *GetDrawState();
    const RECT& a = ds.DrawArea;
    if (!flag || !IsWindowFrontTarget()) {
        G_D3D_ApplyDrawArea(a.left, a.top, a.right, a.bottom);
        return 0;
    }
    // The mask surface is screen-sized, so the window's place on the
    // desktop does not apply to it.
    GD3D.SoftwareFallback = 0;
    const Viewport7 v{
        uint32_t(a.left), uint32_t(a.top), uint32_t(a.right - a.left), uint32_t(a.bottom - a.top), 0.0f, 1.0f};
    SetDeviceViewport(dev, &v);
    return 0;
}

int G_D3D_BeginMaskedDraw(int, int, int, int) { return 0; }

int G_D3D_EndMaskedDraw(int, int, int, int) { return 0; }
