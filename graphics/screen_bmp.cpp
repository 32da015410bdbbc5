// Saving a rectangle of the draw screen as a BMP file: 8 bits with the
// display palette on an 8-bit screen, 24 bits otherwise, rows bottom-up.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/shell/shell_hooks.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_state.h"
#include "graphics/screen.h"

namespace pf = platform;

namespace {

void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v), Put16(p + 2, v >> 16); }

// 14-byte file header and 40-byte information header.
void FillHeaders(uint8_t* h, int width, int height, int bits, uint32_t pixelOffset, uint32_t stride) {
    std::memset(h, 0, 54);
    h[0] = 'B', h[1] = 'M';
    Put32(h + 2, pixelOffset + stride * uint32_t(height));
    Put32(h + 10, pixelOffset);
    Put32(h + 14, 40);
    Put32(h + 18, uint32_t(width));
    Put32(h + 22, uint32_t(height));
    Put16(h + 26, 1);
    Put16(h + 28, uint32_t(bits));
}

uint8_t Widen(uint32_t v, uint32_t mask, int shift, int width) {
    if (width <= 0) return 0;
    uint32_t c = (v & mask) >> shift;
    return uint8_t(width >= 8 ? c >> (width - 8) : c << (8 - width));
}

// Where the saved pixels are read: the surface, the rectangle's top-left
// on it and its size.
struct SaveSource {
    pf::Surface* surface;
    int readX, readY, width, height;
};

// Clips the rectangle to the draw area and to the target; a target in video
// memory is first copied to the work surface and read from there. False
// when nothing is left to save.
bool FindSaveSource(pf::Surface* target, int left, int top, int right, int bottom, SaveSource* out) {
    const DrawState* ds = GetDrawState();
    int rect[4] = {left, top, right, bottom};
    int area[4] = {ds->DrawArea.left, ds->DrawArea.top, ds->DrawArea.right, ds->DrawArea.bottom};
    ClipRect(rect, area);
    if (rect[0] >= rect[2] || rect[1] >= rect[3]) return false;
    int placeL = ds->TargetPlace.left, placeT = ds->TargetPlace.top;
    pf::RECT onTarget{rect[0] + placeL, rect[1] + placeT, rect[2] + placeL, rect[3] + placeT};
    // Never read past the target, nor past the screen-sized work surface
    // when the copy goes through it.
    onTarget.right = std::min(onTarget.right, target->Width());
    onTarget.bottom = std::min(onTarget.bottom, target->Height());
    pf::Surface* source = target;
    int readX = onTarget.left, readY = onTarget.top;
    if (ds->TargetInVideoMemory && GScreen.WorkSurface1) {
        source = GScreen.WorkSurface1;
        onTarget.right = std::min(onTarget.right, onTarget.left + source->Width());
        onTarget.bottom = std::min(onTarget.bottom, onTarget.top + source->Height());
        if (onTarget.left < onTarget.right && onTarget.top < onTarget.bottom)
            CopySurfaceRect(source, target, 0, 0, &onTarget);
        readX = readY = 0;
    }
    *out = {source, readX, readY, onTarget.right - onTarget.left, onTarget.bottom - onTarget.top};
    return out->width > 0 && out->height > 0;
}

// The locked source's rectangle as bottom-up BMP rows: 8-bit pixels as
// they are, 16 and 32-bit ones as B, G, R.
void ConvertRowsToBmp(const pf::SurfaceDesc& desc, const SaveSource& src, int bits, uint8_t* pixels, uint32_t stride) {
    const ColorFormat& f = GScreen.ScreenColorFormat;
    int bytes = bits / 8;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(desc.surface) + intptr_t(src.readY + y) * desc.pitch +
                            intptr_t(src.readX) * bytes;
        uint8_t* out = pixels + size_t(src.height - 1 - y) * stride;
        if (bits == 8) {
            std::memcpy(out, in, size_t(src.width));
            continue;
        }
        for (int x = 0; x < src.width; ++x, out += 3) {
            if (bits == 32) {
                out[0] = in[x * 4], out[1] = in[x * 4 + 1], out[2] = in[x * 4 + 2];
                continue;
            }
            uint32_t v = uint32_t(in[x * 2]) | uint32_t(in[x * 2 + 1]) << 8;
            out[0] = Widen(v, f.BlueMask, f.BlueShift, f.BlueWidth);
            out[1] = Widen(v, f.GreenMask, f.GreenShift, f.GreenWidth);
            out[2] = Widen(v, f.RedMask, f.RedShift, f.RedWidth);
        }
    }
}

// The 256 colour entries after the headers: what the display shows, not
// entries only changed in the kept copy.
void FillDisplayPalette(uint8_t* header) {
    if (GScreen.Palette) GScreen.Palette->GetEntries(0, 0, 256, GScreen.PaletteEntries);
    for (int i = 0; i < 256; ++i) {
        const pf::PaletteEntry& e = GScreen.PaletteEntries[i];
        uint8_t* c = header + 54 + i * 4;
        c[0] = e.blue, c[1] = e.green, c[2] = e.red, c[3] = 0;
    }
}

// Writes the headers and the pixels; 0 when written, -1 (logged) when the
// file cannot be opened or the writing failed.
int WriteBmpFile(const char* fileName, const uint8_t* header, uint32_t headerBytes, const uint8_t* pixels,
                 size_t pixelBytes) {
    FILE* file = fileName ? std::fopen(fileName, "wb") : nullptr;
    if (!file) {
        WriteAppLog("ＢＭＰセーブ用ファイルのオープンに失敗しました\n");
        return -1;
    }
    bool written = std::fwrite(header, 1, headerBytes, file) == headerBytes &&
                   std::fwrite(pixels, 1, pixelBytes, file) == pixelBytes;
    written = (std::fclose(file) == 0) && written;
    if (written) return 0;
    // A cut-off picture must not be left behind as if it were saved.
    std::remove(fileName);
    WriteAppLog("ＢＭＰセーブ用ファイルの書き込みに失敗しました\n");
    return -1;
}

}  // namespace

int SaveDrawScreenToBmp(int left, int top, int right, int bottom, const char* fileName) {
    if (!GScreen.DirectDrawObject) return -1;
    WaitWhileInactive();
    if (GScreen.EndSceneBeforeLock) EndCurrentScene();
    // A Direct3D graph drawn into has no surface here: the target surface is still the last
    // software one, and saving it would pass off another picture as the one asked for.
    if (GScreen.SoftwareTargetOff) return -1;
    RestoreLostMainSurfaces();
    pf::Surface* target = GScreen.TargetSurface;
    if (!target) return -1;
    SaveSource src;
    if (!FindSaveSource(target, left, top, right, bottom, &src)) return -1;
    pf::Surface* source = src.surface;
    pf::SurfaceDesc desc{};
    if (source->Lock(nullptr, &desc, pf::DDLOCK_WAIT | pf::DDLOCK_READONLY, nullptr) != pf::DD_OK) {
        WriteAppLog("作業用サーフェスのロックに失敗しました\n");
        return -1;
    }
    int bits = GScreen.ScreenBits;
    if (bits != 8 && bits != 16 && bits != 32) {
        source->Unlock(nullptr);
        return 0;
    }
    int outBits = bits == 8 ? 8 : 24;
    uint32_t stride = (uint32_t(src.width) * uint32_t(outBits / 8) + 3) & ~3u;
    uint32_t pixelOffset = bits == 8 ? 54 + 1024 : 54;
    auto* header = static_cast<uint8_t*>(std::calloc(1, pixelOffset));
    if (!header) {
        WriteAppLog("BITMAPINFO構造体用メモリの確保に失敗しました\n");
        source->Unlock(nullptr);
        return -1;
    }
    auto* pixels = static_cast<uint8_t*>(std::calloc(1, size_t(stride) * size_t(src.height)));
    if (!pixels) {
        WriteAppLog("グラフィック保存用メモリの確保に失敗しました\n");
        std::free(header);
        source->Unlock(nullptr);
        return -1;
    }
    FillHeaders(header, src.width, src.height, outBits, pixelOffset, stride);
    ConvertRowsToBmp(desc, src, bits, pixels, stride);
    if (bits == 8) FillDisplayPalette(header);
    int result = WriteBmpFile(fileName, header, pixelOffset, pixels, size_t(stride) * size_t(src.height));
    source->Unlock(nullptr);
    std::free(pixels);
    std::free(header);
    return result;
}
