// The screen's operations that speak platform types or serve only the rest
// of graphics/: the display object, its surfaces and clipper, the mode
// change's building blocks and the surface copy. The public screen calls are
// in movra.h; the calls the others make are also in graphics/graphics_hooks.h.
#pragma once
#include <cstdint>

#include "graphics/screen_state.h"
#include "platform/display/display.h"

// Display object and devices.
int CreateDirectDrawObject(platform::DirectDraw** out);
int CreateScreenClipper(platform::DirectDraw* object, platform::Clipper** out, platform::HWND window);
int EnumerateDirectDrawDevices(void);
int SetDisplayDeviceGuid(const platform::GUID* guid);
const DirectDrawDeviceInfo* GetDisplayDeviceInfo(int index);
const ColorFormat* GetScreenColorFormat(void);
const platform::PixelFormat* GetScreenPixelFormat(void);
platform::Surface* GetPrimarySurface(void);
platform::Surface* GetBackSurface(void);
platform::Surface* GetWorkSurface(void);
platform::Surface* GetDrawTargetSurface(void);
int IsWindowFrontTarget(void);
int SetDisplayModeChanged(int flag);
const platform::PixelFormat* GetOverlayPixelFormat(void);
platform::DeviceCaps* GetDriverCaps(platform::DeviceCaps* out);
platform::HDC GetDrawScreenDC(void);
int ReleaseDrawScreenDC(platform::HDC dc);

// Mode change building blocks.
int SetCooperativeAndDisplayMode(platform::DirectDraw* object, int desktopWidth, int desktopHeight, int width,
                                 int height, int bits, int* outBits, uint32_t* outCooperativeFlags, int windowed,
                                 int* modeChanged, platform::HWND window);
int ApplyScreenSettings(void);
int RestoreDesktopDisplayMode(void);
int RestoreLostMainSurfaces(void);
int ClearScreenSurfaces(void);
int ResetFlipCount(void);
int CountFlip(void);

// The one surface-to-surface copy (BltFast or GDI BitBlt, as measured).
int CopySurfaceRect(platform::Surface* dest, platform::Surface* source, int x, int y, const platform::RECT* rect);

// Palette. A palette file's 256 colours as {blue, green, red, 0} records
// (black where the file has none); false when it cannot be read.
bool ReadPaletteFile(const char* name, uint8_t* out1024);
int CreateScreenPalette(void);
int ReleaseScreenPalette(void);
