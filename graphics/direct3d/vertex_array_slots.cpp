// The caller's vertex arrays: pre-transformed screen vertices and world
// vertices that the device transforms and lights, each drawn with one
// device call after the pending batch, textured by a graph's first piece or
// untextured (keeping whatever blend state the device has).
#include <vector>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"

using namespace platform;

namespace {

constexpr uint32_t kScreenFvf = 0x144, kWorldFvf = 0x152;

// The steps before the device call: 0 to draw, 1 to return 0, -1 to fail.
int PrimitivePrologue(GraphRecord* graph, int trans) {
    if (!GD3D.Object) return -1;
    if (GD3D.SoftwareFallback) return 1;
    ApplyDrawAreaViewport();
    BeginDeviceScene(GD3D.CurrentDevice);
    if (!graph) {
        SetDeviceTexture(GD3D.CurrentDevice, nullptr);
        return 0;
    }
    TexData* first;
    const int pro = GraphDrawPrologue(graph, trans, &first);
    if (pro != 0) return pro;
    SurfaceData* sd = GetSurfaceData(first->Texture);
    SetDeviceTexture(GD3D.CurrentDevice, sd ? sd->Surface : nullptr);
    return 0;
}

// The caller's screen vertices, moved onto a window's front buffer when
// that is the target. The caller's array stays as it was: a program that
// draws the same array every frame must not see it drift.
const ScreenVertex* Placed(const ScreenVertex* v, int count, std::vector<ScreenVertex>* copy) {
    if (!IsWindowFrontTarget()) return v;
    const DrawState& ds = Direct3DDrawState();
    copy->assign(v, v + count);
    for (ScreenVertex& s : *copy) s.x += float(ds.TargetPlace.left), s.y += float(ds.TargetPlace.top);
    return copy->data();
}

template <class Vertex>
int DrawArray(const Vertex* vertices, int count, int type, const uint16_t* indices, int indexCount, GraphRecord* graph,
              int trans, uint32_t fvf) {
    if (!vertices || count < 0 || (indices && indexCount < 0) || (!indices && indexCount != 0)) return -1;
    const int pro = PrimitivePrologue(graph, trans);
    if (pro != 0) return pro == 1 ? 0 : -1;
    std::vector<ScreenVertex> copy;
    const void* data = vertices;
    if (fvf == kScreenFvf) data = Placed(reinterpret_cast<const ScreenVertex*>(vertices), count, &copy);
    FlushVertexBatch();
    D3DDeviceData* r = DeviceRecord(GD3D.CurrentDevice);
    if (r && r->Device) {
        if (indices)
            r->Device->DrawIndexedPrimitive(uint32_t(type), fvf, data, uint32_t(count), indices, uint32_t(indexCount),
                                            0);
        else
            r->Device->DrawPrimitive(uint32_t(type), fvf, data, uint32_t(count), 0);
    }
    if (GD3D.EndSceneAfterDraw) EndDeviceScene(GD3D.CurrentDevice);
    return 0;
}

}  // namespace

int G_D3D_DrawPrimitive(const ScreenVertex* vertices, int count, int type, GraphRecord* graph, int trans) {
    return DrawArray(vertices, count, type, nullptr, 0, graph, trans, kScreenFvf);
}

int G_D3D_DrawPrimitiveIndexed(const ScreenVertex* vertices, int count, int type, const uint16_t* indices,
                               int indexCount, GraphRecord* graph, int trans) {
    if (!indices) return -1;
    return DrawArray(vertices, count, type, indices, indexCount, graph, trans, kScreenFvf);
}

int G_D3D_DrawWorldPrimitive(const WorldVertex* vertices, int count, int type, GraphRecord* graph, int trans) {
    return DrawArray(vertices, count, type, nullptr, 0, graph, trans, kWorldFvf);
}

int G_D3D_DrawWorldPrimitiveIndexed(const WorldVertex* vertices, int count, int type, const uint16_t* indices,
                                    int indexCount, GraphRecord* graph, int trans) {
    if (!indices) return -1;
    return DrawArray(vertices, count, type, indices, indexCount, graph, trans, kWorldFvf);
}
