// Colour formats: filling a ColorFormat from a display pixel format, from
// masks or from the presets, comparing two, and converting colours between
// 8-bit channels and pixel values (the 8-bit screen maps to palette indices).
#pragma once
#include <cstdint>

#include "movra.h"

namespace platform {
struct PixelFormat;
}

int ColorFormatFromPixelFormat(const platform::PixelFormat* pixelFormat, ColorFormat* out);
int ColorFormatFromMasks(ColorFormat* out, int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                         uint32_t alphaMask);
int SetColorFormat24Bit(ColorFormat* out);
int SetColorFormat8Bit(ColorFormat* out);
int IsSameColorFormat(const ColorFormat* a, const ColorFormat* b);
uint32_t RgbaToFormatColor(const ColorFormat* format, int r, int g, int b, int a);
// The same without the 8-bit-screen palette rule: plain channel packing.
uint32_t PackFormatColor(const ColorFormat* format, int r, int g, int b, int a);
int FormatColorToRgba(const ColorFormat* format, uint32_t value, int* r, int* g, int* b, int* a);
uint32_t ConvertFormatColor(const ColorFormat* dest, const ColorFormat* source, uint32_t value);
// Index of the kept palette entry nearest to (r, g, b); the lowest index wins ties.
int NearestPaletteIndex(int r, int g, int b);
