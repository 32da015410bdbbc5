// One frame of everything the Direct3D half draws, in the order a program
// would draw it, with lighting and culling left switched on: each part keeps
// to its own rectangle and looks as it does alone (the 3D states touch only
// world vertices and the triangles' facing), and a rectangle of the frame
// read back into a graph draws keyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "d3d_quads/quads_fixture.h"

namespace {

using Scene = quadtest::Device;
constexpr int kNone = -5;

struct Region {
    int left, top, right, bottom;
};

int CountIn(const std::vector<uint32_t>& px, const Region& r, uint32_t v) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += px[size_t(y * 640 + x)] == v;
    return n;
}

int NotIn(const std::vector<uint32_t>& px, const Region& r, uint32_t v) {
    return (r.right - r.left) * (r.bottom - r.top) - CountIn(px, r, v);
}

TEST_F(Scene, EveryPartKeepsToItsPlaceWithLightingAndCullingOn) {
    const uint32_t kGround = 0x000040;
    Clear(kGround);
    Matrix4 identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1;
    ASSERT_EQ(ChangeWorldMatrix(&identity), 0);
    ASSERT_EQ(ChangeViewMatrix(&identity), 0);
    ASSERT_EQ(ChangeProjectionMatrix(&identity), 0);
    LightParams sun{};
    sun.type = 3;
    sun.diffuse = {0.5f, 0.5f, 0.5f, 1};
    sun.direction[2] = 1;
    MaterialParams material{};
    material.ambient = {1, 1, 1, 1};
    ASSERT_EQ(ChangeLight(0, &sun), 0);
    ASSERT_EQ(EnableLightIndex(0, 1), 0);
    ASSERT_EQ(ChangeDrawMaterial(&material), 0);
    ASSERT_EQ(ChangeAmbientColor(0x000000), 0);
    ASSERT_EQ(SetLighting(1), 0);
    ASSERT_EQ(ChangeCullingFlag(1), 0);

    // World quad, lit: diffuse 200 * 0.5 = 100 on a normal facing the light
    // (the light shines along +z onto the normal 0, 0, -1). Region
    // [480, 640) x [0, 120): x in 0.5..1, y in 0.5..1.
    auto W = [](float x, float y) { return WorldVertex{x, y, 0.5f, 0, 0, -1, 0xFFC8C8C8u, 0, 0}; };
    const WorldVertex quad[6] = {W(0.5f, 1), W(1, 1), W(0.5f, 0.5f), W(1, 1), W(1, 0.5f), W(0.5f, 0.5f)};
    ASSERT_EQ(DrawWorldPrimitive(quad, 6, 4, kNone, 0), 0);
    // Culled: the same quad wound the other way, on the left half of it.
    const WorldVertex back[3] = {W(0.5f, 1), W(0.5f, 0.5f), W(0.75f, 1)};
    ASSERT_EQ(DrawWorldPrimitive(back, 3, 4, kNone, 0), 0);
    // A culled screen triangle far from everything.
    const ScreenVertex culled[3] = {
        {600, 400, 0, 1, 0xFFFF00FFu, 0, 0}, {600, 470, 0, 1, 0xFFFF00FFu, 0, 0}, {630, 400, 0, 1, 0xFFFF00FFu, 0, 0}};
    ASSERT_EQ(DrawPrimitive(culled, 3, 4, kNone, 0), 0);

    // Primitives of the screen: untouched by the lights and the culling.
    const int red = RgbToScreenColor(255, 0, 0), green = RgbToScreenColor(0, 255, 0);
    ASSERT_EQ(DrawFillBox(10, 10, 40, 30, red), 0);      // [10, 40) x [10, 30)
    ASSERT_EQ(DrawLine(10, 40, 60, 40, green), 0);       // row 40, [10, 60)
    ASSERT_EQ(DrawCircle(100, 100, 20, red, 1), 0);      // rows 80..120
    ASSERT_EQ(DrawOval(200, 100, 30, 10, green, 1), 0);  // rows 90..110
    ASSERT_EQ(DrawTriangleShape(300, 60, 360, 60, 300, 120, red, 1), 0);
    ASSERT_EQ(DrawTriangleShape(380, 60, 380, 120, 440, 60, red, 1), 0);  // the other way round
    ASSERT_EQ(DrawPixel(5, 5, green), 0);
    // A graph on a rotated rectangle and on a trapezoid, a chip map and a
    // turned tiled fill, each in a region of its own.
    // (A graph filling its whole texture: an edge exactly through pixel
    // centres samples at the texture's edge.)
    const int white = Solid(16, 16, 0xFFFFFFFFu), blue = Solid(16, 16, 0xFF0000FFu);
    const int whole = Solid(GD3D.MinTextureSide, GD3D.MinTextureSide, 0xFFFFFFFFu);
    ASSERT_EQ(DrawModiGraph(60, 150, 100, 170, 80, 210, 40, 190, whole, 0), 0);     // rotated, in [40,100)x[150,210)
    ASSERT_EQ(DrawModiGraph(130, 150, 170, 150, 190, 200, 110, 200, whole, 0), 0);  // trapezoid in [110,190)x[150,200)
    const int chips[2] = {white, blue};
    const int map[6] = {0, 1, -1, 1, 0, 1};
    ASSERT_EQ(DrawChipMap(220, 150, 3, 2, map, 3, 2, chips, 0), 0);  // [220, 268) x [150, 182)
    ASSERT_EQ(DrawTiledGraph(300, 150, 380, 230, 3, 5, 1.0, 0.5, blue, 0), 0);
    // Texture-cached text.
    const int font = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
    ASSERT_EQ(QueryFontHandleTextureCache(font), 1);
    ASSERT_EQ(DrawStringWithFont(20, 300, "Text", RgbToScreenColor(255, 255, 0), font, 0, 0), 0);

    std::vector<uint32_t> px = Screen32();
    EXPECT_EQ(CountIn(px, {480, 0, 640, 120}, 0x646464), 160 * 120);
    EXPECT_EQ(NotIn(px, {560, 380, 640, 480}, kGround), 0);  // the culled screen triangle
    EXPECT_EQ(CountIn(px, {10, 10, 40, 30}, 0xFF0000), 30 * 20);
    EXPECT_EQ(CountIn(px, {10, 40, 60, 41}, 0x00FF00), 50);
    EXPECT_EQ(px[5 * 640 + 5], 0x00FF00u);
    EXPECT_EQ(px[100 * 640 + 100], 0xFF0000u);
    EXPECT_EQ(NotIn(px, {79, 79, 122, 122}, kGround), CountIn(px, {79, 79, 122, 122}, 0xFF0000));
    EXPECT_EQ(px[100 * 640 + 200], 0x00FF00u);
    EXPECT_GT(CountIn(px, {300, 60, 360, 120}, 0xFF0000), 1500);
    EXPECT_GT(CountIn(px, {380, 60, 440, 120}, 0xFF0000), 1500);
    EXPECT_GT(CountIn(px, {40, 150, 100, 210}, 0xFFFFFF), 600);
    EXPECT_EQ(NotIn(px, {40, 150, 100, 210}, kGround), CountIn(px, {40, 150, 100, 210}, 0xFFFFFF));

    EXPECT_GT(CountIn(px, {110, 150, 190, 200}, 0xFFFFFF), 2500);
    EXPECT_EQ(CountIn(px, {220, 150, 236, 166}, 0xFFFFFF), 256);
    EXPECT_EQ(CountIn(px, {236, 150, 252, 166}, 0x0000FF), 256);
    EXPECT_EQ(CountIn(px, {252, 150, 268, 166}, kGround), 256);
    EXPECT_EQ(CountIn(px, {300, 150, 380, 230}, 0x0000FF), 80 * 80);
    EXPECT_EQ(NotIn(px, {380, 150, 440, 230}, kGround), 0);  // nothing beside the fill
    EXPECT_GT(CountIn(px, {20, 300, 80, 320}, 0xFFFF00), 20);

    // The box and its surroundings read back into a graph and drawn keyed
    // (black is the key): the ground stays under the key-coloured pixels.
    ASSERT_EQ(DrawFillBox(500, 300, 520, 320, RgbToScreenColor(0, 0, 0)), 0);
    const int copy = CreateBlankGraph(40, 30);
    ASSERT_EQ(GetDrawScreenGraph(490, 290, 530, 320, copy, 1), 0);
    ASSERT_EQ(DrawGraph(500, 400, copy, 1), 0);
    px = Screen32();
    EXPECT_EQ(CountIn(px, {500, 400, 540, 430}, kGround), 40 * 30);
    SetLighting(0);
    ChangeCullingFlag(0);
}

}  // namespace
