// The software half's storage slots: graph storage in image parts, images
// copied into graphs, restore, colour key, Z buffer and the colour format of
// new graphs.
#include "graphics/color_format.h"
#include "graphics/draw_backend.h"
#include "graphics/software/slots_internal.h"

using namespace platform;
using namespace movra::software;

int G_DDraw_Initialize(DrawState* drawState) {
    GScreen.DrawStateBlock = drawState;
    return DeleteAllImageParts();
}

// Gives the graph one image part covering its full width and height. StorageCount is set to 1
// before AddBmpData and put back to 0 when it returns -1, so a failed call leaves the graph with
// no storage, though StorageHandles[0] then holds -1.
int G_DDraw_CreateGraphStorage(GraphRecord* graph) {
    if (!HaveDirectDraw() || !graph) return -1;
    graph->StorageCount = 1;
    int part = AddBmpData(graph->Width, graph->Height, 0, 0, GetGraphHandleFromRecord(graph), nullptr, 0, 0,
                          graph->CreateFormat());
    graph->StorageHandles[0] = part;
    if (part == -1) {
        graph->StorageCount = 0;
        return -1;
    }
    return 0;
}

// Creates storage for graphs[0] to graphs[count-1] in order. It stops at the first failure and
// returns -1, and the graphs before it keep their storage. When count is zero or less, nothing is
// made and it returns 0. The four unnamed ints are not read.
int G_DDraw_CreateDivGraphStorage(GraphRecord** graphs, int count, int, int, int, int) {
    if (!HaveDirectDraw() || !graphs) return -1;
    for (int i = 0; i < count; ++i)
        if (G_DDraw_CreateGraphStorage(graphs[i]) == -1) return -1;
    return 0;
}

int G_DDraw_DeriveGraphStorage(GraphRecord* graph, int x, int y, int width, int height, GraphRecord* parent) {
    ImagePart* parentPart = FirstPart(parent);
    if (!graph || !parentPart) return -1;
    // The new part lies inside the parent's part, wherever that one lies in
    // its surface, and never reaches outside it.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > parentPart->Width || y + height > parentPart->Height)
        return -1;
    // The part is placed at the parent part's own place in its surface plus x and y. For example,
    // a parent part at (128, 0) with x = 16 and y = 8 gives (144, 8). The storage fields are
    // written only after AddBmpData succeeds, so a failure leaves the graph as it was.
    int part = AddBmpData(width, height, 0, 0, GetGraphHandleFromRecord(graph), parentPart, parentPart->XInSurface + x,
                          parentPart->YInSurface + y, graph->CreateFormat());
    if (part == -1) return -1;
    graph->StorageHandles[0] = part;
    graph->StorageCount = 1;
    return 0;
}

// ORs together the result of every DeleteImagePart, so a single -1 makes the result -1.
// StorageCount is zeroed even when a delete fails.
int G_DDraw_ReleaseGraphStorage(GraphRecord* graph) {
    if (!HaveDirectDraw() || !graph) return -1;
    int result = 0;
    for (int i = 0; i < graph->StorageCount; ++i) result |= DeleteImagePart(graph->StorageHandles[i]);
    graph->StorageCount = 0;
    return result;
}

int G_DDraw_BltImageToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, int x, int y,
                            GraphRecord* graph, int bitmapFlag, const GraphImage* src, const GraphImage* alpha) {
    if (!HaveDirectDraw() || !graph) return -1;
    // Each part receives the caller's x and y plus its own offset inside the graph. The loop stops
    // at the first failure, and the parts before it have already been written.
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        if (BltImageToImagePart(srcFormat, srcBitmap, alphaBitmap, x + p->XInGraph, y + p->YInGraph,
                                graph->StorageHandles[i], bitmapFlag, src, alpha) == -1)
            return -1;
    }
    return 0;
}

int G_DDraw_BltImageRectToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const RECT* rect,
                                int dx, int dy, GraphRecord* graph, int bitmapFlag, const GraphImage* src,
                                const GraphImage* alpha) {
    if (!HaveDirectDraw() || !graph || !rect) return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        int px = p->XInGraph, py = p->YInGraph, w = p->Width, h = p->Height;
        // Parts whose area does not meet the rectangle are skipped. Because the comparisons are
        // strict, a part that only touches an edge of the rectangle still counts as meeting it.
        if (rect->right < px || px + w < rect->left || rect->bottom < py || py + h < rect->top) continue;
        RECT r = *rect;
        int destX, destY;
        // When the destination starts left of the part, the source is cut by the gap and drawing
        // starts at the part's left edge. For example, px = 64 and dx = 0 give r.left += 64 and
        // destX = 0.
        if (dx < px) {
            r.left += px - dx;
            destX = 0;
        } else {
            destX = dx - px;
        }
        if (dy < py) {
            r.top += py - dy;
            destY = 0;
        } else {
            destY = dy - py;
        }
        // Cuts the source so it ends at the part's right or bottom edge. For example, w = 64,
        // destX = 40 and a source 50 wide give a source of 64 - 40 = 24.
        if (r.right - r.left > w - destX) r.right = r.left + w - destX;
        if (r.bottom - r.top > h - destY) r.bottom = r.top + h - destY;
        if (BltImageRectToImagePart(srcFormat, srcBitmap, alphaBitmap, &r, destX, destY, graph->StorageHandles[i],
                                    bitmapFlag, src, alpha) == -1)
            return -1;
    }
    return 0;
}

int G_DDraw_BltImageToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, GraphRecord** graphs,
                               int count, int bitmapFlag, const GraphImage* src, const GraphImage* alpha) {
    if (!HaveDirectDraw() || !graphs) return -1;
    for (int g = 0; g < count; ++g) {
        GraphRecord* graph = graphs[g];
        if (!graph) return -1;
        for (int i = 0; i < graph->StorageCount; ++i) {
            ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
            if (!p) return -1;
            // Each graph reads the shared bitmap at its own SourceX and SourceY plus the part's
            // offset, so every cell of a divided image takes its own region. A null graph returns
            // -1 after the earlier graphs are written.
            if (BltImageToImagePart(srcFormat, srcBitmap, alphaBitmap, graph->SourceX + p->XInGraph,
                                    graph->SourceY + p->YInGraph, graph->StorageHandles[i], bitmapFlag, src,
                                    alpha) == -1)
                return -1;
        }
    }
    return 0;
}

int G_DDraw_RestoreGraphStorage(GraphRecord* graph) {
    if (!HaveDirectDraw() || !graph) return -1;
    return ForEachPieceSurface(*graph, ImagePartSurface, RestoreSurfaceDataIfLost);
}

int G_DDraw_RestoreAllGraphStorage(void) {
    if (!HaveDirectDraw()) return -1;
    int result = 0;
    // Scans the slots below usedRange and skips empty ones. RestoreSurfaceDataIfLost returns -1
    // for each surface it had to restore, so a result of -1 means at least one surface was lost or
    // had no record.
    for (int i = 0; i < GImageParts.usedRange; ++i)
        if (ImagePart* p = GImageParts.slots[i]) result |= RestoreSurfaceDataIfLost(p->Surface);
    return result;
}

int G_DDraw_SetGraphColorKey(GraphRecord* graph, int red, int green, int blue) {
    if (!HaveDirectDraw() || !graph) return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        SurfaceData* sd = PartSurface(p);
        if (!sd) return -1;
        // Packs the key as 0x00RRGGBB, with each channel cut to its low byte. For example, red =
        // 300 keeps 300 & 0xFF = 44. ApplySurfaceDataColorKey then turns the packed value into the
        // surface's own format. The loop stops at the first part without surface data, and the
        // parts before it are already changed.
        sd->ColorKey = uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
        ApplySurfaceDataColorKey(p->Surface);
    }
    return 0;
}

int G_DDraw_AttachZBuffer(GraphRecord* graph, int flag) {
    ImagePart* p = FirstPart(graph);
    if (!p) return -1;
    // Only the graph's first part receives the Z buffer. The result of SetSurfaceDataZBuffer is
    // not checked, so 0 is returned whenever that part exists.
    SetSurfaceDataZBuffer(p->Surface, flag);
    return 0;
}

int G_DDraw_GetGraphColorFormat(ColorFormat* out, const SurfaceCreateFormat*) {
    if (!out) return -1;
    // New graphs on an 8-bit screen use the 24-bit format; every other depth copies the screen's
    // own format. The second parameter is not read.
    if (GScreen.ScreenBits == 8)
        SetColorFormat24Bit(out);
    else
        *out = GScreen.ScreenColorFormat;
    return 0;
}
