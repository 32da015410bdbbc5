// What the graphics core (graphics/) lets the other subsystems call beyond
// movra.h: its start-up and shutdown, the screen's surfaces around mode
// changes and surface loss, and the graph tables' answers to the screen.
// Called by the core (start-up, window procedure), fonts, sound and media.
#pragma once
#include "platform/window/window.h"

int StartUpDirectDraw(void);
int ShutDownDirectDraw(void);
int GetScreenResolution(int* width, int* height);  // 640 x 480 until set
void* GetDirectDrawObject(void);                   // null when none
int IsFlipToGdiMode(void);
int IsDisplayModeChanged(void);
int FreeMaskScreenBuffers(void);
int RebuildMaskScreen(void);
int DestroyMainSurfaces(void);
int ReleaseDirectDrawObject(void);
int RecreateDirectDrawObject(void);
int CreateMainSurfaces(void);
int RecreatePaletteKeepEntries(void);
int G_DDraw_SelectDrawTarget(int screen);
int GetDrawScreenHandle(void);
int ClearDrawTargets(void);
int PresentScreen(void);
int MarkGraphsLostAndRestore(void);
// The default graph-restore handler: reloads graphs from their files.
void RestoreGraphsFromFiles(void);
// Graphs loaded from files and derived graphs: LoadFileIntoGraph and
// DeriveGraph (movra.h).
int GetScreenSizeAndDepth(int* width, int* height, int* bitsPerPixel);
int ChangeScreenMode(int width, int height, int bitsPerPixel, int force, int refreshRate);
int SetPresentWaitVBlank(int flag);
int SetGraphRestoreHandler(void (*handler)(void));
int ChangeDrawArea(int x1, int y1, int x2, int y2);
int ChangeMaskScreenUse(int flag);
int IsMaskScreenUsed(void);  // MaskUse of the draw state
// The target place of the draw state (the client rectangle on the desktop
// while drawing goes straight to a window's primary surface).
int SetDrawTargetPlace(int left, int top, int right, int bottom);
// A picture file as a device-independent bitmap, its pixels and its
// release: CreateDIBGraphFromFile, GetDIBGraphBits, DeleteDIBGraph (movra.h).
// Draws a device-independent bitmap into a window's client area at (x, y).
int PaintDIBGraphToWindow(void* bitmap, platform::HWND window, int x, int y);
// What the screen (graphics/screen_*) asks of the graph tables around mode
// changes and surface loss, beyond the public calls of movra.h.
int GetGraphBackEnd(int graph);  // 0 DirectDraw, 1 Direct3D, -1 not a graph
int DeleteAllImageParts(void);
int IsImagePartInSystemMemory(int part);  // -1 not a part
// What the movie player (media/) asks of the graphics core: the graph a
// movie plays into, the frame copy into it, and the screen's formats.
struct MovieFrameSource;
struct ColorFormat;
namespace platform {
struct PixelFormat;
class Surface;
}  // namespace platform
int GetGraphMovieHandle(int graph);  // -1 none, -2 not a graph
int SetGraphMovieHandle(int graph, int movie);
// The graphs holding a movie, in slot order: their count (at most `capacity` written).
int ListMovieGraphs(int* graphs, int capacity);
// The frame of the movie's sample surface into the graph's storage (the
// Direct3D back end's textures or the software image part); skipped while
// the graph's surface is lost. 0, or -1 when skipped or not a graph.
int CopyMovieFrameToGraph(MovieFrameSource* movie, int graph);
const platform::PixelFormat* GetOverlayPixelFormat(void);
const platform::PixelFormat* GetScreenPixelFormat(void);
platform::Surface* GetPrimarySurface(void);
int ColorFormatFromPixelFormat(const platform::PixelFormat* pixelFormat, ColorFormat* out);
// The icon reader the window system is handed (platform::SetIconImageReader):
// an icon file's largest picture up to 256 x 256, as 32-bit pixels.
bool ReadIconImage(const void* data, size_t size, platform::IconImage* out);
