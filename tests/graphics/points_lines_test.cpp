// The software point and line arrays against a model of the stated clip
// and stepping, and the primitive dispatch into them.
#include <algorithm>
#include <cmath>
#include <set>

#include "tables_fixture.h"

using namespace tablestest;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The stated line arithmetic, written independently: clip the start to the
// first pixel inside and the end to one outside, then step with an error
// term that starts at 0 and never draws the end point.
Pixels ModelLine(int x1, int y1, int x2, int y2, int L, int T, int R, int B) {
    // Starts empty, so a rejected line returns no pixels.
    Pixels out;
    // Drawn when the segment meets the closed box [L, R - 1] x [T, B - 1]: an
    // end inside, or the segment crossing one of the box's four sides. (Ends
    // outside on both axes no longer reject a line that crosses the area:
    // (-30, -20) to (130, 120) draws.)
    auto inside = [&](long long x, long long y) { return x >= L && x <= R - 1 && y >= T && y <= B - 1; };
    // Sign of the cross product of (b - a) and (c - a): 1, -1, or 0 for collinear points; long
    // long keeps products of coordinates such as 1000000 from overflowing.
    auto orient = [](long long ax, long long ay, long long bx, long long by, long long cx, long long cy) {
        const long long v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return (v > 0) - (v < 0);
    };
    // For a point already known to be collinear, checks that it lies within the segment's bounding
    // box.
    auto onSeg = [](long long ax, long long ay, long long bx, long long by, long long cx, long long cy) {
        return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy && cy <= std::max(ay, by);
    };
    auto cross = [&](long long ax, long long ay, long long bx, long long by, long long cx, long long cy, long long dx,
                     long long dy) {
        const int o1 = orient(ax, ay, bx, by, cx, cy), o2 = orient(ax, ay, bx, by, dx, dy);
        const int o3 = orient(cx, cy, dx, dy, ax, ay), o4 = orient(cx, cy, dx, dy, bx, by);
        // Ends strictly on opposite sides of each other's line mean a proper crossing; the
        // remaining cases are touching or overlapping collinear segments.
        if (o1 != o2 && o3 != o4) return true;
        return (o1 == 0 && onSeg(ax, ay, bx, by, cx, cy)) || (o2 == 0 && onSeg(ax, ay, bx, by, dx, dy)) ||
               (o3 == 0 && onSeg(cx, cy, dx, dy, ax, ay)) || (o4 == 0 && onSeg(cx, cy, dx, dy, bx, by));
    };
    const long long l = L, t = T, r = R - 1, b = B - 1;
    // Rejected only when neither end is inside and the segment meets none of the four box edges.
    if (!inside(x1, y1) && !inside(x2, y2) && !cross(x1, y1, x2, y2, l, t, r, t) &&
        !cross(x1, y1, x2, y2, r, t, r, b) && !cross(x1, y1, x2, y2, r, b, l, b) && !cross(x1, y1, x2, y2, l, b, l, t))
        return out;
    // Slopes for solving y from x and x from y; a vertical or horizontal line gets 0, which leaves
    // the solved coordinate at its intercept.
    double ky = x2 != x1 ? double(y2 - y1) / (x2 - x1) : 0, kx = y2 != y1 ? double(x2 - x1) / (y2 - y1) : 0;
    // Intercepts are truncated toward zero before use, as are the coordinates solved from them
    // below.
    double by = std::trunc(y1 - x1 * ky), bx = std::trunc(x1 - y1 * kx);
    auto yAt = [&](int X) { return int(std::trunc(X * ky + by)); };
    auto xAt = [&](int Y) { return int(std::trunc(Y * kx + bx)); };
    // The start is clipped to the first column inside, [L, R - 1], while the end below goes to one
    // column outside, L - 1 or R, because the end pixel is never drawn.
    if (x1 < L) {
        x1 = L;
        y1 = yAt(x1);
    } else if (x1 >= R) {
        x1 = R - 1;
        y1 = yAt(x1);
    }
    if (x2 < L) {
        x2 = L - 1;
        y2 = yAt(x2);
    } else if (x2 >= R) {
        x2 = R;
        y2 = yAt(x2);
    }
    if (y1 < T) {
        y1 = T;
        x1 = xAt(y1);
    } else if (y1 >= B) {
        y1 = B - 1;
        x1 = xAt(y1);
    }
    if (y2 < T) {
        y2 = T - 1;
        x2 = xAt(y2);
    } else if (y2 >= B) {
        y2 = B;
        x2 = xAt(y2);
    }
    // Clamping after both axis clips catches a coordinate that the second clip pushed back out.
    x1 = std::clamp(x1, L, R - 1);
    x2 = std::clamp(x2, L - 1, R);
    y1 = std::clamp(y1, T, B - 1);
    y2 = std::clamp(y2, T - 1, B);
    int dx = x2 - x1, dy = y2 - y1, ax = std::abs(dx), ay = std::abs(dy);
    int major = std::max(ax, ay), minor = std::min(ax, ay);
    int sMajor = ax >= ay ? (dx > 0) - (dx < 0) : (dy > 0) - (dy < 0);
    int sMinor = ax >= ay ? (dy >= 0 ? 1 : -1) : (dx >= 0 ? 1 : -1);
    // Steps along the major axis and advances the minor offset u each time the summed minor
    // distance reaches major; i stops before major, so {0, 0, 10, 0} gives x = 0 to 9 and {5, 5,
    // 5, 5} gives nothing.
    for (int i = 0, e = 0, u = 0; i < major; ++i) {
        int a = ax >= ay ? x1 + i * sMajor : x1 + u * sMinor;
        int b = ax >= ay ? y1 + u * sMinor : y1 + i * sMajor;
        out.insert({a, b});
        e += minor;
        if (e >= major) ++u, e -= major;
    }
    return out;
}

// Collects every pixel of the 32-bit back surface, within width by height, whose low 24 bits equal
// color.
Pixels Written(uint32_t color, int width = 640, int height = 480) {
    Pixels out;
    const platform::Surface* s = GScreen.BackSurface;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, s->Pixels() + y * s->Pitch() + x * 4, 4);
            if ((v & 0xFFFFFF) == color) out.insert({x, y});
        }
    return out;
}

void ClearBack() {
    platform::Surface* s = GScreen.BackSurface;
    // Zeroes the whole back surface, pitch times height, so only the next draw's pixels match.
    std::memset(s->MutablePixels(), 0, size_t(s->Pitch()) * s->Height());
}

}  // namespace

TEST_F(Tables, LinesFollowTheClipAndStepModel) {
    StartFull();
    ChangeDrawScreen(-2);
    ChangeDrawArea(0, 0, 100, 100);
    // The lines cover both directions, zero length, ends outside on one or both axes, huge
    // coordinates and lines wholly outside.
    const int lines[][4] = {
        {0, 0, 10, 0},
        {10, 0, 0, 0},
        {5, 5, 5, 5},
        {-10, 5, 10, 5},
        {-5, -5, -1, -9},
        {5, -10, 5, 10},
        {3, 3, 40, 17},
        {50, 90, 20, 3},
        {-30, -20, 130, 120},
        {99, 0, 0, 99},
        {150, 50, 50, 150},
        {7, 120, 7, -40},
        {-1000000, 3, 1000000, 4},
        {0, 99, 99, 99},
        {-10, -10, 1000, 1000},
        {60, -21, 196, 0},
        {-5, -200, -1, -300},
    };
    for (auto& l : lines) {
        SCOPED_TRACE(std::to_string(l[0]) + "," + std::to_string(l[1]) + " " + std::to_string(l[2]) + "," +
                     std::to_string(l[3]));
        ClearBack();
        LineRecord rec{l[0], l[1], l[2], l[3], 0x00C0FFEE, 0};
        ASSERT_EQ(DrawLineArray(&rec, 1), 0);
        // Reading a 200 by 200 region around the 100 by 100 area also catches pixels drawn outside
        // it.
        EXPECT_EQ(Written(0xC0FFEE, 200, 200), ModelLine(l[0], l[1], l[2], l[3], 0, 0, 100, 100));
    }
    ClearBack();
    LineRecord first{0, 0, 10, 0, 0x00C0FFEE, 0};
    DrawLineArray(&first, 1);
    Pixels row;
    for (int x = 0; x < 10; ++x) row.insert({x, 0});
    EXPECT_EQ(Written(0xC0FFEE, 200, 200), row);  // x = 0..9, the end not drawn
}

TEST_F(Tables, PointsStayInTheAreaAndKeepTheLowBitsOfTheDepth) {
    Start(false, 16, 640, 480, 16);
    ChangeDrawScreen(-2);
    ChangeDrawArea(10, 20, 30, 40);
    // The draw area's right and bottom edges are exclusive, so (30, 25) and (15, 40) are dropped
    // and (29, 39) is drawn; 0x12345 keeps its low 16 bits, 0x2345.
    const PointRecord points[] = {{10, 20, 0x12345, 0}, {30, 25, 0x7, 0}, {15, 40, 0x7, 0}, {29, 39, 0xF00F, 0}};
    ASSERT_EQ(DrawPixelArray(points, 4), 0);
    const platform::Surface* s = GScreen.BackSurface;
    auto at = [&](int x, int y) {
        uint16_t v;
        std::memcpy(&v, s->Pixels() + y * s->Pitch() + x * 2, 2);
        return v;
    };
    EXPECT_EQ(at(10, 20), 0x2345);
    EXPECT_EQ(at(30, 25), 0);
    EXPECT_EQ(at(15, 40), 0);
    EXPECT_EQ(at(29, 39), 0xF00F);
}

TEST_F(Tables, PointsOnTheWindowsFrontBufferLandAtTheClientArea) {
    Start(true, 32);
    ASSERT_EQ(GetDrawScreenHandle(), -4);
    int client[4];
    GetClientScreenRect(client);
    // x = 640 is one past the 640-wide client area, so it must not be drawn.
    const PointRecord points[] = {{0, 0, 0x00ABCDEF, 0}, {639, 0, 0x00ABCDEF, 0}, {640, 0, 0x00ABCDEF, 0}};
    ASSERT_EQ(DrawPixelArray(points, 3), 0);
    const platform::Surface* s = GScreen.PrimarySurface;
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, s->Pixels() + y * s->Pitch() + x * 4, 4);
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(at(client[0], client[1]), 0xABCDEFu);
    EXPECT_EQ(at(client[0] + 639, client[1]), 0xABCDEFu);
    EXPECT_EQ(at(client[0] + 640, client[1]), 0u);
}

TEST_F(Tables, PrimitiveDispatchTurnsVerticesIntoPointsAndLines) {
    StartFull();
    ChangeDrawScreen(-2);
    TableSwap swap;
    // The array members are called directly by the primitive member; watch
    // the surface instead.
    auto v = [](float x, float y, uint32_t c) { return ScreenVertex{x, y, 0, 1, c, 0, 0}; };
    const ScreenVertex list[5] = {v(0, 0, 0xFF112233), v(10, 0, 0), v(0, 5, 0xFF445566), v(10, 5, 0),
                                  v(0, 9, 0xFF778899)};
    ClearBack();
    // Mode 2 pairs vertices into separate lines, each drawn in its first vertex's colour, so five
    // vertices make two lines of 10 pixels each.
    ASSERT_EQ(DrawPrimitive(list, 5, 2, -5, 0), 0);
    EXPECT_EQ(Written(0x112233, 20, 20).size(), 10u);
    EXPECT_EQ(Written(0x445566, 20, 20).size(), 10u);
    EXPECT_EQ(Written(0x778899, 20, 20).size(), 0u);  // the fifth vertex has no partner
    ClearBack();
    ASSERT_EQ(DrawPrimitive(list, 4, 3, -5, 0), 0);  // strip: three lines
    // The black middle line starts at (10, 0) and covers (9, 0) of the first.
    EXPECT_EQ(Written(0x112233, 20, 20).size(), 9u);
    EXPECT_EQ(Written(0x445566, 20, 20).size(), 10u);
    // Of the 400 pixels in the 20 by 20 region, 9 + 10 carry the two colours and the rest are
    // black.
    EXPECT_EQ(Written(0, 20, 20).size(), 400u - 19u);
    ClearBack();
    // A strip of one vertex has no line to draw; mode 1 then draws each vertex as a point, and
    // only the coloured ones show on the cleared buffer.
    ASSERT_EQ(DrawPrimitive(list, 1, 3, -5, 0), 0);
    ASSERT_EQ(DrawPrimitive(list, 5, 1, -5, 0), 0);
    EXPECT_EQ(Written(0x112233, 20, 20), (Pixels{{0, 0}}));
    EXPECT_EQ(Written(0x778899, 20, 20), (Pixels{{0, 9}}));
    // An unknown mode still returns 0.
    EXPECT_EQ(DrawPrimitive(list, 5, 7, -5, 0), 0);
}
