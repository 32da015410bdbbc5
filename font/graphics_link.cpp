// Stand-in for the graphics core's services until it is linked in: a screen
// of a chosen depth (5-6-5 at 16 bits, X8R8G8B8 at 32, a grey ramp palette
// at 8), memory surfaces and no Direct3D.
#include "font/graphics_link.h"

#include <cstring>

namespace movra::font::link {
namespace {

struct StandIn {
    int bits = 16;
    int width = 640, height = 480;
    bool disabled = false;
    bool directDraw = true;
    uint32_t bright = 0xFFFFFFFFu;
    ColorFormat format{};
} g;

ColorFormat MakeFormat(int bits) {
    ColorFormat f{};
    f.BitsPerPixel = uint8_t(bits);
    f.BytesPerPixel = uint8_t(bits / 8);
    if (bits == 16) {
        f.RedWidth = 5; f.GreenWidth = 6; f.BlueWidth = 5;
        f.RedShift = 11; f.GreenShift = 5; f.BlueShift = 0;
        f.RedMask = 0xF800; f.GreenMask = 0x07E0; f.BlueMask = 0x001F;
    } else if (bits == 32) {
        f.RedWidth = f.GreenWidth = f.BlueWidth = 8;
        f.RedShift = 16; f.GreenShift = 8; f.BlueShift = 0;
        f.RedMask = 0xFF0000; f.GreenMask = 0xFF00; f.BlueMask = 0xFF;
    }
    return f;
}

int Expand(uint32_t v, uint32_t mask, int shift, int width) {
    if (width == 0) return 0;
    return int(((v & mask) >> shift) * 255 / ((1u << width) - 1));
}

}  // namespace

bool DrawingDisabled() { return g.disabled; }
bool HaveDirectDraw() { return g.directDraw; }
int ScreenBits() { return g.bits; }
const ColorFormat* ScreenFormat() {
    if (g.format.BitsPerPixel != g.bits) g.format = MakeFormat(g.bits);
    return &g.format;
}
void ScreenSize(int* width, int* height) {
    if (width) *width = g.width;
    if (height) *height = g.height;
}

void ScreenColorToRgb(int color, int* r, int* g_, int* b) {
    if (g.bits == 8) {
        *r = *g_ = *b = color & 0xFF;
        return;
    }
    const ColorFormat* f = ScreenFormat();
    *r = Expand(uint32_t(color), f->RedMask, f->RedShift, f->RedWidth);
    *g_ = Expand(uint32_t(color), f->GreenMask, f->GreenShift, f->GreenWidth);
    *b = Expand(uint32_t(color), f->BlueMask, f->BlueShift, f->BlueWidth);
}

int RgbToScreenColor(int r, int g_, int b) {
    if (g.bits == 8) return (r * 77 + g_ * 150 + b * 29) >> 8;
    const ColorFormat* f = ScreenFormat();
    auto put = [](int v, int shift, int width) { return uint32_t(v >> (8 - width)) << shift; };
    return int(put(r, f->RedShift, f->RedWidth) | put(g_, f->GreenShift, f->GreenWidth) |
               put(b, f->BlueShift, f->BlueWidth));
}

uint32_t BrightColor() { return g.bright; }
void SetBrightColor(uint32_t color) { g.bright = color; }

bool Use3DFlag() { return false; }
bool Direct3DUsable() { return false; }
bool BackBufferInSystemMemory() { return false; }
bool TextureColorFormat(int, int, ColorFormat*) { return false; }

bool LockSurface(void* surface, uint8_t** pixels, int* pitch) {
    if (!surface) return false;
    auto* s = static_cast<MemorySurface*>(surface);
    *pixels = s->pixels;
    *pitch = s->pitch;
    return s->pixels != nullptr;
}
void UnlockSurface(void*) {}

int CreateDrawingPart(int, int, int, int, int* deletedFlag) {
    if (deletedFlag) *deletedFlag = 0;
    return 0x28000000;  // an image-part handle in form only
}
void DeleteDrawingPart(int) {}

int CreateTextureGraph(int, int, int, int*) { return -1; }
void DeleteTextureGraph(int) {}
int CopyImageToTextureGraph(const GraphImage*, int, int, int, int, int, int, int) { return -1; }
int DrawTextureGraphPart(int, int, int, int, int, int, int, int) { return -1; }

void SetStandInScreen(int bits, int width, int height) {
    g.bits = bits;
    g.width = width;
    g.height = height;
    g.format = MakeFormat(bits);
}
void SetStandInDrawingDisabled(bool disabled) { g.disabled = disabled; }
void SetStandInDirectDraw(bool present) { g.directDraw = present; }

}  // namespace movra::font::link
