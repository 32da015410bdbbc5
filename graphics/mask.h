// Masks: the one-byte-per-pixel mask screen with its off-screen surface,
// mask handles (kind 8, 512 slots), and the hooks that bracket every draw
// while mask use is on.
#pragma once
#include <cstdint>

#include "core/handle_table.h"
#include "platform/display/display.h"

struct MaskRecord {
    int CheckId;
    uint8_t* Bytes;
    int Pitch;
    int Width;
    int Height;
    int Used;
    int Ready;
};
constexpr int kMaskKind = 8;
constexpr int kMaskCapacity = 512;
using MaskTable = movra::HandleTable<MaskRecord, kMaskKind, kMaskCapacity>;

struct MaskScreen {
    platform::Surface* Surface;
    uint8_t* Buffer;
    int Pitch;
    int Open;
    uint32_t ColorKey;
    int Invert;
};

platform::Surface* GetMaskSurface(void);
int SaveMaskTargetRect(int x1, int y1, int x2, int y2, platform::Surface* target);
int ApplyMaskToTarget(int x1, int y1, int x2, int y2, platform::Surface* target);
int IsMaskScreenUsed(void);
