// Device records: one 3D device with a copy of every state the back end
// sets. Setters skip values the record already holds (unless a re-apply
// forces them) and draw the batched vertices before a state changes.
#include <cstring>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/surface_data.h"

using namespace platform;

// Records indexed by device number; InUse marks a live one, and DeviceRecord is the only lookup
// that checks the index and the flag.
D3DDeviceData GD3DDevices[kDeviceRecords];

namespace {

// Sends without comparing or keeping a copy; with no Device the call does nothing, so a record can
// be changed while it has no device and RestoreD3DDevice sends the kept values later.
void SetRender(D3DDeviceData* r, uint32_t state, uint32_t value) {
    if (r->Device) r->Device->SetRenderState(state, value);
}
void SetStage(D3DDeviceData* r, uint32_t type, uint32_t value) {
    if (r->Device) r->Device->SetTextureStageState(0, type, value);
}
// Draws the BatchCount batched vertices as one triangle list, then empties the batch; the count is
// zeroed even with no Device, so those vertices are dropped rather than kept.
void Flush(D3DDeviceData* r) {
    if (r->BatchCount == 0) return;
    if (r->Device) r->Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x144, r->Batch, uint32_t(r->BatchCount), 0);
    r->BatchCount = 0;
}

// How a setter of one device state that the record keeps a copy of sends it.
enum SendHow : unsigned {
    kRenderState = 0,  // a render state
    kStageState = 1,   // a state of texture stage 0
    kFlushFirst = 2,   // the batched vertices are drawn under the old value first
    kChecked = 4,      // a value the device refuses fails the call and is not kept
};

// Sends `value` unless the record's copy `held` already holds it and no
// re-apply forces it, then keeps it as the copy.
int SetKept(int index, int D3DDeviceData::*held, uint32_t state, unsigned how, int value) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (r->*held == value && !r->ForceReapply) return 0;
    if (how & kFlushFirst) Flush(r);
    if (r->Device) {
        const HRESULT sent = (how & kStageState) ? r->Device->SetTextureStageState(0, state, uint32_t(value))
                                                 : r->Device->SetRenderState(state, uint32_t(value));
        if ((how & kChecked) && sent != DD_OK) return -1;
    }
    r->*held = value;
    return 0;
}

}  // namespace

// Only the low 16 bits pick the record: 0x10002 selects record 2, and -1 becomes 65535, which is
// then rejected unless kDeviceRecords is larger. Null also when no Direct3D object exists or the
// record is free.
D3DDeviceData* DeviceRecord(int index) {
    if (!GD3D.Object) return nullptr;
    index &= 0xFFFF;
    if (index >= kDeviceRecords || !GD3DDevices[index].InUse) return nullptr;
    return &GD3DDevices[index];
}

// Takes the first free record; -1 when all are in use or the device cannot be made. Stage and
// render states go straight to the new device before the record exists.
int CreateD3DDevice(Surface* target) {
    if (!GD3D.Object) return -1;
    int index = -1;
    for (int i = 0; i < kDeviceRecords; ++i)
        if (!GD3DDevices[i].InUse) {
            index = i;
            break;
        }
    if (index < 0) return -1;
    WriteAppLog("３Ｄデバイスを作成します... ");
    Direct3DDevice7* device = nullptr;
    if (GD3D.Object->CreateDevice(GD3D.DeviceDesc.deviceGuid, target, &device) != DD_OK || !device) {
        WriteAppLog("３Ｄデバイスの作成に失敗しました\n");
        return -1;
    }
    WriteAppLog("３Ｄデバイスの作成に成功しました\n");
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    D3DDeviceData& r = GD3DDevices[index];
    // Zeroing leaves BlendMode 0, TextureAlpha 0, FilterMode 0, InScene 0 and an empty batch;
    // ShadeMode and TextureAddress are then set to the values just sent.
    std::memset(&r, 0, sizeof r);
    r.InUse = 1;
    r.Device = device;
    r.DefaultTarget = target;
    r.ShadeMode = D3DSHADE_FLAT;
    r.TextureAddress = D3DTADDRESS_CLAMP;
    // The viewport copy starts as the device's own, so SetDeviceViewport's comparison holds from
    // the first call.
    device->GetViewport(&r.Viewport);
    return index;
}

// The batch is not drawn first; zeroing the record also clears InUse, freeing the slot for
// CreateD3DDevice.
int DeleteD3DDevice(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (r->Device) r->Device->Release();
    std::memset(r, 0, sizeof *r);
    WriteAppLog("３Ｄデバイスの削除は正常に終了しました\n");
    return 0;
}

int DeleteAllD3DDevices(void) {
    for (int i = 0; i < kDeviceRecords; ++i)
        if (GD3DDevices[i].InUse) DeleteD3DDevice(i);
    return 0;
}

int FlushDeviceBatch(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    Flush(r);
    return 0;
}

// Only the first call of a scene calls BeginScene; each new scene re-sends every kept state
// through ReapplyDeviceStates.
int BeginDeviceScene(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (!r->InScene) {
        if (r->Device) r->Device->BeginScene();
        r->InScene = 1;
        ReapplyDeviceStates(index);
    }
    return 0;
}

// Flushing before EndScene puts the batched vertices in the scene being closed.
int EndDeviceScene(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (r->InScene) {
        Flush(r);
        if (r->Device) r->Device->EndScene();
        r->InScene = 0;
    }
    return 0;
}

// The flush draws vertices batched for the old texture before the texture changes.
int SetDeviceTexture(int index, Surface* texture) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (r->Texture == texture && !r->ForceReapply) return 0;
    Flush(r);
    if (r->Device) r->Device->SetTexture(0, texture);
    r->Texture = texture;
    return 0;
}

// The flush happens before the mode is checked, so a mode other than 0 or 1 still draws the batch,
// then returns -1 with the record unchanged.
int SetDeviceFilterMode(int index, int mode) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (r->FilterMode == mode && !r->ForceReapply) return 0;
    Flush(r);
    if (mode != 0 && mode != 1) return -1;
    SetStage(r, D3DTSS_MAGFILTER, mode ? D3DTFG_LINEAR : D3DTFG_POINT);
    SetStage(r, D3DTSS_MINFILTER, mode ? D3DTFN_LINEAR : D3DTFN_POINT);
    r->FilterMode = mode;
    return 0;
}

namespace {

// Mode 7: whether stage 0 takes alpha from the texture.
int TextureAlphaSwitch(D3DDeviceData* r, int p) {
    if (p == r->TextureAlpha && r->BlendMode != 0) return 0;
    Flush(r);
    SetRender(r, D3DRENDERSTATE_SRCBLEND, r->BlendMode == 4 ? D3DBLEND_ZERO : D3DBLEND_SRCALPHA);
    if (r->BlendMode == 0 && p == 1) {
        Flush(r);
        SetRender(r, D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        SetRender(r, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if (GD3D.Draw) GD3D.Draw->BlendParam = 256;
        r->BlendMode = 1;
        r->BlendParam = 256;
    }
    if (p == r->TextureAlpha) return 0;
    Flush(r);
    SetStage(r, D3DTSS_ALPHAARG1, p == 1 ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    SetStage(r, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetStage(r, D3DTSS_ALPHAOP, p == 1 ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    r->TextureAlpha = p;
    return 0;
}

}  // namespace

// Unknown modes return 0 with nothing sent. For modes 1 to 4, a new parameter under the same mode
// is only stored; for mode 5 it is not even stored. Mode -11 is sent again whenever its parameter
// differs.
int SetDeviceBlendMode(int index, int mode, int param) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (mode == 7) return TextureAlphaSwitch(r, param);
    const bool known = (mode >= 0 && mode <= 5) || mode == 8 || mode == -11;
    if (!known) return 0;
    if (mode == r->BlendMode && param == r->BlendParam && !r->ForceReapply) return 0;
    const bool force = r->ForceReapply != 0;
    if (mode != -11 && mode == r->BlendMode && !force) {
        if (mode >= 1 && mode <= 4) r->BlendParam = param;
        return 0;
    }
    Flush(r);
    // The previous mode, or 0 under a re-apply, so that alpha blending is enabled again. Example:
    // 1 to 2 sends only the two blend factors; 0 to 2 also enables blending. Mode -11 never sends
    // the enable.
    const int cached = force ? 0 : r->BlendMode;
    if (mode == 0 || mode == 8) {
        SetRender(r, D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        SetStage(r, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        SetStage(r, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        r->TextureAlpha = 0;
        r->BlendMode = mode;
        r->BlendParam = -1;
        return 0;
    }
    // Source and destination factors: modes 2, 5 and -11 keep SRCALPHA/ONE, 1 uses
    // SRCALPHA/INVSRCALPHA, 3 INVDESTCOLOR/ZERO, 4 ZERO/SRCCOLOR.
    uint32_t src = D3DBLEND_SRCALPHA, dest = D3DBLEND_ONE;
    switch (mode) {
        case 1: dest = D3DBLEND_INVSRCALPHA; break;
        case 3: src = D3DBLEND_INVDESTCOLOR, dest = D3DBLEND_ZERO; break;
        case 4: src = D3DBLEND_ZERO, dest = D3DBLEND_SRCCOLOR; break;
        default: break;
    }
    if (mode == 5 || (mode != -11 && cached == 0)) SetRender(r, D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    SetRender(r, D3DRENDERSTATE_DESTBLEND, dest);
    SetRender(r, D3DRENDERSTATE_SRCBLEND, src);
    r->BlendMode = mode;
    if (mode != 5) r->BlendParam = param;
    return 0;
}

// A non-null target is sent every time, without comparison. Null returns to the default target,
// and does nothing while CurrentTarget is null.
int SetDeviceRenderTarget(int index, Surface* target) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (target) {
        Flush(r);
        if (r->Device) r->Device->SetRenderTarget(target, 0);
        r->CurrentTarget = target;
        return 0;
    }
    if (!r->CurrentTarget) return 0;
    Flush(r);
    if (r->Device) r->Device->SetRenderTarget(r->DefaultTarget, 0);
    r->CurrentTarget = r->DefaultTarget;
    return 0;
}

// The flag comes before the index here; it is stored as `flag == 1`, so 2 counts as off.
int SetDeviceZEnable(int flag, int index) {
    return SetKept(index, &D3DDeviceData::ZEnable, D3DRENDERSTATE_ZENABLE, kRenderState | kFlushFirst, flag == 1);
}

int SetDeviceColorKeyEnable(int index, int flag) {
    return SetKept(index, &D3DDeviceData::ColorKeyEnable, D3DRENDERSTATE_COLORKEYENABLE, kRenderState | kFlushFirst,
                   flag);
}

// Only x, y, width and height are compared. A viewport the device refuses ends the program.
int SetDeviceViewport(int index, const Viewport7* v) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r || !v) return -1;
    const Viewport7& o = r->Viewport;
    if (o.x == v->x && o.y == v->y && o.width == v->width && o.height == v->height && !r->ForceReapply) return 0;
    Flush(r);
    if (r->Device && r->Device->SetViewport(v) != DD_OK) FatalErrorExit("ビューポートのセットに失敗しました");
    r->Viewport = *v;
    return 0;
}

// Checked, so a mode the device refuses fails the call and is not kept.
int SetDeviceTextureAddress(int index, int mode) {
    return SetKept(index, &D3DDeviceData::TextureAddress, D3DTSS_ADDRESS, kStageState | kFlushFirst | kChecked, mode);
}

// Only turning batching off from 1 flushes; the record keeps any flag given.
int SetDeviceBatching(int index, int flag) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (r->Batching == 1 && flag == 0) Flush(r);
    r->Batching = flag;
    return 0;
}

namespace {

// 0 when there is no device.
int SetRenderChecked(D3DDeviceData* r, uint32_t state, uint32_t value) {
    return r->Device && r->Device->SetRenderState(state, value) != DD_OK ? -1 : 0;
}

}  // namespace

// No kFlushFirst, so vertices already batched are drawn under the new value.
int SetDeviceTexturePerspective(int index, int flag) {
    return SetKept(index, &D3DDeviceData::TexturePerspective, D3DRENDERSTATE_TEXTUREPERSPECTIVE,
                   kRenderState | kChecked, flag);
}

int SetDeviceLighting(int index, int flag) {
    return SetKept(index, &D3DDeviceData::Lighting, D3DRENDERSTATE_LIGHTING, kRenderState | kChecked, flag);
}

// Stored before it is sent, so the copy keeps a mode the device refuses; sent on every call, with
// no comparison.
int SetDeviceShadeMode(int index, int mode) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    r->ShadeMode = mode;
    Flush(r);
    return SetRenderChecked(r, D3DRENDERSTATE_SHADEMODE, uint32_t(mode));
}

int SetDeviceNormalizeNormals(int index, int flag) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    Flush(r);
    return SetRenderChecked(r, D3DRENDERSTATE_NORMALIZENORMALS, uint32_t(flag));
}

int SetTexturePerspective(int flag) { return SetDeviceTexturePerspective(GD3D.CurrentDevice, flag); }

int SetLighting(int flag) { return SetDeviceLighting(GD3D.CurrentDevice, flag); }

int SetShadeMode(int mode) { return SetDeviceShadeMode(GD3D.CurrentDevice, mode); }

int SetNormalizeNormals(int flag) { return SetDeviceNormalizeNormals(GD3D.CurrentDevice, flag); }

int SetTextureAddressMode(int mode) { return SetDeviceTextureAddress(GD3D.CurrentDevice, mode); }

int SetVertexBatching(int flag) { return SetDeviceBatching(GD3D.CurrentDevice, flag); }

// Re-sends the stage-0 colour and alpha setup from the record, with no comparison; the alpha stage
// follows TextureAlpha.
int ReapplyDeviceTextureStages(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    Flush(r);
    SetStage(r, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStage(r, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStage(r, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    if (r->TextureAlpha == 1) {
        SetStage(r, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        SetStage(r, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        SetStage(r, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    }
    SetStage(r, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetStage(r, D3DTSS_ADDRESS, uint32_t(r->TextureAddress));
    SetRender(r, D3DRENDERSTATE_TEXTUREPERSPECTIVE, uint32_t(r->TexturePerspective));
    SetRender(r, D3DRENDERSTATE_SHADEMODE, uint32_t(r->ShadeMode));
    SetRender(r, D3DRENDERSTATE_LIGHTING, uint32_t(r->Lighting));
    return 0;
}

// ForceReapply makes each setter send even an equal value. The blend mode goes after the texture
// stages, so for modes 0 and 8 its alpha-stage settings are the last sent and it resets
// TextureAlpha.
void ReapplyDeviceStates(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return;
    r->ForceReapply = 1;
    Viewport7 v = r->Viewport;
    SetDeviceViewport(index, &v);
    SetDeviceColorKeyEnable(index, r->ColorKeyEnable);
    ReapplyDeviceTextureStages(index);
    SetDeviceFilterMode(index, r->FilterMode);
    SetDeviceBlendMode(index, r->BlendMode, r->BlendParam);
    SetDeviceZEnable(r->ZEnable, index);
    SetDeviceTextureAddress(index, r->TextureAddress);
    r->ForceReapply = 0;
}

// Does nothing when the record still has a device. The new device is made on DefaultTarget, and
// ForceReapply makes the setters below send the kept values.
int RestoreD3DDevice(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (r->Device) return 0;
    WriteAppLog("３Ｄデバイスを作成します... ");
    Direct3DDevice7* device = nullptr;
    if (GD3D.Object->CreateDevice(GD3D.DeviceDesc.deviceGuid, r->DefaultTarget, &device) != DD_OK || !device) {
        WriteAppLog("３Ｄデバイスの作成に失敗しました\n");
        return -1;
    }
    WriteAppLog("３Ｄデバイスの作成に成功しました\n");
    r->Device = device;
    r->ForceReapply = 1;
    if (r->CurrentTarget && r->CurrentTarget != r->DefaultTarget) SetDeviceRenderTarget(index, r->CurrentTarget);
    SetDeviceBlendMode(index, r->BlendMode, r->BlendParam);
    SetDeviceFilterMode(index, r->FilterMode);
    // The texture copy is cleared with the device's, so the next SetDeviceTexture sends again.
    r->Texture = nullptr;
    device->SetTexture(0, nullptr);
    // This goes to the current device, not `index`, with the last colour-key switch of the graph
    // drawers.
    SetDeviceColorKeyEnable(GD3D.CurrentDevice, GD3D.LastColorKeySwitch);
    if (GD3D.Draw) {
        const RECT& a = GD3D.Draw->DrawArea;
        G_D3D_ApplyDrawArea(a.left, a.top, a.right, a.bottom);
    }
    // Stops once liveCount live pieces are seen, recreating each piece's surface and colour key.
    for (int i = 0, seen = 0; i < kTexDataCapacity && seen < GD3D.Pieces.liveCount; ++i) {
        TexData* p = GD3D.Pieces.slots[i];
        if (!p) continue;
        ++seen;
        CreateSurfaceDataSurface(p->Texture);
        ApplySurfaceDataColorKey(p->Texture);
    }
    if (GD3D.ZBufferRequest == 1) {
        MakeScreenZBuffer();
        if (r->ZEnable == 1 && r->Device) r->Device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    }
    // The 3D states go again too: a new device would draw with identity transforms the draw state does not report.
    ResendDevice3DStates(index);
    r->ForceReapply = 0;
    return 0;
}

// The blend mode goes before mode 7 because modes 0 and 8 reset TextureAlpha, and mode 7 under
// mode 0 can switch to mode 1.
int CopyDeviceStates(int dest, int source) {
    D3DDeviceData* s = DeviceRecord(source);
    if (!s || !DeviceRecord(dest)) return -1;
    SetDeviceBlendMode(dest, s->BlendMode, s->BlendParam);
    SetDeviceFilterMode(dest, s->FilterMode);
    SetDeviceTexture(dest, s->Texture);
    SetDeviceBlendMode(dest, 7, s->TextureAlpha);
    return 0;
}

// Null without a live record or device.
void* GetCurrentD3DDevice(void) {
    D3DDeviceData* r = DeviceRecord(GD3D.CurrentDevice);
    return r ? r->Device : nullptr;
}
