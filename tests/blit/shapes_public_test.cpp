// Shapes and graphs on free quads through the public calls on the headless
// host: blended, brightened shapes land as the model puts them at 32 bits
// and in 5:6:5, and extreme arguments return at once without touching
// anything outside the draw area.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "graph_pixels.h"
#include "shape_model.h"
#include "support/screen_fixture.h"

namespace sm = shapemodel;

namespace {

// Fixture run once per screen depth (32 and 16 bits, from the instantiation at the end); GetParam
// gives the bits per pixel that Start, Paint and the model formats all use.
class PublicShapes : public screentest::SoftwareScreen, public ::testing::WithParamInterface<int> {};

// Copies width, height, bytes per pixel and pixels of a read-back image into a model buffer, so
// screen contents and the model's prediction are compared in the same form.
sm::Buf FromImage(const model::Image& im) {
    sm::Buf b{im.w, im.h, im.bpp, im.px};
    return b;
}

// Fills the whole 640x480 draw screen (handle -2) with MakeBuf's contents for 11, so every blend
// case starts from the same background; bytes per pixel is bits / 8, e.g. 16 bits gives 2.
void Paint(int bits) {
    model::Image back;
    back.w = 640, back.h = 480, back.bpp = bits / 8;
    sm::Buf b = sm::MakeBuf(640, 480, bits / 8, 11);
    back.px = b.px;
    graphpixels::Write(-2, back);
}

}  // namespace

// Each shape is drawn through the public calls while the model applies the same writes to a copy
// of the background; the two images must then match in every pixel.
TEST_P(PublicShapes, BlendedShapesLandWhereTheModelPutsThem) {
    const int bits = GetParam();
    Start(false, bits, 640, 480, bits);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    const sm::Fmt f = bits == 32 ? sm::Fmt32() : sm::Fmt565();
    // Draw area with exclusive right and bottom; the model clips each shape against it, so pixels
    // outside must keep their background.
    const sm::Area a{20, 10, 600, 450};
    struct Blend {
        int mode, p;
        int r, g, b;  // bright colour
    };
    // Five cases of blend mode, blend parameter and bright colour; the bright colour scales the
    // drawn colour before blending.
    for (Blend bl : {Blend{0, 255, 255, 255, 255}, Blend{1, 100, 255, 200, 120}, Blend{2, 255, 255, 255, 255},
                     Blend{3, 77, 90, 255, 255}, Blend{4, 0, 255, 255, 255}}) {
        SCOPED_TRACE(bl.mode);
        Paint(bits);
        // Read after Paint and before any drawing, so want starts as exactly the background.
        sm::Buf want = FromImage(graphpixels::Read(-2, 640, 480, bits / 8));
        ChangeDrawArea(a.l, a.t, a.r, a.b);
        ChangeBlendMode(bl.mode, bl.p);
        ChangeBrightColor(bl.r, bl.g, bl.b);
        // The colour is taken back to RGB so that in 5:6:5 the model uses the quantised channels
        // the screen really holds.
        const int colour = RgbToScreenColor(250, 130, 40);
        int r = 0, g = 0, b = 0;
        ScreenColorToRgb(colour, &r, &g, &b);
        // Each channel is scaled by the bright colour with integer division; at 32 bits for the
        // second case, g = 130 * 200 / 255 = 101 and b = 40 * 120 / 255 = 18, with r left at 250.
        const uint32_t s = (uint32_t)RgbToScreenColor(r * bl.r / 255, g * bl.g / 255, b * bl.b / 255);
        // A null old-pixel source makes the model blend against want itself, so each point sees
        // earlier writes.
        auto put = [&](const std::vector<sm::Point>& pts, sm::Family fam) {
            sm::ApplyWrites(f, fam, bl.mode, bl.p, s, pts, a, want, nullptr);
        };
        // Outlines that write a pixel twice read old pixels from the copy in
        // the work surface when the target is in video memory: one blend.
        const bool video = GetDrawState()->TargetInVideoMemory != 0;
        // The snapshot is taken before the shape, so doubled points blend against the pre-shape
        // pixel instead of the first blend's result.
        auto putTwice = [&](const std::vector<sm::Point>& pts) {
            const sm::Buf snap = want;
            sm::ApplyWrites(f, sm::Family::Table, bl.mode, bl.p, s, pts, a, want, video ? &snap : nullptr);
        };
        ASSERT_EQ(DrawFilledCircle(100, 100, 60, colour), 0);
        put(sm::CircleDisc(100, 100, 60, a), sm::Family::Table);
        ASSERT_EQ(DrawCircle(300, 40, 45, colour, 0), 0);
        putTwice(sm::CirclePoints(300, 40, 45));
        ASSERT_EQ(DrawOval(450, 300, 120, 40, colour, 1), 0);
        put(sm::OvalDisc(450, 300, 120, 40, a), sm::Family::Table);
        ASSERT_EQ(DrawOval(200, 300, 20, 90, colour, 0), 0);
        putTwice(sm::OvalPoints(200, 300, 20, 90));
        ASSERT_EQ(DrawOval(560, 200, 30, 2, colour, 0), 0);  // flat: its axis points twice
        putTwice(sm::OvalPoints(560, 200, 30, 2));
        ASSERT_EQ(DrawLine(-50, 460, 700, 5, colour), 0);
        put(sm::LinePoints(-50, 460, 700, 5, a), sm::Family::Table);
        ASSERT_EQ(DrawPixel(599, 449, colour), 0);
        // The single pixel sits at the last column and row inside the area (599, 449) and uses the
        // Direct family, unlike the other shapes.
        put({{599, 449}}, sm::Family::Direct);
        ASSERT_EQ(DrawBoxShape(500, 20, 590, 80, colour, 0), 0);
        // The outline is predicted as four lines whose right and bottom sides run at 589 and 79,
        // one inside the box's right and bottom values.
        for (auto l :
             {std::array<int, 4>{500, 20, 590, 20}, {589, 20, 590, 80}, {589, 79, 500, 80}, {500, 79, 500, 20}})
            put(sm::LinePoints(l[0], l[1], l[2], l[3], a), sm::Family::Table);
        ASSERT_EQ(DrawBoxShape(30, 380, 90, 440, colour, 1), 0);
        {
            // The filled box covers x 30..89 and y 380..439: right and bottom are exclusive.
            std::vector<sm::Point> box;
            for (int y = 380; y < 440; ++y)
                for (int x = 30; x < 90; ++x) box.push_back({x, y});
            // In mode 0, and in mode 1 at full parameter 255, the model expects the scaled colour
            // copied as it is rather than blended.
            if (bl.mode == 0 || (bl.mode == 1 && bl.p == 255)) {
                for (const auto& q : box) want.Set((int)q.x, (int)q.y, s);
            } else {
                put(box, sm::Family::Table);
            }
        }
        ASSERT_EQ(DrawTriangleShape(250, 150, 400, 200, 280, 260, colour, 1), 0);
        {
            sm::TriSetting ts;
            // flatMultiply with zeroed vertex extras gives every triangle pixel the same colour s.
            ts.mode = bl.mode, ts.p = bl.p, ts.flatMultiply = true;
            const sm::Vtx v[3] = {{250, 150, 0, 0}, {400, 200, 0, 0}, {280, 260, 0, 0}};
            sm::TrianglePixels(v, a, [&](int x, int y, uint32_t, uint32_t) {
                // A negative result from the model means the pixel is left as it was.
                const int64_t n = sm::TrianglePixel(f, ts, false, s, 255, want.Get(x, y));
                if (n >= 0) want.Set(x, y, (uint32_t)n);
            });
        }
        const sm::Buf got = FromImage(graphpixels::Read(-2, 640, 480, bits / 8));
        // Only the first five mismatches are reported, but all of them are counted.
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (got.Get(x, y) != want.Get(x, y) && wrong < 5)
                    ADD_FAILURE() << x << "," << y << " got " << got.Get(x, y) << " want " << want.Get(x, y);
                wrong += got.Get(x, y) != want.Get(x, y);
            }
        EXPECT_EQ(wrong, 0);
        // Restores white bright colour and mode 0 before the next case paints its background.
        ChangeBrightColor(255, 255, 255);
        ChangeBlendMode(0, 0);
    }
}

// Every call with extreme or degenerate arguments must return 0 or -1 and leave every pixel
// outside the draw area as it was, while enough drawing lands inside.
TEST_P(PublicShapes, ExtremeArgumentsReturnAndStayInsideTheArea) {
    const int bits = GetParam();
    Start(false, bits, 640, 480, bits);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    // A 16x12 graph filled with a known pattern, used by the graph-drawing calls.
    const int graph = CreateBlankGraph(16, 12);
    ASSERT_GT(graph, 0);
    {
        model::Image g;
        g.w = 16, g.h = 12, g.bpp = bits / 8;
        g.px = sm::MakeBuf(16, 12, bits / 8, 5).px;
        graphpixels::Write(graph, g);
    }
    // Eight extreme values, each paired with three values of q: 24 pairs with 14 calls each.
    const int big[] = {INT_MIN, -1000000000, -70000, -8192, 8192, 70000, 1000000000, INT_MAX};
    std::vector<std::function<int()>> calls;
    for (int p : big)
        for (int q : {INT_MIN, 200, INT_MAX}) {
            calls.push_back([=] { return DrawLine(p, q, q, p, 0x77); });
            calls.push_back([=] { return DrawBoxShape(p, q, q, p, 0x77, 1); });
            calls.push_back([=] { return DrawBoxShape(p, p, q, q, 0x77, 0); });
            calls.push_back([=] { return DrawCircle(p, q, INT_MAX, 0x77, 1); });
            calls.push_back([=] { return DrawCircle(q, 240, p < 0 ? -p - 1 : p, 0x77, 0); });
            calls.push_back([=] { return DrawOval(p, q, 32767, 1, 0x77, 0); });
            calls.push_back([=] { return DrawOval(320, 240, 1, 32767, 0x77, 1); });
            calls.push_back([=] { return DrawOval(q, 240, p, q, 0x77, 1); });
            calls.push_back([=] { return DrawTriangleShape(p, q, q, p, 320, 240, 0x77, 1); });
            calls.push_back([=] { return DrawTriangleShape(p, p, q, 0, 0, q, 0x77, 0); });
            calls.push_back([=] { return DrawPixel(p, q, 0x77); });
            calls.push_back([=] { return DrawModiGraph(p, q, q, p, 300, 200, p, p, graph, 1); });
            calls.push_back([=] { return DrawModiGraph(p, p, q, p, p, q, q, q, graph, 0); });
            calls.push_back([=] { return DrawRotaGraph(p, q, 3.0, 0.5, graph, 1, 1); });
        }
    // Seven odd float values, each with two second coordinates, three calls per pair.
    const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3.5f, -0.5f};
    for (float a : odd)
        for (float b : {0.f, 300.f}) {
            calls.push_back([=] { return DrawModiGraphFloat(a, b, 600.f, 10.f, 10.f, 470.f, a, a, graph, 1); });
            calls.push_back([=] {
                ScreenVertex v[3] = {{a, b, 0, 1, 0xFFFFFFFF, 0, 0},
                                     {600, 10, 0, 1, 0xFFFFFFFF, a, 0},
                                     {10, 470, 0, 1, 0xFFFFFFFF, 0, b}};
                return DrawPrimitive(v, 3, 4, graph, 0);
            });
            calls.push_back([=] { return DrawTiledGraph(0, 0, 640, 480, 3, 4, a, 0.4, graph, 0); });
        }
    // Odd bounds, so clipping is tested away from the screen edges and on unaligned pixels.
    const int area[4] = {37, 23, 601, 459};
    for (int mode : {0, 1, 2, 4}) {
        SCOPED_TRACE(mode);
        Paint(bits);
        const sm::Buf before = FromImage(graphpixels::Read(-2, 640, 480, bits / 8));
        ChangeDrawArea(area[0], area[1], area[2], area[3]);
        ChangeBlendMode(mode, 200);
        for (auto& c : calls) {
            const int r = c();
            EXPECT_TRUE(r == 0 || r == -1) << r;
        }
        const sm::Buf after = FromImage(graphpixels::Read(-2, 640, 480, bits / 8));
        int outside = 0, inside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // Inside uses the same exclusive right and bottom as ChangeDrawArea.
                const bool in = x >= area[0] && x < area[2] && y >= area[1] && y < area[3];
                const bool same = after.Get(x, y) == before.Get(x, y);
                outside += !in && !same;
                inside += in && !same;
            }
        EXPECT_EQ(outside, 0);
        // More than 1000 changed pixels inside shows that the calls really drew, not only
        // returned.
        EXPECT_GT(inside, 1000);
        // Full-screen area again before the next mode's Paint and read-back.
        ChangeDrawArea(0, 0, 640, 480);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PublicShapes, ::testing::Values(32, 16));
