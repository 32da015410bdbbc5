// The software half's storage and service slots: graph storage in image
// parts, images copied into graphs, restore, colour fill, read-back of the
// draw screen, locks, draw-target selection, colour key, Z buffer, colour
// format of new graphs, clearing, and the no-op setter slots.
#include <cstring>

#include "core/subsystem_hooks.h"
#include "graphics/color_format.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/mask.h"
#include "graphics/screen.h"
#include "graphics/screen_state.h"

using namespace platform;

namespace {

bool HaveDirectDraw() { return GScreen.DirectDrawObject != nullptr; }

ImagePart* FirstPart(const GraphRecord* g) {
    return g && g->StorageCount > 0 ? GetImagePartRecord(g->StorageHandles[0]) : nullptr;
}

SurfaceData* PartSurface(const ImagePart* p) { return p ? GetSurfaceData(p->Surface) : nullptr; }

void EndSceneIfAsked() {
    if (GScreen.EndSceneBeforeLock) EndCurrentScene();
}

bool InWindowOrGdiFlip() { return IsWindowedMode() || GScreen.FlipToGdiMode; }

}  // namespace

int G_DDraw_Initialize(DrawState* drawState) {
    GScreen.DrawStateBlock = drawState;
    return DeleteAllImageParts();
}

int G_DDraw_CreateGraphStorage(GraphRecord* graph) {
    if (!HaveDirectDraw() || !graph) return -1;
    graph->StorageCount = 1;
    int part = AddBmpData(graph->Width, graph->Height, 0, 0, GetGraphHandleFromRecord(graph),
                          nullptr, 0, 0, graph->CreateFormat());
    graph->StorageHandles[0] = part;
    if (part == -1) {
        graph->StorageCount = 0;
        return -1;
    }
    return 0;
}

int G_DDraw_CreateDivGraphStorage(GraphRecord** graphs, int count) {
    if (!HaveDirectDraw() || !graphs) return -1;
    for (int i = 0; i < count; ++i)
        if (G_DDraw_CreateGraphStorage(graphs[i]) == -1) return -1;
    return 0;
}

int G_DDraw_DeriveGraphStorage(GraphRecord* graph, int x, int y, int width, int height,
                               GraphRecord* parent) {
    ImagePart* parentPart = FirstPart(parent);
    if (!graph || !parentPart) return -1;
    // The new part lies inside the parent's part, wherever that one lies in
    // its surface, and never reaches outside it.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > parentPart->Width ||
        y + height > parentPart->Height)
        return -1;
    int part = AddBmpData(width, height, 0, 0, GetGraphHandleFromRecord(graph), parentPart,
                          parentPart->XInSurface + x, parentPart->YInSurface + y,
                          graph->CreateFormat());
    if (part == -1) return -1;
    graph->StorageHandles[0] = part;
    graph->StorageCount = 1;
    return 0;
}

int G_DDraw_ReleaseGraphStorage(GraphRecord* graph) {
    if (!HaveDirectDraw() || !graph) return -1;
    int result = 0;
    for (int i = 0; i < graph->StorageCount; ++i) result |= DeleteImagePart(graph->StorageHandles[i]);
    graph->StorageCount = 0;
    return result;
}

int G_DDraw_BltImageToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                            int x, int y, GraphRecord* graph, int bitmapFlag,
                            const GraphImage* src, const GraphImage* alpha) {
    if (!HaveDirectDraw() || !graph) return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        if (BltImageToImagePart(srcFormat, srcBitmap, alphaBitmap, x + p->XInGraph,
                                y + p->YInGraph, graph->StorageHandles[i], bitmapFlag, src,
                                alpha) == -1)
            return -1;
    }
    return 0;
}

int G_DDraw_BltImageRectToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                                const RECT* rect, int dx, int dy, GraphRecord* graph,
                                int bitmapFlag, const GraphImage* src, const GraphImage* alpha) {
    if (!HaveDirectDraw() || !graph || !rect) return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        int px = p->XInGraph, py = p->YInGraph, w = p->Width, h = p->Height;
        if (rect->right < px || px + w < rect->left || rect->bottom < py || py + h < rect->top)
            continue;
        RECT r = *rect;
        int destX, destY;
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
        if (r.right - r.left > w - destX) r.right = r.left + w - destX;
        if (r.bottom - r.top > h - destY) r.bottom = r.top + h - destY;
        if (BltImageRectToImagePart(srcFormat, srcBitmap, alphaBitmap, &r, destX, destY,
                                    graph->StorageHandles[i], bitmapFlag, src, alpha) == -1)
            return -1;
    }
    return 0;
}

int G_DDraw_BltImageToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                               GraphRecord** graphs, int count, int bitmapFlag,
                               const GraphImage* src, const GraphImage* alpha) {
    if (!HaveDirectDraw() || !graphs) return -1;
    for (int g = 0; g < count; ++g) {
        GraphRecord* graph = graphs[g];
        if (!graph) return -1;
        for (int i = 0; i < graph->StorageCount; ++i) {
            ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
            if (!p) return -1;
            if (BltImageToImagePart(srcFormat, srcBitmap, alphaBitmap,
                                    graph->SourceX + p->XInGraph, graph->SourceY + p->YInGraph,
                                    graph->StorageHandles[i], bitmapFlag, src, alpha) == -1)
                return -1;
        }
    }
    return 0;
}

int G_DDraw_RestoreGraphStorage(GraphRecord* graph) {
    if (!HaveDirectDraw() || !graph) return -1;
    int result = 0;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        result |= RestoreSurfaceDataIfLost(p->Surface);
    }
    return result;
}

int G_DDraw_RestoreAllGraphStorage(void) {
    if (!HaveDirectDraw()) return -1;
    int result = 0;
    for (int i = 0; i < GImageParts.usedRange; ++i)
        if (ImagePart* p = GImageParts.slots[i]) result |= RestoreSurfaceDataIfLost(p->Surface);
    return result;
}

int G_DDraw_ApplyDrawMode(int) { return 0; }
int G_DDraw_ApplyBlendMode(int, int) { return 0; }
int G_DDraw_ApplyDrawBright(int, int, int) { return 0; }
int G_DDraw_ApplyDrawArea(int, int, int, int) { return 0; }
int G_DDraw_DrawPrimitiveIndexed(const ScreenVertex*, int, int, const uint16_t*, int, GraphRecord*,
                                 int) {
    return 0;
}
int G_DDraw_DrawWorldPrimitive(const WorldVertex*, int, int, GraphRecord*, int) { return 0; }
int G_DDraw_DrawWorldPrimitiveIndexed(const WorldVertex*, int, int, const uint16_t*, int,
                                      GraphRecord*, int) {
    return 0;
}
int G_DDraw_SetMaskDraw(int) { return 0; }
int G_DDraw_SetWorldMatrix(const Matrix4*) { return 0; }
int G_DDraw_SetViewMatrix(const Matrix4*) { return 0; }
int G_DDraw_SetProjectionMatrix(const Matrix4*) { return 0; }
int G_DDraw_SetLight(int, const LightParams*) { return 0; }
int G_DDraw_EnableLight(int, int) { return 0; }
int G_DDraw_SetMaterial(const MaterialParams*) { return 0; }
int G_DDraw_SetCullMode(int) { return 0; }
int G_DDraw_SetAmbientColor(int) { return 0; }

int G_DDraw_DrawGraphRecord(int x, int y, GraphRecord* graph, int trans) {
    FlushVertexBatch();
    return G_DDraw_DrawGraph(x, y, graph && graph->StorageCount ? graph->StorageHandles[0] : -1,
                             trans);
}

int G_DDraw_PaintGraph(GraphRecord* graph, int red, int green, int blue, int alpha) {
    if (!HaveDirectDraw() || !graph) return -1;
    EndSceneIfAsked();
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        FillSurfaceDataColor(p->Surface, red, green, blue, alpha);
    }
    return 0;
}

int G_DDraw_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int whole) {
    if (!HaveDirectDraw() || !graph) return -1;
    EndSceneIfAsked();
    Surface* source = GScreen.TargetSurface;
    if (!source) return -1;
    DrawState& ds = GGraphics.Draw;
    int sw = 0, sh = 0, ox = 0, oy = 0;
    if (whole == 0 && IsWindowedMode() && ds.DrawScreen == -4) {
        // The front buffer of a window is the whole desktop.
        sw = source->Width();
        sh = source->Height();
    } else {
        QueryGraphSize(ds.DrawScreen, &sw, &sh);
        ox = ds.TargetPlace.left;
        oy = ds.TargetPlace.top;
    }
    if (x1 < 0 || x1 >= x2 || y1 < 0 || y1 >= y2 || x1 > sw || y1 > sh ||
        x2 - x1 > graph->Width || y2 - y1 > graph->Height)
        return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        if (!p) return -1;
        SurfaceData* sd = GetSurfaceData(p->Surface);
        if (!sd || !sd->Surface) return -1;
        int px = p->XInGraph, py = p->YInGraph, w = p->Width, h = p->Height;
        if (x1 + px > sw || y1 + py > sh) continue;
        if (w > sw - px - x1) w = sw - px - x1;
        if (h > sh - py - y1) h = sh - py - y1;
        // Only what the rectangle asked for is read.
        if (w > x2 - x1 - px) w = x2 - x1 - px;
        if (h > y2 - y1 - py) h = y2 - y1 - py;
        if (w <= 0 || h <= 0) continue;
        RECT r{x1 + px + ox, y1 + py + oy, x1 + px + ox + w, y1 + py + oy + h};
        if (sd->Format.SystemMemFlag)
            CopySurfaceRect(sd->Surface, source, p->XInSurface, p->YInSurface, &r);
        else
            sd->Surface->BltFast(p->XInSurface, p->YInSurface, source, &r, 0);
    }
    return 0;
}

int G_DDraw_LockGraph(GraphRecord* target, int* pitch, void** pointer) {
    if (int screen = ScreenTargetOf(target)) return LockImagePart(screen, pitch, pointer);
    if (!target || target->StorageCount == 0) return -1;
    int result = LockImagePart(target->StorageHandles[0], pitch, pointer);
    for (int i = 1; i < target->StorageCount; ++i)
        LockImagePart(target->StorageHandles[i], nullptr, nullptr);
    return result;
}

int G_DDraw_UnlockGraph(GraphRecord* target) {
    if (int screen = ScreenTargetOf(target)) return UnlockImagePart(screen);
    if (!target) return -1;
    for (int i = 0; i < target->StorageCount; ++i) UnlockImagePart(target->StorageHandles[i]);
    return 0;
}

int G_DDraw_SelectDrawTarget(int screen) {
    Surface* target = nullptr;
    if (screen == -4) {
        target = GScreen.PrimarySurface;
        GScreen.SoftwareTargetOff = 0;
        if (InWindowOrGdiFlip() && GScreen.PrimarySurface) GScreen.PrimarySurface->SetClipper(nullptr);
    } else if (screen == -2) {
        target = GScreen.BackSurface;
        GScreen.SoftwareTargetOff = 0;
        if (InWindowOrGdiFlip() && GScreen.PrimarySurface)
            GScreen.PrimarySurface->SetClipper(GScreen.Clipper);
    } else {
        GraphRecord* g = GetGraphRecord(screen);
        if (!g) return -1;
        if (g->BackEnd == 1) {
            GScreen.SoftwareTargetOff = 1;
            return -1;
        }
        SurfaceData* sd = PartSurface(FirstPart(g));
        if (!sd || !sd->Surface) return -1;
        GScreen.SoftwareTargetOff = 0;
        target = sd->Surface;
        if (InWindowOrGdiFlip() && GScreen.PrimarySurface) GScreen.PrimarySurface->SetClipper(nullptr);
    }
    GScreen.TargetSurface = target;
    SurfaceCaps caps{};
    if (target) target->GetCaps(&caps);
    GGraphics.Draw.TargetInVideoMemory = int(caps.caps & DDSCAPS_VIDEOMEMORY);
    return 0;
}

int G_DDraw_SetGraphColorKey(GraphRecord* graph, int red, int green, int blue) {
    if (!HaveDirectDraw() || !graph) return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        ImagePart* p = GetImagePartRecord(graph->StorageHandles[i]);
        SurfaceData* sd = PartSurface(p);
        if (!sd) return -1;
        sd->ColorKey = uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
        ApplySurfaceDataColorKey(p->Surface);
    }
    return 0;
}

int G_DDraw_AttachZBuffer(GraphRecord* graph, int flag) {
    ImagePart* p = FirstPart(graph);
    if (!p) return -1;
    SetSurfaceDataZBuffer(p->Surface, flag);
    return 0;
}

int G_DDraw_GetGraphColorFormat(ColorFormat* out) {
    if (!out) return -1;
    if (GScreen.ScreenBits == 8)
        SetColorFormat24Bit(out);
    else
        *out = GScreen.ScreenColorFormat;
    return 0;
}

int G_DDraw_ClearDrawTarget(void) {
    if (GScreen.SoftwareTargetOff || !HaveDirectDraw()) return -1;
    DrawState& ds = GGraphics.Draw;
    if (ds.DrawDisabled) return 0;
    EndSceneIfAsked();
    int sw = 0, sh = 0;
    GetScreenResolution(&sw, &sh);
    BltFx fx{};
    if (ds.DrawScreen == -4 || ds.DrawScreen == -2) {
        Surface* s = GScreen.TargetSurface;
        if (!s) return -1;
        RECT r{0, 0, sw, sh};
        if (ds.DrawScreen == -4 && IsWindowedMode()) {
            int client[4] = {0, 0, 0, 0};
            GetClientScreenRect(client);
            r = RECT{client[0], client[1], client[0] + sw, client[1] + sh};
        }
        s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx);
        return 0;
    }
    GraphRecord* g = GetGraphRecord(ds.DrawScreen);
    if (!g) return -1;
    if (g->BackEnd == 1) return 0;
    SurfaceData* sd = PartSurface(FirstPart(g));
    if (!sd || !sd->Surface) return -1;
    RECT r{0, 0, sd->Width, sd->Height};
    if (sd->ZSurface) {
        BltFx depth{};
        depth.fillColor = 0xFFFF;
        sd->ZSurface->Blt(&r, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &depth);
    }
    sd->Surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return 0;
}

int G_DDraw_BeginMaskedDraw(int x1, int y1, int x2, int y2) {
    SaveMaskTargetRect(x1, y1, x2, y2, GScreen.TargetSurface);
    return 0;
}

int G_DDraw_EndMaskedDraw(int x1, int y1, int x2, int y2) {
    ApplyMaskToTarget(x1, y1, x2, y2, GScreen.TargetSurface);
    return 0;
}
