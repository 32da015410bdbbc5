// Graphs on free quadrilaterals. A quad whose corners form a parallelogram
// is drawn as batched quads, one a piece; any other shape is bent smoothly
// through an 8 x 8 vertex grid a piece, sent as joined triangle strips, so a
// trapezoid shows the graph in perspective-like fashion instead of folded
// along one diagonal.
#include <cmath>
#include <cstdint>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"

using namespace platform;

namespace {

constexpr int kGridSide = 8;
constexpr float kSeventh = 0.14285715f;
constexpr int kStripIndices = 1000;

void Swap12(ScreenVertex* q) {
    ScreenVertex t = q[1];
    q[1] = q[2];
    q[2] = t;
}

void EndAfterDraw() {
    if (GD3D.EndSceneAfterDraw) EndDeviceScene(GD3D.CurrentDevice);
}

// True when all four values lie below `low` or all lie above `high`.
bool AllBeyond(const float* v, float low, float high) {
    bool below = true, above = true;
    for (int i = 0; i < 4; ++i) below &= v[i]<low, above &= v[i]> high;
    return below || above;
}

SurfaceData* PieceSurface(const TexData* p) { return p ? GetSurfaceData(p->Texture) : nullptr; }

void DrawIndexed(D3DDeviceData* r, ScreenVertex* grid, int vertices, const uint16_t* indices, int count) {
    if (r->Device && count > 0)
        r->Device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0x144, grid, uint32_t(vertices), indices, uint32_t(count),
                                        0);
}

}  // namespace

int SendIndexedStrips(ScreenVertex* grid, int columns, int rows, int device) {
    D3DDeviceData* r = DeviceRecord(device);
    if (!r || !grid || columns < 2 || rows < 2) return -1;
    // One row pair must fit the index buffer, and every vertex an index.
    if (columns > (kStripIndices - 2) / 2 || int64_t(columns) * rows > 65536) return -1;
    FlushDeviceBatch(device);
    uint16_t indices[kStripIndices];
    const int n = columns, total = columns * rows;
    int k = 0, c = 0;
    for (int pair = 0; pair < rows - 1; ++pair) {
        if (c + 2 * n + 2 > kStripIndices) {
            DrawIndexed(r, grid, total, indices, c);
            c = 0;
        } else if (c != 0) {
            indices[c++] = uint16_t(k + n);
        }
        for (int col = 0; col < n; ++col, ++k) {
            indices[c++] = uint16_t(k + n);
            indices[c++] = uint16_t(k);
        }
        if (pair != rows - 2) {
            indices[c] = indices[c - 1];
            ++c;
        }
    }
    DrawIndexed(r, grid, total, indices, c);
    return 0;
}

namespace {

// Top and bottom edges equal within less than a pixel, and left and right.
bool IsParallelogram(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    return std::fabs((x2 - x1) - (x4 - x3)) < 1.0f && std::fabs((y2 - y1) - (y4 - y3)) < 1.0f &&
           std::fabs((x3 - x1) - (x4 - x2)) < 1.0f && std::fabs((y3 - y1) - (y4 - y2)) < 1.0f;
}

// Whether the quad as a whole is mirrored: both of its triangles turn the
// other way round from the graph's (a bow tie has one of each).
bool IsMirrored(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const float A = (y3 - y1) * (x2 - x1) - (x3 - x1) * (y2 - y1);
    const float B = (x3 - x4) * (y2 - y4) - (x2 - x4) * (y3 - y4);
    return A <= 0 && B <= 0;
}

// One piece on four corners: a batched quad at the corners themselves when
// `parallelogram`, else the 8 x 8 grid half a pixel up and left. A grid of a
// `mirrored` quad is laid out from its other edge, so that its strips face
// the viewer as an unmirrored one's do and culling keeps them.
void DrawModiGraphPiece(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                        bool parallelogram, bool mirrored) {
    TexData* p = GetTexDataRecord(handle);
    SurfaceData* sd = PieceSurface(p);
    if (!sd) return;
    SetDeviceTexture(GD3D.CurrentDevice, sd->Surface);
    if (parallelogram) {
        ScreenVertex* q = GetBatchQuadSlot();
        if (!q) return;
        const float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
        for (int k = 0; k < 4; ++k) {
            q[k] = ScreenVertex{xs[k], ys[k], 0.0f, 1.0f, 0, p->Corners[k].u, p->Corners[k].v};
            MakeBrightDiffuse(&q[k]);
        }
        if (IsMirrored(x1, y1, x2, y2, x3, y3, x4, y4)) Swap12(q);
        CommitBatchQuad();
        return;
    }
    ScreenVertex grid[kGridSide * kGridSide];
    const float uTL = p->Corners[0].u, vTL = p->Corners[0].v;
    const float du = (p->Corners[3].u - uTL) * kSeventh, dv = (p->Corners[3].v - vTL) * kSeventh;
    const float dlx = (x3 - x1) * kSeventh, dly = (y3 - y1) * kSeventh;
    const float drx = (x4 - x2) * kSeventh, dry = (y4 - y2) * kSeventh;
    float lx = x1, ly = y1, rx = x2, ry = y2, v = vTL;
    for (int row = 0; row < kGridSide; ++row) {
        const float sx = (rx - lx) * kSeventh, sy = (ry - ly) * kSeventh;
        float px = lx, py = ly, u = uTL;
        for (int col = 0; col < kGridSide; ++col) {
            ScreenVertex& g = grid[row * kGridSide + (mirrored ? kGridSide - 1 - col : col)];
            g = ScreenVertex{px - 0.5f, py - 0.5f, 0.0f, 1.0f, 0, u, v};
            MakeBrightDiffuse(&g);
            px += sx, py += sy, u += du;
        }
        lx += dlx, ly += dly, rx += drx, ry += dry, v += dv;
    }
    SendIndexedStrips(grid, kGridSide, kGridSide, GD3D.CurrentDevice);
}

}  // namespace

void DrawModiGraphMesh(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle) {
    DrawModiGraphPiece(x1, y1, x2, y2, x3, y3, x4, y4, handle, IsParallelogram(x1, y1, x2, y2, x3, y3, x4, y4),
                       IsMirrored(x1, y1, x2, y2, x3, y3, x4, y4));
}

int G_D3D_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             GraphRecord* graph, int trans) {
    if (!GD3D.Object) return -1;
    // Corners that are not finite numbers place nothing anywhere.
    const float all[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    for (float f : all)
        if (!std::isfinite(f)) return -1;
    TexData* first;
    const int pro = GraphDrawPrologue(graph, trans, &first);
    if (pro != 0) return pro == 1 ? 0 : -1;
    const DrawState& ds = Direct3DDrawState();
    float lowX = 0.0f, lowY = 0.0f, highX = float(ds.TargetWidth), highY = float(ds.TargetHeight);
    float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
    if (IsWindowFrontTarget()) {
        const float px = float(ds.TargetPlace.left), py = float(ds.TargetPlace.top);
        for (int k = 0; k < 4; ++k) xs[k] += px, ys[k] += py;
        lowX += px, highX += px, lowY += py, highY += py;
    }
    if (AllBeyond(xs, lowX, highX) || AllBeyond(ys, lowY, highY)) return 0;
    ApplyDrawAreaViewport();
    if (graph->StorageCount == 1) {
        DrawModiGraphMesh(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3], graph->StorageHandles[0]);
    } else {
        // The whole quad decides the branch for every piece: pieces drawn by different branches would leave a crack.
        const bool parallelogram = IsParallelogram(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]);
        const bool mirrored = IsMirrored(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]);
        const float W = float(graph->Width), H = float(graph->Height);
        for (int i = 0; i < graph->StorageCount; ++i) {
            TexData* p = GetTexDataRecord(graph->StorageHandles[i]);
            if (!PieceSurface(p)) return -1;
            float px[4], py[4];
            for (int k = 0; k < 4; ++k) {
                const float t = p->Corners[k].y / H, s = p->Corners[k].x / W;
                const float lx = xs[0] + t * (xs[2] - xs[0]), ly = ys[0] + t * (ys[2] - ys[0]);
                const float rx = xs[1] + t * (xs[3] - xs[1]), ry = ys[1] + t * (ys[3] - ys[1]);
                px[k] = lx + s * (rx - lx);
                py[k] = ly + s * (ry - ly);
            }
            DrawModiGraphPiece(px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], graph->StorageHandles[i],
                               parallelogram, mirrored);
        }
    }
    EndAfterDraw();
    return 0;
}

namespace {

// Two affine triangles split along the top-right to bottom-left diagonal,
// each piece placed by the triangle its corner lies in.
int DrawModiGraphTriangles(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph,
                           int trans) {
    TexData* first;
    const int pro = GraphDrawPrologue(graph, trans, &first);
    if (pro != 0) return pro == 1 ? 0 : -1;
    const DrawState& ds = Direct3DDrawState();
    const float W = float(graph->Width), H = float(graph->Height);
    const float fx1 = float(x1), fy1 = float(y1), fx4 = float(x4), fy4 = float(y4);
    const float a = float(x2 - int64_t(x1)) / W, b = float(x3 - int64_t(x1)) / H;
    const float c = float(y2 - int64_t(y1)) / W, d = float(y3 - int64_t(y1)) / H;
    const float e = float(x4 - int64_t(x3)) / W, f = float(x4 - int64_t(x2)) / H;
    const float g = float(y4 - int64_t(y3)) / W, h = float(y4 - int64_t(y2)) / H;
    const float targetW = float(ds.TargetWidth), targetH = float(ds.TargetHeight);
    D3DDeviceData* r = DeviceRecord(GD3D.CurrentDevice);
    for (int i = 0; i < graph->StorageCount; ++i) {
        TexData* p = GetTexDataRecord(graph->StorageHandles[i]);
        SurfaceData* sd = PieceSurface(p);
        if (!sd) return -1;
        ScreenVertex q[4];
        float xs[4], ys[4];
        for (int k = 0; k < 4; ++k) {
            q[k] = p->Corners[k];
            MakeBrightDiffuse(&q[k]);
            const float vx = p->Corners[k].x, vy = p->Corners[k].y;
            if (p->CornerFlags[k]) {
                q[k].x = fx1 + vx * a + vy * b - 0.5f;
                q[k].y = fy1 + vx * c + vy * d - 0.5f;
            } else {
                q[k].x = fx4 + (vx - W) * e + (vy - H) * f - 0.5f;
                q[k].y = fy4 + (vx - W) * g + (vy - H) * h - 0.5f;
            }
            xs[k] = q[k].x, ys[k] = q[k].y;
        }
        if (AllBeyond(xs, 0.0f, targetW) || AllBeyond(ys, 0.0f, targetH)) continue;
        const float A = (ys[2] - ys[0]) * (xs[1] - xs[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
        const float B = (ys[1] - ys[3]) * (xs[2] - xs[3]) - (ys[2] - ys[3]) * (xs[1] - xs[3]);
        if (A <= 0 && B <= 0) Swap12(q);
        SetDeviceTexture(GD3D.CurrentDevice, sd->Surface);
        if (IsWindowFrontTarget())
            for (ScreenVertex& v : q) v.x += float(ds.TargetPlace.left), v.y += float(ds.TargetPlace.top);
        FlushVertexBatch();
        if (!r || !r->Device) continue;
        if (A * B >= 0) {
            r->Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x144, q, 4, 0);
        } else {
            if (A < 0) Swap12(q);
            r->Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x144, q, 3, 0);
            r->Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x144, q + 1, 3, 0);
        }
    }
    EndAfterDraw();
    return 0;
}

}  // namespace

int G_D3D_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph, int trans) {
    if (x1 == x3 && x2 == x4 && y1 == y2 && y3 == y4) return G_D3D_DrawExtendGraph(x1, y1, x4, y4, graph, trans);
    if (!GD3D.ModiTriangleMode)
        return G_D3D_DrawModiGraphFloat(float(x1), float(y1), float(x2), float(y2), float(x3), float(y3), float(x4),
                                        float(y4), graph, trans);
    if (!GD3D.Object) return -1;
    return DrawModiGraphTriangles(x1, y1, x2, y2, x3, y3, x4, y4, graph, trans);
}
