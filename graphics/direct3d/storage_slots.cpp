// The Direct3D half's storage slots: graphs split into texture pieces,
// divided sets on one shared texture, derived graphs on their parent's
// textures, images copied into pieces, restore, colour key, Z buffer and the
// colour format of new graphs.
#include <algorithm>
#include <vector>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/surface_data.h"

using namespace platform;

namespace {

// One planned piece: texW and texH are the texture's size, and x and y are where the piece starts
// in the graph.
struct PieceBox {
    int texW, texH, x, y;
};

// The pieces of a graph: the power-of-two grid, then the extra squares of a
// square-only device. False when they do not fit the graph's 64 handles.
bool PlanPieces(int w, int h, int drawValid, std::vector<PieceBox>* out) {
    // xs and ys receive the piece sides along each axis. The counts are checked before filling, so
    // neither array can be overrun.
    int xs[64], ys[64];
    if (SplitTextureSize(w, nullptr, drawValid) > 64 || SplitTextureSize(h, nullptr, drawValid) > 64) return false;
    const int nx = SplitTextureSize(w, xs, drawValid), ny = SplitTextureSize(h, ys, drawValid);
    // The grid alone can already exceed the graph's handle slots.
    if (nx * ny > kMaxStorage) return false;
    std::vector<PieceBox> extra;
    // On a square-only device, every non-square grid piece is cut down to its shorter side, and
    // the rest of its length becomes extra square pieces.
    const bool square = (GD3D.DeviceDesc.triTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
    for (int r = 0, y = 0; r < ny; y += ys[r++])
        for (int c = 0, x = 0; c < nx; x += xs[c++]) {
            PieceBox b{xs[c], ys[r], x, y};
            if (square && b.texW != b.texH) {
                const int side = std::min(b.texW, b.texH);
                const bool wide = b.texW > b.texH;
                // Example: a 256 by 64 piece gives side 64 and count = 256/64 - 1 = 3 extra
                // squares, at x+64, x+128 and x+192 on the same row.
                const int count = (wide ? b.texW : b.texH) / side - 1;
                for (int k = 1; k <= count; ++k) {
                    PieceBox e{side, side, wide ? x + k * side : x, wide ? y : y + k * side};
                    // Squares past the graph's edge would have no area.
                    if (e.x < w && e.y < h) extra.push_back(e);
                }
                b.texW = b.texH = side;
            }
            out->push_back(b);
        }
    // The extra squares follow the whole grid, so the grid pieces keep their row-major order.
    out->insert(out->end(), extra.begin(), extra.end());
    // The extra squares can push the total past kMaxStorage, so the limit is checked again.
    return int(out->size()) <= kMaxStorage;
}

}  // namespace

// Stores the draw state used by later calls and deletes every piece still in the table.
int G_D3D_Initialize(DrawState* drawState) {
    if (!GD3D.Object) return -1;
    GD3D.Draw = drawState;
    DeleteAllTexData();
    return 0;
}

// Plans the pieces, then creates one piece with its own texture for each, storing the handles in
// the graph in plan order.
int G_D3D_CreateGraphStorage(GraphRecord* graph) {
    if (!GD3D.Object || !graph) return -1;
    const int W = graph->Width, H = graph->Height;
    std::vector<PieceBox> plan;
    if (!PlanPieces(W, H, graph->DrawValid, &plan))
        return WriteAppLogFormat("グラフィックのサイズ %d x %d はテクスチャ %d 枚に収まりません", W, H, kMaxStorage);
    const int owner = GetGraphHandleFromRecord(graph);
    for (size_t i = 0; i < plan.size(); ++i) {
        const PieceBox& b = plan[i];
        // The covered size is clamped to the graph. Example: W = 300 and a piece at x = 256 with
        // texW 64 covers min(44, 64) = 44 columns. The source position is offset by the graph's
        // SourceX and SourceY.
        int handle =
            AddTexData(b.texW, b.texH, b.x, b.y, std::min(W - b.x, b.texW), std::min(H - b.y, b.texH),
                       graph->SourceX + b.x, graph->SourceY + b.y, owner, nullptr, 0, 0, graph->CreateFormat());
        graph->StorageHandles[i] = handle;
        // On failure, -1 is stored in the slot and the call returns before StorageCount is set.
        if (handle == -1) return -1;
        // The corner flags use the whole graph's size, not the piece's.
        SetCornerFlags(GetTexDataRecord(handle), W, H);
    }
    graph->StorageCount = uint8_t(plan.size());
    return 0;
}

// Creates one surface, passing count as its first argument, and gives each of the count graphs a
// single piece that shares it at that graph's grid cell.
static int AddDivTexData(int texWidth, int texHeight, int count, int across, int down, int cellW, int cellH,
                         GraphRecord** graphs, const SurfaceCreateFormat* format) {
    if (!GD3D.Object) return WriteAppLog("３Ｄグラフィックエンジンが初期化されていません\n");
    // Cells past the grid would lie outside the shared texture.
    if (count > across * down) return WriteAppLog("分割数がテクスチャの升目の数を越えています\n");
    const DrawState* ds = GD3D.Draw ? GD3D.Draw : GetDrawState();
    const int texture = AddSurfaceData(count, texWidth, texHeight, ds->TransColor, format);
    if (texture == -1) return -1;
    for (int i = 0; i < count; ++i) {
        // Cells fill the grid row by row. Example: across 4 with 32 by 32 cells puts cell 6 at u =
        // 64, v = 32.
        const int u = (i % across) * cellW, v = (i / across) * cellH;
        TexData share{};
        share.Texture = texture;
        // The shared texture already holds a reference for every cell.
        int handle = AddTexData(texWidth, texHeight, 0, 0, cellW, cellH, 0, 0, GetGraphHandleFromRecord(graphs[i]),
                                &share, u, v, nullptr);
        if (handle != -1) ReleaseSurfaceDataRef(texture);
        // A failed cell undoes the cells already made, leaving them with no storage, and deletes
        // the shared surface.
        if (handle == -1) {
            for (int k = 0; k < i; ++k) {
                DeleteTexData(graphs[k]->StorageHandles[0]);
                graphs[k]->StorageHandles[0] = -1;
                graphs[k]->StorageCount = 0;
            }
            DeleteSurfaceData(texture);
            return -1;
        }
        TexData* p = GetTexDataRecord(handle);
        // AddTexData uses u and v only for the corner coordinates, so the cell's offset in the
        // texture is stored here.
        p->XInTexture = uint16_t(u), p->YInTexture = uint16_t(v);
        SetCornerFlags(p, cellW, cellH);
        graphs[i]->StorageHandles[0] = handle;
        graphs[i]->StorageCount = 1;
    }
    return 0;
}

int G_D3D_CreateDivGraphStorage(GraphRecord** graphs, int count, int across, int down, int cellW, int cellH) {
    if (!GD3D.Object || !graphs || count <= 0) return -1;
    int tw = 0, th = 0;
    const int drawValid = graphs[0] ? graphs[0]->DrawValid : 0;
    // One shared texture only where each side fits one piece; the sides are
    // counted first, as a side of several pieces would not fit `tw`/`th`.
    auto onePiece = [drawValid](int cells, int cell, int* side) {
        // The length is computed in 64 bits and capped at 1 << 24, so the int passed to
        // SplitTextureSize cannot overflow.
        const long long length = static_cast<long long>(cells) * cell;
        if (cells <= 0 || cell <= 0 || length > 1 << 24) return false;
        // The first call only counts pieces; the second, made only when there is exactly one,
        // writes that piece's side.
        if (SplitTextureSize(int(length), nullptr, drawValid) != 1) return false;
        SplitTextureSize(int(length), side, drawValid);
        return true;
    };
    // Example: across 4 with cellW 48 is 192 long. With the default 32 to 256 sides, that is one
    // piece of side 256.
    if (onePiece(across, cellW, &tw) && onePiece(down, cellH, &th)) {
        // If the shared texture cannot be made, each graph falls back to storage of its own.
        if (AddDivTexData(tw, th, count, across, down, cellW, cellH, graphs, graphs[0]->CreateFormat()) == 0) return 0;
    }
    // Failures of the separate storage are not reported; the call returns 0.
    for (int i = 0; i < count; ++i) G_D3D_CreateGraphStorage(graphs[i]);
    return 0;
}

// For each parent piece that overlaps the rectangle, makes a piece sharing the parent's texture
// that covers only the overlap, placed relative to the rectangle.
int G_D3D_DeriveGraphStorage(GraphRecord* graph, int x, int y, int w, int h, GraphRecord* parent) {
    if (!GD3D.Object || !graph || !parent) return -1;
    graph->StorageCount = 0;
    const int owner = GetGraphHandleFromRecord(graph);
    for (int i = 0; i < parent->StorageCount; ++i) {
        TexData* P = GetTexDataRecord(parent->StorageHandles[i]);
        if (!P) return -1;
        const int px = P->XInGraph, py = P->YInGraph, pw = P->Width, ph = P->Height;
        if (!(px < x + w && px + pw > x && py < y + h && py + ph > y)) continue;
        const int left = std::max(px, x), top = std::max(py, y);
        // The new piece starts where the parent piece's own area starts in
        // the texture (a cell of a shared texture lies away from its origin).
        const int u = P->XInTexture + (left - px), v = P->YInTexture + (top - py);
        // Example: a parent piece at (256,0), 64 wide, and a rectangle with x = 200, w = 100 give
        // left = 256 and width min(320, 300) - 256 = 44, at x = 56 in the new graph. The texture
        // size passed is 0, since the shared surface supplies it.
        int handle =
            AddTexData(0, 0, left - x, top - y, std::min(px + pw, x + w) - left, std::min(py + ph, y + h) - top,
                       parent->SourceX + left, parent->SourceY + top, owner, P, u, v, nullptr);
        if (handle == -1) return -1;
        TexData* n = GetTexDataRecord(handle);
        n->XInTexture = uint16_t(u), n->YInTexture = uint16_t(v);
        // The corner flags use the derived graph's full size.
        SetCornerFlags(n, w, h);
        // StorageCount counts only the overlapping pieces, in the parent's order.
        graph->StorageHandles[graph->StorageCount++] = handle;
    }
    return 0;
}

int G_D3D_ReleaseGraphStorage(GraphRecord* graph) {
    if (!GD3D.Object || !graph) return -1;
    // The handles and StorageCount are left unchanged.
    for (int i = 0; i < graph->StorageCount; ++i) DeleteTexData(graph->StorageHandles[i]);
    return 0;
}

int G_D3D_BltImageToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, int x, int y,
                          GraphRecord* graph, int bitmapFlag, const GraphImage* src, const GraphImage* alpha) {
    if (!GD3D.Object || !graph) return -1;
    // Each piece copies the source area that matches its place in the graph, offset by (x, y),
    // into its own texture position.
    for (int i = 0; i < graph->StorageCount; ++i) {
        TexData* p = GetTexDataRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        RECT r{x + p->XInGraph, y + p->YInGraph, x + p->XInGraph + p->Width, y + p->YInGraph + p->Height};
        if (TransferImageToTexture(srcFormat, srcBitmap, alphaBitmap, &r, p->XInTexture, p->YInTexture,
                                   graph->StorageHandles[i], bitmapFlag, src, alpha) == -1)
            return -1;
    }
    return 0;
}

int G_D3D_BltImageRectToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const RECT* rect,
                              int dx, int dy, GraphRecord* graph, int bitmapFlag, const GraphImage* src,
                              const GraphImage* alpha) {
    if (!GD3D.Object || !graph || !rect) return -1;
    const int rw = rect->right - rect->left, rh = rect->bottom - rect->top;
    for (int i = 0; i < graph->StorageCount; ++i) {
        TexData* p = GetTexDataRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        // The rectangle lands at (dx, dy) of the graph; each piece takes the
        // part that falls on its own area and nothing beyond it.
        const int px = p->XInGraph, py = p->YInGraph;
        const int left = std::max(dx, px), top = std::max(dy, py);
        const int right = std::min(dx + rw, px + int(p->Width)), bottom = std::min(dy + rh, py + int(p->Height));
        if (left >= right || top >= bottom) continue;
        // Example: rect {10,10,110,60} placed at dx = 200 meets a piece at px = 256, 64 wide, over
        // 256 to 300. The source taken is 66 to 110, written at the piece's XInTexture.
        RECT r{rect->left + (left - dx), rect->top + (top - dy), rect->left + (right - dx), rect->top + (bottom - dy)};
        if (TransferImageToTexture(srcFormat, srcBitmap, alphaBitmap, &r, p->XInTexture + (left - px),
                                   p->YInTexture + (top - py), graph->StorageHandles[i], bitmapFlag, src, alpha) == -1)
            return -1;
    }
    return 0;
}

int G_D3D_BltImageToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, GraphRecord** graphs,
                             int count, int bitmapFlag, const GraphImage* src, const GraphImage* alpha) {
    if (!GD3D.Object || !graphs) return -1;
    // The shared-texture test needs more than two graphs, and compares the textures of the first
    // two graphs' first pieces.
    TexData* a = count > 2 && graphs[0] && graphs[1] && graphs[0]->StorageCount && graphs[1]->StorageCount
                     ? GetTexDataRecord(graphs[0]->StorageHandles[0])
                     : nullptr;
    TexData* b = a ? GetTexDataRecord(graphs[1]->StorageHandles[0]) : nullptr;
    if (a && b && a->Texture == b->Texture) {
        // One shared texture: the whole picture goes across in one copy.
        const SurfaceData* sd = GetSurfaceData(a->Texture);
        int w = 0, h = 0;
        if (bitmapFlag == 1) {
            void* bits = nullptr;
            int bpp = 0;
            GetDIBGraphBits(srcBitmap, &w, &h, &bits, &bpp);
        } else if (src) {
            w = src->width, h = src->height;
        }
        // The picture is copied from the texture origin, clipped to the surface size. With neither
        // a bitmap nor an image, w and h stay 0 and the rectangle is empty.
        RECT r{0, 0, std::min(int(sd->Width), w), std::min(int(sd->Height), h)};
        return TransferImageToTexture(srcFormat, srcBitmap, alphaBitmap, &r, 0, 0, graphs[0]->StorageHandles[0],
                                      bitmapFlag, src, alpha) == -1
                   ? -1
                   : 0;
    }
    // Otherwise each graph copies from its own SourceX and SourceY. Failures of single graphs are
    // not reported.
    for (int g = 0; g < count; ++g)
        if (graphs[g])
            G_D3D_BltImageToGraph(srcFormat, srcBitmap, alphaBitmap, graphs[g]->SourceX, graphs[g]->SourceY, graphs[g],
                                  bitmapFlag, src, alpha);
    return 0;
}

int G_D3D_RestoreGraphStorage(GraphRecord* graph) {
    if (!GD3D.Object || !graph) return -1;
    return ForEachPieceSurface(*graph, TexDataSurface, RestoreSurfaceDataIfLost);
}

int G_D3D_RestoreAllGraphStorage(void) {
    if (!GD3D.Object) return -1;
    // Walks every filled slot of the table's used range, so pieces sharing a surface restore it
    // more than once.
    for (int i = 0; i < GD3D.Pieces.usedRange; ++i)
        if (TexData* p = GD3D.Pieces.slots[i]) RestoreSurfaceDataIfLost(p->Texture);
    return 0;
}

int G_D3D_SetGraphColorKey(GraphRecord* graph, int red, int green, int blue) {
    if (!graph) return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        TexData* p = GetTexDataRecord(graph->StorageHandles[i]);
        SurfaceData* sd = p ? GetSurfaceData(p->Texture) : nullptr;
        if (!sd) return -1;
        // Packs the key as 0xRRGGBB. Example: 255, 0, 128 gives 0xFF0080. Pieces sharing a surface
        // share the key.
        sd->ColorKey = uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
        ApplySurfaceDataColorKey(p->Texture);
    }
    return 0;
}

int G_D3D_AttachZBuffer(GraphRecord* graph, int flag) {
    // Only the first piece's surface gets the Z buffer.
    TexData* p = graph && graph->StorageCount ? GetTexDataRecord(graph->StorageHandles[0]) : nullptr;
    if (!p) return -1;
    SetSurfaceDataZBuffer(p->Texture, flag);
    return 0;
}

int G_D3D_GetGraphColorFormat(ColorFormat* out, const SurfaceCreateFormat* format) {
    if (!out || !GD3D.Object) return -1;
    const DrawState* ds = GD3D.Draw ? GD3D.Draw : GetDrawState();
    // When no format is given, the new-graph settings of the draw state build one.
    SurfaceCreateFormat f{1, uint8_t(ds->NewGraphAlphaCh),   uint8_t(ds->NewGraphDrawValid),
                          0, uint8_t(ds->NewGraphAlphaTest), uint8_t(ds->NewGraphColorBitDepth)};
    *out = *SelectTextureColorFormat(format ? format : &f);
    return 0;
}
