// Public draws of graphs of every size (one pixel, a piece without pixels,
// larger than the screen, the game's pictures) at positions far off screen,
// with rectangles of any extent, huge and non-finite scales and angles:
// nothing changes outside the draw area, nothing is read or written outside
// the surfaces (the asan build watches), and the drawers return.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "graph_pixels.h"
#include "graphics/software/blit_memory.h"
#include "pictures_support.h"
#include "support/screen_fixture.h"

namespace {

class BlitExtremes : public screentest::Screen, public ::testing::WithParamInterface<int> {};

struct Call {
    const char* what;
    std::function<int(int graph)> run;
};

std::vector<Call> ExtremeCalls() {
    std::vector<Call> calls;
    const int far[] = {INT_MIN, -2000000000, -70000, -9000, 9000, 70000, 2000000000, INT_MAX};
    for (int a : far)
        for (int b : {INT_MIN, 5, INT_MAX}) {
            calls.push_back({"plain far", [=](int g) { return DrawGraph(a, b, g, 1); }});
            calls.push_back({"plain far", [=](int g) { return DrawGraph(b, a, g, 0); }});
            calls.push_back({"stretch far", [=](int g) { return DrawExtendGraph(a, b, b, a, g, 1); }});
            calls.push_back({"stretch far", [=](int g) { return DrawExtendGraph(a, a, b, b, g, 0); }});
            calls.push_back({"rotate far", [=](int g) { return DrawRotaGraph(a, b, 1.0, 0.3, g, 1, 0); }});
        }
    // Rectangles over the whole range, sides of 65536 and more, no width.
    const int rects[][4] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                            {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                            {-70000, 5, 70000, 6},
                            {3, -70000, 4, 70000},
                            {0, 0, 1, 1000000000},
                            {5, 5, 5, 100},
                            {5, 5, 100, 5},
                            {INT_MAX - 10, 0, INT_MAX, 10},
                            {-1, -1, 0, 0},
                            {640, 480, 641, 481},
                            {0, 479, 640, 480000},
                            {639, 0, 639000, 480}};
    for (const auto& r : rects)
        calls.push_back({"stretch", [=](int g) { return DrawExtendGraph(r[0], r[1], r[2], r[3], g, 1); }});
    // Pictures that reach just one pixel into the area from each side.
    for (int x : {-44, 0, 300, 610, 639})
        for (int y : {-32, 0, 200, 458, 479}) {
            calls.push_back({"plain edge", [=](int g) { return DrawGraph(x, y, g, 0); }});
            calls.push_back({"stretch edge", [=](int g) { return DrawExtendGraph(x + 50, y + 40, x, y, g, 1); }});
        }
    const double scales[] = {NAN, INFINITY, -INFINITY, 0.0, -1.0, 1e-300, 1e6, 1e13, 1e300};
    const double angles[] = {NAN, INFINITY, -INFINITY, 1e300, -1e18, 0.5, M_PI};
    const int centres[][2] = {{320, 240}, {INT_MIN, 0}, {0, INT_MAX}, {9000, 9000}, {-9000, 240}};
    for (double s : scales)
        for (double a : angles)
            for (const auto& c : centres)
                calls.push_back({"rotate", [=](int g) { return DrawRotaGraph(c[0], c[1], s, a, g, 1, 0); }});
    // The forms built on the three: pivots, mirrored draws and pieces far out.
    for (int a : {INT_MIN, INT_MAX})
        for (int b : {INT_MIN, -7, INT_MAX}) {
            for (double s : {1.0, 2.5, double(NAN), 1e300})
                for (double ang : {0.0, 0.4})
                    for (int turn : {0, 1})
                        calls.push_back(
                            {"pivot", [=](int g) { return DrawRotaGraphPivot(a, 5, b, b, s, ang, g, 1, turn); }});
            calls.push_back({"mirrored", [=](int g) { return DrawMirroredGraph(a, b, g, 1); }});
            for (int turn : {0, 1}) {
                calls.push_back({"piece", [=](int g) { return DrawGraphSubRect(a, b, b, a, a, b, g, 1, turn); }});
                calls.push_back({"piece", [=](int g) { return DrawGraphSubRect(b, 3, a, 7, 20, a, g, 0, turn); }});
            }
        }
    return calls;
}

}  // namespace

TEST_P(BlitExtremes, NothingOutsideTheDrawAreaChanges) {
    const int bits = GetParam();
    Start(false, bits, 640, 480, bits);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    ASSERT_EQ(std::system(("/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/blit/make_pictures.py " + dir_).c_str()), 0);
    ASSERT_EQ(ChangeTransparentColor(255, 0, 255), 0);

    std::vector<int> graphs;
    for (int vid : {1, 0}) {
        SetNewGraphVideoMemFlag(vid);
        graphs.push_back(LoadFileIntoGraph("sprite.png"));
        graphs.push_back(LoadFileIntoGraph("card.bmp"));
        graphs.push_back(CreateBlankGraph(1, 1));
        graphs.push_back(CreateBlankGraph(1500, 1100));  // larger than the screen: no work-surface copy
    }
    for (int g : graphs) ASSERT_GT(g, 0);
    // A piece without pixels, when the library makes one, draws nothing.
    const int empty = DeriveGraph(3, 3, 0, 0, graphs[0]);
    if (empty > 0) graphs.push_back(empty);

    const model::Image back = pictures::Background(bits);
    const int* a = pictures::kInset;
    const std::vector<Call> calls = ExtremeCalls();
    struct Blend {
        int mode, param, bright;
    };
    const Blend blends[] = {{0, 255, 255}, {0, 255, 100}, {1, 128, 255}, {2, 255, 200}, {4, 0, 255}, {8, 255, 255}};
    for (const Blend& b : blends) {
        SCOPED_TRACE(b.mode);
        graphpixels::Write(-2, back);
        ChangeBlendMode(b.mode, b.param);
        ChangeBrightColor(255, b.bright, 255);
        ASSERT_EQ(ChangeDrawArea(a[0], a[1], a[2], a[3]), 0);
        for (int g : graphs)
            for (const Call& c : calls) {
                const int r = c.run(g);
                EXPECT_TRUE(r == 0 || r == -1) << c.what << " gave " << r;
            }
        const model::Image now = graphpixels::Read(-2, 640, 480, bits / 8);
        int outside = 0, inside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool in = x >= a[0] && x < a[2] && y >= a[1] && y < a[3];
                const bool same = now.Get(x, y) == back.Get(x, y);
                outside += !in && !same;
                inside += in && !same;
            }
        EXPECT_EQ(outside, 0);
        if (b.mode != 8) {             // XOR drawn twice undoes itself
            EXPECT_GT(inside, 10000);  // the draws did reach the area
        }

        // A small graph as the target: every write stays in its surface.
        const int target = CreateBlankGraph(9, 7);
        ASSERT_GT(target, 0);
        ASSERT_EQ(ChangeDrawScreen(target), 0);
        for (int g : {graphs[0], graphs[1], graphs[3]})
            for (const Call& c : calls) c.run(g);
        ASSERT_EQ(ChangeDrawScreen(-2), 0);
        DeleteGraphHandle(target, 0);
        EXPECT_EQ(graphpixels::Read(-2, 640, 480, bits / 8).px, now.px);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BlitExtremes, ::testing::Values(32, 16, 8));

// Graphs without pixels and graphs wider than any 16.16 or 14.18 product of
// 32 bits holds, drawn over memory with an alpha blend: the model (64-bit
// arithmetic throughout) says what lands where.
TEST(BlitSizes, EmptyAndHugeGraphsMatchTheModel) {
    using namespace movra::blit;
    struct Size {
        int w, h;
    };
    struct Place {
        model::Drawer drawer;
        int x1, y1, x2, y2;
        double scale, angle;
    };
    const Size sizes[] = {{0, 0}, {0, 5}, {5, 0}, {70000, 2}, {3, 9000}};
    const Place places[] = {
        {model::kGraph, -69990, 3, 0, 0, 0, 0},      {model::kGraph, 10, -8990, 0, 0, 0, 0},
        {model::kExtend, 2, 2, 14, 9, 0, 0},         {model::kExtend, 60000, 1, -80000, 11, 0, 0},
        {model::kExtend, -5, 14, 21, -140000, 0, 0}, {model::kRota, 8, 6, 0, 0, 1.0, 0.0},
        {model::kRota, 8, 6, 0, 0, 0.0001, 1.1},     {model::kRota, 8, 6, 0, 0, 1.0, M_PI / 2},
        {model::kRota, 8, 6, 0, 0, 3.5, -0.4},
    };
    const Box area{1, 1, 15, 11};
    std::mt19937 rng(99);
    for (const Size& sz : sizes)
        for (const Place& pl : places) {
            std::ostringstream why;
            why << sz.w << "x" << sz.h << " drawer " << pl.drawer << " at " << pl.x1 << "," << pl.y1;
            model::Image g;
            g.w = sz.w, g.h = sz.h, g.bpp = 4;
            g.px.resize((size_t)sz.w * sz.h * 4);
            g.alpha.resize((size_t)sz.w * sz.h);
            for (auto& b : g.px) b = (uint8_t)rng();
            for (auto& a : g.alpha) a = (uint8_t)rng();
            for (size_t i = 3; i < g.px.size(); i += 4) g.px[i] = 0;
            model::Image want;
            want.w = 16, want.h = 12, want.bpp = 4;
            want.px.resize(16 * 12 * 4);
            for (auto& b : want.px) b = (uint8_t)rng();
            model::Image got = want;

            DrawSetup s;
            s.blendMode = 1, s.blendParam = 200, s.alpha = true;
            model::Settings ms;
            ms.drawer = pl.drawer, ms.mode = 1, ms.param = 200, ms.alpha = true;
            // An empty vector's data may be null; the drawers must not read it.
            const MemGraph mg{g.px.data(), (ptrdiff_t)sz.w * 4, g.alpha.data(), sz.w, sz.w, sz.h};
            const MemTarget t{got.px.data(), 64, got.px.data(), 64};
            const model::Area ma{area.left, area.top, area.right, area.bottom};
            int r = 0, expect = 0;
            if (pl.drawer == model::kGraph) {
                r = DrawGraphMem(s, t, mg, pl.x1, pl.y1, area);
                expect = model::DrawGraph(ms, want, g, pl.x1, pl.y1, ma);
            } else if (pl.drawer == model::kExtend) {
                r = DrawExtendMem(s, t, mg, pl.x1, pl.y1, pl.x2, pl.y2, area);
                // The steps divide by the graph's size: one without pixels is refused.
                expect = sz.w && sz.h ? model::DrawExtend(ms, want, g, pl.x1, pl.y1, pl.x2, pl.y2, ma) : -1;
            } else {
                r = DrawRotaMem(s, t, mg, pl.x1, pl.y1, pl.scale, pl.angle, area);
                expect = model::DrawRota(ms, want, g, pl.x1, pl.y1, pl.scale, pl.angle, ma);
            }
            EXPECT_EQ(r, expect) << why.str();
            EXPECT_TRUE(got.px == want.px) << why.str();
        }
}
