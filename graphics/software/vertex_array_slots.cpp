// The software half's vertex-array slots (21 to 24). Slot 21 dispatches:
// points and lines go to the arrays of slots 41 and 42, triangles to the
// rasteriser, written into the target or the mask surface. The indexed and
// world primitives (22 to 24) draw nothing in this half.
#include <vector>

#include "graphics/draw_backend.h"
#include "graphics/screen.h"
#include "graphics/software/shape_frame.h"
#include "graphics/software/slots_internal.h"

using namespace platform;
using namespace movra::software;

namespace {

int ScreenColorOf(uint32_t diffuse) {
    // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. The top byte is
    // dropped, so 0x80FF8000 gives (255, 128, 0).
    return RgbToScreenColor(int(diffuse >> 16 & 0xFF), int(diffuse >> 8 & 0xFF), int(diffuse & 0xFF));
}

int DrawTriangles(const ScreenVertex* v, int count, int type, GraphRecord* graph, int trans, SurfaceData* texture,
                  const ImagePart* part) {
    // Corners as whole pixels and texels; a triangle with a corner that is
    // not a number (or infinite) is left out.
    struct Tri {
        movra::prim::RasterVertex v[3];
    };
    std::vector<Tri> tris;
    // Texel corners are u and v scaled by the graph's size. For example, u = 0.5 on a graph 64
    // wide gives texel 32. Without a graph, W and H are 0, so every texel corner is 0.
    const int64_t W = graph ? graph->Width : 0, H = graph ? graph->Height : 0;
    auto corner = [&](int i, movra::prim::RasterVertex* out) {
        int64_t u, w;
        if (!movra::prim::CornerOf(v[i].x, &out->x) || !movra::prim::CornerOf(v[i].y, &out->y) ||
            !movra::prim::CornerOf(double(W) * v[i].u, &u) || !movra::prim::CornerOf(double(H) * v[i].v, &w))
            return false;
        out->u = u, out->v = w;
        return true;
    };
    auto add = [&](int a, int b, int c) {
        Tri t;
        if (corner(a, &t.v[0]) && corner(b, &t.v[1]) && corner(c, &t.v[2])) tris.push_back(t);
    };
    // Type 4 takes each run of three vertices and drops one or two left over, so count 7 gives two
    // triangles. Type 5 is a strip of count - 2 triangles that share edges. Any other type fans
    // around vertex 0, so count 5 gives (0,1,2), (0,2,3) and (0,3,4).
    if (type == 4)
        for (int i = 0; i + 2 < count; i += 3) add(i, i + 1, i + 2);
    else if (type == 5)
        for (int i = 0; i + 2 < count; ++i) add(i, i + 1, i + 2);
    else
        for (int i = 1; i + 1 < count; ++i) add(0, i, i + 1);
    // All triangles are built before any surface is locked, so a call with no drawable triangle
    // returns 0 without touching the surfaces.
    if (tris.empty()) return 0;

    const DrawState& ds = GGraphics.Draw;
    Surface* target = WrittenSurface();
    if (!target) return -1;
    // The mask counts only when its flag is set and a mask surface exists.
    const bool maskOn = ds.MaskUse && GetMaskSurface();
    Surface* work = GScreen.WorkSurface1;
    // The read-back copy goes to the screen-sized work surface; a target
    // larger than that is read in place.
    bool readBack = ds.BlendMode != 0 && GScreen.ScreenBits != 8 &&
                    (ds.TargetInVideoMemory || (texture && texture->Format.AlphaChFlag == 1) ||
                     (maskOn && ds.MaskSurfaceInVideoMemory)) &&
                    work && ds.TargetWidth <= work->Width() && ds.TargetHeight <= work->Height();
    const int px = ds.TargetPlace.left, py = ds.TargetPlace.top;
    // Copies the target's area to (0, 0) of the work surface. Blending then reads the pixels as
    // they stood before this call's triangles write into the target.
    if (readBack) {
        RECT r{px, py, px + ds.TargetWidth, py + ds.TargetHeight};
        CopySurfaceRect(work, target, 0, 0, &r);
    }
    SurfaceDesc dd{}, td{}, wd{};
    dd.size = td.size = wd.size = sizeof dd;
    // Locks go target, then texture, then work surface. A failure unlocks whatever is already
    // locked and exits with a logged message.
    if (target->Lock(nullptr, &dd, DDLOCK_WAIT, nullptr) != DD_OK)
        FatalErrorExit("転送先サーフェスのロックに失敗しました in G_DDraw_DrawPrimitive");
    if (texture && texture->Surface->Lock(nullptr, &td, DDLOCK_WAIT, nullptr) != DD_OK) {
        target->Unlock(nullptr);
        FatalErrorExit("転送元サーフェス１のロックに失敗しました in G_DDraw_DrawPrimitive");
    }
    if (readBack && work->Lock(nullptr, &wd, DDLOCK_WAIT, nullptr) != DD_OK) {
        if (texture) texture->Surface->Unlock(nullptr);
        target->Unlock(nullptr);
        FatalErrorExit("転送元サーフェス２のロックに失敗しました in G_DDraw_DrawPrimitive");
    }
    const int bits = GScreen.ScreenBits;
    // Points at the top-left pixel of the target place. For example, px = 10 at 16 bits adds 20
    // bytes to the row start, py times the pitch.
    uint8_t* dest = static_cast<uint8_t*>(dd.surface) + ptrdiff_t(py) * dd.pitch + (px * bits) / 8;
    // The texture's start is the part's place inside its surface, and the byte offset is reckoned
    // with the screen's bits per pixel.
    const uint8_t* texels = texture ? static_cast<uint8_t*>(td.surface) + ptrdiff_t(part->YInSurface) * td.pitch +
                                          (part->XInSurface * bits) / 8
                                    : nullptr;
    // Without read-back, blending reads the destination itself with its own pitch. With read-back,
    // the work copy starts at (0, 0), which matches dest's origin.
    const void* back = readBack ? wd.surface : dest;
    int backPitch = readBack ? wd.pitch : dd.pitch;
    for (const Tri& t : tris)
        movra::prim::RasterWithDrawState(t.v, graph, trans, dest, dd.pitch, texels, texture ? td.pitch : 0, back,
                                         backPitch, 0);
    // Unlocks in the reverse order of locking.
    if (readBack) work->Unlock(nullptr);
    if (texture) texture->Surface->Unlock(nullptr);
    target->Unlock(nullptr);
    return 0;
}

}  // namespace

int G_DDraw_DrawPrimitive(const ScreenVertex* vertices, int count, int type, GraphRecord* graph, int trans) {
    if (!GScreen.DirectDrawObject) return -1;
    if (GScreen.EndSceneBeforeLock) EndDirect3DScene();
    FlushDirect3DBatch();
    SurfaceData* texture = nullptr;
    const ImagePart* part = nullptr;
    if (graph) {
        // A graph with no part or no usable surface makes the call fail before the vertices are
        // checked. Without a graph, drawing goes on with no texture.
        part = graph->StorageCount ? GetImagePartRecord(graph->StorageHandles[0]) : nullptr;
        texture = part ? GetSurfaceData(part->Surface) : nullptr;
        if (!texture || !texture->Surface) return -1;
    }
    if (!vertices || count <= 0) return 0;
    // Type 1 draws points, 2 a line list, 3 a line strip and 4 to 6 triangles. Any other type
    // draws nothing and returns 0.
    if (type == 1) {
        std::vector<PointRecord> points(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            points[size_t(i)] = PointRecord{int(vertices[i].x), int(vertices[i].y), ScreenColorOf(vertices[i].diffuse),
                                            int(vertices[i].diffuse & 0xFF000000u)};
        G_DDraw_DrawPixel(points.data(), count);
    } else if (type == 2 || type == 3) {
        std::vector<LineRecord> lines;
        auto add = [&](int a, int b) {
            lines.push_back(LineRecord{int(vertices[a].x), int(vertices[a].y), int(vertices[b].x), int(vertices[b].y),
                                       ScreenColorOf(vertices[a].diffuse), int(vertices[a].diffuse & 0xFF000000u)});
        };
        // A line list pairs vertices and drops an odd last one. A strip joins neighbours into
        // count - 1 segments. Each segment takes the colour of its first vertex.
        if (type == 2)
            for (int i = 0; i + 1 < count; i += 2) add(i, i + 1);
        else
            for (int i = 0; i + 1 < count; ++i) add(i, i + 1);
        // A single vertex makes no line, so the line drawer is not called.
        if (!lines.empty()) G_DDraw_DrawLineArray(lines.data(), int(lines.size()));
    } else if (type >= 4 && type <= 6) {
        return DrawTriangles(vertices, count, type, graph, trans, texture, part);
    }
    return 0;
}

// The indexed and world primitives return 0 without drawing.
int G_DDraw_DrawPrimitiveIndexed(const ScreenVertex*, int, int, const uint16_t*, int, GraphRecord*, int) { return 0; }
int G_DDraw_DrawWorldPrimitive(const WorldVertex*, int, int, GraphRecord*, int) { return 0; }
int G_DDraw_DrawWorldPrimitiveIndexed(const WorldVertex*, int, int, const uint16_t*, int, GraphRecord*, int) {
    return 0;
}
