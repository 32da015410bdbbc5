// ScreenState: the one record of the screen (display object, main and work
// surfaces, clipper, palette, size, depth, colour format, presenting options,
// current draw target), and BlendMulTable, read by every drawer.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/display/display.h"

struct DrawState;

struct ScreenLockRecord {
    uint8_t Locked;
    int Pitch;
    void* Bits;
};

struct DirectDrawDeviceInfo {
    platform::GUID DeviceGuid;
    char DriverName[512];
    char Description[512];
    uint32_t VideoMemory;
    uint32_t Has3D;
    uint32_t Valid;
};

struct ScreenState {
    const platform::GUID* DisplayDeviceGuid;
    platform::DirectDraw* DirectDrawObject;
    platform::Surface* PrimarySurface;
    platform::Surface* BackSurface;
    platform::Surface* WorkSurface1;
    platform::Surface* WorkSurface2;
    uint32_t CooperativeFlags;
    ScreenLockRecord ScreenLocks[3];  // -4, -2, -3
    ColorFormat ScreenColorFormat;
    platform::PixelFormat ScreenPixelFormat;
    int ScreenWidth, ScreenHeight, ScreenBits;
    platform::PaletteEntry PaletteEntries[256];
    platform::Palette* Palette;
    int PresentWaitVBlank;
    int Direct3DOff;
    int EndSceneBeforeLock;
    DrawState* DrawStateBlock;
    platform::Surface* TargetSurface;
    int ScreenLockCount;
    int DisplayModeChanged;
    int BackBufferInSystemMemory;
    platform::Clipper* Clipper;
    int FlipToGdiMode;
    int OverlayFormatIndex;
    platform::DeviceCaps DriverCaps;
    uint8_t SoftwareTargetOff;
    int RefreshRate;
    uint8_t DirectDrawReady;
    int MultiThreadCooperative;
    int SurfaceCopyMethod;
    uint64_t PresentCount;
    DirectDrawDeviceInfo DisplayDevices[10];
    int DisplayDeviceCount;
};

extern ScreenState GScreen;
// BlendMulTable[a][v] = (a * v) >> 8, filled at display start-up.
extern int32_t BlendMulTable[256][256];

// The screen size and depth with the 640 x 480 x 16 defaults for unset values.
inline int ScreenWidthOrDefault() { return GScreen.ScreenWidth ? GScreen.ScreenWidth : 640; }
inline int ScreenHeightOrDefault() { return GScreen.ScreenHeight ? GScreen.ScreenHeight : 480; }
inline int ScreenBitsOrDefault() { return GScreen.ScreenBits ? GScreen.ScreenBits : 16; }
