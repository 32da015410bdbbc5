// Stand-ins for the parts of the graphics core that are not built yet: a
// draw state that knows only the two screens (front -4, back -2) and their
// whole area, screen locks, no graphs, image parts, masks or DIB pictures.
#include <cstring>

#include "core/subsystem_hooks.h"
#include "graphics/draw_state.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"

namespace {

DrawState g;

platform::Surface* ScreenSurface(int screen) {
    switch (screen) {
        case -4: return GScreen.PrimarySurface;
        case -2: return GScreen.BackSurface;
        case -3: return GScreen.WorkSurface1;
        default: return nullptr;
    }
}

}  // namespace

int FreeMaskScreenBuffers(void) { return 0; }
int RebuildMaskScreen(void) { return 0; }
int G_DDraw_SelectDrawTarget(int screen) {
    platform::Surface* s = ScreenSurface(screen);
    if (!s || screen == -3) return -1;
    GScreen.TargetSurface = s;
    g.TargetPlace = platform::RECT{0, 0, 0, 0};
    if (screen == -4 && IsWindowedMode()) {
        int r[4] = {0, 0, 0, 0};
        GetClientScreenRect(r);
        g.TargetPlace = platform::RECT{r[0], r[1], r[2], r[3]};
    }
    return 0;
}
int GetDrawScreenHandle(void) { return g.DrawScreen; }
int ClearDrawTargets(void) {
    if (!GScreen.TargetSurface || g.DrawDisabled) return 0;
    const platform::RECT& a = g.DrawArea;
    platform::RECT r{a.left + g.TargetPlace.left, a.top + g.TargetPlace.top, a.right + g.TargetPlace.left,
                     a.bottom + g.TargetPlace.top};
    platform::BltFx fx{0};
    GScreen.TargetSurface->Blt(&r, nullptr, nullptr, platform::DDBLT_COLORFILL | platform::DDBLT_WAIT, &fx);
    return 0;
}
int MarkGraphsLostAndRestore(void) { return 0; }
int GetScreenSizeAndDepth(int* width, int* height, int* bitsPerPixel) {
    // In a window the front screen covers the desktop.
    if (IsWindowedMode()) {
        GetDesktopMode(width, height, bitsPerPixel);
        return 0;
    }
    if (width) *width = ScreenWidthOrDefault();
    if (height) *height = ScreenHeightOrDefault();
    if (bitsPerPixel) *bitsPerPixel = ScreenBitsOrDefault();
    return 0;
}
int SetGraphRestoreHandler(void (*)(void)) { return 0; }
int ChangeDrawArea(int x1, int y1, int x2, int y2) {
    g.DrawArea = platform::RECT{x1, y1, x2, y2};
    return 0;
}
int ChangeMaskScreenUse(int) { return -1; }
int IsMaskScreenUsed(void) { return 0; }
int SetDrawTargetPlace(int left, int top, int, int) {
    g.TargetPlace.left = left, g.TargetPlace.top = top;
    return 0;
}
int PaintDIBGraphToWindow(void*, platform::HWND, int, int) { return -1; }

DrawState* GetDrawState(void) { return &g; }
int DeleteAllGraphHandles(int) { return 0; }
int StartUpGraphics(void) {
    g = DrawState{};
    g.DrawScreen = -4;
    g.BrightColor = 0xFFFFFFFFu;
    g.TargetWidth = ScreenWidthOrDefault();
    g.TargetHeight = ScreenHeightOrDefault();
    g.DrawArea = platform::RECT{0, 0, g.TargetWidth, g.TargetHeight};
    G_DDraw_SelectDrawTarget(-4);
    return 0;
}
int ShutDownGraphics(void) { return 0; }
int DeleteAllImageParts(void) { return GScreen.DirectDrawObject ? 0 : -1; }
int ChangeDrawScreen(int screen) {
    if (g.DrawDisabled) return 0;
    if (screen != -4 && screen != -2) return -1;
    g.DrawScreen = screen;
    G_DDraw_SelectDrawTarget(screen);
    ChangeDrawArea(0, 0, ScreenWidthOrDefault(), ScreenHeightOrDefault());
    return 0;
}
void WaitWhileInactive(void) {}
int LockGraphPixels(int graph, int* pitch, void** pixels) {
    platform::Surface* s = ScreenSurface(graph);
    if (!s) return -1;
    platform::SurfaceDesc d{};
    if (s->Lock(nullptr, &d, platform::DDLOCK_WAIT, nullptr) != platform::DD_OK) return -1;
    ++GScreen.ScreenLockCount;
    g.DrawDisabled = 1;
    if (pitch) *pitch = d.pitch;
    if (pixels) *pixels = d.surface;
    return 0;
}
int UnlockGraphPixels(int graph) {
    platform::Surface* s = ScreenSurface(graph);
    if (!s || s->Unlock(nullptr) != platform::DD_OK) return -1;
    if (GScreen.ScreenLockCount > 0) --GScreen.ScreenLockCount;
    g.DrawDisabled = GScreen.ScreenLockCount > 0;
    return 0;
}
int GetDrawAreaRect(int* rect) {
    if (rect) rect[0] = g.DrawArea.left, rect[1] = g.DrawArea.top, rect[2] = g.DrawArea.right, rect[3] = g.DrawArea.bottom;
    return 0;
}
int GetBlendMode(int* mode, int* parameter) {
    if (mode) *mode = g.BlendMode;
    if (parameter) *parameter = g.BlendParam;
    return 0;
}
int ChangeBlendMode(int mode, int parameter) {
    g.BlendMode = mode, g.BlendParam = parameter;
    return 0;
}
int GetGraphBackEnd(int) { return -1; }
int IsImagePartInSystemMemory(int) { return -1; }
int ReleaseAllSurfaceDataSurfaces(void) { return 0; }
int RecreateAllSurfaceDataSurfaces(void) { return 0; }
