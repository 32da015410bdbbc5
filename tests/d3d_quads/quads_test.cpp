// Free quads, chip maps and tiled fills on the Direct3D path: the vertices
// and indices the device receives, read back from its journal, against the
// placement rules; and pixels against coverage and blend models.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "d3d_quads/quads_fixture.h"
#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "platform/d3d/d3d.h"

namespace {

namespace pf = platform;
using Quads = quadtest::Device;

std::vector<ScreenVertex> VerticesOf(const pf::DeviceCall& c, size_t count) {
    std::vector<ScreenVertex> v(count);
    std::memcpy(v.data(), c.data.data(), count * sizeof(ScreenVertex));
    return v;
}

std::vector<uint16_t> IndicesOf(const pf::DeviceCall& c, size_t vertexCount) {
    std::vector<uint16_t> out(c.c);
    std::memcpy(out.data(), c.data.data() + vertexCount * sizeof(ScreenVertex), out.size() * 2);
    return out;
}

// Twice the signed area of a screen triangle: positive when it runs
// clockwise on screen (y down), the facing that the device keeps.
double Area(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
}

// Whether pixel centre (px, py) lies inside the convex polygon under the
// top-left rule (pixel centres at integer coordinates, as the device has):
// 1 inside, 0 outside, -1 within a hundredth of a pixel of an edge, where
// the device's sub-pixel precision decides. Corners computed by the device
// side (`exact` false) make points on an edge undecided too.
int Covers(const std::vector<std::pair<double, double>>& poly, double px, double py, bool exact = true) {
    const size_t n = poly.size();
    double area = 0;
    for (size_t i = 0; i < n; ++i)
        area += poly[i].first * poly[(i + 1) % n].second - poly[(i + 1) % n].first * poly[i].second;
    int result = 1;
    for (size_t i = 0; i < n; ++i) {
        double ax = poly[i].first, ay = poly[i].second, bx = poly[(i + 1) % n].first, by = poly[(i + 1) % n].second;
        if (area < 0) std::swap(ax, bx), std::swap(ay, by);
        const double e = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        const double len = std::hypot(bx - ax, by - ay);
        if ((e != 0 || !exact) && std::fabs(e) < 0.01 * len) {
            result = -1;
            continue;
        }
        if (e < 0) return 0;
        if (e == 0) {
            // On the edge: kept only on a top edge (horizontal, interior
            // below) or a left edge (interior to the right).
            const double dx = bx - ax, dy = by - ay;
            const bool top = dy == 0 && dx > 0, left = dy < 0;
            if (!top && !left) return 0;
        }
    }
    return result;
}

TEST_F(Quads, TrapezoidIsAnEightByEightGridInOneIndexedStrip) {
    const int g = Solid(32, 32, 0xFF40A0C0u);
    ASSERT_NE(g, -1);
    Journal();
    // The front end takes the corners clockwise: top-left, top-right,
    // bottom-right, bottom-left.
    const float x1 = 100, y1 = 50, x2 = 160, y2 = 50, x4 = 200, y4 = 150, x3 = 80, y3 = 150;
    ASSERT_EQ(DrawModiGraphFloat(x1, y1, x2, y2, x4, y4, x3, y3, g, 0), 0);
    std::vector<pf::DeviceCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const pf::DeviceCall& c = draws[0];
    EXPECT_EQ(c.op, "DrawIndexedPrimitive");
    EXPECT_EQ(c.a, pf::D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(c.b, 0x144u);
    ASSERT_EQ(c.c, 124u);
    ASSERT_EQ(c.data.size(), 64 * sizeof(ScreenVertex) + 124 * 2);
    std::vector<ScreenVertex> v = VerticesOf(c, 64);
    // Rows run from P1 + r/7 (P3 - P1) to P2 + r/7 (P4 - P2), columns along
    // them, half a pixel up and left; u and v span the piece's texture.
    const TexData* piece = GetTexDataRecord(GetGraphRecord(g)->StorageHandles[0]);
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col) {
            const double t = r / 7.0, s = col / 7.0;
            const double lx = x1 + t * (x3 - x1), ly = y1 + t * (y3 - y1);
            const double rx = x2 + t * (x4 - x2), ry = y2 + t * (y4 - y2);
            const ScreenVertex& p = v[size_t(r * 8 + col)];
            EXPECT_NEAR(p.x, lx + s * (rx - lx) - 0.5, 1e-3) << r << "," << col;
            EXPECT_NEAR(p.y, ly + s * (ry - ly) - 0.5, 1e-3) << r << "," << col;
            EXPECT_NEAR(p.u, piece->Corners[0].u + s * (piece->Corners[3].u - piece->Corners[0].u), 1e-5);
            EXPECT_NEAR(p.v, piece->Corners[0].v + t * (piece->Corners[3].v - piece->Corners[0].v), 1e-5);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_EQ(p.rhw, 1.0f);
            EXPECT_EQ(p.diffuse, 0xFFFFFFFFu);
        }
    // Rows pairs joined by repeated indices into one strip.
    std::vector<uint16_t> want;
    for (int pair = 0; pair < 7; ++pair) {
        if (pair) want.push_back(uint16_t(pair * 8 + 8));
        for (int col = 0; col < 8; ++col) {
            want.push_back(uint16_t(pair * 8 + 8 + col));
            want.push_back(uint16_t(pair * 8 + col));
        }
        if (pair != 6) want.push_back(want.back());
    }
    EXPECT_EQ(IndicesOf(c, 64), want);
}

// Every non-degenerate triangle the strips draw, as sorted vertex triples,
// with its facing; each grid cell must appear as exactly two triangles.
TEST_F(Quads, IndexedStripsSplitAtAThousandAndCoverTheGridOnce) {
    struct Case {
        int columns, rows, result;
    };
    const Case cases[] = {{8, 8, 0}, {100, 12, 0}, {499, 3, 0}, {333, 7, 0}, {500, 2, -1}, {1, 5, -1}, {5, 1, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.columns << " x " << k.rows);
        const int n = k.columns, m = k.rows;
        std::vector<ScreenVertex> grid(size_t(std::max(n, 1)) * size_t(std::max(m, 1)));
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < n; ++c) grid[size_t(r * n + c)] = ScreenVertex{float(c), float(r), 0, 1, 0, 0, 0};
        Journal();
        BeginCurrentScene();
        ASSERT_EQ(SendIndexedStrips(grid.data(), n, m, GD3D.CurrentDevice), k.result);
        std::vector<pf::DeviceCall> draws = Draws();
        if (k.result == -1) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        std::multiset<std::tuple<int, int, int>> seen;
        for (const pf::DeviceCall& c : draws) {
            ASSERT_EQ(c.op, "DrawIndexedPrimitive");
            EXPECT_LE(c.c, 1000u);
            std::vector<uint16_t> idx = IndicesOf(c, grid.size());
            for (size_t i = 2; i < idx.size(); ++i) {
                int a = idx[i - 2], b = idx[i - 1], d = idx[i];
                if (a == b || b == d || a == d) continue;
                // Odd triangles of a strip are drawn with their first two
                // vertices exchanged.
                const double area = i % 2 ? Area(grid[size_t(b)], grid[size_t(a)], grid[size_t(d)])
                                          : Area(grid[size_t(a)], grid[size_t(b)], grid[size_t(d)]);
                EXPECT_GT(area, 0) << a << " " << b << " " << d;
                int t[3] = {a, b, d};
                std::sort(t, t + 3);
                seen.insert({t[0], t[1], t[2]});
            }
        }
        EXPECT_EQ(seen.size(), size_t(2 * (n - 1) * (m - 1)));
        using Triple = std::tuple<int, int, int>;
        EXPECT_EQ(std::set<Triple>(seen.begin(), seen.end()).size(), seen.size());
        const size_t perCall = size_t(1000 / (2 * n + 2));
        EXPECT_EQ(draws.size(), (size_t(m - 1) + perCall - 1) / perCall);
    }
}

TEST_F(Quads, ParallelogramIsOneBatchedQuadAtTheCornersThemselves) {
    const int g = Solid(32, 32, 0xFF00FF00u);
    Journal();
    // A rotated rectangle, clockwise from the top-left as the user gives it.
    const float cx = 300, cy = 200, a = 0.4f;
    const float ux = 40 * std::cos(a), uy = 40 * std::sin(a), vx = -25 * std::sin(a), vy = 25 * std::cos(a);
    const float X[4] = {cx, cx + ux, cx + ux + vx, cx + vx}, Y[4] = {cy, cy + uy, cy + uy + vy, cy + vy};
    ASSERT_EQ(DrawModiGraphFloat(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], g, 0), 0);
    std::vector<pf::DeviceCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, "DrawPrimitive");
    EXPECT_EQ(draws[0].a, pf::D3DPT_TRIANGLELIST);
    ASSERT_EQ(draws[0].c, 6u);
    std::vector<ScreenVertex> v = VerticesOf(draws[0], 6);
    // Batched order 0, 1, 2, 3, 2, 1 with 0 top-left, 1 top-right, 2
    // bottom-left, 3 bottom-right.
    const int corner[6] = {0, 1, 3, 2, 3, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, X[corner[i]]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].y, Y[corner[i]]) << i;
    }
    EXPECT_GT(Area(v[0], v[1], v[2]), 0);
    // Mirrored left to right, the quad is repaired to face the viewer.
    Journal();
    ASSERT_EQ(DrawModiGraphFloat(X[1], Y[1], X[0], Y[0], X[3], Y[3], X[2], Y[2], g, 0), 0);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    v = VerticesOf(draws[0], 6);
    EXPECT_GT(Area(v[0], v[1], v[2]), 0);
    EXPECT_GT(Area(v[3], v[4], v[5]), 0);
}

// Solid graphs on a parallelogram and on a trapezoid cover exactly the
// pixels whose centres the shape holds under the top-left rule (the grid's
// half-pixel offset moves the trapezoid), and blend as the device does.
TEST_F(Quads, PixelsFollowTheTopLeftRuleAndTheBlendArithmetic) {
    const int g = Solid(40, 40, 0xFFC08040u);
    struct Case {
        float x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
        double shift;
        int mode, param;
    };
    const Case cases[] = {
        {{10, 50, 50, 10}, {10, 10, 30, 30}, 0.0, 0, 255},
        {{100.3f, 180.6f, 150.2f, 69.9f}, {60.2f, 90.7f, 170.1f, 139.6f}, 0.0, 0, 255},
        {{100.3f, 180.6f, 150.2f, 69.9f}, {60.2f, 90.7f, 170.1f, 139.6f}, 0.0, 1, 100},
        {{300, 340, 420, 280}, {200, 200, 300, 300}, -0.5, 0, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x[0] << " mode " << k.mode);
        Clear(0x204060);
        ChangeBlendMode(k.mode, k.param);
        ASSERT_EQ(DrawModiGraphFloat(k.x[0], k.y[0], k.x[1], k.y[1], k.x[2], k.y[2], k.x[3], k.y[3], g, 0), 0);
        ChangeBlendMode(0, 255);
        std::vector<uint32_t> px = Screen32();
        std::vector<std::pair<double, double>> poly;
        for (int i = 0; i < 4; ++i) poly.push_back({k.x[i] + k.shift, k.y[i] + k.shift});
        uint32_t inside = 0xC08040;
        if (k.mode == 1) {
            inside = 0;
            const uint32_t s[3] = {0x40, 0x80, 0xC0}, d[3] = {0x60, 0x40, 0x20};
            for (int c = 0; c < 3; ++c)
                inside |= uint32_t(std::lround((s[c] * k.param + d[c] * (255 - k.param)) / 255.0)) << (8 * c);
        }
        int wrongIn = 0, wrongOut = 0, worst = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t got = px[size_t(y * 640 + x)];
                const int in = Covers(poly, x, y, k.shift == 0.0);
                if (in == -1) continue;
                if (in == 0) {
                    wrongOut += got != 0x204060;
                    continue;
                }
                for (int c = 0; c < 3; ++c) {
                    const int diff = std::abs(int(got >> (8 * c) & 0xFF) - int(inside >> (8 * c) & 0xFF));
                    worst = std::max(worst, diff);
                    wrongIn += diff > 1;
                }
            }
        EXPECT_EQ(wrongOut, 0);
        EXPECT_EQ(wrongIn, 0);
        EXPECT_LE(worst, 1);
    }
}

TEST_F(Quads, PiecesOfALargeGraphShareTheirEdgesOnATrapezoid) {
    const int g = Solid(300, 40, 0xFFFFFFFFu);
    ASSERT_GT(GetGraphRecord(g)->StorageCount, 1);
    Clear(0);
    ASSERT_EQ(DrawModiGraphFloat(50, 100, 450, 120, 600, 260, 20, 220, g, 0), 0);
    std::vector<uint32_t> px = Screen32();
    // Shrunk by a pixel, the trapezoid is entirely white: no seam.
    std::vector<std::pair<double, double>> inner = {{52, 103}, {448, 123}, {596, 257}, {23, 217}};
    int holes = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) holes += Covers(inner, x, y) == 1 && px[size_t(y * 640 + x)] != 0xFFFFFF;
    EXPECT_EQ(holes, 0);
}

// The smallest distance of pixel centre (px, py) from the edges of a convex
// polygon, positive inside it.
double Inset(const std::vector<std::pair<double, double>>& poly, double px, double py) {
    const size_t n = poly.size();
    double area = 0;
    for (size_t i = 0; i < n; ++i)
        area += poly[i].first * poly[(i + 1) % n].second - poly[(i + 1) % n].first * poly[i].second;
    double least = 1e9;
    for (size_t i = 0; i < n; ++i) {
        const double ax = poly[i].first, ay = poly[i].second, bx = poly[(i + 1) % n].first,
                     by = poly[(i + 1) % n].second;
        const double e = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / std::hypot(bx - ax, by - ay);
        least = std::min(least, area < 0 ? -e : e);
    }
    return least;
}

// A graph of several pieces on one quad: the whole quad decides between
// batched quads at the corners and grids half a pixel up and left, for
// every piece alike, so pieces meet without a crack even where a small
// piece of a trapezoid is itself nearly a parallelogram.
TEST_F(Quads, PiecesOfOneQuadTakeOneBranchAndLeaveNoCrack) {
    const int g = Solid(300, 200, 0xFFFFFFFFu);
    const int pieces = GetGraphRecord(g)->StorageCount;
    ASSERT_GT(pieces, 1);
    struct Case {
        const char* name;
        float x[4], y[4];  // clockwise from the top-left, as the front end takes them
        bool grid;
    };
    const float a = 0.3f, c = std::cos(a), s = std::sin(a);
    Case turned{"turned", {}, {}, false};
    const float hx[4] = {-150, 150, 150, -150}, hy[4] = {-100, -100, 100, 100};
    for (int i = 0; i < 4; ++i) turned.x[i] = 320 + hx[i] * c - hy[i] * s, turned.y[i] = 240 + hx[i] * s + hy[i] * c;
    const Case cases[] = {{"trapezoid", {60, 300, 360, 0}, {120, 120, 250, 250}, true}, turned};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Clear(0);
        Journal();
        ASSERT_EQ(DrawModiGraphFloat(k.x[0], k.y[0], k.x[1], k.y[1], k.x[2], k.y[2], k.x[3], k.y[3], g, 0), 0);
        int indexed = 0, batchedQuads = 0;
        for (const pf::DeviceCall& d : Draws()) {
            if (d.op == "DrawIndexedPrimitive") ++indexed;
            if (d.op == "DrawPrimitive" && d.a == pf::D3DPT_TRIANGLELIST) batchedQuads += int(d.c / 6);
        }
        EXPECT_EQ(indexed, k.grid ? pieces : 0);
        EXPECT_EQ(batchedQuads, k.grid ? 0 : pieces);
        const std::vector<uint32_t> px = Screen32();
        std::vector<std::pair<double, double>> poly;
        const double shift = k.grid ? -0.5 : 0.0;
        for (int i = 0; i < 4; ++i) poly.push_back({k.x[i] + shift, k.y[i] + shift});
        int holes = 0, outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const double d = Inset(poly, x, y);
                const uint32_t got = px[size_t(y * 640 + x)];
                holes += d >= 0.5 && got != 0xFFFFFF;
                outside += d <= -0.5 && got != 0;
            }
        EXPECT_EQ(holes, 0);
        EXPECT_EQ(outside, 0);
        if (k.grid) {
            EXPECT_EQ(px[size_t(247 * 640 + 306)], 0xFFFFFFu);
        }
    }
}

// With culling on, a mirrored trapezoid still faces the viewer: it lights
// the pixels it lights with culling off, and those are the shape's own (the
// grid half a pixel up and left), for a graph of one piece and of several.
TEST_F(Quads, CullingKeepsMirroredTrapezoids) {
    const int one = Solid(32, 32, 0xFFFFFFFFu), several = Solid(300, 200, 0xFFFFFFFFu);
    ASSERT_EQ(GetGraphRecord(one)->StorageCount, 1);
    ASSERT_GT(GetGraphRecord(several)->StorageCount, 1);
    struct Case {
        const char* name;
        float x[4], y[4];  // clockwise from the graph's top-left, as the front end takes them
    };
    const Case cases[] = {
        {"left-right", {300, 60, 0, 360}, {120, 120, 250, 250}},
        {"top-bottom", {0, 360, 300, 60}, {250, 250, 120, 120}},
        {"left-right, slanted", {420, 150, 110, 500}, {60, 90, 300, 260}},
    };
    for (const int g : {one, several})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << (g == one ? ", one piece" : ", several pieces"));
            std::vector<uint32_t> seen[2];
            for (const int cull : {0, 1}) {
                Clear(0);
                ASSERT_EQ(ChangeCullingFlag(cull), 0);
                ASSERT_EQ(DrawModiGraphFloat(k.x[0], k.y[0], k.x[1], k.y[1], k.x[2], k.y[2], k.x[3], k.y[3], g, 0), 0);
                seen[cull] = Screen32();
                ASSERT_EQ(ChangeCullingFlag(0), 0);
            }
            std::vector<std::pair<double, double>> poly;
            for (int i = 0; i < 4; ++i) poly.push_back({k.x[i] - 0.5, k.y[i] - 0.5});
            int differ = 0, holes = 0, outside = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const size_t i = size_t(y * 640 + x);
                    differ += seen[0][i] != seen[1][i];
                    const double d = Inset(poly, x, y);
                    holes += d >= 0.5 && seen[1][i] != 0xFFFFFF;
                    outside += d <= -0.5 && seen[1][i] != 0;
                }
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(holes, 0);
            EXPECT_EQ(outside, 0);
        }
}

// A mask that lets every pixel through leaves a free quad as it draws
// without one, on either half: the hooks' box must reach the last column
// and row that a mirrored, stretched or turned quad lights. The same box
// bounds the subtractive blend of the Direct3D half, made from two
// complemented boxes around an additive draw: every lit pixel must come out
// as the target less what the plain draw put there, each channel held at 0.
TEST_F(Quads, AnAllPassMaskLeavesFreeQuadsAsTheyDraw) {
    ASSERT_EQ(ChangeUse3DFlag(0), 0);
    const int software = Solid(16, 16, 0xFF405060u);
    ASSERT_EQ(ChangeUse3DFlag(1), 0);
    const int direct3d = Solid(16, 16, 0xFF405060u);
    ASSERT_EQ(GetGraphRecord(software)->BackEnd, 0);
    ASSERT_EQ(GetGraphRecord(direct3d)->BackEnd, 1);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(FlatFillMaskScreen(0), 0);
    // Pixels of the key's value never come back through the mask, and a
    // corner on a pixel centre may sample the black beyond the graph.
    ASSERT_EQ(SetMaskSurfaceColorKey(0xFF00FF), 0);
    struct Case {
        const char* name;
        float x[4], y[4];  // clockwise from the graph's top-left
        bool whole;        // through the integer form
        int area;          // pixels lit, where a 16 x 16 graph fixes it; else 0
    };
    const Case cases[] = {
        {"mirrored", {26, 10, 10, 26}, {40, 40, 56, 56}, true, 256},
        {"mirrored, upside down", {26, 10, 10, 26}, {56, 56, 40, 40}, true, 0},
        {"stretched", {10, 30, 30, 10}, {100, 100, 121, 121}, true, 0},
        {"stretched, float", {10.5f, 30.5f, 30.5f, 10.5f}, {100.5f, 100.5f, 121.5f, 121.5f}, false, 0},
        {"turned", {100, 116, 109, 93}, {100, 105, 121, 116}, true, 0},
        {"turned, float", {100.7f, 116.7f, 109.7f, 93.7f}, {100.7f, 105.7f, 121.7f, 116.7f}, false, 0},
    };
    for (const int g : {software, direct3d})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << (g == software ? ", software" : ", Direct3D"));
            auto draw = [&] {
                if (k.whole)
                    return DrawModiGraph(int(k.x[0]), int(k.y[0]), int(k.x[1]), int(k.y[1]), int(k.x[2]), int(k.y[2]),
                                         int(k.x[3]), int(k.y[3]), g, 0);
                return DrawModiGraphFloat(k.x[0], k.y[0], k.x[1], k.y[1], k.x[2], k.y[2], k.x[3], k.y[3], g, 0);
            };
            std::vector<uint32_t> seen[2];
            for (const int masked : {0, 1}) {
                ASSERT_EQ(ChangeMaskScreenUse(masked), 0);
                Clear(0xF0E0D0);
                ASSERT_EQ(draw(), 0);
                seen[masked] = Screen32();
            }
            ASSERT_EQ(ChangeMaskScreenUse(0), 0);
            int lit = 0, differ = 0;
            for (size_t i = 0; i < seen[0].size(); ++i) {
                lit += seen[0][i] != 0xF0E0D0;
                differ += seen[0][i] != seen[1][i];
            }
            EXPECT_GT(lit, 0);
            if (k.area) EXPECT_EQ(lit, k.area);
            EXPECT_EQ(differ, 0);
            if (g != direct3d) continue;
            Clear(0xF0E0D0);
            ChangeBlendMode(3, 255);
            ASSERT_EQ(draw(), 0);
            ChangeBlendMode(0, 255);
            const std::vector<uint32_t> less = Screen32();
            int wrong = 0;
            for (size_t i = 0; i < less.size(); ++i) {
                uint32_t want = 0xF0E0D0;
                if (seen[0][i] != 0xF0E0D0) {
                    want = 0;
                    for (int c = 0; c < 24; c += 8)
                        want |= uint32_t(std::max(0, int(0xF0E0D0u >> c & 0xFF) - int(seen[0][i] >> c & 0xFF))) << c;
                }
                wrong += less[i] != want;
            }
            EXPECT_EQ(wrong, 0);
        }
}

TEST_F(Quads, IntegerCornersTakeTheRectangleAndTriangleRoads) {
    const int g = Solid(32, 32, 0xFF808080u);
    // An axis-aligned rectangle, mirrored or not, is a stretched graph:
    // the same vertices as DrawExtendGraph.
    for (bool mirror : {false, true}) {
        const int l = mirror ? 140 : 20, r = mirror ? 20 : 140;
        Journal();
        ASSERT_EQ(DrawModiGraph(l, 30, r, 30, r, 90, l, 90, g, 0), 0);
        std::vector<pf::DeviceCall> modi = Draws();
        Journal();
        ASSERT_EQ(DrawExtendGraph(l, 30, r, 90, g, 0), 0);
        std::vector<pf::DeviceCall> extend = Draws();
        ASSERT_EQ(modi.size(), 1u);
        ASSERT_EQ(extend.size(), 1u);
        EXPECT_EQ(modi[0].data, extend[0].data);
    }
    EXPECT_EQ(DrawModiGraph(20, 30, 20, 30, 20, 90, 20, 90, g, 0), -1);
    // Triangle mode: a quad batched before is drawn first; the quad is one
    // strip of the four corners, each placed half a pixel up and left.
    ASSERT_EQ(SetModiGraphTriangleMode(1), 0);
    Journal();
    ASSERT_EQ(DrawGraph(0, 0, g, 0), 0);
    ASSERT_EQ(DrawModiGraph(100, 100, 180, 110, 170, 190, 90, 170, g, 0), 0);
    std::vector<pf::DeviceCall> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].a, pf::D3DPT_TRIANGLELIST);
    EXPECT_EQ(draws[1].a, pf::D3DPT_TRIANGLESTRIP);
    ASSERT_EQ(draws[1].c, 4u);
    std::vector<ScreenVertex> v = VerticesOf(draws[1], 4);
    const float X[4] = {100, 180, 90, 170}, Y[4] = {100, 110, 170, 190};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, X[i] - 0.5f);
        EXPECT_FLOAT_EQ(v[size_t(i)].y, Y[i] - 0.5f);
    }
    // A bow tie: two separate triangles, each facing the viewer.
    Journal();
    ASSERT_EQ(DrawModiGraph(100, 100, 180, 100, 100, 180, 180, 180, g, 0), 0);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    for (const pf::DeviceCall& c : draws) {
        ASSERT_EQ(c.c, 3u);
        std::vector<ScreenVertex> t = VerticesOf(c, 3);
        EXPECT_GT(Area(t[0], t[1], t[2]), 0);
    }
    ASSERT_EQ(SetModiGraphTriangleMode(0), 0);
}

TEST_F(Quads, BadCornersAndQuadsOffTheTargetDrawNothing) {
    const int g = Solid(16, 16, 0xFFFFFFFFu);
    Journal();
    const float nan = std::nanf(""), inf = INFINITY;
    EXPECT_EQ(DrawModiGraphFloat(nan, 0, 10, 0, 10, 10, 0, 10, g, 0), -1);
    EXPECT_EQ(DrawModiGraphFloat(0, 0, inf, 0, 10, 10, 0, 10, g, 0), -1);
    EXPECT_EQ(DrawModiGraphFloat(-100, 0, -50, 0, -40, 50, -110, 50, g, 0), 0);
    EXPECT_TRUE(Draws().empty());
    // Huge finite corners reach the device but nothing outside the target.
    Clear(0);
    EXPECT_EQ(DrawModiGraphFloat(-3e38f, -3e38f, 3e38f, -1e30f, 1e30f, 3e38f, -3e38f, 2e38f, g, 0), 0);
    EXPECT_EQ(DrawModiGraph(INT32_MIN, INT32_MIN, INT32_MAX, 0, INT32_MAX, INT32_MAX, 0, INT32_MAX, g, 0), 0);
    Screen32();
}

TEST_F(Quads, ChipMapPlacesCellsOnTheFirstGraphsGrid) {
    const int a = Solid(16, 16, 0xFFFF0000u), b = Solid(16, 16, 0xFF00FF00u), big = Solid(24, 24, 0xFF0000FFu);
    const int chips[3] = {a, b, big};
    // Cells naming no chip (-1, -2, 3, 1000) stay empty.
    const int map[2 * 4] = {0, 1, -1, 2, 3, -2, 1000, 1};
    Clear(0x101010);
    ASSERT_EQ(DrawChipMap(40, 20, 4, 2, map, 4, 3, chips, 0), 0);
    std::vector<uint32_t> px = Screen32();
    auto at = [&](int x, int y) { return px[size_t(y * 640 + x)]; };
    EXPECT_EQ(at(40, 20), 0xFF0000u);
    EXPECT_EQ(at(56 + 15, 20 + 15), 0x00FF00u);
    EXPECT_EQ(at(72, 20), 0x101010u);
    // The larger chip starts on the 16-pixel grid and overhangs its cell.
    EXPECT_EQ(at(88, 20), 0x0000FFu);
    EXPECT_EQ(at(88 + 23, 20 + 23), 0x0000FFu);
    EXPECT_EQ(at(40 + 4, 36 + 12), 0x101010u);
    EXPECT_EQ(at(56 + 4, 36 + 12), 0x101010u);
    EXPECT_EQ(at(72 + 8, 36 + 12), 0x101010u);
    EXPECT_EQ(at(88 + 4, 36 + 12), 0x00FF00u);  // drawn over the big chip
    EXPECT_EQ(at(88 + 20, 36 + 4), 0x0000FFu);  // the big chip's overhang
    EXPECT_EQ(at(88 + 20, 36 + 12), 0x101010u);
    // A map of a billion cells costs what shows of it.
    static int one = 0;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(DrawChipMap(-1000000, -1000000, 1 << 30, 1 << 30, &one, 0, 3, chips, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST_F(Quads, TiledFillCoversTheRectangleAndRestoresTheDrawArea) {
    std::vector<uint32_t> checker(size_t(20 * 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) checker[size_t(y * 20 + x)] = (x < 10) != (y < 5) ? 0xFFFFFFFFu : 0xFF000000u;
    const int g = Graph(20, 10, checker), solid = Solid(20, 10, 0xFFFFFF00u);
    ASSERT_EQ(ChangeDrawArea(5, 6, 600, 400), 0);
    struct Case {
        int g;
        double scale, angle;
    };
    for (const Case& k : {Case{solid, 1.0, 0.0}, Case{solid, 1.7, 0.6}, Case{solid, 0.5, -2.0}}) {
        SCOPED_TRACE(testing::Message() << k.scale << " " << k.angle);
        Clear(0x123456);
        ASSERT_EQ(DrawTiledGraph(300, 250, 100, 120, 7, -3, k.scale, k.angle, k.g, 0), 0);
        std::vector<uint32_t> px = Screen32();
        // Turned tiles may sample the texel beyond the graph where a pixel
        // centre meets a tile's far edge; a few such pixels, never any
        // outside the rectangle.
        int outside = 0, edgeSamples = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool in = x >= 100 && x < 300 && y >= 120 && y < 250;
                const uint32_t got = px[size_t(y * 640 + x)];
                if (!in) outside += got != 0x123456u;
                if (in) edgeSamples += got != 0xFFFF00u;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_LE(edgeSamples, k.angle == 0.0 ? 0 : 10);
        int area[4];
        GetDrawAreaRect(area);
        EXPECT_EQ(std::vector<int>(area, area + 4), (std::vector<int>{5, 6, 600, 400}));
    }
    // The pattern repeats every tile: scrolled by whole tiles it is the
    // same picture; by part of one it moves the opposite way.
    Clear(0);
    ASSERT_EQ(DrawTiledGraph(100, 100, 300, 200, 3, 2, 1.0, 0.0, g, 0), 0);
    std::vector<uint32_t> base = Screen32();
    Clear(0);
    ASSERT_EQ(DrawTiledGraph(100, 100, 300, 200, 3 + 40, 2 - 30, 1.0, 0.0, g, 0), 0);
    EXPECT_EQ(Screen32(), base);
    Clear(0);
    ASSERT_EQ(DrawTiledGraph(100, 100, 300, 200, 4, 2, 1.0, 0.0, g, 0), 0);
    std::vector<uint32_t> moved = Screen32();
    for (int x = 100; x < 299; ++x) EXPECT_EQ(moved[size_t(150 * 640 + x)], base[size_t(150 * 640 + x + 1)]) << x;
    // Tiles under a pixel, an empty rectangle, a scale or angle past any
    // number: nothing; a rectangle far larger than the screen: at once.
    Journal();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(DrawTiledGraph(0, 0, 640, 480, 0, 0, 0.0, 0.0, solid, 0), 0);
    EXPECT_EQ(DrawTiledGraph(0, 0, 640, 480, 0, 0, -1.0, 0.0, solid, 0), 0);
    EXPECT_EQ(DrawTiledGraph(700, 10, 900, 100, 0, 0, 1.0, 0.0, solid, 0), 0);
    EXPECT_EQ(DrawTiledGraph(0, 0, 640, 480, 0, 0, 1e300, 0.0, solid, 0), 0);
    EXPECT_EQ(DrawTiledGraph(0, 0, 640, 480, 0, 0, 1.0, NAN, solid, 0), 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(DrawTiledGraph(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 1.0, 0.3, solid, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

}  // namespace
