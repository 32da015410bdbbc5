// Reference model of the software drawers for the tests: a plain per-pixel
// function per drawer written from the stated arithmetic, and plain per-pixel
// geometry (division formulas, no counters), drawing into whole buffers.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "movra.h"

namespace model {

enum Drawer { kGraph, kExtend, kRota };

struct Settings {
    Drawer drawer = kGraph;
    int bits = 32;
    ColorFormat fmt{};  // 16-bit layout
    int mode = 0;
    int param = 255;
    uint32_t bright = 0xFFFFFFFFu;
    int trans = 0;
    uint32_t key = 0;
    bool alpha = false;
};

// A screen format from its bit count and channel masks.
ColorFormat FormatOf(int bits, uint32_t rm, uint32_t gm, uint32_t bm);

// The value written to a pixel, or nothing when it is left alone.
std::optional<uint32_t> Pixel(const Settings& s, uint32_t src, uint32_t old, int a);

// A picture in memory: pixels of bits/8 bytes, row after row.
struct Image {
    int w = 0, h = 0, bpp = 4;
    std::vector<uint8_t> px;
    std::vector<uint8_t> alpha;  // w * h, empty without
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t v);
    int A(int x, int y) const { return alpha.empty() ? 0 : alpha[y * w + x]; }
};

struct Area {
    int l, t, r, b;
};

// Whole-draw models; each returns the drawer's result and updates `dst`.
int DrawGraph(const Settings& s, Image& dst, const Image& g, int x, int y, Area area);
int DrawExtend(const Settings& s, Image& dst, const Image& g, int x1, int y1, int x2, int y2, Area area);
int DrawRota(const Settings& s, Image& dst, const Image& g, int x, int y, double scale, double angle, Area area);

}  // namespace model
