// The 3D state slots: transforms, lights, the material, culling and the
// ambient colour go straight to the current device. The record keeps what
// the device accepted, because a device re-created after a loss starts with
// none of it (identity, no lights, its own cull mode) and the picture would
// change under the program.
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"

using namespace platform;

namespace {

enum : uint32_t {
    kHasWorld = 1,
    kHasView = 2,
    kHasProjection = 4,
    kHasMaterial = 8,
    kHasCull = 16,
    kHasAmbient = 32,
};

// The current record when it has a device to talk to.
D3DDeviceData* Current() {
    D3DDeviceData* r = DeviceRecord(GD3D.CurrentDevice);
    return r && r->Device ? r : nullptr;
}

int SendTransform(uint32_t state, const Matrix4* m, Matrix4* kept, uint32_t bit) {
    D3DDeviceData* r = Current();
    if (!r || !m) return -1;
    // The result is the same whatever the device answers.
    if (r->Device->SetTransform(state, m) == DD_OK) *kept = *m, r->States3D.Has |= bit;
    return 0;
}

int SendLight(D3DDeviceData* r, int index, const LightParams* light) {
    if (index < 0 || r->Device->SetLight(uint32_t(index), light) != DD_OK) return -1;
    if (index < int(kDeviceLights)) r->States3D.Lights[index] = *light, r->States3D.LightSet[index] = 1;
    return 0;
}

int SendLightEnable(D3DDeviceData* r, int index, int on) {
    if (index < 0 || r->Device->LightEnable(uint32_t(index), on) != DD_OK) return -1;
    if (index < int(kDeviceLights)) r->States3D.LightOn[index] = on != 0;
    return 0;
}

int SendRender(D3DDeviceData* r, uint32_t state, uint32_t value) {
    return r->Device->SetRenderState(state, value) == DD_OK ? 0 : -1;
}

}  // namespace

int G_D3D_SetWorldMatrix(const Matrix4* m) {
    D3DDeviceData* r = Current();
    return SendTransform(D3DTRANSFORMSTATE_WORLD, m, r ? &r->States3D.World : nullptr, kHasWorld);
}

int G_D3D_SetViewMatrix(const Matrix4* m) {
    D3DDeviceData* r = Current();
    return SendTransform(D3DTRANSFORMSTATE_VIEW, m, r ? &r->States3D.View : nullptr, kHasView);
}

int G_D3D_SetProjectionMatrix(const Matrix4* m) {
    D3DDeviceData* r = Current();
    return SendTransform(D3DTRANSFORMSTATE_PROJECTION, m, r ? &r->States3D.Projection : nullptr, kHasProjection);
}

int G_D3D_SetLight(int index, const LightParams* light) {
    D3DDeviceData* r = Current();
    return r && light ? SendLight(r, index, light) : -1;
}

int G_D3D_EnableLight(int index, int on) {
    D3DDeviceData* r = Current();
    return r ? SendLightEnable(r, index, on) : -1;
}

int G_D3D_SetMaterial(const MaterialParams* material) {
    D3DDeviceData* r = Current();
    if (!r || !material || r->Device->SetMaterial(material) != DD_OK) return -1;
    r->States3D.Material = *material, r->States3D.Has |= kHasMaterial;
    return 0;
}

int G_D3D_SetCullMode(int flag) {
    D3DDeviceData* r = Current();
    if (!r || SendRender(r, D3DRENDERSTATE_CULLMODE, flag ? D3DCULL_CCW : D3DCULL_NONE) == -1) return -1;
    r->States3D.Cull = flag, r->States3D.Has |= kHasCull;
    return 0;
}

int G_D3D_SetAmbientColor(int color) {
    D3DDeviceData* r = Current();
    if (!r || SendRender(r, D3DRENDERSTATE_AMBIENT, uint32_t(color)) == -1) return -1;
    r->States3D.Ambient = color, r->States3D.Has |= kHasAmbient;
    return 0;
}

void ResendDevice3DStates(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r || !r->Device) return;
    const Device3DStates kept = r->States3D;
    Direct3DDevice7* d = r->Device;
    if (kept.Has & kHasWorld) d->SetTransform(D3DTRANSFORMSTATE_WORLD, &kept.World);
    if (kept.Has & kHasView) d->SetTransform(D3DTRANSFORMSTATE_VIEW, &kept.View);
    if (kept.Has & kHasProjection) d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &kept.Projection);
    for (uint32_t i = 0; i < kDeviceLights; ++i) {
        if (kept.LightSet[i]) d->SetLight(i, &kept.Lights[i]);
        if (kept.LightOn[i]) d->LightEnable(i, 1);
    }
    if (kept.Has & kHasMaterial) d->SetMaterial(&kept.Material);
    if (kept.Has & kHasCull) d->SetRenderState(D3DRENDERSTATE_CULLMODE, kept.Cull ? D3DCULL_CCW : D3DCULL_NONE);
    if (kept.Has & kHasAmbient) d->SetRenderState(D3DRENDERSTATE_AMBIENT, uint32_t(kept.Ambient));
}
