// The draw state's setters and getters. A setter that changes drawing stores
// into the block and then tells the back ends through its slot: the Direct3D
// half while Direct3D is usable, then the software half.
#include "graphics/draw_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/shell/shell_hooks.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_part.h"
#include "graphics/screen_state.h"

namespace {

template <class Member, class... Args>
void TellBackends(Member DrawBackend::*slot, Args... args) {
    // Direct3D is told only while it is usable; the software half is told every time, with the
    // same arguments. Both return values are discarded.
    if (GGraphics.Direct3DUsable) (DrawBackendTable[kBackendDirect3D].*slot)(args...);
    (DrawBackendTable[kBackendSoftware].*slot)(args...);
}

// Keeps one of the three transforms in the draw state and hands it to the
// halves through its slot.
template <class Member>
int ChangeMatrix(Matrix4 DrawState::*kept, Member DrawBackend::*slot, const Matrix4* m) {
    // A null matrix returns -1 and leaves both the state and the back ends untouched; otherwise
    // the stored copy is updated before the halves are told.
    if (!m) return -1;
    GGraphics.Draw.*kept = *m;
    TellBackends(slot, m);
    return 0;
}

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Steps 4 and 5 of a draw-screen change: true when some half accepts it.
bool SelectScreen(int target) {
    DrawState& ds = GGraphics.Draw;
    // DrawScreen is set before either half is asked and stays set even when both refuse;
    // ChangeDrawScreen's fallback is what restores it.
    ds.DrawScreen = target;
    // Recomputes TargetPlace for the new screen with its surface offset included.
    ResetTargetPlace(0);
    int d3d = GGraphics.Direct3DUsable ? DrawBackendTable[kBackendDirect3D].SelectDrawTarget(target) : -1;
    int dd = DrawBackendTable[kBackendSoftware].SelectDrawTarget(target);
    // Success needs a 0 from the software half or from a usable Direct3D half; an unusable
    // Direct3D counts as -1.
    return dd == 0 || (GGraphics.Direct3DUsable && d3d == 0);
}

}  // namespace

DrawState* GetDrawState(void) { return &GGraphics.Draw; }

// Outputs 0,0 for the back buffer and for a full-screen front; a windowed front gives the client
// area's screen position, and a graph gives its first storage part's place in its surface.
void TargetSurfaceOffset(int* x, int* y) {
    *x = *y = 0;
    int screen = GGraphics.Draw.DrawScreen;
    if (screen == kScreenFront) {
        if (IsWindowedMode()) {
            int client[4] = {0, 0, 0, 0};
            GetClientScreenRect(client);
            *x = client[0], *y = client[1];
        }
    } else if (screen != kScreenBack) {
        GraphRecord* g = GetGraphRecord(screen);
        // A graph with no record, no storage or no part record keeps the 0,0 offset.
        ImagePart* p = g && g->StorageCount ? GetImagePartRecord(g->StorageHandles[0]) : nullptr;
        if (p) *x = p->XInSurface, *y = p->YInSurface;
    }
}

void ResetTargetPlace(int maskDrawing) {
    int x = 0, y = 0, w = 0, h = 0;
    // When drawing to a mask the origin stays 0,0; otherwise with offset (100,50) and a 640x480
    // target TargetPlace becomes {100,50,740,530}.
    if (!maskDrawing) TargetSurfaceOffset(&x, &y);
    QueryGraphSize(GGraphics.Draw.DrawScreen, &w, &h);
    GGraphics.Draw.TargetPlace = platform::RECT{x, y, x + w, y + h};
}
bool IsDirect3DUsable() { return GGraphics.Direct3DUsable != 0; }
bool TextUsesDirect3D() { return GGraphics.Draw.Use3DFlag && GGraphics.Direct3DUsable; }
bool PrimitivesUseDirect3D() { return TextUsesDirect3D() && !GScreen.BackBufferInSystemMemory; }

// Each edge is clamped into b on its own axis with no reordering, so a rectangle {-10,-10,-5,-5}
// inside bounds {0,0,100,100} collapses to {0,0,0,0}.
void ClipRectTo(platform::RECT* r, const platform::RECT& b) {
    auto clamp = [](int32_t v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    r->bottom = clamp(r->bottom, b.top, b.bottom);
    r->top = clamp(r->top, b.top, b.bottom);
    r->right = clamp(r->right, b.left, b.right);
    r->left = clamp(r->left, b.left, b.right);
}

// Both arrays hold left, top, right, bottom; either pointer null returns -1.
int ClipRect(int* rect, const int* bounds) {
    if (!rect || !bounds) return -1;
    platform::RECT r{rect[0], rect[1], rect[2], rect[3]};
    ClipRectTo(&r, platform::RECT{bounds[0], bounds[1], bounds[2], bounds[3]});
    rect[0] = r.left, rect[1] = r.top, rect[2] = r.right, rect[3] = r.bottom;
    return 0;
}

int ChangeDrawMode(int mode) {
    DrawState& ds = GGraphics.Draw;
    // While drawing is disabled, or when the mode is unchanged, the back ends are not told and 0
    // is returned.
    if (ds.DrawDisabled || mode == ds.DrawMode) return 0;
    ds.DrawMode = mode;
    TellBackends(&DrawBackend::ApplyDrawMode, mode);
    return 0;
}

int ChangeBlendMode(int mode, int param) {
    DrawState& ds = GGraphics.Draw;
    if (ds.DrawDisabled || (mode == ds.BlendMode && param == ds.BlendParam)) return 0;
    WaitWhileInactive();
    // Mode 7 is passed to the back ends with its raw param but is not stored, so GetBlendMode
    // keeps reporting the previous mode.
    if (mode != 7) {
        ds.BlendMode = mode;
        // A param out of 0..255 is stored clamped and the halves get the clamped value; the
        // early-out compares the raw param, so 300 does not match a stored 255.
        ds.BlendParam = Clamp255(param);
        param = ds.BlendParam;
    }
    TellBackends(&DrawBackend::ApplyBlendMode, mode, param);
    return 0;
}

int ChangeBrightColor(int red, int green, int blue) {
    DrawState& ds = GGraphics.Draw;
    if (ds.DrawDisabled) return 0;
    uint32_t c = ds.BrightColor;
    // The raw channels are compared with the stored ones before clamping.
    if (red == int(c >> 16 & 0xFF) && green == int(c >> 8 & 0xFF) && blue == int(c & 0xFF)) return 0;
    red = Clamp255(red), green = Clamp255(green), blue = Clamp255(blue);
    // The top byte of BrightColor is kept; 300,-5,128 stores 255,0,128 in the low three bytes.
    ds.BrightColor = (c & 0xFF000000u) | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    TellBackends(&DrawBackend::ApplyDrawBright, red, green, blue);
    return 0;
}

int ChangeDrawScreen(int target) {
    DrawState& ds = GGraphics.Draw;
    // Not ready returns -1, checked before the disabled flag, which returns 0.
    if (!GGraphics.Ready) return -1;
    if (ds.DrawDisabled) return 0;
    WaitWhileInactive();
    int savedMaskUse = ds.MaskUse;
    // The mask is switched off while the screen changes; every exit goes through finish, which
    // puts the saved MaskUse back.
    ChangeMaskScreenUse(0);
    auto finish = [&](int result) {
        ChangeMaskScreenUse(savedMaskUse);
        return result;
    };
    // A stale or foreign handle is refused like an empty slot.
    if (target != kScreenFront && target != kScreenBack && !GetGraphRecord(target)) return finish(-1);
    int previous = ds.DrawScreen;
    int previousW = ds.TargetWidth, previousH = ds.TargetHeight;
    // A refused target still returns 0 after the fallback, and TargetWidth, TargetHeight and the
    // draw area are left as they were.
    if (!SelectScreen(target)) {
        // Back to the previous screen once, without recursing; the front
        // buffer when that one is refused too.
        if (!SelectScreen(previous)) SelectScreen(kScreenFront);
        return finish(0);
    }
    int w = 0, h = 0;
    QueryGraphSize(target, &w, &h);
    ds.TargetWidth = w;
    ds.TargetHeight = h;
    // With an unchanged size the current draw area is applied again so the new target's back ends
    // receive it; a new size resets it to the whole target.
    if (w == previousW && h == previousH)
        ChangeDrawArea(ds.DrawArea.left, ds.DrawArea.top, ds.DrawArea.right, ds.DrawArea.bottom);
    else
        ChangeDrawArea(0, 0, w, h);
    return finish(0);
}

int ChangeDrawArea(int x1, int y1, int x2, int y2) {
    DrawState& ds = GGraphics.Draw;
    if (ds.DrawDisabled) return 0;
    WaitWhileInactive();
    int asked[4] = {x1, y1, x2, y2};
    // The window layer receives the coordinates as asked, before any sorting or clamping.
    StoreWindowDrawArea(asked);
    int w = 0, h = 0, minX = 0, minY = 0;
    if (ds.DrawScreen == kScreenFront || ds.DrawScreen == kScreenBack) {
        GetScreenResolution(&w, &h);
        if (ds.DrawScreen == kScreenFront && IsWindowedMode()) {
            int client[4] = {0, 0, 0, 0}, dw = 0, dh = 0, bits = 0;
            GetClientScreenRect(client);
            GetDesktopMode(&dw, &dh, &bits);
            // A windowed front is cut at the desktop's right and bottom edges; a client at x=1500,
            // width 640, on a 1920-wide desktop leaves w = 420.
            if (client[0] + w >= dw) w = dw - client[0];
            if (client[1] + h >= dh) h = dh - client[1];
            // A client that starts off the desktop's left or top keeps that part out of the area;
            // a client at x=-100 gives minX = 100.
            minX = std::max(0, -client[0]);
            minY = std::max(0, -client[1]);
        }
    } else {
        GraphRecord* g = GetGraphRecordBySlot(ds.DrawScreen);
        // An unknown graph slot returns 0 and leaves the previous draw area in place.
        if (!g) return 0;
        w = g->Width;
        h = g->Height;
    }
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    auto clamp = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
    x1 = clamp(x1, minX, w), x2 = clamp(x2, minX, w);
    y1 = clamp(y1, minY, h), y2 = clamp(y2, minY, h);
    ds.DrawArea = platform::RECT{x1, y1, x2, y2};
    // An empty area is stored and flagged, but the back ends are not told and keep their last
    // area.
    if (x1 >= x2 || y1 >= y2) {
        ds.DrawAreaEmpty = 1;
        return 0;
    }
    ds.DrawAreaEmpty = 0;
    TellBackends(&DrawBackend::ApplyDrawArea, x1, y1, x2, y2);
    return 0;
}

int SetDrawTargetPlace(int left, int top, int right, int bottom) {
    // Stored directly, with no check and no back end told; the next ResetTargetPlace replaces it.
    GGraphics.Draw.TargetPlace = platform::RECT{left, top, right, bottom};
    return 0;
}

int ChangeWorldMatrix(const Matrix4* m) {
    return ChangeMatrix(&DrawState::WorldMatrix, &DrawBackend::SetWorldMatrix, m);
}
int ChangeViewMatrix(const Matrix4* m) { return ChangeMatrix(&DrawState::ViewMatrix, &DrawBackend::SetViewMatrix, m); }
int ChangeProjectionMatrix(const Matrix4* m) {
    return ChangeMatrix(&DrawState::ProjectionMatrix, &DrawBackend::SetProjectionMatrix, m);
}
int ChangeLight(int index, const LightParams* light) {
    // A null light returns -1. The light is not kept in the draw state, only handed to the halves;
    // the index is not checked here.
    if (!light) return -1;
    TellBackends(&DrawBackend::SetLight, index, light);
    return 0;
}
int EnableLightIndex(int index, int on) {
    TellBackends(&DrawBackend::EnableLight, index, on);
    return 0;
}
int ChangeDrawMaterial(const MaterialParams* material) {
    if (!material) return -1;
    TellBackends(&DrawBackend::SetMaterial, material);
    return 0;
}
int ChangeCullingFlag(int flag) {
    TellBackends(&DrawBackend::SetCullMode, flag);
    return 0;
}
int ChangeAmbientColor(int color) {
    TellBackends(&DrawBackend::SetAmbientColor, color);
    return 0;
}

int ChangeUse3DFlag(int flag) {
    GGraphics.Draw.Use3DFlag = flag;
    // Direct3DOff follows the flag only while no DirectDraw object exists; flag 0 then sets it.
    if (!GScreen.DirectDrawObject) GScreen.Direct3DOff = flag == 0;
    return 0;
}
int ChangeDrawDisabledFlag(int flag) {
    GGraphics.Draw.DrawDisabled = flag;
    return 0;
}
int ChangeTransparentColor(int red, int green, int blue) {
    // In 8-bit screens the call is ignored; otherwise each channel is masked to its low byte
    // rather than clamped, so 256 stores 0.
    if (GScreen.ScreenBits == 8) return 0;
    GGraphics.Draw.TransColor = uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
    return 0;
}
int GetTransparentColor(int* red, int* green, int* blue) {
    if (GScreen.ScreenBits == 8) return -1;
    uint32_t c = GGraphics.Draw.TransColor;
    if (red) *red = int(c >> 16 & 0xFF);
    if (green) *green = int(c >> 8 & 0xFF);
    if (blue) *blue = int(c & 0xFF);
    return 0;
}
int SetTransColorFromCornerFlag(int flag) {
    GGraphics.TransColorFromCorner = flag;
    return 0;
}

// The comma expression stores the value and returns 0; the Set functions below forward to these.
int StoreNewGraphColorBitDepth(int bits) { return GGraphics.Draw.NewGraphColorBitDepth = bits, 0; }
int StoreNewGraphDrawValidFlag(int flag) { return GGraphics.Draw.NewGraphDrawValid = flag, 0; }
int StoreNewGraphAlphaChFlag(int flag) { return GGraphics.Draw.NewGraphAlphaCh = flag, 0; }
int StoreNewGraphAlphaTestFlag(int flag) { return GGraphics.Draw.NewGraphAlphaTest = flag, 0; }
int StoreNewGraphSystemMemFlag(int flag) { return GGraphics.Draw.NewGraphSystemMem = flag, 0; }
int SetNewGraphColorBitDepth(int bits) { return StoreNewGraphColorBitDepth(bits); }
int GetNewGraphColorBitDepth(void) { return GGraphics.Draw.NewGraphColorBitDepth; }
int QueryNewGraphColorBitDepth(void) { return GGraphics.Draw.NewGraphColorBitDepth; }
int SetNewGraphDrawValidFlag(int flag) { return StoreNewGraphDrawValidFlag(flag); }
int SetNewGraphAlphaChFlag(int flag) { return StoreNewGraphAlphaChFlag(flag); }
int GetNewGraphAlphaChFlag(void) { return GGraphics.Draw.NewGraphAlphaCh; }
int QueryNewGraphAlphaChFlag(void) { return GGraphics.Draw.NewGraphAlphaCh; }
int SetNewGraphAlphaTestFlag(int flag) { return StoreNewGraphAlphaTestFlag(flag); }
int GetNewGraphAlphaTestFlag(void) { return GGraphics.Draw.NewGraphAlphaTest; }
int QueryNewGraphAlphaTestFlag(void) { return GGraphics.Draw.NewGraphAlphaTest; }
int GetNewGraphSystemMemFlag(void) { return GGraphics.Draw.NewGraphSystemMem; }
// The video-memory flag is the inverse of the stored system-memory flag: only flag 1 stores 0, any
// other value stores 1.
int SetNewGraphVideoMemFlag(int flag) { return StoreNewGraphSystemMemFlag(flag == 1 ? 0 : 1); }
int GetNewGraphVideoMemFlag(void) { return GGraphics.Draw.NewGraphSystemMem == 1 ? 0 : 1; }
int ChangeDitherFlag(int flag) { return GGraphics.Draw.DitherFlag = flag, 0; }
int GetDitherFlag(void) { return GGraphics.Draw.DitherFlag; }
// Flag 1 clears DIB24BitFlag; any other value sets it.
int SetDIB16BitUseFlag(int flag) { return GGraphics.DIB24BitFlag = flag == 1 ? 0 : 1, 0; }

int GetBlendMode(int* mode, int* param) {
    if (mode) *mode = GGraphics.Draw.BlendMode;
    if (param) *param = GGraphics.Draw.BlendParam;
    return 0;
}
int GetBrightColor(int* red, int* green, int* blue) {
    uint32_t c = GGraphics.Draw.BrightColor;
    if (red) *red = int(c >> 16 & 0xFF);
    if (green) *green = int(c >> 8 & 0xFF);
    if (blue) *blue = int(c & 0xFF);
    return 0;
}
int GetDrawScreenHandle(void) { return GGraphics.Draw.DrawScreen; }
int GetDrawAreaRect(int* rect) {
    if (!rect) return -1;
    const platform::RECT& a = GGraphics.Draw.DrawArea;
    rect[0] = a.left, rect[1] = a.top, rect[2] = a.right, rect[3] = a.bottom;
    return 0;
}
int GetScreenSizeAndDepth(int* width, int* height, int* bitsPerPixel) {
    // Width and height are passed on unchecked; only bitsPerPixel is null-checked here.
    GetScreenResolution(width, height);
    if (bitsPerPixel) *bitsPerPixel = ScreenBitsOrDefault();
    return 0;
}
int CopyViewMatrix(Matrix4* out) { return out ? (*out = GGraphics.Draw.ViewMatrix, 0) : -1; }
int CopyWorldMatrix(Matrix4* out) { return out ? (*out = GGraphics.Draw.WorldMatrix, 0) : -1; }
int CopyProjectionMatrix(Matrix4* out) { return out ? (*out = GGraphics.Draw.ProjectionMatrix, 0) : -1; }

int CanUseDirect3D(void) {
    // The same test as PrimitivesUseDirect3D, plus a current Direct3D device.
    return GGraphics.Draw.Use3DFlag && GGraphics.Direct3DUsable && !GScreen.BackBufferInSystemMemory &&
                   GetCurrentD3DDevice()
               ? 1
               : 0;
}
int IsMaskScreenUsed(void) { return GGraphics.Draw.MaskUse; }

int SetGraphRestoreHandler(void (*handler)(void)) {
    // A null handler installs RestoreGraphsFromFiles instead of clearing the slot.
    GGraphics.RestoreHandler = handler ? handler : RestoreGraphsFromFiles;
    return 0;
}
int HasGraphRestoreHandler(void) { return GGraphics.RestoreHandler ? 1 : 0; }

ScreenVertex* BuildDrawVertex(ScreenVertex* out, float x, float y, float z, float rhw, int red, int green, int blue,
                              int alpha, float u, float v) {
    if (!out) return nullptr;
    out->x = x, out->y = y, out->z = z, out->rhw = rhw;
    // Channels are shifted without masking, so each must be 0..255 or it spills into the
    // neighbouring byte.
    out->diffuse = uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    out->u = u, out->v = v;
    return out;
}

int MarkGraphsLostAndRestore(void) {
    // Font handles are recreated before the graphs are marked and the restore handler runs.
    RecreateAllFontHandles();
    GraphTable& t = GGraphics.Graphs;
    // The scan stops once liveCount records are marked, so empty slots past the last live graph
    // are not visited.
    for (int i = 0, marked = 0; i < kGraphCapacity && marked < t.liveCount; ++i)
        if (t.slots[i]) t.slots[i]->LostFlag = 1, ++marked;
    if (GGraphics.RestoreHandler) GGraphics.RestoreHandler();
    return 0;
}

int SetupDefaultCamera3D(void) {
    DrawState& ds = GGraphics.Draw;
    int w = ds.TargetWidth, h = ds.TargetHeight;
    Matrix4 m;
    MatrixToIdentity(&m);
    ChangeWorldMatrix(&m);
    // The eye distance d is derived from half the target height, computed in integer arithmetic
    // before the division.
    float d = float((h / 2) / std::tan(0.5235987755982988));
    // The camera sits d in front of the target's centre on negative z and looks along +z; a
    // 640x480 target puts the eye at (320,240,-d).
    Vector3 eye{w * 0.5f, h * 0.5f, -d}, at{w * 0.5f, h * 0.5f, -d + 1.0f}, up{0, 1, 0};
    BuildLookAtViewMatrix(&m, &eye, &at, &up);
    ChangeViewMatrix(&m);
    // Near plane at d*0.1 and far plane at d+1000, both scaled from the eye distance.
    BuildPerspectiveMatrix(&m, 1.0471976f, d * 0.1f, d + 1000.0f);
    ChangeProjectionMatrix(&m);
    MaterialParams material{};
    material.diffuse = material.ambient = material.specular = ColorValue4{1, 1, 1, 1};
    material.power = 50.0f;
    ChangeDrawMaterial(&material);
    // The remaining defaults: white material with power 50, a mid-gray ambient colour, normalised
    // normals and texture address mode 1.
    ChangeAmbientColor(0x808080);
    SetNormalizeNormals(1);
    SetTextureAddressMode(1);
    return 0;
}
