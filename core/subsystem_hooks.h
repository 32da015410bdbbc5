// The calls the library core makes into the other subsystems, and the calls
// those subsystems make into each other across the start-up, shutdown, pump
// and window procedure. Each is built for real by its subsystem; until then a
// stand-in in core/absent/<subsystem>.cpp answers as a subsystem that is not
// running. Whoever builds a function for real removes its stand-in in the
// same change (and may give a declaration here its own types).
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/window/window.h"

// ---- graphics core (graphics/) --------------------------------------------
int StartUpDirectDraw(void);
int ShutDownDirectDraw(void);
int GetScreenResolution(int* width, int* height);  // 640 x 480 until set
void* GetDirectDrawObject(void);                    // null when none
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
int GetGraphBackEnd(int graph);              // 0 DirectDraw, 1 Direct3D, -1 not a graph
int DeleteAllImageParts(void);
int IsImagePartInSystemMemory(int part);     // -1 not a part

// ---- fonts (font/) ----------------------------------------------------------
// Declared in movra.h (Fonts and text) and built in font/. Graphics
// start-up puts the default font's type, size, thickness and charset back to
// their start values (the face stays) before it starts the fonts.
int ResetDefaultFontSettings(void);

// ---- input (input/) ----------------------------------------------------------
int StartUpDirectInput(void);
int ShutDownDirectInput(void);
int StartUpCharCodeBuffer(void);
int PushCharCode(int code);
int IsCharCodeBufferFull(void);
int HandleImeMessage(platform::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
int SetF10DownFlag(void);
int ClearF10DownFlag(void);
int SetF12DownFlag(void);
int ClearF12DownFlag(void);
int TestAnyInputDown(void);
int RemoveAllKeyStringInputs(void);
int UpdateActiveKeyStringInput(void);

// ---- sound and MIDI (sound/) ---------------------------------------------------
int StartUpDirectSound(void);
int ShutDownDirectSound(void);
int RefillAllStreamSounds(void);

// ---- Direct3D back end (graphics/direct3d/) ---------------------------------------
int StartUpDirect3D(void);
int ShutDownDirect3D(void);
int ReleaseDirect3DObject(void);
int AcquireDirect3DObject(void);
int FlushVertexBatch(void);
int EndCurrentScene(void);
int CreateD3DZBuffer(void);
int ReleaseD3DZBuffer(void);
void* GetCurrentD3DDevice(void);
int SetNormalizeNormals(int flag);
int SetTextureAddressMode(int mode);
// Texture and Z-buffer formats chosen at Direct3D start-up (null while
// Direct3D has not chosen them; the Z format has a 16-bit default).
namespace platform {
struct PixelFormat;
}
const platform::PixelFormat* GetTexturePixelFormatByIndex(int index);
const ColorFormat* GetTextureColorFormatByIndex(int index);
const platform::PixelFormat* GetZBufferPixelFormat(void);

// ---- media (media/) --------------------------------------------------------------
// What the graphics core reads and writes of a movie's record.
namespace platform {
class Surface;
}
struct MovieHandleRecord {
    int SurfaceType;  // 1 frames on a hardware overlay, 2 on a 32-bit sample surface of its own, 0 none
    int VideoWidth, VideoHeight;
    platform::Surface* Surfaces[2];    // the overlay or sample surface first, then the second
    platform::Surface* SampleSurface;  // the surface frames are copied from
    ColorFormat SampleFormat;
};
int PauseAllGraphMovies(void);
int ResumeAllGraphMovies(void);
int ReleaseAllMovieSurfaces(void);
int ReopenAllMovies(void);
int OpenMovieToGraph(const char* file, int* width, int* height, int surfaceType);
int CloseMovieOfGraph(int graph);
int UpdateMovieFrameOfGraph(int graph);
MovieHandleRecord* GetMovieHandleRecord(int movie);

// ---- models (model/) -----------------------------------------------------------
int ShutDownModelSystem(void);

// ---- network and HTTP (network/) -------------------------------------------------
int ClearHttpState(void);
int ShutDownHttp(void);
int ShutDownNetWork(void);
int PumpNetWorkWindow(int flag);
int StepAllHttp(void);
intptr_t OnNetWorkSelectEvent(platform::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

// The debug console's start-up and shutdown, the music-file player's hooks
// and StopMidiMusic / HandleMidiMciNotify are declared in movra.h.
