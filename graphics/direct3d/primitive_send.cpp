// What the Direct3D primitive members share (primitive_send.h): the frame
// every member but the filled box runs first, the primitive diffuse colour,
// and the untextured vertices sent straight to the current device.
#include "graphics/direct3d/primitive_send.h"

#include <algorithm>

#include "graphics/screen.h"

using namespace platform;

namespace movra::d3dprim {

uint64_t StepsTaken = 0;

const DrawState& Draw(void) { return GD3D.Draw ? *GD3D.Draw : *GetDrawState(); }

int Prologue(void) {
    if (!GD3D.Object) return -1;
    ApplyDrawAreaViewport();
    FlushVertexBatch();
    return 0;
}

uint32_t PrimitiveDiffuse(int color) {
    const DrawState& ds = Draw();
    int r = 0, g = 0, b = 0;
    ScreenColorToRgb(color, &r, &g, &b);
    const uint32_t alpha = ds.BlendMode != 0 ? uint32_t(std::clamp(ds.BlendParam, 0, 255)) : 255u;
    const uint32_t bright = ds.BrightColor;
    auto channel = [](uint32_t brightChannel, int c) { return brightChannel * uint32_t(c & 0xFF) / 255u; };
    return alpha << 24 | channel((bright >> 16) & 0xFF, r) << 16 | channel((bright >> 8) & 0xFF, g) << 8 |
           channel(bright & 0xFF, b);
}

void BeginPrimitive(void) {
    BeginDeviceScene(GD3D.CurrentDevice);
    SetDeviceTexture(GD3D.CurrentDevice, nullptr);
}

void Send(uint32_t type, const ScreenColorVertex* vertices, int count) {
    D3DDeviceData* r = DeviceRecord(GD3D.CurrentDevice);
    if (r && r->Device && count > 0) r->Device->DrawPrimitive(type, 0x44, vertices, uint32_t(count), 0);
}

int EndPrimitive(void) {
    if (GD3D.EndSceneAfterDraw) EndDeviceScene(GD3D.CurrentDevice);
    return 0;
}

}  // namespace movra::d3dprim
