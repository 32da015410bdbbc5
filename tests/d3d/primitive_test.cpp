// The Direct3D primitives (slots 34 to 42): the vertices each member sends,
// read from the device journal against the stated stepping and clipping, the
// pixels of boxes, triangles and blended shapes against per-pixel models,
// the work of huge radii counted in steps, and the software fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/direct3d/primitive_send.h"
#include "graphics/graph_table.h"
#include "platform/host/headless.h"
#include "tests/d3d/d3d_screen.h"

namespace {

using namespace d3dtest;

constexpr uint32_t kPoints = 1, kLines = 2, kStrip = 3, kTriangles = 4;

std::vector<Vertex> Vs(std::initializer_list<std::pair<int, int>> xy, uint32_t d) {
    std::vector<Vertex> out;
    for (auto& p : xy) out.push_back(Vertex{float(p.first), float(p.second), d});
    return out;
}

// ---- a step-by-step model of the circle and ellipse walks ----

struct ClipBox {
    int64_t l, t, r, b;  // inclusive
};

struct Model {
    ClipBox c;
    uint32_t d;
    std::vector<Sent> out;
    std::vector<Vertex> points;
    std::vector<bool> marks;
    Model(ClipBox clip, uint32_t diffuse) : c(clip), d(diffuse), marks(size_t(clip.b + 1), false) {}
    void Point(int64_t x, int64_t y) {
        if (x < c.l || x > c.r || y < c.t || y > c.b) return;
        points.push_back(Vertex{float(x), float(y), d});
        if (points.size() == 40) out.push_back(Sent{kPoints, points}), points.clear();
    }
    void Span(int64_t row, int64_t from, int64_t to) {
        if (to < c.l || from > c.r || row < c.t || row > c.b || marks[size_t(row)]) return;
        marks[size_t(row)] = true;
        out.push_back(Sent{kLines,
                           {Vertex{float(std::max(from, c.l)), float(row), d},
                            Vertex{float(std::min(to, c.r - 1) + 1), float(row), d}}});
    }
    std::vector<Sent> Done() {
        if (!points.empty()) out.push_back(Sent{kPoints, points});
        return out;
    }
};

std::vector<Sent> CircleModel(ClipBox clip, uint32_t d, int64_t cx, int64_t cy, int64_t r, bool fill) {
    Model m(clip, d);
    int64_t X = 0, Y = r, D = 3 - 2 * r;
    if (fill) {
        m.Span(cy, cx - r, cx + r);
        if (D >= 0) m.Span(cy + r, cx, cx), m.Span(cy - r, cx, cx), --Y, D -= 4 * Y;
    } else {
        m.Point(cx - r, cy), m.Point(cx + r, cy), m.Point(cx, cy + r), m.Point(cx, cy - r);
        if (D >= 0) --Y, D -= 4 * Y;
    }
    D += 6, X = 1;
    while (X <= Y) {
        if (fill) {
            m.Span(cy + X, cx - Y, cx + Y), m.Span(cy - X, cx - Y, cx + Y);
            if (D >= 0) m.Span(cy + Y, cx - X, cx + X), m.Span(cy - Y, cx - X, cx + X);
        } else {
            m.Point(cx - Y, cy + X), m.Point(cx + Y, cy + X), m.Point(cx + X, cy + Y), m.Point(cx - X, cy + Y);
            m.Point(cx + Y, cy - X), m.Point(cx - Y, cy - X), m.Point(cx + X, cy - Y), m.Point(cx - X, cy - Y);
        }
        if (D >= 0) --Y, D -= 4 * Y;
        ++X, D += 4 * X + 2;
    }
    return m.Done();
}

std::vector<Sent> OvalModel(ClipBox clip, uint32_t d, int64_t cx, int64_t cy, int64_t rx, int64_t ry, bool fill,
                            int64_t* reach = nullptr) {
    Model m(clip, d);
    int64_t X = rx, Y = 0, D1 = 3 - 2 * rx, D2 = 3 - 4 * rx, A = 0;
    const bool wide = rx >= ry;
    const int64_t K = wide ? rx * rx / ry : ry * ry / rx;
    if (fill)
        m.Span(cy, cx - rx, cx + rx);
    else
        m.Point(cx - rx, cy), m.Point(cx + rx, cy);
    for (;;) {
        const int64_t oldX = X, oldY = Y;
        if (wide) {
            if (D1 < 0) {
                A += ry;
                if (A >= K) ++Y, A -= K;
                D1 += 4 * Y + 2, D2 += 4 * Y;
            } else if (D2 >= 0) {
                --X, D1 -= 4 * X, D2 += 2 - 4 * X;
            } else {
                --X, A += ry;
                if (A >= K) ++Y, A -= K;
                D1 += 4 * (Y - X) + 2, D2 += 4 * (Y - X) + 2;
            }
        } else {
            if (D1 < 0) {
                ++Y, D1 += 4 * Y + 2, D2 += 4 * Y;
            } else if (D2 < 0) {
                A += rx;
                if (A >= K) --X, A -= K;
                ++Y, D1 += 4 * (Y - X) + 2, D2 += 4 * (Y - X) + 2;
            } else {
                A += rx;
                if (A >= K) --X, A -= K;
                D1 -= 4 * X, D2 += 2 - 4 * X;
            }
        }
        if (X <= 0) break;
        if (X != oldX || Y != oldY) {
            if (fill)
                m.Span(cy + Y, cx - X, cx + X), m.Span(cy - Y, cx - X, cx + X);
            else
                m.Point(cx - X, cy + Y), m.Point(cx + X, cy + Y), m.Point(cx - X, cy - Y), m.Point(cx + X, cy - Y);
        }
    }
    if (fill)
        m.Span(cy - Y, cx, cx), m.Span(cy + Y, cx, cx);
    else
        m.Point(cx, cy - Y), m.Point(cx, cy + Y);
    if (reach) *reach = Y;
    return m.Done();
}

void ExpectSame(const std::vector<Sent>& got, const std::vector<Sent>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].type, want[i].type) << "draw " << i;
        ASSERT_EQ(got[i].v.size(), want[i].v.size()) << "draw " << i;
        for (size_t k = 0; k < got[i].v.size(); ++k)
            ASSERT_TRUE(got[i].v[k] == want[i].v[k])
                << "draw " << i << " vertex " << k << ": " << got[i].v[k].x << "," << got[i].v[k].y << " want "
                << want[i].v[k].x << "," << want[i].v[k].y;
    }
}

class Primitives : public D3DScreen {};

// Lines, outlines, triangles and pixels: the vertices and types sent, after
// the ordering, clipping and orientation rules.
TEST_F(Primitives, SendTheStatedVertices) {
    Begin(32);
    const int c = RgbToScreenColor(10, 200, 30);
    const uint32_t d = 0xFF0AC81Eu;
    Record();
    struct Case {
        const char* what;
        std::function<int()> draw;
        std::vector<Sent> want;
    };
    const std::vector<Sent> box = {{kLines, Vs({{0, 0}, {9, 0}, {9, 0}, {9, 9}, {0, 9}, {10, 9}, {0, 0}, {0, 9}}, d)}};
    const std::vector<Sent> tri = {{kTriangles, Vs({{0, 0}, {10, 0}, {0, 10}}, d)}};
    const Case cases[] = {
        {"outline", [&] { return DrawOutlineBox(0, 0, 10, 10, c); }, box},
        {"outline reversed", [&] { return DrawOutlineBox(10, 10, 0, 0, c); }, box},
        // One axis reversed stays reversed.
        {"outline x reversed",
         [&] { return DrawOutlineBox(10, 0, 0, 10, c); },
         {{kLines, Vs({{0, 10}, {9, 10}, {9, 10}, {9, -1}, {0, -1}, {10, -1}, {0, 10}, {0, -1}}, d)}}},
        {"vertical past the bottom", [&] { return DrawLine(5, 5, 5, 600, c); }, {{kStrip, Vs({{5, 5}, {5, 480}}, d)}}},
        {"vertical upwards", [&] { return DrawLine(5, 600, 5, 5, c); }, {{kStrip, Vs({{5, 5}, {5, 480}}, d)}}},
        {"horizontal on the bottom edge", [&] { return DrawLine(0, 480, 100, 480, c); }, {}},
        {"vertical on the right edge", [&] { return DrawLine(640, 0, 640, 100, c); }, {}},
        {"of length 0", [&] { return DrawLine(7, 7, 7, 7, c); }, {}},
        {"horizontal past both sides",
         [&] { return DrawLine(-50, 9, 700, 9, c); },
         {{kStrip, Vs({{0, 9}, {640, 9}}, d)}}},
        // s = 0.5, b = trunc(10 + 20 * 0.5) = 20: y at x = 0 is 20.
        {"slope clipped on the left",
         [&] { return DrawLine(-20, 10, 20, 30, c); },
         {{kStrip, Vs({{0, 20}, {20, 30}}, d)}}},
        // Exchanged (y1 > y2) to (100, -10)-(0, 100): t = -100/110, a =
        // trunc(100 - 10 * 100/110) = 90, so x at y = 0 is 90.
        {"falling, clipped on top",
         [&] { return DrawLine(0, 100, 100, -10, c); },
         {{kStrip, Vs({{90, 0}, {0, 100}}, d)}}},
        {"entirely left", [&] { return DrawLine(-30, 5, -10, 50, c); }, {}},
        {"triangle clockwise", [&] { return DrawTriangleShape(0, 0, 10, 0, 0, 10, c, 1); }, tri},
        {"triangle turned", [&] { return DrawTriangleShape(0, 0, 0, 10, 10, 0, c, 1); }, tri},
        {"triangle outline",
         [&] { return DrawTriangleShape(0, 0, 0, 10, 10, 0, c, 0); },
         {{kStrip, Vs({{0, 0}, {10, 0}, {0, 10}, {0, 0}}, d)}}},
        {"pixel", [&] { return DrawPixel(33, 44, c); }, {{kPoints, Vs({{33, 44}}, d)}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.draw(), 0);
        ExpectSame(Draws(), k.want);
    }
}

// The primitive colour: bright times channel over 255, alpha from the blend
// parameter; the array entries: (c * 256 - 1) / max per channel, alpha
// from the entry's low 8 bits, bright and parameter ignored; arrays go out
// a thousand vertices a call.
TEST_F(Primitives, ColoursAndArrayBatches) {
    Begin(16);
    Record();
    ChangeBrightColor(200, 100, 50);
    ChangeBlendMode(1, 77);
    const int c = RgbToScreenColor(255, 128, 8);  // 5:6:5: 31, 32, 1
    int r = 0, g = 0, b = 0;
    ScreenColorToRgb(c, &r, &g, &b);
    ASSERT_EQ(DrawPixel(1, 1, c), 0);
    std::vector<Sent> got = Draws();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].v[0].diffuse,
              77u << 24 | uint32_t(200 * r / 255) << 16 | uint32_t(100 * g / 255) << 8 | uint32_t(50 * b / 255));

    std::vector<PointRecord> points(1500);
    for (int i = 0; i < 1500; ++i) points[size_t(i)] = PointRecord{i % 640, i / 640, i % 3 ? c : 0, 0x100 + i};
    // Two calls of the type: 1000 vertices, then the rest.
    auto batches = [&](uint32_t type, size_t rest) {
        got = Draws();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, type);
        EXPECT_EQ(got[1].type, type);
        EXPECT_EQ(got[0].v.size(), 1000u);
        EXPECT_EQ(got[1].v.size(), rest);
    };
    ASSERT_EQ(DrawPixelArray(points.data(), 1500), 0);
    batches(kPoints, 500);
    for (int i = 0; i < 1500; ++i) {
        const Vertex& v = got[size_t(i / 1000)].v[size_t(i % 1000)];
        const uint32_t rgb = i % 3 ? (31u * 256 - 1) / 31 << 16 | (32u * 256 - 1) / 63 << 8 | (1u * 256 - 1) / 31 : 0;
        ASSERT_EQ(v.diffuse, uint32_t(i & 0xFF) << 24 | rgb) << i;
        ASSERT_EQ(v.x, float(i % 640));
    }
    std::vector<LineRecord> lines(700, LineRecord{1, 2, 3, 4, c, 255});
    ASSERT_EQ(DrawLineArray(lines.data(), 700), 0);
    batches(kLines, 400);
    ASSERT_EQ(DrawLineArray(lines.data(), 0), 0);
    EXPECT_TRUE(Draws().empty());
    ChangeBlendMode(0, 255);
    ChangeBrightColor(255, 255, 255);
}

// Circles and ellipses, filled and outlined, inside and across the draw
// area, against the walk stepped one step at a time.
TEST_F(Primitives, CirclesAndEllipsesFollowTheWalk) {
    Begin(32);
    ChangeDrawArea(20, 10, 600, 400);
    Record();
    const int c = RgbToScreenColor(255, 255, 255);
    const uint32_t d = 0xFFFFFFFFu;
    const ClipBox clip{20, 10, 599, 399};
    struct Shape {
        int x, y, rx, ry;  // ry < 0: a circle of radius rx
    };
    const Shape shapes[] = {{100, 100, 0, -1},  {100, 100, 1, -1},  {300, 200, 57, -1}, {590, 50, 80, -1},
                            {30, 395, 300, -1}, {300, 200, 10, 5},  {300, 200, 1, 3},   {300, 200, 3, 40},
                            {300, 200, 200, 1}, {610, 405, 60, 33}, {25, 20, 7, 7},     {320, 240, 5000, -1}};
    for (const Shape& s : shapes)
        for (int fill : {0, 1}) {
            SCOPED_TRACE(testing::Message() << s.x << "," << s.y << " " << s.rx << "x" << s.ry << " fill " << fill);
            if (s.ry < 0) {
                ASSERT_EQ(DrawCircle(s.x, s.y, s.rx, c, fill), 0);
                ExpectSame(Draws(), CircleModel(clip, d, s.x, s.y, s.rx, fill));
            } else {
                ASSERT_EQ(DrawOval(s.x, s.y, s.rx, s.ry, c, fill), 0);
                ExpectSame(Draws(), OvalModel(clip, d, s.x, s.y, s.rx, s.ry, fill));
            }
        }
    // The stated reaches: 10 x 5 spans rows -5..5 and columns -10..10; the
    // tall 1 x 3 reaches row 4.
    int64_t reach = 0;
    OvalModel(clip, d, 300, 200, 1, 3, true, &reach);
    EXPECT_EQ(reach, 4);
    ASSERT_EQ(DrawOval(300, 200, 10, 5, c, 0), 0);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Sent& s : Draws())
        for (const Vertex& v : s.v) {
            EXPECT_LE(s.v.size(), 40u);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y),
            maxY = std::max(maxY, v.y);
        }
    EXPECT_EQ(minX, 290.0f);
    EXPECT_EQ(maxX, 310.0f);
    EXPECT_EQ(minY, 195.0f);
    EXPECT_EQ(maxY, 205.0f);
    // Radius 0: one pixel filled, the centre four times outlined.
    ASSERT_EQ(DrawCircle(50, 60, 0, c, 1), 0);
    ExpectSame(Draws(), {{kLines, Vs({{50, 60}, {51, 60}}, d)}});
    ASSERT_EQ(DrawCircle(50, 60, 0, c, 0), 0);
    ExpectSame(Draws(), {{kPoints, Vs({{50, 60}, {50, 60}, {50, 60}, {50, 60}}, d)}});
    // A zero half-axis is refused; a negative radius draws nothing.
    EXPECT_EQ(G_D3D_DrawOval(50, 50, 0, 5, c, 1), -1);
    EXPECT_EQ(G_D3D_DrawCircle(50, 50, -5, c, 1), 0);
    EXPECT_TRUE(Draws().empty());
}

// Radii far past the screen cost steps in proportion to the area, not the
// radius, and send the walk's vertices that land inside.
TEST_F(Primitives, HugeRadiiAreCountedInSteps) {
    Begin(32);
    Record();
    const int c = RgbToScreenColor(255, 255, 255);
    const ClipBox clip{0, 0, 639, 479};
    // Beside the screen, the model can still walk it whole.
    for (int fill : {0, 1}) {
        movra::d3dprim::StepsTaken = 0;
        ASSERT_EQ(DrawCircle(-199700, 240, 200000, c, fill), 0);
        EXPECT_LT(movra::d3dprim::StepsTaken, 20000u);
        ExpectSame(Draws(), CircleModel(clip, 0xFFFFFFFFu, -199700, 240, 200000, fill));
    }
    for (int fill : {0, 1})
        for (int r : {1 << 28, 1 << 30, 0x7FFFFFFF}) {
            SCOPED_TRACE(r);
            movra::d3dprim::StepsTaken = 0;
            ASSERT_EQ(G_D3D_DrawCircle(320, 240, r, c, fill), 0);
            EXPECT_LT(movra::d3dprim::StepsTaken, 20000u);
            movra::d3dprim::StepsTaken = 0;
            ASSERT_EQ(G_D3D_DrawCircle(-r, -r, r, c, fill), 0);
            EXPECT_LT(movra::d3dprim::StepsTaken, 20000u);
            for (const Sent& s : Draws())
                for (const Vertex& v : s.v) ASSERT_TRUE(v.x >= 0 && v.x <= 640 && v.y >= 0 && v.y < 480);
        }
    // A flat ellipse takes its long runs of unmoving steps at once.
    ASSERT_EQ(DrawOval(320, 240, 3000, 2, c, 1), 0);
    ExpectSame(Draws(), OvalModel(clip, 0xFFFFFFFFu, 320, 240, 3000, 2, true));
    for (int fill : {0, 1}) {
        movra::d3dprim::StepsTaken = 0;
        ASSERT_EQ(DrawOval(320, 240, 32000, 1, c, fill), 0);
        EXPECT_LT(movra::d3dprim::StepsTaken, 200000u);
    }
}

// Under the software fallback every member hands the same arguments to the
// software half's member in the table and returns its result.
int gCalls[9];
int gArgs[9][8];
TEST_F(Primitives, FallbackCallsTheSoftwareTable) {
    Begin(32);
    DrawBackend saved = DrawBackendTable[kBackendSoftware];
    DrawBackend& t = DrawBackendTable[kBackendSoftware];
    std::fill(&gCalls[0], &gCalls[9], 0);
    t.DrawFillBox = [](int a, int b, int c, int d, int e) { return ++gCalls[0], gArgs[0][0] = a + b + c + d + e, 10; };
    t.DrawLine = [](int a, int b, int c, int d, int e) { return ++gCalls[1], gArgs[1][0] = a + b + c + d + e, 11; };
    t.DrawBoxOutline = [](int a, int b, int c, int d, int e) {
        return ++gCalls[2], gArgs[2][0] = a + b + c + d + e, 12;
    };
    t.DrawCircle = [](int a, int b, int c, int d, int e) { return ++gCalls[3], gArgs[3][0] = a + b + c + d + e, 13; };
    t.DrawOval = [](int a, int b, int c, int d, int e, int f) {
        return ++gCalls[4], gArgs[4][0] = a + b + c + d + e + f, 14;
    };
    t.DrawTri = [](int a, int b, int c, int d, int e, int f, int g, int h) {
        return ++gCalls[5], gArgs[5][0] = a + b + c + d + e + f + g + h, 15;
    };
    t.DestPixel = [](int a, int b, int c) { return ++gCalls[6], gArgs[6][0] = a + b + c, 16; };
    t.DrawPixelArray = [](const PointRecord*, int n) { return ++gCalls[7], gArgs[7][0] = n, 17; };
    t.DrawLineArray = [](const LineRecord*, int n) { return ++gCalls[8], gArgs[8][0] = n, 18; };
    GD3D.SoftwareFallback = 1;
    PointRecord p{1, 2, 3, 4};
    LineRecord l{1, 2, 3, 4, 5, 6};
    const int results[] = {
        G_D3D_DrawFillBox(1, 2, 3, 4, 5), G_D3D_DrawLine(1, 2, 3, 4, 6),    G_D3D_DrawBoxOutline(1, 2, 3, 4, 7),
        G_D3D_DrawCircle(1, 2, -3, 4, 8), G_D3D_DrawOval(1, 2, 3, 4, 5, 9), G_D3D_DrawTri(1, 2, 3, 4, 5, 6, 7, 10),
        G_D3D_DestPixel(1, 2, 11),        G_D3D_DrawPixelArray(&p, 1),      G_D3D_DrawLineArray(&l, 3)};
    GD3D.SoftwareFallback = 0;
    DrawBackendTable[kBackendSoftware] = saved;
    const int sums[] = {15, 16, 17, 12, 24, 38, 14, 1, 3};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(results[i], 10 + i) << i;
        EXPECT_EQ(gCalls[i], 1) << i;
        EXPECT_EQ(gArgs[i][0], sums[i]) << i;
    }
    // Without Direct3D every member answers -1.
    EXPECT_EQ(G_D3D_DrawOval(1, 2, 0, 4, 5, 9), -1);
}

// Filled boxes join the batch (two boxes, one device draw when the scene
// ends) and cover [x1, x2) x [y1, y2) whatever the corners' order; blended,
// each channel is within 1 of the device arithmetic.
TEST_F(Primitives, BoxesBatchAndCoverTheirPixels) {
    Begin(32);
    std::mt19937 rng(3);
    const std::vector<uint32_t> before = Scatter(60, 60, rng);
    Record();
    ASSERT_EQ(DrawFillBox(5, 5, 15, 12, RgbToScreenColor(255, 0, 0)), 0);
    ASSERT_EQ(DrawFillBox(50, 8, 45, 2, RgbToScreenColor(0, 0, 255)), 0);
    auto textured = [] {
        std::vector<uint32_t> counts;
        for (const auto& call : pf::DeviceJournal())
            if (call.op == "DrawPrimitive" && call.b == 0x144) counts.push_back(call.c);
        pf::DeviceJournal().clear();
        return counts;
    };
    EXPECT_TRUE(textured().empty());
    EndCurrentScene();
    EXPECT_EQ(textured(), std::vector<uint32_t>{12});
    ChangeBlendMode(1, 100);
    ChangeBrightColor(128, 255, 64);
    ASSERT_EQ(DrawFillBox(40, 30, 20, 25, RgbToScreenColor(40, 200, 250)), 0);
    ChangeBlendMode(0, 255);
    ChangeBrightColor(255, 255, 255);
    int worst = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t dst = before[size_t(y * 60 + x)], got = Pixel(x, y);
            uint32_t want = dst;
            if (x >= 5 && x < 15 && y >= 5 && y < 12) want = 0xFF0000;
            if (x >= 45 && x < 50 && y >= 2 && y < 8) want = 0x0000FF;
            if (x >= 20 && x < 40 && y >= 25 && y < 30) {
                const int src[3] = {40 * 128 / 255, 200, 250 * 64 / 255};
                want = 0;
                for (int k = 0; k < 3; ++k) {
                    const int D = int(dst >> (16 - 8 * k) & 0xFF);
                    want |= uint32_t(std::lround((src[k] * 100 + D * 155) / 255.0)) << (16 - 8 * k);
                }
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int(got >> (8 * k) & 0xFF) - int(want >> (8 * k) & 0xFF)));
                continue;
            }
            ASSERT_EQ(got, want) << x << "," << y;
        }
    EXPECT_LE(worst, 1);
}

// Filled triangles cover the pixels whose centres lie inside, with the
// top-left rule on their edges.
TEST_F(Primitives, TrianglesFollowTheTopLeftRule) {
    Begin(32);
    std::mt19937 rng(9);
    for (int n = 0; n < 30; ++n) {
        ASSERT_EQ(DrawFillBox(0, 0, 64, 64, RgbToScreenColor(0, 0, 0)), 0);
        int p[6];
        for (int& v : p) v = int(rng() % 64);
        if (n < 4) {  // shared edges and axis-aligned ones
            const int fixed[4][6] = {
                {0, 0, 32, 0, 0, 32}, {32, 0, 32, 32, 0, 32}, {5, 5, 60, 5, 5, 60}, {10, 50, 50, 10, 50, 50}};
            std::copy(fixed[n], fixed[n] + 6, p);
        }
        ASSERT_EQ(DrawTriangleShape(p[0], p[1], p[2], p[3], p[4], p[5], RgbToScreenColor(255, 255, 255), 1), 0);
        // The model: order the corners clockwise on screen (y down), then a
        // centre is inside when every edge function is positive, or zero on
        // a top edge (horizontal, the others below) or a left edge (going up).
        int64_t ax = p[0], ay = p[1], bx = p[2], by = p[3], cx = p[4], cy = p[5];
        const int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (area < 0) std::swap(bx, cx), std::swap(by, cy);
        auto inside = [&](int x, int y) {
            if (area == 0) return false;
            const int64_t X[3] = {ax, bx, cx}, Y[3] = {ay, by, cy};
            for (int e = 0; e < 3; ++e) {
                const int64_t x0 = X[e], y0 = Y[e], x1 = X[(e + 1) % 3], y1 = Y[(e + 1) % 3];
                const int64_t f = (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
                const bool top = y0 == y1 && x1 > x0, left = y1 < y0;
                if (f < 0 || (f == 0 && !top && !left)) return false;
            }
            return true;
        };
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(Pixel(x, y) != 0, inside(x, y)) << "triangle " << n << " at " << x << "," << y;
    }
}

// On the front buffer every draw ends the scene after it.
TEST_F(Primitives, FrontBufferEndsTheSceneAfterEachDraw) {
    Begin(32);
    ASSERT_EQ(ChangeDrawScreen(-4), 0);
    Record();
    ASSERT_EQ(DrawLine(0, 0, 10, 10, RgbToScreenColor(255, 255, 255)), 0);
    ASSERT_EQ(DrawPixel(50, 50, RgbToScreenColor(255, 255, 255)), 0);
    std::vector<std::string> ops;
    for (const auto& call : pf::DeviceJournal())
        if (call.op == "DrawPrimitive" || call.op == "EndScene" || call.op == "BeginScene") ops.push_back(call.op);
    const std::vector<std::string> want = {"BeginScene", "DrawPrimitive", "EndScene",
                                           "BeginScene", "DrawPrimitive", "EndScene"};
    EXPECT_EQ(ops, want);
}

}  // namespace

namespace {

using namespace d3dtest;

// Every primitive in each blend mode (none, alpha, add, subtract through the
// front end's complemented boxes, multiply) within 1 of the device
// arithmetic: source = bright × colour / 255, alpha = the parameter.
TEST_F(Primitives, BlendModesWithinOneOfTheDeviceArithmetic) {
    Begin(32);
    std::mt19937 rng(17);
    const int bright[3] = {255, 200, 100}, colour[3] = {90, 180, 240}, param = 160;
    int S[3];
    for (int k = 0; k < 3; ++k) S[k] = bright[k] * colour[k] / 255;
    auto model = [&](int mode, int D, int k) {
        const int A = mode == 0 ? 255 : param;
        switch (mode) {
            case 0: return S[k];
            case 1: return int(std::lround((S[k] * A + D * (255 - A)) / 255.0));
            case 2: return std::min(255, D + int(std::lround(S[k] * A / 255.0)));
            case 3: return std::max(0, D - int(std::lround(S[k] * A / 255.0)));
            default: return int(std::lround(D * S[k] / 255.0));
        }
    };
    // Covered pixels of each shape: a box, a line, a filled circle's and a
    // filled ellipse's middle rows, an outline circle's rightmost point, a
    // triangle's inside and a single pixel.
    std::vector<std::pair<int, int>> covered;
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x) covered.push_back({x, y});
    for (int x = 40; x < 60; ++x) covered.push_back({x, 15});
    for (int x = 75; x <= 85; ++x) covered.push_back({x, 15});
    for (int x = 95; x <= 111; ++x) covered.push_back({x, 15});
    covered.push_back({128, 15});
    covered.push_back({140, 11}), covered.push_back({141, 12});
    covered.push_back({160, 15});
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        const std::vector<uint32_t> before = Scatter(200, 30, rng);
        ChangeBlendMode(mode, param);
        ChangeBrightColor(bright[0], bright[1], bright[2]);
        const int c = RgbToScreenColor(colour[0], colour[1], colour[2]);
        ASSERT_EQ(DrawFillBox(10, 10, 30, 20, c), 0);
        ASSERT_EQ(DrawLine(40, 15, 60, 15, c), 0);
        ASSERT_EQ(DrawCircle(80, 15, 5, c, 1), 0);
        ASSERT_EQ(DrawOval(103, 15, 8, 3, c, 1), 0);
        ASSERT_EQ(DrawCircle(120, 15, 8, c, 0), 0);
        ASSERT_EQ(DrawTriangleShape(135, 5, 150, 20, 135, 20, c, 1), 0);
        ASSERT_EQ(DrawPixel(160, 15, c), 0);
        ChangeBlendMode(0, 255);
        ChangeBrightColor(255, 255, 255);
        int worst = 0;
        for (auto [x, y] : covered) {
            const uint32_t D = before[size_t(y * 200 + x)], got = Pixel(x, y);
            for (int k = 0; k < 3; ++k) {
                const int shift = 16 - 8 * k;
                worst = std::max(worst, std::abs(int(got >> shift & 0xFF) - model(mode, int(D >> shift & 0xFF), k)));
            }
        }
        EXPECT_LE(worst, 1);
        // Around the shapes nothing changed.
        for (int x = 0; x < 200; ++x) {
            EXPECT_EQ(Pixel(x, 0), before[size_t(x)]) << x;
            EXPECT_EQ(Pixel(x, 29), before[size_t(29 * 200 + x)]) << x;
        }
    }
}

// A frame of small shapes on the back buffer: the device draws of one state
// go to GL as one draw each run, nothing comes down from GL before the frame
// is presented and one picture at it, and the presented pixels are those of
// a model of each shape (graphs and filled boxes cover their rectangle,
// one-pixel lines the pixels from the first end up to the second, outlines
// the border of their box).
TEST_F(Primitives, AFrameOfSmallShapesIsFewGlDrawsAndOnePictureDown) {
    Begin(32);
    const std::vector<uint32_t> px(64, 0xFF20A060u);
    GraphImage image{};
    ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    image.width = image.height = 8, image.pitch = 32;
    image.pixels = const_cast<uint32_t*>(px.data());
    const int graph = BuildGraphFromGraphImage(&image, 1);
    ASSERT_GE(graph, 0);
    const int red = RgbToScreenColor(255, 0, 0), green = RgbToScreenColor(0, 255, 0);
    const int blue = RgbToScreenColor(0, 0, 255), white = RgbToScreenColor(255, 255, 255);
    std::vector<uint32_t> model(640 * 480, 0);
    auto fill = [&](int l, int t, int r, int b, uint32_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) model[size_t(y * 640 + x)] = c;
    };
    auto frame = [&](bool modelToo) {
        ClearDrawTargets();
        for (int i = 0; i < 200; ++i) {
            const int x = (i % 20) * 32, y = (i / 20) * 12;
            DrawGraph(x, y, graph, 1);
            if (modelToo) fill(x, y, x + 8, y + 8, 0x20A060);
        }
        for (int i = 0; i < 1000; ++i) {
            const int x = (i % 50) * 12 + 1, y = 120 + (i / 50) * 3;
            DrawPixel(x, y, red);
            if (modelToo) fill(x, y, x + 1, y + 1, 0xFF0000);
        }
        for (int i = 0; i < 1000; ++i) {
            const int x = (i % 25) * 24, y = 180 + (i / 25) * 3;
            DrawLine(x, y, x + 10, y, green);
            if (modelToo) fill(x, y, x + 10, y + 1, 0x00FF00);
        }
        for (int i = 0; i < 100; ++i) {
            const int x = (i % 25) * 24, y = 300 + (i / 25) * 14;
            DrawBoxShape(x, y, x + 10, y + 10, i < 50 ? blue : white, i < 50);
            if (modelToo) fill(x, y, x + 10, y + 10, i < 50 ? 0x0000FF : 0xFFFFFF);
            if (modelToo && i >= 50) fill(x + 1, y + 1, x + 9, y + 9, 0);
        }
    };
    // Two frames make a GL copy of both buffers of the flip chain.
    for (int i = 0; i < 2; ++i) frame(false), PresentScreen();
    const pf::SurfaceGlCounts start = pf::GlTransferCounts();
    frame(true);
    const pf::SurfaceGlCounts drawn = pf::GlTransferCounts();
    EXPECT_EQ(drawn.downloads, start.downloads);
    EXPECT_EQ(drawn.uploads, start.uploads);
    PresentScreen();
    const pf::SurfaceGlCounts shown = pf::GlTransferCounts();
    EXPECT_EQ(shown.downloads - start.downloads, 1);
    EXPECT_EQ(shown.downloadedPixels - start.downloadedPixels, 640 * 480);
    // Graphs, pixels, lines, filled boxes and outlines: one GL draw each.
    EXPECT_LE(shown.draws - start.draws, 5);
    int w = 0, h = 0;
    const std::vector<uint32_t> shownPixels = pf::headless::LastFrame(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(shownPixels[size_t(y * 640 + x)], model[size_t(y * 640 + x)]) << x << "," << y;
}

}  // namespace
