// The one routine that copies a rectangle of pixels between two buffers of
// any 8/16/24/32-bit ColorFormat: channel conversion, mirroring, alpha from a
// separate image or from a transparent colour, alpha-only output, dithering.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/rect.h"

int ConvertPixelFormatBlt(void* destPixels, int destPitch, const ColorFormat* destFormat, const void* srcPixels,
                          int srcPitch, const ColorFormat* srcFormat, const void* alphaPixels, int alphaPitch,
                          const ColorFormat* alphaFormat, int destX, int destY, const platform::RECT* srcRect,
                          int mirror, int transToAlpha, uint32_t transColor, int ditherMode, int alphaOnly);

namespace movra {

// Pixels a copy reads from: a device-independent bitmap or a loaded image.
struct SourcePixels {
    const uint8_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    ColorFormat format{};
};

// A device-independent bitmap's rows are padded to four bytes; its format is
// the caller's to fill in.
bool BitmapPixels(void* bitmap, SourcePixels* out);
bool ImagePixels(const GraphImage* image, SourcePixels* out);

}  // namespace movra
