// The shape walks and the triangle rasteriser on plain memory against the
// per-pixel model: every layout x blend mode x parameter x area, flat and
// textured triangles with alpha, bright colour and key, and the fixed cases
// the rules give by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "graphics/software/raster_triangle.h"
#include "graphics/software/shapes.h"
#include "shape_model.h"

using namespace movra::prim;
namespace sm = shapemodel;

namespace {

// Pairs a printable layout name with its model format, so a failure message can say which layout
// broke.
struct Lay {
    const char* name;
    sm::Fmt f;
};
// Each of the five layouts in this list is run through every mode, parameter and area by both
// model tests below.
std::vector<Lay> Layouts() {
    return {
        {"8", sm::Fmt8()}, {"565", sm::Fmt565()}, {"555", sm::Fmt555()}, {"444", sm::Fmt444()}, {"32", sm::Fmt32()}};
}

// Turns a model format into the drawing code's ColorFormat, copying the bit count, masks, shifts
// and widths channel by channel. Bytes per pixel is bits / 8, so 16 gives 2 and 32 gives 4.
ColorFormat FormatOf(const sm::Fmt& f) {
    ColorFormat c{};
    c.BitsPerPixel = (uint8_t)f.bits;
    c.BytesPerPixel = (uint8_t)(f.bits / 8);
    c.RedMask = f.mask[0], c.GreenMask = f.mask[1], c.BlueMask = f.mask[2];
    c.RedShift = (uint8_t)f.shift[0], c.GreenShift = (uint8_t)f.shift[1], c.BlueShift = (uint8_t)f.shift[2];
    c.RedWidth = (uint8_t)f.width[0], c.GreenWidth = (uint8_t)f.width[1], c.BlueWidth = (uint8_t)f.width[2];
    return c;
}

// Trims a random value to bits the layout can hold. An 8-bit layout keeps the low byte, a 16-bit
// layout keeps the union of its three channel masks, and anything else keeps the low 24 bits, so
// 0xAB123456 becomes 0x123456.
uint32_t Keep(const sm::Fmt& f, uint32_t v) {
    return f.bits == 8 ? v & 0xFF : f.bits == 16 ? v & (f.mask[0] | f.mask[1] | f.mask[2]) : v & 0xFFFFFF;
}

// Every destination buffer in the model tests is 48 x 40 pixels.
constexpr int kW = 48, kH = 40;

// One combination under test: layout, blend mode, blend parameter and the area drawing is limited
// to.
struct Case {
    sm::Fmt f;
    int mode, p;
    sm::Area a;
};

// Builds the drawing setup from a case; the area's left, top, right and bottom go straight into
// the Box.
ShapeSetup SetupOf(const Case& c) {
    ShapeSetup s;
    s.bits = c.f.bits;
    s.format = FormatOf(c.f);
    s.blendMode = c.mode;
    s.blendParam = c.p;
    s.area = Box{c.a.l, c.a.t, c.a.r, c.a.b};
    return s;
}

// Both halves of the surface get the same pointer and pitch, so a blend reads the very pixels it
// writes. The pitch is w * bpp, for example 48 * 2 = 96 bytes in a 16-bit layout.
ShapeSurface On(sm::Buf& b) {
    return ShapeSurface{b.px.data(), (ptrdiff_t)b.w * b.bpp, b.px.data(), (ptrdiff_t)b.w * b.bpp};
}

// Formats layout, mode, parameter and area as l,t,r,b, followed by the shape's name, for assertion
// messages.
std::string Where(const Case& c, const std::string& lay, const std::string& what) {
    return lay + " mode " + std::to_string(c.mode) + " p " + std::to_string(c.p) + " area " + std::to_string(c.a.l) +
           "," + std::to_string(c.a.t) + "," + std::to_string(c.a.r) + "," + std::to_string(c.a.b) + " " + what;
}

// The full buffer, the buffer with the left or the top cut, with the right cut at 31 or the bottom
// at 23, and an inner box cut on all four sides.
const sm::Area kAreas[] = {{0, 0, kW, kH}, {7, 0, kW, kH}, {0, 6, kW, kH},
                           {0, 0, 31, kH}, {0, 0, kW, 23}, {9, 5, 30, 27}};

}  // namespace

// For each case, each shape is drawn by the real code and by the model onto two copies of one
// random buffer, and the two results must match byte for byte.
TEST(ShapesOnMemory, EveryShapeLayoutModeAndParameterFollowsTheModel) {
    // A fixed seed keeps the buffers and colours the same from run to run.
    std::mt19937 rng(7);
    int cases = 0;
    for (const Lay& L : Layouts())
        for (int mode = 0; mode <= 5; ++mode)
            for (int p : {0, 1, 128, 254, 255})
                for (const sm::Area& a : kAreas) {
                    const Case c{L.f, mode, p, a};
                    const ShapeSetup s = SetupOf(c);
                    // The colour is drawn at random, then trimmed so it fits the layout.
                    const uint32_t color = Keep(L.f, rng());
                    // Set only for a 16-bit layout whose first mask is 0x0F00; for boxes it is
                    // passed to FillBoxOn and picks the Direct model family instead of Table.
                    const bool other = L.f.bits == 16 && L.f.mask[0] == 0x0F00;
                    // Each check starts from its own random buffer and an exact copy of it, so any
                    // pixel a shape leaves untouched must also stay the same in the model.
                    auto check = [&](const std::string& what, auto draw, auto model) {
                        sm::Buf got = sm::MakeBuf(kW, kH, L.f.bits / 8, rng());
                        sm::Buf want = got;
                        draw(got);
                        model(want);
                        ++cases;
                        ASSERT_TRUE(got.px == want.px) << Where(c, L.name, what);
                    };
                    // A box inside the area, one overhanging every side, one whose right edge lies
                    // left of its left edge, and one that ends at the buffer's last pixel. With x
                    // running from 30 up to 10, the model loop yields no points, so the reversed
                    // box must draw nothing.
                    const int boxes[][4] = {{3, 4, 20, 15}, {-5, -5, 60, 50}, {30, 20, 10, 30}, {40, 30, 47, 39}};
                    for (const auto& b : boxes)
                        check(
                            "box",
                            [&](sm::Buf& m) {
                                // The drawing side clamps the box to the area first, while the
                                // model receives the unclamped points together with the area.
                                const Box cl = movra::blit::ClampBox(b[0], b[1], b[2], b[3], s.area);
                                FillBoxOn(s, On(m), cl, color, other);
                            },
                            [&](sm::Buf& m) {
                                std::vector<sm::Point> pts;
                                for (int y = b[1]; y < b[3]; ++y)
                                    for (int x = b[0]; x < b[2]; ++x) pts.push_back({x, y});
                                sm::ApplyWrites(L.f, other ? sm::Family::Direct : sm::Family::Table, mode, p, color,
                                                pts, a, m, nullptr);
                            });
                    // Each segment appears in both directions, along with steep and shallow
                    // slopes, a corner-to-corner diagonal, lines reaching far outside, a single
                    // point (3,3)-(3,3), and lines crossing the area at an angle.
                    const int lines[][4] = {{2, 3, 40, 9},  {40, 9, 2, 3},      {5, 2, 9, 38},     {9, 38, 5, 2},
                                            {0, 0, 47, 39}, {-20, -20, 90, 70}, {-10, 30, 60, 31}, {20, -5, 21, 60},
                                            {3, 3, 3, 3},   {60, -3, 30, 50},   {-30, 45, 50, -3}, {47, 0, 0, 39}};
                    for (const auto& l : lines)
                        check(
                            "line",
                            [&](sm::Buf& m) {
                                ClippedLine cl;
                                // StepLineOn runs only when ClipLine reports a visible piece; the
                                // model's LinePoints receives the area as well.
                                if (ClipLine(s.area, l[0], l[1], l[2], l[3], false, &cl))
                                    StepLineOn(s, On(m), cl, color);
                            },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Table, mode, p, color,
                                                sm::LinePoints(l[0], l[1], l[2], l[3], a), a, m, nullptr);
                            });
                    // The circles are centred on (20, 17); radius 30 reaches past every edge, and
                    // 0 checks the smallest case.
                    for (int r : {0, 1, 3, 7, 30})
                        check(
                            "circle " + std::to_string(r),
                            [&](sm::Buf& m) { CircleOn(s, On(m), 20, 17, r, color, nullptr); },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Table, mode, p, color, sm::CirclePoints(20, 17, r), a,
                                                m, nullptr);
                            });
                    for (int r : {0, 2, 5, 11, 40})
                        check(
                            "disc " + std::to_string(r),
                            [&](sm::Buf& m) {
                                // A zeroed buffer of one byte per row down to the area's bottom,
                                // passed in place of nullptr, makes CircleOn draw the disc that
                                // the model's CircleDisc describes.
                                std::vector<uint8_t> marks((size_t)a.b, 0);
                                CircleOn(s, On(m), 25, 18, r, color, marks.data());
                            },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Table, mode, p, color, sm::CircleDisc(25, 18, r, a), a,
                                                m, nullptr);
                            });
                    // Circles far larger than the area walk only the steps that reach it.
                    const int64_t bigs[][3] = {{-900, 20, 930}, {24, 1000, 985}, {2000, -700, 2050}, {24, 20, 700}};
                    // For {-900, 20, 930}, for example, the rightmost point lies at x = 30, inside
                    // the area. For {24, 20, 700} the outline lies entirely outside, while the
                    // disc covers the whole area.
                    for (const auto& g : bigs) {
                        check(
                            "big circle", [&](sm::Buf& m) { CircleOn(s, On(m), g[0], g[1], g[2], color, nullptr); },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Table, mode, p, color,
                                                sm::CirclePoints(g[0], g[1], g[2]), a, m, nullptr);
                            });
                        check(
                            "big disc",
                            [&](sm::Buf& m) {
                                std::vector<uint8_t> marks((size_t)a.b, 0);
                                CircleOn(s, On(m), g[0], g[1], g[2], color, marks.data());
                            },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Table, mode, p, color,
                                                sm::CircleDisc(g[0], g[1], g[2], a), a, m, nullptr);
                            });
                    }
                    // Wide, tall, very flat and very thin half-axes, plus 30 x 19, which reaches
                    // past the buffer around the centre (22, 19).
                    const int ovals[][2] = {{5, 3}, {3, 5}, {10, 1}, {1, 12}, {6, 4}, {2, 1}, {30, 19}};
                    for (const auto& o : ovals) {
                        check(
                            "oval " + std::to_string(o[0]) + "x" + std::to_string(o[1]),
                            [&](sm::Buf& m) { OvalOn(s, On(m), 22, 19, o[0], o[1], color, nullptr); },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Table, mode, p, color,
                                                sm::OvalPoints(22, 19, o[0], o[1]), a, m, nullptr);
                            });
                        check(
                            "filled oval " + std::to_string(o[0]) + "x" + std::to_string(o[1]),
                            [&](sm::Buf& m) {
                                std::vector<uint8_t> marks((size_t)a.b, 0);
                                // The first half-axis is passed negated together with the marks
                                // buffer, whereas the model's OvalDisc gets it positive.
                                OvalOn(s, On(m), 22, 19, -o[0], o[1], color, marks.data());
                            },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Table, mode, p, color,
                                                sm::OvalDisc(22, 19, o[0], o[1], a), a, m, nullptr);
                            });
                    }
                    // (9, 5) falls outside areas whose left edge is above 9 or whose top edge is
                    // above 5; (a.r - 1, a.b - 1) is the area's last pixel.
                    for (const auto& q : {std::pair<int, int>{9, 5}, {a.r - 1, a.b - 1}})
                        check(
                            "pixel",
                            [&](sm::Buf& m) {
                                // PixelOn is called only inside the area; the model is given the
                                // same point and area, so an outside point must leave both buffers
                                // unchanged.
                                if (q.first >= a.l && q.first < a.r && q.second >= a.t && q.second < a.b)
                                    PixelOn(s, On(m), q.first, q.second, color);
                            },
                            [&](sm::Buf& m) {
                                sm::ApplyWrites(L.f, sm::Family::Direct, mode, p, color, {{q.first, q.second}}, a, m,
                                                nullptr);
                            });
                    // Flat triangles, with the shapes' multiply and without.
                    const sm::Vtx tris[][3] = {{{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0}},
                                               {{3, 2, 0, 0}, {40, 11, 0, 0}, {12, 37, 0, 0}},
                                               {{-5, -9, 0, 0}, {60, 20, 0, 0}, {10, 50, 0, 0}},
                                               {{30, 1, 0, 0}, {2, 20, 0, 0}, {44, 38, 0, 0}},
                                               {{-1, -1, 0, 0}, {20, -1, 0, 0}, {-1, 30, 0, 0}}};
                    // Each triangle below is drawn both with and without flatMultiply, and the
                    // model receives the same flag through TriSetting.
                    for (bool mul : {false, true})
                        for (const auto& t : tris)
                            check(
                                "flat triangle",
                                [&](sm::Buf& m) {
                                    RasterSetup rs;
                                    rs.bits = s.bits, rs.format = s.format, rs.blendMode = mode, rs.blendParam = p;
                                    rs.area = s.area, rs.flatMultiply = mul;
                                    RasterVertex v[3];
                                    // Flat triangles carry texture coordinates of 0 and no
                                    // texture; the colour comes in as the last argument.
                                    for (int i = 0; i < 3; ++i) v[i] = {t[i].x, t[i].y, 0, 0};
                                    RasterTriangleOn(rs, v, nullptr, m.px.data(), kW * m.bpp, m.px.data(), kW * m.bpp,
                                                     color);
                                },
                                [&](sm::Buf& m) {
                                    sm::TriSetting ts;
                                    ts.mode = mode, ts.p = p, ts.flatMultiply = mul;
                                    // TrianglePixels reports every pixel the model covers within
                                    // the area. A flat fill ignores the texel coordinates and
                                    // passes full alpha 255, and a negative result from
                                    // TrianglePixel means that pixel is left alone.
                                    sm::TrianglePixels(t, a, [&](int x, int y, uint32_t, uint32_t) {
                                        const int64_t n = sm::TrianglePixel(L.f, ts, false, color, 255, m.Get(x, y));
                                        if (n >= 0) m.Set(x, y, (uint32_t)n);
                                    });
                                });
                }
    // 5 layouts x 6 modes x 5 parameters x 6 areas make 900 cases of 60 checks each: 4 boxes, 12
    // lines, 5 circles, 5 discs, 8 big shapes, 14 ovals, 2 pixels and 10 triangles, 54000 in all.
    EXPECT_GT(cases, 40000);
}

namespace {

// A graph of w x h texels with its alpha plane, as the rasteriser reads it.
struct Texture {
    // The texels, in the same layout as the destination.
    sm::Buf px;
    // One byte per texel, row pitch W; an empty plane stands for full alpha in the model.
    std::vector<uint8_t> alpha;
};

// Splits a quad into two triangles that share the edge between the second and third corners. The
// corners carry texture coordinates (0,0), (W,0), (0,H) and (W,H), so the quad maps the whole
// texture. The colour argument is 0 because texels supply the colour.
void DrawQuad(const RasterSetup& rs, const RasterTexture& tex, sm::Buf& dst, const int xy[8], int W, int H) {
    const RasterVertex a[3] = {{xy[0], xy[1], 0, 0}, {xy[2], xy[3], W, 0}, {xy[4], xy[5], 0, H}};
    const RasterVertex b[3] = {{xy[2], xy[3], W, 0}, {xy[4], xy[5], 0, H}, {xy[6], xy[7], W, H}};
    RasterTriangleOn(rs, a, &tex, dst.px.data(), dst.w * dst.bpp, dst.px.data(), dst.w * dst.bpp, 0);
    RasterTriangleOn(rs, b, &tex, dst.px.data(), dst.w * dst.bpp, dst.px.data(), dst.w * dst.bpp, 0);
}

// The model counterpart of DrawQuad, using the same split and the same corner coordinates, so both
// sides cover the same pixels.
void ModelQuad(const sm::Fmt& f, const sm::TriSetting& ts, const Texture& t, sm::Buf& dst, const int xy[8], int W,
               int H, const sm::Area& a) {
    const sm::Vtx tri[2][3] = {{{xy[0], xy[1], 0, 0}, {xy[2], xy[3], W, 0}, {xy[4], xy[5], 0, H}},
                               {{xy[2], xy[3], W, 0}, {xy[4], xy[5], 0, H}, {xy[6], xy[7], W, H}}};
    for (const auto& tr : tri)
        sm::TrianglePixels(tr, a, [&](int x, int y, uint32_t col, uint32_t row) {
            // A texel coordinate at W or H or beyond produces no model write.
            if (col >= (uint32_t)W || row >= (uint32_t)H) return;
            const uint32_t s = t.px.Get((int)col, (int)row);
            // Alpha is looked up at row * W + col, matching the alphaPitch of W that the
            // rasteriser is given.
            const int al = t.alpha.empty() ? 255 : t.alpha[row * W + col];
            const int64_t n = sm::TrianglePixel(f, ts, true, s, al, dst.Get(x, y));
            if (n >= 0) dst.Set(x, y, (uint32_t)n);
        });
}

}  // namespace

// Textured quads are compared with the model for every layout, mode, parameter, alpha on or off,
// two bright values, three trans settings, two areas and four quads.
TEST(ShapesOnMemory, TexturedTrianglesFollowTheModelInEverySetting) {
    std::mt19937 rng(7);
    const int W = 13, H = 9;
    const int quads[][8] = {
        {0, 0, W, 0, 0, H, W, H},                  // identity
        {W + 3, 2, 3, 2, W + 3, H + 2, 3, H + 2},  // mirrored
        {20, 3, 44, 12, 8, 30, 33, 38},            // turned and sheared
        {-6, -4, 30, -2, -3, 50, 52, 45},          // clipped on every side
    };
    // 5 x 6 x 5 x 2 x 2 x 3 = 1800 settings, each with 2 areas x 4 quads, give 14400 compared
    // quads.
    int cases = 0;
    for (const Lay& L : Layouts())
        for (int mode = 0; mode <= 5; ++mode)
            for (int p : {0, 1, 128, 254, 255})
                for (bool alpha : {false, true})
                    for (int32_t bright : {-1, 0x80C0FF})
                        for (int trans : {0, 1, 2}) {
                            Texture t{sm::MakeBuf(W, H, L.f.bits / 8, rng()), {}};
                            // The key is taken from texel (4, 4) and copied to (7, 2), so at least
                            // two texels match it.
                            const uint32_t key = t.px.Get(4, 4);
                            t.px.Set(7, 2, key);
                            // In the 8-bit layout, texel (1, 1) is also set to 0.
                            if (L.f.bits == 8) t.px.Set(1, 1, 0);
                            if (alpha) {
                                t.alpha.resize((size_t)W * H);
                                for (auto& v : t.alpha) v = (uint8_t)rng();
                                // The first three alpha bytes are forced to 0, 255 and 255, so
                                // both extremes occur no matter what the random draw gives.
                                t.alpha[0] = 0, t.alpha[1] = 255, t.alpha[2] = 255;
                            }
                            RasterTexture tex;
                            tex.texels = t.px.px.data();
                            tex.pitch = W * t.px.bpp;
                            tex.w = W, tex.h = H;
                            // Without alpha, the rasteriser gets nullptr while the model sees an
                            // empty plane; both stand for full alpha.
                            tex.alpha = alpha ? t.alpha.data() : nullptr;
                            tex.alphaPitch = W;
                            tex.key = key;
                            tex.trans = trans;
                            sm::TriSetting ts;
                            ts.mode = mode, ts.p = p, ts.bright = bright, ts.alpha = alpha, ts.trans = trans;
                            ts.key = key;
                            // The full buffer, and an inner area that cuts every quad.
                            for (const sm::Area& a : {sm::Area{0, 0, kW, kH}, sm::Area{5, 4, 40, 33}}) {
                                RasterSetup rs;
                                rs.bits = L.f.bits, rs.format = FormatOf(L.f), rs.blendMode = mode;
                                // A bright of -1 reaches the rasteriser as 0xFFFFFFFF, while the
                                // model keeps the signed value.
                                rs.blendParam = p, rs.bright = (uint32_t)bright, rs.area = Box{a.l, a.t, a.r, a.b};
                                for (const auto& q : quads) {
                                    // A new random destination for each quad, copied so both sides
                                    // start from the same bytes.
                                    sm::Buf got = sm::MakeBuf(kW, kH, L.f.bits / 8, rng());
                                    sm::Buf want = got;
                                    DrawQuad(rs, tex, got, q, W, H);
                                    ModelQuad(L.f, ts, t, want, q, W, H, a);
                                    ++cases;
                                    ASSERT_TRUE(got.px == want.px)
                                        << L.name << " mode " << mode << " p " << p << " alpha " << alpha << " bright "
                                        << bright << " trans " << trans << " quad " << q[0] << "," << q[1];
                                }
                            }
                        }
    EXPECT_GT(cases, 10000);
}

namespace {

// The pixels a flat triangle writes on a 32-bit buffer of 0s, as (x, y).
std::set<std::pair<int, int>> Covered(std::array<int, 6> v, Box area = Box{0, 0, kW, kH}) {
    // The buffer starts at 0 and the triangle writes 1, so any non-zero pixel counts as covered.
    // Bits, format and blend mode stay at RasterSetup's defaults.
    std::vector<uint32_t> m((size_t)kW * kH, 0);
    RasterSetup rs;
    rs.area = area;
    const RasterVertex t[3] = {{v[0], v[1], 0, 0}, {v[2], v[3], 0, 0}, {v[4], v[5], 0, 0}};
    RasterTriangleOn(rs, t, nullptr, reinterpret_cast<uint8_t*>(m.data()), kW * 4, reinterpret_cast<uint8_t*>(m.data()),
                     kW * 4, 1);
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (m[(size_t)y * kW + x]) out.insert({x, y});
    return out;
}

}  // namespace

TEST(ShapesOnMemory, TrianglesCoverTheStatedSpans) {
    // (0,0), (4,0), (0,4): rows 0 to 3 with spans 0..4, 0..3, 0..2, 0..1.
    std::set<std::pair<int, int>> want;
    // 5 + 4 + 3 + 2 = 14 pixels, with nothing on row 4.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x <= 4 - y; ++x) want.insert({x, y});
    EXPECT_EQ(Covered({0, 0, 4, 0, 0, 4}), want);
    // Any vertex order draws the same.
    for (auto v : {std::array<int, 6>{4, 0, 0, 4, 0, 0}, {0, 4, 0, 0, 4, 0}, {0, 4, 4, 0, 0, 0}})
        EXPECT_EQ(Covered(v), want);
    // Collinear and coinciding vertices draw nothing and report it.
    RasterSetup rs;
    rs.area = Box{0, 0, kW, kH};
    uint32_t px[4] = {};
    const RasterVertex line[3] = {{1, 1, 0, 0}, {5, 5, 0, 0}, {9, 9, 0, 0}};
    const RasterVertex same[3] = {{3, 3, 0, 0}, {3, 3, 0, 0}, {9, 1, 0, 0}};
    // The four-pixel buffer is never written, since both degenerate triangles return -1 before
    // drawing.
    EXPECT_EQ(RasterTriangleOn(rs, line, nullptr, (uint8_t*)px, 4, (uint8_t*)px, 4, 1), -1);
    EXPECT_EQ(RasterTriangleOn(rs, same, nullptr, (uint8_t*)px, 4, (uint8_t*)px, 4, 1), -1);
    // Far off and very large triangles come back after a bounded walk.
    const int64_t big = INT_MAX, small = INT_MIN;
    // Corners at INT_MIN and INT_MAX, held in int64_t, make a triangle that contains the whole
    // area.
    const RasterVertex far[3] = {{small, small, 0, 0}, {big, 0, 0, 0}, {0, big, 0, 0}};
    std::vector<uint32_t> m((size_t)kW * kH, 0);
    RasterCounts counts;
    rs.area = Box{0, 0, kW, kH};
    EXPECT_EQ(RasterTriangleOn(rs, far, nullptr, reinterpret_cast<uint8_t*>(m.data()), kW * 4,
                               reinterpret_cast<uint8_t*>(m.data()), kW * 4, 0xABCDEF, &counts),
              0);
    // RasterCounts reports the work done: no more rows than the area is tall and at most four
    // jumps, whatever the triangle's size.
    EXPECT_LE(counts.rows, (uint64_t)kH);
    EXPECT_LE(counts.jumps, 4u);
    EXPECT_EQ(std::count(m.begin(), m.end(), 0xABCDEFu), (long)kW * kH);  // it covers the whole area
}

// Even with radii up to INT_MAX and centres billions of pixels away, outline and filled shapes
// alike must stay under fixed step counts.
TEST(ShapesOnMemory, CirclesAndOvalsFarOutCostStepsByTheAreaNotTheRadius) {
    ShapeSetup s;
    s.area = Box{0, 0, 64, 48};
    std::vector<uint32_t> m(64 * 48, 0);
    // A 64 x 48 buffer of 32-bit pixels, so the pitch is 64 * 4 = 256 bytes, read and written in
    // place.
    ShapeSurface mem{reinterpret_cast<uint8_t*>(m.data()), 64 * 4, reinterpret_cast<uint8_t*>(m.data()), 64 * 4};
    // 48 bytes, one per row of the area, which is the size the filled shapes get here.
    std::vector<uint8_t> marks(48);
    struct C {
        int64_t x, y, r;
    };
    // A centre inside with radius INT_MAX, a centre at INT_MIN, an arc a billion pixels wide that
    // crosses the area, and a centre three billion rows below.
    for (C c : {C{32, 24, INT_MAX}, C{INT_MIN, 0, INT_MAX}, C{-1000000000, 24, 1000000030}, C{32, 3000000000, INT_MAX}})
        for (bool fill : {false, true}) {
            std::fill(marks.begin(), marks.end(), 0);
            ShapeCounts n;
            CircleOn(s, mem, c.x, c.y, c.r, 0xFF, fill ? marks.data() : nullptr, &n);
            EXPECT_LT(n.steps, 20000u) << c.x << "," << c.y << " r " << c.r;
        }
    // The arc that crosses the area is still drawn: the circle through
    // (30, 10) around a centre a billion pixels to the left.
    std::fill(m.begin(), m.end(), 0);
    // The centre is at x = -999999970 with radius 1000000000, so the rightmost point of the circle
    // is (30, 10), at index 10 * 64 + 30 = 670.
    CircleOn(s, mem, -1000000000 + 30, 10, 1000000000, 0xFF, nullptr);
    EXPECT_EQ(m[10 * 64 + 30], 0xFFu);
    // Half-axes up to 32767 in one or both directions, and a 1000 x 1 sliver.
    for (auto o : {std::pair<int, int>{32767, 1}, {1, 32767}, {32767, 32767}, {1000, 1}})
        for (bool fill : {false, true}) {
            std::fill(marks.begin(), marks.end(), 0);
            ShapeCounts n;
            OvalOn(s, mem, 32, 24, o.first, o.second, 0xFF, fill ? marks.data() : nullptr, &n);
            EXPECT_LT(n.steps, 400000u) << o.first << "x" << o.second;
        }
}

TEST(ShapesOnMemory, TheRulesGiveTheStatedValues) {
    // Writes colour s onto a single pixel that holds d, using a 1 x 1 area. FillBoxOn is used
    // unless direct is set, in which case PixelOn is used. Only the low 16 bits are compared for
    // 16-bit layouts.
    auto one = [](const sm::Fmt& f, int mode, int p, uint32_t s, uint32_t d, bool direct = false) {
        ShapeSetup st;
        st.bits = f.bits, st.format = FormatOf(f), st.blendMode = mode, st.blendParam = p;
        st.area = Box{0, 0, 1, 1};
        uint32_t px = d;
        ShapeSurface m{reinterpret_cast<uint8_t*>(&px), 4, reinterpret_cast<uint8_t*>(&px), 4};
        if (direct)
            PixelOn(st, m, 0, 0, s);
        else
            FillBoxOn(st, m, Box{0, 0, 1, 1}, s, false);
        return f.bits == 16 ? px & 0xFFFF : px;
    };
    const sm::Fmt f32 = sm::Fmt32(), f565 = sm::Fmt565(), f555 = sm::Fmt555();
    // Adding white to white is expected to leave 1 in the top byte of the 32-bit pixel.
    EXPECT_EQ(one(f32, 2, 255, 0xFFFFFF, 0xFFFFFF), 0x01FFFFFFu);
    EXPECT_EQ(one(f32, 3, 255, 0x010101, 0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(one(f32, 3, 255, 0xFFFFFF, 0x808080), 0u);
    // 0x7F per channel is 255 x 128 / 256, rounded down.
    EXPECT_EQ(one(f32, 1, 128, 0xFFFFFF, 0), 0x7F7F7Fu);
    // With mode 4 and p = 0, the source 0x1234 replaces 0xFFFF.
    EXPECT_EQ(one(f565, 4, 0, 0x1234, 0xFFFF), 0x1234u);
    EXPECT_EQ(one(f555, 2, 255, 0x7C00, 0x7C00), 0xFC00u);
    // The single pixel's direct rules.
    EXPECT_EQ(one(f32, 1, 128, 0xFFFFFF, 0, true), 0x7F7F7Fu);
    EXPECT_EQ(one(f565, 2, 255, 0xFFFF, 0xFFFF, true), 0xFFFFu);
    EXPECT_EQ(one(f565, 3, 255, 0xFFFF, 0xF800, true), 0u);
    EXPECT_EQ(one(f32, 4, 9, 0x808080, 0xFF8000, true), 0x804000u);
    // Blue at 31 with p = 128 gives 15, which is 31 x 128 / 256 rounded down.
    EXPECT_EQ(one(f555, 1, 128, 0x001F, 0, true), 15u);
    // Generic 4:4:4 packed add and subtract of S = 0x0188 (colour 0x0299 at
    // p = 255) onto 0x0F80, through the line's rules.
    auto line444 = [](int mode) {
        // A two-pixel row in the 4:4:4 layout, with a line from (0,0) to (1,0); only the first
        // pixel is returned.
        ShapeSetup st;
        st.bits = 16, st.format = FormatOf(sm::Fmt444()), st.blendMode = mode, st.blendParam = 255;
        st.area = Box{0, 0, 2, 1};
        uint16_t px[2] = {0x0F80, 0x0F80};
        // The pitch of 4 bytes is the two 16-bit pixels of the single row.
        ShapeSurface m{reinterpret_cast<uint8_t*>(px), 4, reinterpret_cast<uint8_t*>(px), 4};
        ClippedLine l;
        EXPECT_TRUE(ClipLine(st.area, 0, 0, 1, 0, false, &l));
        StepLineOn(st, m, l, 0x0299);
        return px[0];
    };
    // Read per 4-bit channel, the expected 0x0FF8 holds F, F and 8.
    EXPECT_EQ(line444(2), 0x0FF8);
    EXPECT_EQ(line444(3), 0x0F00);
    // Triangle arithmetic: blend at p = 128 of 255 onto 255, add with carry.
    auto tri = [](int mode, int p, uint32_t colour, uint32_t d) {
        // The triangle covers pixel (0,0) of a 4 x 4 buffer of 32-bit pixels with a pitch of 16
        // bytes; bits and format keep RasterSetup's defaults.
        RasterSetup rs;
        rs.blendMode = mode, rs.blendParam = p, rs.area = Box{0, 0, 4, 4};
        std::vector<uint32_t> m(16, d);
        const RasterVertex v[3] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0}};
        RasterTriangleOn(rs, v, nullptr, (uint8_t*)m.data(), 16, (uint8_t*)m.data(), 16, colour);
        return m[0];
    };
    EXPECT_EQ(tri(1, 128, 0xFFFFFF, 0xFFFFFF), 0xFDFDFDu);  // 127 + 126
    EXPECT_EQ(tri(2, 255, 0x212121, 0xF0F0F0), 0x01FFFFFFu);
    EXPECT_EQ(tri(3, 255, 0x212121, 0x202020), 0x010100u);  // P = 32 from D = 32
    EXPECT_EQ(tri(3, 255, 0x414141, 0x808080), 0x414140u);
    EXPECT_EQ(tri(2, 255, 0x020202, 0x010101), 0x010102u);
}

// Hand-counted results for circles, discs and ovals, OvalReach values, and the order in which the
// model lists a 5 x 3 oval.
TEST(ShapesOnMemory, CirclesAndOvalsKeepTheirStatedPoints) {
    // r = 3 at mode 2 read in place: single points once, (x +- 2, y +- 2) twice.
    ShapeSetup st;
    st.blendMode = 2, st.blendParam = 255, st.area = Box{0, 0, 16, 16};
    std::vector<uint32_t> m(256, 0);
    // 16 pixels of 4 bytes each make the pitch 64, with the surface read and written in place.
    ShapeSurface mem{(uint8_t*)m.data(), 64, (uint8_t*)m.data(), 64};
    CircleOn(st, mem, 8, 8, 3, 0x404040, nullptr);
    // (5, 8) is the circle's leftmost point and is expected to be written once; (6, 6) is expected
    // to be written twice.
    EXPECT_EQ(m[8 * 16 + 5], 0x3F3F3Fu);
    EXPECT_EQ(m[6 * 16 + 6], 0x7D7D7Eu);
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](uint32_t v) { return v != 0; }), 16);
    // r = 0 at mode 1, p = 128, white over black, read in place: four blends.
    st.blendMode = 1, st.blendParam = 128;
    std::fill(m.begin(), m.end(), 0);
    CircleOn(st, mem, 4, 4, 0, 0xFFFFFF, nullptr);
    // Only the centre (4, 4) is checked; after four blends it is expected to read 0xEC per
    // channel.
    EXPECT_EQ(m[4 * 16 + 4], 0xECECECu);
    // Filled counts.
    st.blendMode = 0;
    // A negative ry selects a filled circle centred on (10,10); otherwise a filled oval is centred
    // on (30, 30). The result counts pixels equal to 1 across a 64 x 64 buffer.
    auto filled = [&](int rx, int ry, Box area) {
        std::vector<uint32_t> b(64 * 64, 0);
        ShapeSetup s2 = st;
        s2.area = area;
        ShapeSurface mm{(uint8_t*)b.data(), 256, (uint8_t*)b.data(), 256};
        std::vector<uint8_t> marks(64, 0);
        if (ry < 0)
            CircleOn(s2, mm, 10, 10, rx, 1, marks.data());
        else
            OvalOn(s2, mm, 10 + (ry < 0 ? 0 : 20), 30, rx, ry, 1, marks.data());
        return std::count(b.begin(), b.end(), 1u);
    };
    const Box all{0, 0, 64, 64};
    EXPECT_EQ(filled(1, -1, all), 5);
    EXPECT_EQ(filled(2, -1, all), 21);
    // The area stops at x = 15 and y = 16, so the disc of radius 5 around (10, 10) loses its right
    // and bottom edges.
    EXPECT_EQ(filled(5, -1, Box{0, 0, 15, 16}), 92);
    EXPECT_EQ(filled(1, 1, all), 5);
    EXPECT_EQ(filled(5, 1, all), 13);
    EXPECT_EQ(filled(10, 3, all), 95);
    EXPECT_EQ(filled(3, 5, all), 69);
    EXPECT_EQ(filled(6, 4, all), 89);
    EXPECT_EQ(filled(4, 6, all), 105);
    EXPECT_EQ(filled(1, 5, all), 39);
    EXPECT_EQ(filled(3, 10, all), 141);
    // Tall ovals step past their half-axis.
    for (auto c : {std::array<int, 3>{4, 12, 13}, {1, 12, 16}, {30, 100, 101}, {3, 5, 5}, {10, 20, 20}})
        EXPECT_EQ(OvalReach(c[0], c[1]), c[2]) << c[0] << "x" << c[1];
    // The 5 x 3 trace, in order.
    std::vector<sm::Point> want = sm::OvalPoints(0, 0, 5, 3);
    // The model's list for a 5 x 3 oval, given in full as mirrored pairs: from the wide end
    // inwards, then the top and bottom points.
    const int order[][2] = {{-5, 0}, {5, 0},   {-5, 1},  {5, 1},   {-5, -1}, {5, -1},  {-4, 1},
                            {4, 1},  {-4, -1}, {4, -1},  {-4, 2},  {4, 2},   {-4, -2}, {4, -2},
                            {-3, 2}, {3, 2},   {-3, -2}, {3, -2},  {-2, 3},  {2, 3},   {-2, -3},
                            {2, -3}, {-1, 3},  {1, 3},   {-1, -3}, {1, -3},  {0, -3},  {0, 3}};
    // The lengths are compared first, so the indexed loop below stays within both lists.
    ASSERT_EQ(want.size(), std::size(order));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(want[i].x == order[i][0] && want[i].y == order[i][1]) << i;
}
