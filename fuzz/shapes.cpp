// The software shapes and the triangle rasteriser over memory buffers of
// exactly their size, with any coordinates, radii, texel coordinates and
// settings taken from the input: nothing may be read or written outside the
// buffers, nothing outside the draw area may change, and every draw ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "graphics/software/raster_triangle.h"
#include "graphics/software/shapes.h"

using namespace movra::prim;

namespace {

using Input = FuzzInput;

// Builds the pixel layout. A 32-bit target gets 8 bits per colour with red at 16 and green at 8.
// Any other depth gets one of four layouts picked by `which % 4`. Blue's shift stays 0 from `f{}`
// except in the last layout.
ColorFormat Format(int bits, uint8_t which) {
    ColorFormat f{};
    f.BitsPerPixel = (uint8_t)bits;
    f.BytesPerPixel = (uint8_t)(bits / 8);
    if (bits == 32) {
        f.RedWidth = f.GreenWidth = f.BlueWidth = 8, f.RedShift = 16, f.GreenShift = 8;
    } else if (which % 4 == 0) {
        f.RedWidth = 5, f.GreenWidth = 6, f.BlueWidth = 5, f.RedShift = 11, f.GreenShift = 5;
    } else if (which % 4 == 1) {
        f.RedWidth = 5, f.GreenWidth = 5, f.BlueWidth = 5, f.RedShift = 10, f.GreenShift = 5;
    } else if (which % 4 == 2) {
        f.RedWidth = 4, f.GreenWidth = 4, f.BlueWidth = 4, f.RedShift = 8, f.GreenShift = 4;
    } else {  // blue above red, seven bits of green
        f.RedWidth = 4, f.GreenWidth = 7, f.BlueWidth = 5, f.RedShift = 0, f.GreenShift = 4, f.BlueShift = 11;
    }
    // Each mask is `width` ones moved up by `shift`. For 5-6-5 that gives red 31<<11 = 0xF800,
    // green 63<<5 = 0x7E0 and blue 0x1F.
    f.RedMask = ((1u << f.RedWidth) - 1) << f.RedShift;
    f.GreenMask = ((1u << f.GreenWidth) - 1) << f.GreenShift;
    f.BlueMask = ((1u << f.BlueWidth) - 1) << f.BlueShift;
    return f;
}

// Coordinates near the area most of the time, anything now and then.
int64_t Coord(Input& in) {
    // Values of k from 0 to 199 give an int8 plus 20, so -108..147, which lands around a buffer of
    // at most 48x40. The other 56 values of k give any int32.
    const uint8_t k = in.Take<uint8_t>();
    if (k < 200) return (int64_t)in.Take<int8_t>() + 20;
    return in.Take<int32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const uint8_t depth = in.Take<uint8_t>();
    // `depth % 3` picks 8, 16 or 32 bits. W is 1..48 and H is 1..40.
    const int bits = depth % 3 == 0 ? 8 : depth % 3 == 1 ? 16 : 32, bpp = bits / 8;
    const int W = 1 + in.Take<uint8_t>() % 48, H = 1 + in.Take<uint8_t>() % 40;
    Box area;
    // The area is never empty and stays inside the buffer. For example, with W=10 and left=7,
    // right is 8 + r%3, so 8..10.
    area.left = in.Take<uint8_t>() % W;
    area.top = in.Take<uint8_t>() % H;
    area.right = area.left + 1 + in.Take<uint8_t>() % (W - area.left);
    area.bottom = area.top + 1 + in.Take<uint8_t>() % (H - area.top);

    ShapeSetup s;
    s.bits = bits;
    s.format = Format(bits, depth / 3);
    // The remainder of a signed byte keeps its sign, so the blend mode ranges over -6..6.
    s.blendMode = in.Take<int8_t>() % 7;
    s.blendParam = in.Take<uint8_t>();
    s.area = area;
    const uint32_t color = in.Take<uint32_t>();

    // Exact-size target and read-back copy; the copy differs so that a read
    // of the wrong one shows.
    const size_t bytes = (size_t)W * H * bpp;
    // The pitch is exactly W*bpp with no padding, so any overrun past the last row leaves the
    // allocation.
    std::unique_ptr<uint8_t[]> dst(new uint8_t[bytes]), old(new uint8_t[bytes]);
    for (size_t i = 0; i < bytes; ++i) dst[i] = (uint8_t)(i * 7 + 1), old[i] = (uint8_t)(i * 13 + 5);
    // This snapshot is what the check at the end compares pixels outside the area against.
    std::vector<uint8_t> before(dst.get(), dst.get() + bytes);
    // In-place drawing reads back from dst itself instead of the differently patterned copy.
    const bool inPlace = in.Take<uint8_t>() & 1;
    ShapeSurface m{dst.get(), (ptrdiff_t)W * bpp, inPlace ? dst.get() : old.get(), (ptrdiff_t)W * bpp};

    const uint8_t what = in.Take<uint8_t>() % 8;
    const int64_t x = Coord(in), y = Coord(in), a = Coord(in), b = Coord(in), c = Coord(in), d = Coord(in);
    // The marks are zeroed, one byte per row up to area.bottom. They are handed to the circle and
    // oval only when an input bit asks for them, otherwise nullptr.
    std::unique_ptr<uint8_t[]> marks(new uint8_t[(size_t)area.bottom]());
    switch (what) {
        case 0: {
            const Box box = movra::blit::ClampBox(x, y, a, b, area);
            FillBoxOn(s, m, box, color, in.Take<uint8_t>() & 1);
            break;
        }
        case 1: {
            ClippedLine l;
            // The line is stepped only when ClipLine reports that some part of it remains inside
            // the area.
            if (ClipLine(area, x, y, a, b, in.Take<uint8_t>() & 1, &l)) StepLineOn(s, m, l, color);
            break;
        }
        // Coord yields at most 32-bit values, so negating a cannot overflow int64. The radius is
        // therefore never negative.
        case 2: CircleOn(s, m, x, y, a < 0 ? -a : a, color, in.Take<uint8_t>() & 1 ? marks.get() : nullptr); break;
        case 3: {
            // Taking the remainder keeps each radius within ±39999 and keeps its sign.
            int64_t rx = a % 40000, ry = b % 40000;
            OvalOn(s, m, x, y, rx, ry, color, in.Take<uint8_t>() & 1 ? marks.get() : nullptr);
            break;
        }
        case 4:
            // The single pixel is drawn only at coordinates inside the area. It is narrowed to int
            // after the range test.
            if (x >= area.left && x < area.right && y >= area.top && y < area.bottom)
                PixelOn(s, m, (int)x, (int)y, color);
            break;
        default: {
            // A triangle, flat or textured from an exact-size graph with an alpha plane.
            RasterSetup rs;
            rs.bits = bits, rs.format = s.format, rs.blendMode = s.blendMode, rs.blendParam = s.blendParam;
            // Brightness is either all ones or any 24-bit value.
            rs.bright = in.Take<uint8_t>() & 1 ? 0xFFFFFFFFu : in.Take<uint32_t>() & 0xFFFFFF;
            rs.area = area;
            rs.flatMultiply = in.Take<uint8_t>() & 1;
            const int tw = 1 + in.Take<uint8_t>() % 20, th = 1 + in.Take<uint8_t>() % 20;
            std::unique_ptr<uint8_t[]> texels(new uint8_t[(size_t)tw * th * bpp]), alpha(new uint8_t[(size_t)tw * th]);
            for (int i = 0; i < tw * th * bpp; ++i) texels[i] = (uint8_t)(i * 31 + 3);
            for (int i = 0; i < tw * th; ++i) alpha[i] = (uint8_t)(i * 57);
            RasterTexture tex;
            tex.texels = texels.get(), tex.pitch = tw * bpp, tex.w = (uint32_t)tw, tex.h = (uint32_t)th;
            if (in.Take<uint8_t>() & 1) tex.alpha = alpha.get(), tex.alphaPitch = tw;
            tex.key = in.Take<uint32_t>();
            tex.trans = in.Take<int8_t>() % 3;
            // A `what` of 5 draws a flat triangle; 6 and 7 draw textured ones.
            const bool textured = what != 5;
            auto texel = [&](Input& i) {
                const uint8_t k = i.Take<uint8_t>();
                // Texel coordinates are mostly small int8 values. Otherwise they are an int32,
                // multiplied by 4096 when k is odd.
                return k < 200 ? (int64_t)i.Take<int8_t>() : (int64_t)i.Take<int32_t>() * (k & 1 ? 4096 : 1);
            };
            const RasterVertex v[3] = {
                {x, y, texel(in), texel(in)}, {a, b, texel(in), texel(in)}, {c, d, texel(in), texel(in)}};
            // A flat triangle passes no texture.
            RasterTriangleOn(rs, v, textured ? &tex : nullptr, m.dst, m.pitch, m.old, m.oldPitch, color);
            break;
        }
    }
    // Only pixels outside the area are checked. Any byte that differs from the snapshot aborts the
    // run.
    for (int yy = 0; yy < H; ++yy)
        for (int xx = 0; xx < W; ++xx) {
            if (xx >= area.left && xx < area.right && yy >= area.top && yy < area.bottom) continue;
            if (std::memcmp(&dst[((size_t)yy * W + xx) * bpp], &before[((size_t)yy * W + xx) * bpp], bpp) != 0)
                std::abort();
        }
    return 0;
}
