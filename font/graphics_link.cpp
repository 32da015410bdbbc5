// Stand-in for the graphics core's services until it is linked in: a screen
// of a chosen depth (5-6-5 at 16 bits, X8R8G8B8 at 32, a grey ramp palette
// at 8), memory surfaces and no Direct3D.
#include "font/graphics_link.h"

#include <algorithm>

#include "font/font_cache.h"

#include <cstring>
#include <vector>

namespace movra::font::link {
namespace {

struct StandIn {
    int bits = 16;
    int width = 640, height = 480;
    bool disabled = false;
    bool directDraw = true;
    uint32_t bright = 0xFFFFFFFFu;
    ColorFormat format{};
    int blend = 0;
    int area[4] = {0, 0, 640, 480};
    std::vector<uint8_t> target;  // the draw target
    MemorySurface targetSurface{};
    std::vector<uint8_t> part, partAlpha;  // the drawing part of every font
    MemorySurface partSurface{};
    uint32_t partKey = 0;
} g;

void SizeSurfaces() {
    int bytes = g.bits / 8;
    g.target.assign(size_t(g.width) * g.height * bytes, 0);
    g.targetSurface = {g.target.data(), g.width * bytes};
    g.part.assign(size_t(g.width) * g.height * bytes, 0);
    g.partAlpha.assign(size_t(g.width) * g.height, 0);
    g.partSurface = {g.part.data(), g.width * bytes};
}

uint32_t ReadPixel(const uint8_t* row, int x, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, row + size_t(x) * bytes, size_t(bytes));
    return v;
}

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
    g.blend = 0;
    g.area[0] = g.area[1] = 0;
    g.area[2] = width;
    g.area[3] = height;
    SizeSurfaces();
}
void SetStandInBlendMode(int mode) { g.blend = mode; }
void SetStandInDrawArea(int left, int top, int right, int bottom) { SetDrawArea(left, top, right, bottom); }
uint8_t* StandInTargetPixels(int* pitch) {
    if (g.target.empty()) SizeSurfaces();
    if (pitch) *pitch = g.targetSurface.pitch;
    return g.target.data();
}

bool SoftwareTargetOff() { return false; }
void FlushAndEndScene() {}
void* TextTargetSurface() {
    if (g.target.empty()) SizeSurfaces();
    return &g.targetSurface;
}
int BlendMode() { return g.blend; }
void TargetPlace(int* left, int* top) { *left = *top = 0; }
void GetDrawArea(int* left, int* top, int* right, int* bottom) {
    *left = g.area[0]; *top = g.area[1]; *right = g.area[2]; *bottom = g.area[3];
}
void SetDrawArea(int left, int top, int right, int bottom) {
    g.area[0] = left; g.area[1] = top; g.area[2] = right; g.area[3] = bottom;
}
bool DrawingPartPixels(int part, void** surface, uint8_t** alpha, int* alphaPitch) {
    if (part == -1) return false;
    if (g.part.empty()) SizeSurfaces();
    *surface = &g.partSurface;
    *alpha = g.partAlpha.data();
    *alphaPitch = g.width;
    return true;
}
void SetDrawingPartColorKey(int, uint32_t key) {
    g.partKey = g.bits == 8 ? key : uint32_t(RgbToScreenColor(int(key >> 16 & 0xFF), int(key >> 8 & 0xFF), int(key & 0xFF)));
}
void FillDrawingPart(int, int left, int top, int right, int bottom, uint32_t color) {
    int bytes = g.bits / 8;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            std::memcpy(g.part.data() + size_t(y) * g.partSurface.pitch + size_t(x) * bytes, &color, size_t(bytes));
            g.partAlpha[size_t(y) * g.width + x] = 0;
        }
}
// Copies the part into the target inside the draw area: key-coloured pixels
// are left out when transparent, alpha blends where the part has coverage.
int DrawDrawingPart(int x, int y, int, int transparent) {
    int bytes = g.bits / 8;
    for (int ty = std::max(g.area[1], y); ty < g.area[3]; ++ty)
        for (int tx = std::max(g.area[0], x); tx < g.area[2]; ++tx) {
            int sx = tx - x, sy = ty - y;
            if (sx >= g.width || sy >= g.height) continue;
            uint32_t v = ReadPixel(g.part.data() + size_t(sy) * g.partSurface.pitch, sx, bytes);
            if (transparent && v == g.partKey) continue;
            uint8_t* dst = g.target.data() + size_t(ty) * g.targetSurface.pitch + size_t(tx) * bytes;
            int a = g.partAlpha[size_t(sy) * g.width + sx];
            if (bytes == 4 && a > 0 && a < 255) {
                uint32_t d = ReadPixel(dst, 0, 4), out = 0;
                for (int s = 0; s < 24; s += 8) {
                    int dc = int(d >> s & 0xFF), sc = int(v >> s & 0xFF);
                    out |= uint32_t(dc + (sc - dc) * a / 255) << s;
                }
                v = out;
            }
            std::memcpy(dst, &v, size_t(bytes));
        }
    return 0;
}
int DrawFontTextDirect3D(int, int, const char*, int, int, int, int) { return -1; }
int DrawStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
    if (g.disabled) return 0;
    if (!IsFontHandleValid(font)) return WriteAppLog("フォントハンドル値が異常です\n");
    return G_DDraw_DrawFontText(x, y, text, color, font, edgeColor, vertical);
}
void SetStandInDrawingDisabled(bool disabled) { g.disabled = disabled; }
void SetStandInDirectDraw(bool present) { g.directDraw = present; }

}  // namespace movra::font::link
