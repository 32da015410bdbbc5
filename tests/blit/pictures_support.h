// The independent side of the pictures test: PIL's decoding of files, the
// pictures as screen values the way the loader narrows channels, the
// reference model run over a sheet's draws, and the RGB that a saved screen
// holds for a screen value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model.h"
#include "movra.h"
#include "pictures_sheet.h"

namespace pictures {

struct Rgba {
    bool ok = false;
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // r, g, b, a
};

// Every file decoded by PIL in one run of /usr/bin/python3 (its outputs
// pass through the working directory).
std::vector<Rgba> PilDecode(const std::vector<std::string>& files);

// A decoded picture as the screen's pixel values (channels cut to the
// screen's widths), with its alpha bytes when `alpha`.
model::Image ScreenPicture(const Rgba& pic, int bits, const ColorFormat& fmt, bool alpha);

model::Image Crop(const model::Image& im, int x, int y, int w, int h);

// The screen's starting pixels (seeded noise).
model::Image Background(int bits);

// 0x00RRGGBB that a saved 24-bit BMP holds for a screen value: 16-bit
// channels widened by shifting, the low bits 0; 24 and 32 bits as they are.
uint32_t SavedRgb(const ColorFormat& fmt, int bits, uint32_t v);

model::Settings ModelSettings(const Sheet& s, const Draw& d, int bits, const ColorFormat& fmt, uint32_t key,
                              bool alpha);
int RunModel(const model::Settings& ms, const Draw& d, model::Image& dst, const model::Image& pic, bool inset);

}  // namespace pictures
