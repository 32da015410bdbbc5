// The vertex batch: textured quads queue as two triangles (0, 1, 2) and
// (3, 2, 1) and are drawn in one call when a state changes, the batch is
// full or the scene ends; unbatched, each quad is drawn at once as a strip.
#include "graphics/direct3d/direct3d_state.h"

using namespace platform;

ScreenVertex* GetBatchQuadSlot(void) {
    D3DDeviceData* r = DeviceRecord(GD3D.CurrentDevice);
    if (!r) return nullptr;
    if (!r->Batching) return r->Batch;
    if (r->BatchCount + 6 > kBatchVertices) FlushDeviceBatch(GD3D.CurrentDevice);
    return r->Batch + r->BatchCount;
}

void CommitBatchQuad(void) {
    D3DDeviceData* r = DeviceRecord(GD3D.CurrentDevice);
    if (!r) return;
    if (r->Batching) {
        ScreenVertex* q = r->Batch + r->BatchCount;
        q[4] = q[2];
        q[5] = q[1];
        r->BatchCount += 6;
        return;
    }
    if (r->Device) r->Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x144, r->Batch, 4, 0);
    r->BatchCount = 0;
}

int FlushVertexBatch(void) { return FlushDeviceBatch(GD3D.CurrentDevice); }

int EndCurrentScene(void) { return EndDeviceScene(GD3D.CurrentDevice); }

int BeginCurrentScene(void) { return BeginDeviceScene(GD3D.CurrentDevice); }

namespace {

uint32_t BrightDiffuse() {
    const DrawState* ds = GD3D.Draw ? GD3D.Draw : GetDrawState();
    uint32_t alpha = ds->BlendMode != 0 ? uint32_t(ds->BlendParam) & 0xFF : 255;
    if (ds->BlendMode != 0 && ds->BlendParam >= 255) alpha = 255;
    return alpha << 24 | (ds->BrightColor & 0xFFFFFF);
}

}  // namespace

void MakeBrightDiffuse(ScreenVertex* vertex) { vertex->diffuse = BrightDiffuse(); }

void MakeBrightDiffuse(ScreenColorVertex* vertex) { vertex->diffuse = BrightDiffuse(); }

void SetGraphTexture(int graph) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g || g->BackEnd != 1 || g->StorageCount == 0) return;
    TexData* p = GetTexDataRecord(g->StorageHandles[0]);
    if (!p) return;
    if (SurfaceData* sd = GetSurfaceData(p->Texture)) SetDeviceTexture(GD3D.CurrentDevice, sd->Surface);
}

int SetModiGraphTriangleMode(int flag) {
    GD3D.ModiTriangleMode = flag;
    return 0;
}
