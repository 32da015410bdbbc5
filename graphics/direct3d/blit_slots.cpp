// The Direct3D graph drawers: each texture piece becomes one quad of the
// vertex batch, placed half a pixel up and left, coloured by the bright
// colour and blend parameter, clipped to the draw area (plain and stretched)
// or by the viewport (rotated).
#include <cmath>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"

using namespace platform;

namespace {

// The piece's texture and its surface-data record; false for a bad handle.
bool PieceTexture(int handle, TexData** piece, SurfaceData** texture) {
    *piece = GetTexDataRecord(handle);
    *texture = *piece ? GetSurfaceData((*piece)->Texture) : nullptr;
    return *texture != nullptr;
}

// The batch quad of piece i of the graph with the piece's texture set: its
// corners, coloured by the bright colour and blend parameter; null for a bad
// piece or when the batch has no room.
ScreenVertex* PieceQuad(const GraphRecord* graph, int i, TexData** piece, SurfaceData** texture) {
    if (!PieceTexture(graph->StorageHandles[i], piece, texture)) return nullptr;
    SetDeviceTexture(GD3D.CurrentDevice, (*texture)->Surface);
    ScreenVertex* q = GetBatchQuadSlot();
    if (!q) return nullptr;
    for (int k = 0; k < 4; ++k) {
        q[k] = (*piece)->Corners[k];
        MakeBrightDiffuse(&q[k]);
    }
    return q;
}

// Pulls a vertex outside [left, right] x [top, bottom] onto the nearest
// edge, moving its texture coordinates by the distance over the texture's
// width and height on screen.
void ClipToArea(ScreenVertex& v, float left, float top, float right, float bottom, float width, float height) {
    if (v.x < left)
        v.u += (left - v.x) / width, v.x = left;
    else if (v.x > right)
        v.u -= (v.x - right) / width, v.x = right;
    if (v.y < top)
        v.v += (top - v.y) / height, v.y = top;
    else if (v.y > bottom)
        v.v -= (v.y - bottom) / height, v.y = bottom;
}

void AddTargetPlace(ScreenVertex* q) {
    if (!IsWindowFrontTarget()) return;
    const DrawState& ds = Direct3DDrawState();
    for (int i = 0; i < 4; ++i) q[i].x += float(ds.TargetPlace.left), q[i].y += float(ds.TargetPlace.top);
}

void EndAfterDraw() {
    if (GD3D.EndSceneAfterDraw) EndDeviceScene(GD3D.CurrentDevice);
}

void Swap12(ScreenVertex* q) {
    ScreenVertex t = q[1];
    q[1] = q[2];
    q[2] = t;
}

// Places the batch quad of every piece of the graph (PieceQuad) through
// `place`, then commits those it keeps (answers true for) at the target's
// place, ending the scene afterwards where asked. -1 at a bad piece or a full
// batch.
template <class Place>
int SendPieceQuads(const GraphRecord* graph, Place place) {
    for (int i = 0; i < graph->StorageCount; ++i) {
        TexData* p;
        SurfaceData* sd;
        ScreenVertex* q = PieceQuad(graph, i, &p, &sd);
        if (!q) return -1;
        if (!place(p, sd, q)) continue;
        AddTargetPlace(q);
        CommitBatchQuad();
    }
    EndAfterDraw();
    return 0;
}

}  // namespace

int GraphDrawPrologue(GraphRecord* graph, int trans, TexData** first) {
    if (!GD3D.Object) return -1;
    if (GD3D.SoftwareFallback) return 1;
    BeginDeviceScene(GD3D.CurrentDevice);
    TexData* p;
    SurfaceData* sd;
    if (!graph || graph->StorageCount == 0 || !PieceTexture(graph->StorageHandles[0], &p, &sd)) return -1;
    const int dev = GD3D.CurrentDevice;
    const int ck = sd->Format.AlphaTestFlag == 1 ? 0 : trans;
    if (ck != GD3D.LastColorKeySwitch) {
        SetDeviceColorKeyEnable(dev, ck);
        GD3D.LastColorKeySwitch = ck;
    }
    const DrawState& ds = Direct3DDrawState();
    if (ds.BlendMode != 0) SetDeviceBlendMode(dev, ds.BlendMode, ds.BlendParam);
    const int t = sd->Format.AlphaTestFlag == 1 ? (trans != 0) : (sd->Format.AlphaChFlag != 0);
    D3DDeviceData* r = DeviceRecord(dev);
    if (r && t != r->TextureAlpha) SetDeviceBlendMode(dev, 7, t);
    *first = p;
    return 0;
}

int G_D3D_DrawGraph(int x, int y, GraphRecord* graph, int trans) {
    TexData* first;
    int pro = GraphDrawPrologue(graph, trans, &first);
    if (pro != 0) return pro == 1 ? 0 : -1;
    const DrawState& ds = Direct3DDrawState();
    const float L = float(ds.DrawArea.left), T = float(ds.DrawArea.top);
    const float R = float(ds.DrawArea.right), B = float(ds.DrawArea.bottom);
    return SendPieceQuads(graph, [&](const TexData*, const SurfaceData* sd, ScreenVertex* q) {
        for (int k = 0; k < 4; ++k) {
            q[k].x += float(x) - 0.5f;
            q[k].y += float(y) - 0.5f;
            ClipToArea(q[k], L, T, R, B, float(sd->Width), float(sd->Height));
        }
        return q[0].x != q[3].x && q[0].y != q[3].y;  // an empty quad is dropped
    });
}

int G_D3D_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int trans) {
    if (!GD3D.Object) return -1;
    if (GD3D.SoftwareFallback) return 0;
    if (!graph) return -1;
    // Corners far apart (any int) must not overflow the side.
    const long long dw = static_cast<long long>(x2) - x1, dh = static_cast<long long>(y2) - y1;
    if (dw == graph->Width && dh == graph->Height) return G_D3D_DrawGraph(x1, y1, graph, trans);
    if (dw == 0 || dh == 0) return -1;
    TexData* first;
    int pro = GraphDrawPrologue(graph, trans, &first);
    if (pro != 0) return pro == 1 ? 0 : -1;
    const DrawState& ds = Direct3DDrawState();
    const float sx = float(dw) / float(graph->Width), sy = float(dh) / float(graph->Height);
    const float L = float(ds.DrawArea.left) - 0.5f, T = float(ds.DrawArea.top) - 0.5f;
    const float R = float(ds.DrawArea.right) - 0.5f, B = float(ds.DrawArea.bottom) - 0.5f;
    return SendPieceQuads(graph, [&](const TexData* p, const SurfaceData* sd, ScreenVertex* q) {
        const float Qx = float(sd->Width) * sx, Qy = float(sd->Height) * sy;
        for (int k = 0; k < 4; ++k) {
            q[k].x = float(x1) + sx * p->Corners[k].x - 0.5f;
            q[k].y = float(y1) + sy * p->Corners[k].y - 0.5f;
            ClipToArea(q[k], L, T, R, B, Qx, Qy);
        }
        if ((sx < 0) != (sy < 0)) Swap12(q);
        return true;
    });
}

int G_D3D_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int trans, int turn) {
    if (!GD3D.Object) return -1;
    if (GD3D.SoftwareFallback) return 0;
    // A scale or angle that is not a finite number places nothing.
    if (scale == 0.0 || !std::isfinite(scale) || !std::isfinite(angle) || !graph) return -1;
    BeginDeviceScene(GD3D.CurrentDevice);
    ApplyDrawAreaViewport();
    TexData* first;
    int pro = GraphDrawPrologue(graph, trans, &first);
    if (pro != 0) return pro == 1 ? 0 : -1;
    const DrawState& ds = Direct3DDrawState();
    const float s = float(scale), sn = float(std::sin(angle)), cs = float(std::cos(angle));
    const float m = turn == 1 ? -1.0f : 1.0f;
    const int w = graph->Width, h = graph->Height;
    float hw = float(w) / 2.0f, hh = float(h) / 2.0f, X = float(x) - 0.5f, Y = float(y) - 0.5f;
    if (scale == 1.0 && (w % 2 || h % 2)) {
        X = float(x), Y = float(y);
        if (w % 2 == 0) hw -= 0.5f;
        if (h % 2 == 0) hh -= 0.5f;
    }
    const float TWd = float(ds.TargetWidth), THd = float(ds.TargetHeight);
    return SendPieceQuads(graph, [&](const TexData* p, const SurfaceData*, ScreenVertex* q) {
        for (int k = 0; k < 4; ++k) {
            const float dx = (p->Corners[k].x - hw) * m * s, dy = (p->Corners[k].y - hh) * s;
            q[k].x = X + dx * cs - dy * sn;
            q[k].y = Y + dx * sn + dy * cs;
        }
        if (turn != 0) Swap12(q);
        bool allLeft = true, allRight = true, allAbove = true, allBelow = true;
        for (int k = 0; k < 4; ++k) {
            allLeft &= q[k].x<0.0f, allRight &= q[k].x> TWd;
            allAbove &= q[k].y<0.0f, allBelow &= q[k].y> THd;
        }
        return !(allLeft || allRight || allAbove || allBelow);  // wholly off the target: dropped
    });
}
