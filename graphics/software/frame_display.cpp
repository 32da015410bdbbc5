// The display behind the software drawers' frame: its surface operations
// and the snapshot of the screen and draw state each draw starts from.
#include "graphics/software/frame_display.h"

#include "graphics/draw_backend.h"
#include "graphics/draw_state.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/mask.h"
#include "graphics/screen.h"
#include "graphics/screen_state.h"
#include "graphics/surface_data.h"

namespace movra::blit {

namespace {

// Turns the opaque Surf handle back into the platform surface. Every operation in the table goes
// through it, so any Surf handed to these operations must have come from a platform::Surface.
platform::Surface* P(Surf s) { return static_cast<platform::Surface*>(s); }

// Box and RECT keep the same left, top, right, bottom order, so the fields copy across one to one.
platform::RECT RectOf(const Box& b) { return platform::RECT{b.left, b.top, b.right, b.bottom}; }

// Locks the whole surface, since a null rectangle is passed. A lost surface is reported apart from
// any other failure, so the caller can tell the two cases apart. The bits and pitch in out are
// written only when the lock succeeds.
int LockSurface(Surf s, uint32_t flags, LockedBits* out) {
    platform::SurfaceDesc d{};
    // The descriptor's size field is filled in before Lock, as the DirectDraw descriptor
    // convention requires.
    d.size = sizeof d;
    const platform::HRESULT r = P(s)->Lock(nullptr, &d, flags, nullptr);
    if (r == platform::DDERR_SURFACELOST) return kSurfaceLost;
    if (r != platform::DD_OK) return kSurfaceFailed;
    out->bits = static_cast<uint8_t*>(d.surface);
    out->pitch = d.pitch;
    return kSurfaceOk;
}

// The table is initialised by position, so the entries must stay in FrameOps' field order: end
// scene, flush batch, mask surface, lock, unlock, rectangle copy, fast blit, read key, set key,
// RGB to screen value, fatal exit, screen value to RGB, then colour fill.
const FrameOps kDisplayOps = {
    [] { EndDirect3DScene(); },
    [] { FlushDirect3DBatch(); },
    []() -> Surf { return GetMaskSurface(); },
    LockSurface,
    [](Surf s) { P(s)->Unlock(nullptr); },
    [](Surf dst, Surf src, int x, int y, const Box& r) {
        const platform::RECT rect = RectOf(r);
        CopySurfaceRect(P(dst), P(src), x, y, &rect);
    },
    [](Surf dst, int x, int y, Surf src, const Box& r, uint32_t flags) {
        platform::RECT rect = RectOf(r);
        P(dst)->BltFast(x, y, P(src), &rect, flags);
    },
    [](Surf s) {
        // k starts zeroed and the call's result is not checked; only the low end of the
        // source-blit key range is handed back.
        platform::ColorKey k{};
        P(s)->GetColorKey(platform::DDCKEY_SRCBLT, &k);
        return k.low;
    },
    [](Surf s, uint32_t key) {
        // Low and high are the same value, so the key range holds exactly one transparent value.
        const platform::ColorKey k{key, key};
        P(s)->SetColorKey(platform::DDCKEY_SRCBLT, &k);
    },
    [](uint32_t rgb) { return (uint32_t)RgbToScreenColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); },
    [](const char* message) { FatalErrorExit(message); },
    [](uint32_t value, int* r, int* g, int* b) { return ScreenColorToRgb((int)value, r, g, b); },
    [](Surf s, const Box& r, uint32_t value) {
        platform::RECT rect = RectOf(r);
        // The fill value travels in the effects block; with COLORFILL and no source surface, the
        // rectangle is filled with that value.
        platform::BltFx fx{value};
        P(s)->Blt(&rect, nullptr, nullptr, platform::DDBLT_COLORFILL, &fx);
    },
};

// Looks up the image part and then the surface data behind it. The call returns false when either
// is missing or when no platform surface is attached. out is written only after every check
// passes: the part's place inside its surface, its size, the alpha and system-memory flags, the
// alpha plane and the colour key.
bool ResolvePartHandle(int handle, FramePart* out) {
    const ImagePart* p = GImageParts.Lookup(handle);
    if (!p) return false;
    const SurfaceData* sd = GetSurfaceData(p->Surface);
    if (!sd || !sd->Surface) return false;
    out->surface = sd->Surface;
    out->x = p->XInSurface;
    out->y = p->YInSurface;
    out->w = p->Width;
    out->h = p->Height;
    out->alphaCh = sd->Format.AlphaChFlag != 0;
    out->systemMem = sd->Format.SystemMemFlag != 0;
    out->alphaPlane = sd->AlphaPlane;
    out->alphaPitch = sd->AlphaPitch;
    out->colorKey = sd->ColorKey;
    return true;
}

// Hands the corners, in x1,y1 … x4,y4 order, back to the public quadrilateral slot together with
// the graph record.
int HandToQuadrilateral(const int xy[8], const FrameGraph& g, int trans) {
    return G_DDraw_DrawModiGraph(xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7],
                                 static_cast<GraphRecord*>(g.record), trans);
}

}  // namespace

// Copies the screen and draw-state values at the moment of the call, so a draw works from a fixed
// snapshot. The surfaces, however, are copied as pointers, so they are still shared with the
// globals.
FrameEnv DisplayFrame() {
    FrameEnv env;
    FrameScreen& s = env.screen;
    const DrawState& d = GGraphics.Draw;
    s.softwareTargetOff = GScreen.SoftwareTargetOff != 0;
    s.hasDirectDraw = GScreen.DirectDrawObject != nullptr;
    s.endSceneBeforeLock = GScreen.EndSceneBeforeLock != 0;
    s.target = GScreen.TargetSurface;
    s.work1 = GScreen.WorkSurface1;
    s.work2 = GScreen.WorkSurface2;
    s.width = GScreen.ScreenWidth;
    s.height = GScreen.ScreenHeight;
    s.bits = GScreen.ScreenBits;
    s.format = GScreen.ScreenColorFormat;
    s.copyMethod = GScreen.SurfaceCopyMethod;
    s.maskUse = d.MaskUse != 0;
    s.maskInVideo = d.MaskSurfaceInVideoMemory != 0;
    s.targetInVideo = d.TargetInVideoMemory != 0;
    s.hostMemory = true;  // the display keeps every surface in main memory
    s.placeLeft = d.TargetPlace.left;
    s.placeTop = d.TargetPlace.top;
    // DrawArea is copied field by field into the frame's Box.
    s.area = Box{d.DrawArea.left, d.DrawArea.top, d.DrawArea.right, d.DrawArea.bottom};
    s.blendMode = d.BlendMode;
    s.blendParam = d.BlendParam;
    s.bright = d.BrightColor;
    env.ops = &kDisplayOps;
    env.resolve = ResolvePartHandle;
    env.drawModi = HandToQuadrilateral;
    return env;
}

// A null graph gives part -1 and size 0. A graph with no storage also gives part -1 but keeps its
// width and height.
FrameGraph GraphOf(GraphRecord* graph) {
    FrameGraph g;
    g.part = graph && graph->StorageCount ? graph->StorageHandles[0] : -1;
    g.w = graph ? graph->Width : 0;
    g.h = graph ? graph->Height : 0;
    g.record = graph;
    return g;
}
}  // namespace movra::blit
