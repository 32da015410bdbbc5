// What the fonts use of the graphics core, in one place: screen format and
// colour conversion, the draw state's bright colour and disabled flag,
// surfaces to lock, the screen-sized drawing part and the texture cache's
// graph. Every call goes to the graphics core (graphics/); surfaces are the
// display's surfaces (platform::Surface), passed as void* through the string
// routine.
#pragma once
#include <cstdint>

#include "movra.h"

namespace movra::font::link {

bool DrawingDisabled();
bool HaveDirectDraw();
int ScreenBits();  // 8, 16 or 32
const ColorFormat* ScreenFormat();
void ScreenSize(int* width, int* height);
void ScreenColorToRgb(int color, int* r, int* g, int* b);
int RgbToScreenColor(int r, int g, int b);

uint32_t BrightColor();
void SetBrightColor(uint32_t color);

// Inputs of the texture-cache choice.
bool Use3DFlag();
bool Direct3DUsable();
bool BackBufferInSystemMemory();
// The texture format the Direct3D back end makes a texture of these flags
// in; null while it has none, so the font keeps a DIB cache.
const ColorFormat* GetTextureColorFormat(int alphaChannel, int alphaTest, int bits32, int drawValid);

// Software target: pixels, pitch and size of a display surface, kept until
// unlocked.
bool LockSurface(void* surface, uint8_t** pixels, int* pitch, int* width, int* height);
void UnlockSurface(void* surface);

// The screen-sized drawing part of a DIB font: -1 when it cannot be made.
// `deletedFlag` is set to 1 when the graphics core deletes the part.
int CreateDrawingPart(int width, int height, int alphaChannel, int bits, int* deletedFlag);
void DeleteDrawingPart(int part);

// The texture graph of a texture cache; -1 when it cannot be made.
int CreateTextureGraph(int width, int height, int antiAliased, int* deletedFlag);
void DeleteTextureGraph(int graph);
int CopyImageToTextureGraph(const GraphImage* image, int srcX, int srcY, int width, int height, int destX, int destY,
                            int graph);
int DrawTextureGraphPart(int x, int y, int srcX, int srcY, int width, int height, int graph, int transparent);

// The DirectDraw half's string slot: the draw target and draw state.
bool SoftwareTargetOff();
void FlushAndEndScene();    // pending Direct3D work done before surfaces are touched
void* TextTargetSurface();  // the mask surface while mask use is on, else the draw target
int BlendMode();
void TargetPlace(int* left, int* top);
void GetDrawArea(int* left, int* top, int* right, int* bottom);
void SetDrawArea(int left, int top, int right, int bottom);
// The drawing part's surface, alpha plane and pitch; false for a bad part.
bool DrawingPartPixels(int part, void** surface, uint8_t** alpha, int* alphaPitch);
void SetDrawingPartColorKey(int part, uint32_t key);  // 0x00RRGGBB, the surface data's colour key
void FillDrawingPart(int part, int left, int top, int right, int bottom, uint32_t color);  // screen value
int DrawDrawingPart(int x, int y, int part, int transparent);
int DrawFontTextDirect3D(int x, int y, const char* text, int color, int font, int edgeColor, int vertical);

}  // namespace movra::font::link
