// A per-pixel model of the software shapes and the triangle rasteriser,
// written from the stated arithmetic: which pixels each shape covers (direct
// formulas where they exist: edges as start + k x step, the plane evaluated
// per pixel, the circle's v at u in closed form) and what each blend rule
// makes of a pixel. It shares nothing with the drawing code.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace shapemodel {

struct Fmt {
    int bits = 32;
    uint32_t mask[3] = {0xFF0000, 0xFF00, 0xFF};
    int shift[3] = {16, 8, 0};
    int width[3] = {8, 8, 8};
};
Fmt Fmt32();
Fmt Fmt565();
Fmt Fmt555();
Fmt Fmt444();
Fmt Fmt8();

struct Buf {
    int w = 0, h = 0, bpp = 4;
    std::vector<uint8_t> px;
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t v);
};
Buf MakeBuf(int w, int h, int bpp, uint32_t seed);

struct Area {
    int l, t, r, b;
};

// The shapes' rule families.
enum class Family { Table, Direct };

// New value of a pixel, or -1 when the mode writes nothing (the whole draw).
int64_t ShapePixel(const Fmt& f, Family fam, int mode, int p, uint32_t s, uint32_t d);

// Writes, in order, of each shape (coordinates in the area's system; the
// caller clips by `Inside`).
struct Point {
    int64_t x, y;
};
std::vector<Point> CirclePoints(int64_t x, int64_t y, int64_t r);
std::vector<Point> CircleDisc(int64_t x, int64_t y, int64_t r, const Area& a);  // each pixel once, clipped
std::vector<Point> OvalPoints(int64_t x, int64_t y, int64_t rx, int64_t ry);
std::vector<Point> OvalDisc(int64_t x, int64_t y, int64_t rx, int64_t ry, const Area& a);
std::vector<Point> LinePoints(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Area& a);

// Applies the writes to `dst` reading old values from `old` (in place when
// they are the same buffer).
void ApplyWrites(const Fmt& f, Family fam, int mode, int p, uint32_t s, const std::vector<Point>& pts, const Area& a,
                 Buf& dst, const Buf* old);

// The triangle: for each covered pixel (y, x) the callback gets the texel
// column and row as the plane gives them (unsigned 32-bit).
struct Vtx {
    int x, y, u, v;
};
// Returns -1 for collinear vertices.
int TrianglePixels(const Vtx v[3], const Area& a,
                   const std::function<void(int x, int y, uint32_t col, uint32_t row)>& visit);

// What a textured or flat triangle makes of one pixel; -1 leaves it.
struct TriSetting {
    int mode = 0, p = 255;
    int32_t bright = -1;
    bool alpha = false;
    int trans = 0;
    uint32_t key = 0;
    bool flatMultiply = false;
};
int64_t TrianglePixel(const Fmt& f, const TriSetting& t, bool textured, uint32_t s, int a, uint32_t d);

}  // namespace shapemodel
