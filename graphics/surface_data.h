// SurfaceData: the reference-counted owner of one display surface with its
// creation format, Z buffer, alpha plane, colour key and nested lock. Image
// parts and texture pieces hold handles (kind 7) of these records.
#pragma once
#include <cstdint>

#include "core/handle_table.h"
#include "platform/display/display.h"

// How a surface is made; the same six bytes stand in every GraphRecord, the
// first being the graph's back-end byte.
struct SurfaceCreateFormat {
    uint8_t TextureFlag;
    uint8_t AlphaChFlag;
    uint8_t DrawValid;
    uint8_t SystemMemFlag;
    uint8_t AlphaTestFlag;
    uint8_t ColorBitDepth;
};

struct SurfaceData {
    int CheckId;
    int* DeletedFlag;
    SurfaceCreateFormat Format;
    uint8_t TextureFormatIndex;
    uint8_t ZBufferFlag;
    platform::Surface* Surface;
    platform::Surface* ZSurface;
    uint8_t* AlphaPlane;
    int AlphaPitch;
    uint32_t ColorKey;  // 0x00RRGGBB
    uint16_t Width, Height;
    uint16_t RefCount;
    int LockPitch;
    void* LockPointer;
    int LockCount;
};

constexpr int kSurfaceDataKind = 7;
constexpr int kSurfaceDataCapacity = 12000;
using SurfaceDataTable = movra::HandleTable<SurfaceData, kSurfaceDataKind, kSurfaceDataCapacity>;

int AddSurfaceData(int refCount, int width, int height, uint32_t colorKey, const SurfaceCreateFormat* format);
int DeleteSurfaceData(int handle);
int SetSurfaceDataDeletedFlag(int handle, int* flag);
int AddSurfaceDataRef(int handle);
int ReleaseSurfaceDataRef(int handle);
SurfaceData* GetSurfaceData(int handle);
int CreateSurfaceDataSurface(int handle);
int SetSurfaceDataZBuffer(int handle, int flag);
int ReleaseSurfaceDataSurface(int handle);
int ApplySurfaceDataColorKey(int handle);
int RestoreSurfaceDataIfLost(int handle);
int LockSurfaceData(int handle, int* pitch, void** pointer);
int UnlockSurfaceData(int handle);
int FillSurfaceDataColor(int handle, int r, int g, int b, int a);
// Releases every record's surface or makes them again (screen re-creation).
int ReleaseAllSurfaceDataSurfaces(void);
int RecreateAllSurfaceDataSurfaces(void);
int CountSurfaceData(void);
