// DrawState: the one block of drawing state that every drawer reads (both
// back-end halves get its address in slot 0), and the manager block that
// holds it together with the graph, surface-data and mask tables.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/rect.h"

struct DrawState {
    int DrawScreen;  // -4 front buffer, -2 back buffer, or a graph handle
    int TargetInVideoMemory;
    platform::RECT TargetPlace;  // left/top: offset of drawing on the target surface
    platform::RECT DrawArea;     // right and bottom exclusive, inside the target
    int TargetWidth, TargetHeight;
    int DrawMode;
    int BlendMode;
    int BlendParam;
    uint32_t BrightColor;  // 0xFFRRGGBB; all ones = white = no modulation
    int MaskUse;
    int MaskSurfaceInVideoMemory;
    int NewGraphColorBitDepth;
    int Use3DFlag;
    int NewGraphDrawValid;
    int NewGraphAlphaCh;
    int NewGraphAlphaTest;
    int NewGraphSystemMem;
    uint32_t TransColor;  // 0x00RRGGBB
    int DitherFlag;
    int DrawDisabled;
    int DrawAreaEmpty;
    Matrix4 ViewMatrix;
    Matrix4 WorldMatrix;
    Matrix4 ProjectionMatrix;
};

// Draw-screen values that name screen surfaces.
constexpr int kScreenFront = -4;
constexpr int kScreenWork = -3;
constexpr int kScreenBack = -2;
constexpr int kNoGraph = -5;

DrawState* GetDrawState(void);
// Where the draw screen's origin lies on the surface drawing reaches when it
// goes to the target itself: the client area of a window for the front
// buffer, a derived graph's place in its parent's surface, else (0, 0).
void TargetSurfaceOffset(int* x, int* y);
// TargetPlace for drawing into the target itself (maskDrawing 0) or into the
// screen-sized mask surface (1).
void ResetTargetPlace(int maskDrawing);
// Clamps each edge of r into bounds (right and bottom exclusive).
void ClipRectTo(platform::RECT* r, const platform::RECT& bounds);
// Direct3D half chosen for primitives (with the system-memory test) or for
// strings and arrays (without it).
bool PrimitivesUseDirect3D();
bool TextUsesDirect3D();
bool IsDirect3DUsable();
