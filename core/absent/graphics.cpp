// Stand-ins for the graphics core while it is not built: no DirectDraw
// object, a 640 x 480 screen, nothing to draw, restore or present.
#include "core/subsystem_hooks.h"

int StartUpDirectDraw(void) { return 0; }
int ShutDownDirectDraw(void) { return 0; }
int GetScreenResolution(int* width, int* height) {
    if (width) *width = 640;
    if (height) *height = 480;
    return 0;
}
void* GetDirectDrawObject(void) { return nullptr; }
int IsFlipToGdiMode(void) { return 0; }
int IsDisplayModeChanged(void) { return 0; }
int FreeMaskScreenBuffers(void) { return 0; }
int RebuildMaskScreen(void) { return 0; }
int DestroyMainSurfaces(void) { return -1; }
int ReleaseDirectDrawObject(void) { return 0; }
int RecreateDirectDrawObject(void) { return 0; }
int CreateMainSurfaces(void) { return 0; }
int RecreatePaletteKeepEntries(void) { return 0; }
int G_DDraw_SelectDrawTarget(int) { return -1; }
int GetDrawScreenHandle(void) { return -4; }
int ClearDrawTargets(void) { return 0; }
int PresentScreen(void) { return 0; }
int MarkGraphsLostAndRestore(void) { return 0; }
int GetScreenSizeAndDepth(int* width, int* height, int* bitsPerPixel) {
    // In a window the front screen covers the desktop.
    if (IsWindowedMode()) {
        GetDesktopMode(width, height, bitsPerPixel);
        return 0;
    }
    if (width) *width = 640;
    if (height) *height = 480;
    if (bitsPerPixel) *bitsPerPixel = 16;
    return 0;
}
int ChangeScreenMode(int, int, int, int, int) { return 0; }
int SetPresentWaitVBlank(int) { return 0; }
int SetGraphRestoreHandler(void (*)(void)) { return 0; }
int ChangeDrawArea(int, int, int, int) { return 0; }
int ChangeMaskScreenUse(int) { return -1; }
int IsMaskScreenUsed(void) { return 0; }
int SetDrawTargetPlace(int, int, int, int) { return 0; }
void* CreateDIBGraphFromFile(const char*, int, const ColorFormat*) { return nullptr; }
int GetDIBGraphBits(void*, int*, int*, void**, int*) { return -1; }
int DeleteDIBGraph(void*) { return 0; }
int PaintDIBGraphToWindow(void*, platform::HWND, int, int) { return -1; }
