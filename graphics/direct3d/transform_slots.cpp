// The 3D state slots: transforms, lights, the material, culling and the
// ambient colour, each passed to the current device record's operation of
// the same state. The record keeps what its device accepted, because a
// device re-created after a loss starts with none of it (identity, no
// lights, its own cull mode) and the picture would change under the program.
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"

using namespace platform;

namespace {

// Bits of Device3DStates::Has, one for each single-valued state the record has kept.
// ResendDevice3DStates replays only the states whose bit is set. Lights are tracked per index in
// LightSet and LightOn instead.
enum : uint32_t {
    kHasWorld = 1,
    kHasView = 2,
    kHasProjection = 4,
    kHasMaterial = 8,
    kHasCull = 16,
    kHasAmbient = 32,
};

// The record when it has a device to talk to.
D3DDeviceData* WithDevice(int device) {
    D3DDeviceData* r = DeviceRecord(device);
    // The result is null when there is no record or the record has no Device, so every slot below
    // then fails with -1 without touching any state.
    return r && r->Device ? r : nullptr;
}

// The pointer to member picks which matrix in States3D is overwritten, and bit is its Has flag. A
// missing device or a null matrix gives -1. Otherwise the result is 0 even when the device rejects
// the matrix. Only an accepted matrix is kept, so a rejected one is never replayed.
int SendTransform(int device, uint32_t state, const Matrix4* m, Matrix4 Device3DStates::*kept, uint32_t bit) {
    D3DDeviceData* r = WithDevice(device);
    if (!r || !m) return -1;
    // The result is the same whatever the device answers.
    if (r->Device->SetTransform(state, m) == DD_OK) r->States3D.*kept = *m, r->States3D.Has |= bit;
    return 0;
}

// Maps DD_OK to 0 and any other device answer to -1, so the callers below keep a state only when
// the device took it.
int SendRender(D3DDeviceData* r, uint32_t state, uint32_t value) {
    return r->Device->SetRenderState(state, value) == DD_OK ? 0 : -1;
}

}  // namespace

int SetDeviceWorldTransform(const Matrix4* matrix, int device) {
    return SendTransform(device, D3DTRANSFORMSTATE_WORLD, matrix, &Device3DStates::World, kHasWorld);
}

int SetDeviceViewTransform(const Matrix4* matrix, int device) {
    return SendTransform(device, D3DTRANSFORMSTATE_VIEW, matrix, &Device3DStates::View, kHasView);
}

int SetDeviceProjectionTransform(const Matrix4* matrix, int device) {
    return SendTransform(device, D3DTRANSFORMSTATE_PROJECTION, matrix, &Device3DStates::Projection, kHasProjection);
}

int SetDeviceLight(int index, const LightParams* light, int device) {
    D3DDeviceData* r = WithDevice(device);
    // A negative index fails before the device is asked. Any index of 0 or more goes to the
    // device, and its answer decides the result.
    if (!r || !light || index < 0 || r->Device->SetLight(uint32_t(index), light) != DD_OK) return -1;
    // An index of kDeviceLights or more can still succeed on the device, but it is not kept, so it
    // is not replayed after a loss.
    if (index < int(kDeviceLights)) r->States3D.Lights[index] = *light, r->States3D.LightSet[index] = 1;
    return 0;
}

int SetDeviceLightEnable(int index, int flag, int device) {
    D3DDeviceData* r = WithDevice(device);
    if (!r || index < 0 || r->Device->LightEnable(uint32_t(index), flag) != DD_OK) return -1;
    // The device gets the raw flag, but the record stores only on or off: flag 7 is kept as on.
    if (index < int(kDeviceLights)) r->States3D.LightOn[index] = flag != 0;
    return 0;
}

int SetDeviceMaterial(const MaterialParams* material, int device) {
    D3DDeviceData* r = WithDevice(device);
    if (!r || !material || r->Device->SetMaterial(material) != DD_OK) return -1;
    // The material is kept only after the device accepted it, so a rejected one is never replayed.
    r->States3D.Material = *material, r->States3D.Has |= kHasMaterial;
    return 0;
}

int SetDeviceCullMode(int flag, int device) {
    D3DDeviceData* r = WithDevice(device);
    // Any nonzero flag becomes D3DCULL_CCW and zero becomes D3DCULL_NONE. The raw flag is kept,
    // and ResendDevice3DStates applies the same mapping to it.
    if (!r || SendRender(r, D3DRENDERSTATE_CULLMODE, flag ? D3DCULL_CCW : D3DCULL_NONE) == -1) return -1;
    r->States3D.Cull = flag, r->States3D.Has |= kHasCull;
    return 0;
}

int SetDeviceAmbientColor(uint32_t color, int device) {
    D3DDeviceData* r = WithDevice(device);
    if (!r || SendRender(r, D3DRENDERSTATE_AMBIENT, color) == -1) return -1;
    // The colour is kept as given, only after the device accepted it.
    r->States3D.Ambient = color, r->States3D.Has |= kHasAmbient;
    return 0;
}

// These G_D3D_ wrappers are the Direct3D half's members for slots 47 to 54. Each one aims its
// operation at GD3D.CurrentDevice.
int G_D3D_SetWorldMatrix(const Matrix4* m) { return SetDeviceWorldTransform(m, GD3D.CurrentDevice); }

int G_D3D_SetViewMatrix(const Matrix4* m) { return SetDeviceViewTransform(m, GD3D.CurrentDevice); }

int G_D3D_SetProjectionMatrix(const Matrix4* m) { return SetDeviceProjectionTransform(m, GD3D.CurrentDevice); }

int G_D3D_SetLight(int index, const LightParams* light) { return SetDeviceLight(index, light, GD3D.CurrentDevice); }

int G_D3D_EnableLight(int index, int on) { return SetDeviceLightEnable(index, on, GD3D.CurrentDevice); }

int G_D3D_SetMaterial(const MaterialParams* material) { return SetDeviceMaterial(material, GD3D.CurrentDevice); }

int G_D3D_SetCullMode(int flag) { return SetDeviceCullMode(flag, GD3D.CurrentDevice); }

// The int is reinterpreted bit for bit: a colour of -1 reaches the device as 0xFFFFFFFF.
int G_D3D_SetAmbientColor(int color) { return SetDeviceAmbientColor(uint32_t(color), GD3D.CurrentDevice); }

void ResendDevice3DStates(int index) {
    D3DDeviceData* r = WithDevice(index);
    if (!r) return;
    // The replay reads a copy and ignores every device answer, so the record stays as it was even
    // where the new device refuses a state.
    const Device3DStates kept = r->States3D;
    Direct3DDevice7* d = r->Device;
    if (kept.Has & kHasWorld) d->SetTransform(D3DTRANSFORMSTATE_WORLD, &kept.World);
    if (kept.Has & kHasView) d->SetTransform(D3DTRANSFORMSTATE_VIEW, &kept.View);
    if (kept.Has & kHasProjection) d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &kept.Projection);
    // Each kept index is replayed independently. A light that was only switched on, with no
    // parameters set, is still enabled. Lights recorded as off get no call, because a new device
    // starts with none on.
    for (uint32_t i = 0; i < kDeviceLights; ++i) {
        if (kept.LightSet[i]) d->SetLight(i, &kept.Lights[i]);
        if (kept.LightOn[i]) d->LightEnable(i, 1);
    }
    // The material, cull mode and ambient colour follow the transforms and lights, each only if
    // its Has bit is set.
    if (kept.Has & kHasMaterial) d->SetMaterial(&kept.Material);
    if (kept.Has & kHasCull) d->SetRenderState(D3DRENDERSTATE_CULLMODE, kept.Cull ? D3DCULL_CCW : D3DCULL_NONE);
    if (kept.Has & kHasAmbient) d->SetRenderState(D3DRENDERSTATE_AMBIENT, kept.Ambient);
}
