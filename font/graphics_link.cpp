// The fonts' calls into the graphics core: the screen record, the draw
// state, image parts and their surface data, graphs and the back-end table.
#include "font/graphics_link.h"

#include <algorithm>
#include <cstring>

#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_part.h"
#include "graphics/mask.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"

namespace movra::font::link {

// Any nonzero value of the draw state's flag counts as disabled.
bool DrawingDisabled() { return GetDrawState()->DrawDisabled != 0; }
bool HaveDirectDraw() { return GScreen.DirectDrawObject != nullptr; }
int ScreenBits() { return ScreenBitsOrDefault(); }
const ColorFormat* ScreenFormat() { return &GScreen.ScreenColorFormat; }
void ScreenSize(int* width, int* height) { GetScreenResolution(width, height); }
void ScreenColorToRgb(int color, int* r, int* g, int* b) { ::ScreenColorToRgb(color, r, g, b); }
int RgbToScreenColor(int r, int g, int b) { return ::RgbToScreenColor(r, g, b); }

uint32_t BrightColor() { return GetDrawState()->BrightColor; }
void SetBrightColor(uint32_t color) { GetDrawState()->BrightColor = color; }

bool Use3DFlag() { return GetDrawState()->Use3DFlag != 0; }
bool Direct3DUsable() { return IsDirect3DUsable(); }
// Only the exact value 1 counts, so any other nonzero value of the screen field reads as false.
bool BackBufferInSystemMemory() { return GScreen.BackBufferInSystemMemory == 1; }
const ColorFormat* GetTextureColorFormat(int alphaChannel, int alphaTest, int bits32, int drawValid) {
    return ::GetTextureColorFormat(alphaChannel, alphaTest, bits32, drawValid);
}

// Returns false, leaving the outputs untouched, for a null surface, a failed lock or a lock that
// gives no pixel pointer. The descriptor's size field is filled in before the call, and
// DDLOCK_WAIT makes the lock wait while the surface is busy. A true result leaves the surface
// locked, so each success must be paired with UnlockSurface.
bool LockSurface(void* surface, uint8_t** pixels, int* pitch, int* width, int* height) {
    auto* s = static_cast<platform::Surface*>(surface);
    if (!s) return false;
    platform::SurfaceDesc d{};
    d.size = sizeof d;
    if (s->Lock(nullptr, &d, platform::DDLOCK_WAIT, nullptr) != platform::DD_OK || !d.surface) return false;
    *pixels = static_cast<uint8_t*>(d.surface);
    *pitch = d.pitch;
    *width = int(d.width);
    *height = int(d.height);
    return true;
}
void UnlockSurface(void* surface) {
    if (surface) static_cast<platform::Surface*>(surface)->Unlock(nullptr);
}

// The alpha-channel flag and bit depth are narrowed to uint8_t in the create format. The deleted
// flag is attached only when AddBmpData succeeds, and its -1 is passed through unchanged.
int CreateDrawingPart(int width, int height, int alphaChannel, int bits, int* deletedFlag) {
    SurfaceCreateFormat format{0, uint8_t(alphaChannel), 1, 1, 0, uint8_t(bits)};
    int part = AddBmpData(width, height, 0, 0, -1, nullptr, 0, 0, &format);
    if (part == -1) return -1;
    SetImagePartDeletedFlag(part, deletedFlag);
    return part;
}
void DeleteDrawingPart(int part) { DeleteImagePart(part); }

// The graph-creation settings are global, so the current alpha-channel, alpha-test and depth
// settings are read first and set only for this one graph. An anti-aliased cache gets an alpha
// channel and no alpha test; any other gets alpha test and no channel, always at 16 bits.
int CreateTextureGraph(int width, int height, int antiAliased, int* deletedFlag) {
    const int alphaCh = QueryNewGraphAlphaChFlag(), depth = QueryNewGraphColorBitDepth(),
              alphaTest = QueryNewGraphAlphaTestFlag(), use3D = CanUseDirect3D();
    SetNewGraphAlphaChFlag(antiAliased ? 1 : 0);
    SetNewGraphAlphaTestFlag(antiAliased ? 0 : 1);
    SetNewGraphColorBitDepth(16);
    ChangeUse3DFlag(1);
    int graph = CreateBlankGraph(width, height);
    // The settings are put back before the result is checked, so a failed creation leaves them as
    // they were.
    SetNewGraphAlphaTestFlag(alphaTest);
    SetNewGraphAlphaChFlag(alphaCh);
    SetNewGraphColorBitDepth(depth);
    ChangeUse3DFlag(use3D);
    if (graph == -1) return -1;
    SetGraphDeletedFlag(graph, deletedFlag);
    // The graph starts as white with zero alpha; the deleted flag and the fill happen only for a
    // graph that was made.
    FillGraphWithColor(graph, 255, 255, 255, 0);
    return graph;
}
void DeleteTextureGraph(int graph) { DeleteGraphHandle(graph, 0); }
int CopyImageToTextureGraph(const GraphImage* image, int srcX, int srcY, int width, int height, int destX, int destY,
                            int graph) {
    // Returns -1 for an unknown graph or a null image.
    GraphRecord* g = GetGraphRecord(graph);
    if (!g || !image) return -1;
    // The source rectangle runs from (srcX, srcY) to (srcX + width, srcY + height), exclusive at
    // the right and bottom.
    platform::RECT r{srcX, srcY, srcX + width, srcY + height};
    // A nonzero BackEnd on the graph picks the Direct3D entry of the back-end table; zero picks
    // the software entry.
    return DrawBackendTable[g->BackEnd ? kBackendDirect3D : kBackendSoftware].BltImageRectToGraph(
        &image->format, nullptr, nullptr, &r, destX, destY, g, 0, image, nullptr);
}
int DrawTextureGraphPart(int x, int y, int srcX, int srcY, int width, int height, int graph, int transparent) {
    return DrawGraphSubRect(x, y, srcX, srcY, width, height, graph, transparent, 0);
}

bool SoftwareTargetOff() { return GScreen.SoftwareTargetOff != 0; }
// The vertex batch is flushed in every case; the scene is ended only when the screen asks for it
// before a lock.
void FlushAndEndScene() {
    FlushVertexBatch();
    if (GScreen.EndSceneBeforeLock) EndCurrentScene();
}
// The mask surface is returned only when mask use is on and a mask surface exists; otherwise the
// screen's draw target is returned.
void* TextTargetSurface() {
    platform::Surface* mask = GetMaskSurface();
    if (GetDrawState()->MaskUse && mask) return mask;
    return GScreen.TargetSurface;
}
int BlendMode() { return GetDrawState()->BlendMode; }
void TargetPlace(int* left, int* top) {
    *left = GetDrawState()->TargetPlace.left;
    *top = GetDrawState()->TargetPlace.top;
}
void GetDrawArea(int* left, int* top, int* right, int* bottom) {
    const platform::RECT& a = GetDrawState()->DrawArea;
    *left = a.left, *top = a.top, *right = a.right, *bottom = a.bottom;
}
// Only for the duration of one string: the back ends were not told, and
// the blitter reads the block itself.
void SetDrawArea(int left, int top, int right, int bottom) {
    GetDrawState()->DrawArea = platform::RECT{left, top, right, bottom};
}

namespace {
// Returns null for an unknown part; otherwise whatever GetSurfaceData gives for the part's
// surface.
SurfaceData* PartData(int part) {
    ImagePart* p = GetImagePartRecord(part);
    return p ? GetSurfaceData(p->Surface) : nullptr;
}
}  // namespace

// On false the outputs are left untouched. The alpha pointer can be null for a part without an
// alpha plane.
bool DrawingPartPixels(int part, void** surface, uint8_t** alpha, int* alphaPitch) {
    SurfaceData* d = PartData(part);
    if (!d || !d->Surface) return false;
    *surface = d->Surface;
    *alpha = d->AlphaPlane;
    *alphaPitch = d->AlphaPitch;
    return true;
}
// The key is stored in the surface data and then applied through ApplySurfaceDataColorKey; nothing
// happens when the part or its data is missing.
void SetDrawingPartColorKey(int part, uint32_t key) {
    ImagePart* p = GetImagePartRecord(part);
    SurfaceData* d = PartData(part);
    if (!p || !d) return;
    d->ColorKey = key;
    ApplySurfaceDataColorKey(p->Surface);
}
// An empty or inverted rectangle does nothing. The colour goes to the surface through a
// colour-fill blit, and the same rectangle of the alpha plane is zeroed row by row. For example,
// left 2 and right 10 clear 8 bytes per row, starting at column 2.
void FillDrawingPart(int part, int left, int top, int right, int bottom, uint32_t color) {
    SurfaceData* d = PartData(part);
    if (!d || !d->Surface || right <= left || bottom <= top) return;
    platform::RECT r{left, top, right, bottom};
    platform::BltFx fx{color};
    d->Surface->Blt(&r, nullptr, nullptr, platform::DDBLT_COLORFILL, &fx);
    // Coverage left by an earlier string must not show through the new one.
    if (d->AlphaPlane)
        for (int y = top; y < bottom; ++y)
            std::memset(d->AlphaPlane + size_t(y) * d->AlphaPitch + left, 0, size_t(right - left));
}
int DrawDrawingPart(int x, int y, int part, int transparent) { return G_DDraw_DrawGraph(x, y, part, transparent); }
int DrawFontTextDirect3D(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
    return G_D3D_DrawFontText(x, y, text, color, font, edgeColor, vertical);
}

}  // namespace movra::font::link
