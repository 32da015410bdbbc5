// Caller and world primitives and the 3D state slots on the Direct3D path:
// where world vertices land, depth clipping, culling, flat shading and
// lighting against a model of the lighting formula (lighting_model.py), the
// setters' results, and the 3D state surviving a lost device.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d3d_quads/quads_fixture.h"
#include "graphics/draw_backend.h"

namespace {

namespace pf = platform;
using World = quadtest::Device;
constexpr int kNone = -5;  // no graph: untextured

WorldVertex At(float x, float y, float z, uint32_t colour, float nx = 0, float ny = 0, float nz = -1) {
    return WorldVertex{x, y, z, nx, ny, nz, colour, 0, 0};
}

// A rectangle of two triangles running clockwise on screen (y of clip
// space points up, so clockwise on screen is counter-clockwise in it).
std::vector<WorldVertex> Rectangle(float l, float t, float r, float b, float z, uint32_t colour) {
    return {At(l, t, z, colour), At(r, t, z, colour), At(l, b, z, colour),
            At(r, t, z, colour), At(r, b, z, colour), At(l, b, z, colour)};
}

void Identity(Matrix4* m) {
    *m = Matrix4{};
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1;
}

class WorldIdentity : public World {
protected:
    void SetUp() override {
        World::SetUp();
        Matrix4 m;
        Identity(&m);
        ASSERT_EQ(ChangeWorldMatrix(&m), 0);
        ASSERT_EQ(ChangeViewMatrix(&m), 0);
        ASSERT_EQ(ChangeProjectionMatrix(&m), 0);
    }
    int Count(const std::vector<uint32_t>& px, uint32_t v) { return int(std::count(px.begin(), px.end(), v)); }
};

TEST_F(WorldIdentity, QuadThroughIdentityMatricesCoversTheMiddleHalf) {
    Clear(0x000000);
    Journal();
    std::vector<WorldVertex> q = Rectangle(-0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0xFFFF8000u);
    ASSERT_EQ(DrawWorldPrimitive(q.data(), 6, 4, kNone, 0), 0);
    std::vector<pf::DeviceCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].b, 0x152u);
    EXPECT_EQ(draws[0].c, 6u);
    std::vector<uint32_t> px = Screen32();
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += px[size_t(y * 640 + x)] != (x >= 160 && x < 480 && y >= 120 && y < 360 ? 0xFF8000u : 0u);
    EXPECT_EQ(wrong, 0);
    // The indexed form with four shared corners draws the same.
    Clear(0x000000);
    const WorldVertex corners[4] = {q[0], q[1], q[2], q[4]};
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(DrawWorldPrimitiveWithIndex(corners, 4, 4, indices, 6, kNone, 0), 0);
    EXPECT_EQ(Screen32(), px);
}

TEST_F(WorldIdentity, DepthOutsideZeroToWIsClipped) {
    struct Case {
        float z;
        bool drawn;
    };
    for (const Case& k : {Case{-0.01f, false}, Case{0.0f, true}, Case{0.99f, true}, Case{1.01f, false}}) {
        Clear(0);
        std::vector<WorldVertex> q = Rectangle(-0.5f, 0.5f, 0.5f, -0.5f, k.z, 0xFFFFFFFFu);
        ASSERT_EQ(DrawWorldPrimitive(q.data(), 6, 4, kNone, 0), 0);
        EXPECT_EQ(Count(Screen32(), 0xFFFFFF), k.drawn ? 320 * 240 : 0) << k.z;
    }
}

// With the screen's Z buffer the nearer of two overlapping quads shows,
// whichever is drawn first; clearing the targets clears the depths.
TEST_F(WorldIdentity, TheZBufferKeepsTheNearerQuad) {
    ASSERT_EQ(SetGraphZBuffer(-2, 1), 0);
    std::vector<WorldVertex> nearQuad = Rectangle(-0.5f, 0.5f, 0.2f, -0.5f, 0.25f, 0xFFFF0000u);
    std::vector<WorldVertex> farQuad = Rectangle(-0.2f, 0.3f, 0.5f, -0.3f, 0.75f, 0xFF00FF00u);
    for (bool nearFirst : {true, false}) {
        const int fills = pf::GlTransferCounts().fills;
        ASSERT_EQ(ClearDrawTargets(), 0);
        // Once the device has drawn, colour and depth are cleared in GL.
        if (!nearFirst) EXPECT_GE(pf::GlTransferCounts().fills - fills, 2);
        Clear(0);
        for (int k = 0; k < 2; ++k) {
            const std::vector<WorldVertex>& q = (k == 0) == nearFirst ? nearQuad : farQuad;
            ASSERT_EQ(DrawWorldPrimitive(q.data(), 6, 4, kNone, 0), 0);
        }
        std::vector<uint32_t> px = Screen32();
        // The overlap, x in [256, 384) and y in [168, 312), is the near red.
        EXPECT_EQ(px[size_t(240 * 640 + 300)], 0xFF0000u) << nearFirst;
        EXPECT_EQ(px[size_t(240 * 640 + 420)], 0x00FF00u) << nearFirst;
    }
}

TEST_F(WorldIdentity, CullingDropsTrianglesCounterClockwiseOnScreen) {
    // One triangle each way round, on the left and on the right half.
    const WorldVertex both[6] = {At(-0.9f, 0.5f, 0.5f, 0xFFFF0000u),  At(-0.1f, 0.5f, 0.5f, 0xFFFF0000u),
                                 At(-0.9f, -0.5f, 0.5f, 0xFFFF0000u), At(0.1f, 0.5f, 0.5f, 0xFF00FF00u),
                                 At(0.1f, -0.5f, 0.5f, 0xFF00FF00u),  At(0.9f, 0.5f, 0.5f, 0xFF00FF00u)};
    ScreenVertex screen[6];
    for (int i = 0; i < 6; ++i)
        screen[i] = ScreenVertex{(both[i].x + 1) * 320, (1 - both[i].y) * 240, 0, 1, both[i].diffuse, 0, 0};
    struct Case {
        int flag;
        uint32_t cullMode;
        bool red, green;
    };
    for (const Case& k : {Case{0, pf::D3DCULL_NONE, true, true}, Case{1, pf::D3DCULL_CCW, true, false},
                          Case{7, pf::D3DCULL_CCW, true, false}}) {
        Journal();
        ASSERT_EQ(ChangeCullingFlag(k.flag), 0);
        bool sent = false;
        for (const pf::DeviceCall& c : pf::DeviceJournal())
            sent |= c.op == "SetRenderState" && c.a == pf::D3DRENDERSTATE_CULLMODE && c.b == k.cullMode;
        EXPECT_TRUE(sent) << k.flag;
        for (bool world : {true, false}) {
            Clear(0);
            ASSERT_EQ(world ? DrawWorldPrimitive(both, 6, 4, kNone, 0) : DrawPrimitive(screen, 6, 4, kNone, 0), 0);
            std::vector<uint32_t> px = Screen32();
            EXPECT_EQ(Count(px, 0xFF0000) > 0, k.red) << k.flag << " world " << world;
            EXPECT_EQ(Count(px, 0x00FF00) > 0, k.green) << k.flag << " world " << world;
        }
    }
    ChangeCullingFlag(0);
}

TEST_F(WorldIdentity, FlatShadingTakesTheFirstVertexColour) {
    const WorldVertex tri[3] = {At(-0.5f, 0.5f, 0.5f, 0xFF102030u), At(0.5f, 0.5f, 0.5f, 0xFFF0E0D0u),
                                At(-0.5f, -0.5f, 0.5f, 0xFF80FF00u)};
    Clear(0);
    ASSERT_EQ(SetShadeMode(pf::D3DSHADE_FLAT), 0);
    ASSERT_EQ(DrawWorldPrimitive(tri, 3, 4, kNone, 0), 0);
    std::vector<uint32_t> px = Screen32();
    const int area = 640 * 480 - Count(px, 0);
    EXPECT_GT(area, 1000);
    EXPECT_EQ(Count(px, 0x102030), area);
    Clear(0);
    ASSERT_EQ(SetShadeMode(pf::D3DSHADE_GOURAUD), 0);
    ASSERT_EQ(DrawWorldPrimitive(tri, 3, 4, kNone, 0), 0);
    EXPECT_LT(Count(Screen32(), 0x102030), area / 10);
    ASSERT_EQ(SetShadeMode(pf::D3DSHADE_FLAT), 0);
}

// Without perspective correction the texture runs evenly across the screen
// even where the quad recedes; with it, it does not.
TEST_F(World, TexturesFollowTheScreenWithoutPerspectiveCorrection) {
    std::vector<uint32_t> ramp(size_t(256 * 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) ramp[size_t(y * 256 + x)] = 0xFF000000u | uint32_t(x) << 16;
    const int g = Graph(256, 4, ramp);
    Matrix4 m;
    Identity(&m);
    ChangeWorldMatrix(&m);
    ChangeViewMatrix(&m);
    // w = z: the right edge twice as far as the left; depth z / 2.
    m.m[10] = 0.5f, m.m[11] = 1, m.m[15] = 0;
    ChangeProjectionMatrix(&m);
    const float v = GetTexDataRecord(GetGraphRecord(g)->StorageHandles[0])->Corners[2].v * 0.5f;
    auto V = [v](float x, float y, float z, float u) { return WorldVertex{x, y, z, 0, 0, -1, 0xFFFFFFFFu, u, v}; };
    const WorldVertex q[6] = {V(-1, 1, 1, 0), V(2, 2, 2, 1),  V(-1, -1, 1, 0),
                              V(2, 2, 2, 1),  V(2, -2, 2, 1), V(-1, -1, 1, 0)};
    for (int perspective : {0, 1}) {
        ASSERT_EQ(SetTexturePerspective(perspective), 0);
        Clear(0);
        ASSERT_EQ(DrawWorldPrimitive(q, 6, 4, g, 0), 0);
        std::vector<uint32_t> px = Screen32();
        // Screen x runs from 0 (left edge) to 640 (right edge, x/w = 1);
        // at the middle the affine u is one half, the corrected one a third.
        const int red = int(px[size_t(240 * 640 + 320)] >> 16);
        EXPECT_NEAR(red, perspective ? 256 / 3 : 128, 3) << perspective;
    }
    SetTexturePerspective(0);
}

// Lit triangles in flat shading take the lit colour of their first vertex:
// each against the model, for directional, point and spot lights together.
TEST_F(WorldIdentity, LitVerticesMatchTheLightingModel) {
    LightParams sun{}, lamp{}, spot{};
    sun.type = 3;
    sun.diffuse = {0.6f, 0.5f, 0.4f, 1};
    sun.ambient = {0.1f, 0.05f, 0.0f, 1};
    sun.direction[0] = 0.3f, sun.direction[1] = -0.2f, sun.direction[2] = 1.0f;
    lamp.type = 1;
    lamp.diffuse = {0.2f, 0.7f, 0.3f, 1};
    lamp.ambient = {0.05f, 0.1f, 0.15f, 1};
    lamp.position[0] = 0.2f, lamp.position[1] = 0.1f, lamp.position[2] = -0.6f;
    lamp.range = 1.6f, lamp.attenuation0 = 0.5f, lamp.attenuation1 = 0.6f, lamp.attenuation2 = 0.7f;
    spot.type = 2;
    spot.diffuse = {0.9f, 0.2f, 0.8f, 1};
    spot.ambient = {0.0f, 0.1f, 0.1f, 1};
    spot.position[0] = -0.1f, spot.position[1] = 0.0f, spot.position[2] = -1.0f;
    spot.direction[0] = 0.0f, spot.direction[1] = 0.05f, spot.direction[2] = 1.0f;
    spot.range = 100, spot.attenuation0 = 1, spot.falloff = 1.5f, spot.theta = 0.5f, spot.phi = 1.2f;
    MaterialParams material{};
    material.ambient = {0.7f, 0.6f, 0.5f, 1};
    material.emissive = {0.05f, 0.02f, 0.1f, 1};
    ASSERT_EQ(ChangeLight(0, &sun), 0);
    ASSERT_EQ(ChangeLight(1, &lamp), 0);
    ASSERT_EQ(ChangeLight(2, &spot), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(EnableLightIndex(i, 1), 0);
    ASSERT_EQ(ChangeDrawMaterial(&material), 0);
    ASSERT_EQ(ChangeAmbientColor(0x303820), 0);
    ASSERT_EQ(SetNormalizeNormals(1), 0);
    ASSERT_EQ(SetLighting(1), 0);
    // A 6 x 4 lattice of small triangles with first vertices at assorted
    // places, normals (unnormalised) and colours.
    std::vector<WorldVertex> tris;
    std::vector<std::pair<int, int>> probes;
    std::ostringstream input;
    input << "ambient 48 56 32\nmaterial 0.7 0.6 0.5 0.05 0.02 0.1\n";
    for (const LightParams* l : {&sun, &lamp, &spot})
        input << "light " << l->type << " " << l->diffuse.r << " " << l->diffuse.g << " " << l->diffuse.b << " "
              << l->ambient.r << " " << l->ambient.g << " " << l->ambient.b << " " << l->position[0] << " "
              << l->position[1] << " " << l->position[2] << " " << l->direction[0] << " " << l->direction[1] << " "
              << l->direction[2] << " " << l->range << " " << l->falloff << " " << l->attenuation0 << " "
              << l->attenuation1 << " " << l->attenuation2 << " " << l->theta << " " << l->phi << "\n";
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i) {
            const int k = j * 6 + i;
            const float x = -0.9f + 0.3f * float(i), y = 0.8f - 0.4f * float(j), z = 0.1f + 0.035f * float(k);
            const float nx = 0.5f * float((k % 5) - 2), ny = 0.4f * float((k % 3) - 1),
                        nz = -1.0f - 0.2f * float(k % 4);
            const uint32_t colour =
                0xFF000000u | uint32_t(40 + 9 * k) << 16 | uint32_t(250 - 7 * k) << 8 | uint32_t(128 + 5 * k);
            tris.push_back(At(x, y, z, colour, nx, ny, nz));
            tris.push_back(At(x + 0.2f, y, z, 0xFF000000u, 0, 0, -1));
            tris.push_back(At(x, y - 0.3f, z, 0xFF000000u, 0, 0, -1));
            probes.push_back({int((x + 0.05f + 1) * 320), int((1 - (y - 0.05f)) * 240)});
            input << "vertex " << x << " " << y << " " << z << " " << nx << " " << ny << " " << nz << " "
                  << (colour >> 16 & 0xFF) << " " << (colour >> 8 & 0xFF) << " " << (colour & 0xFF) << " 255\n";
        }
    Clear(0);
    ASSERT_EQ(DrawWorldPrimitive(tris.data(), int(tris.size()), 4, kNone, 0), 0);
    std::vector<uint32_t> px = Screen32();
    { std::ofstream("lights.txt") << input.str(); }
    FILE* model = popen("/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/d3d_quads/lighting_model.py < lights.txt", "r");
    ASSERT_NE(model, nullptr);
    int worst = 0;
    for (size_t k = 0; k < probes.size(); ++k) {
        int r, g, b, a;
        ASSERT_EQ(std::fscanf(model, "%d %d %d %d", &r, &g, &b, &a), 4);
        const uint32_t got = px[size_t(probes[k].second * 640 + probes[k].first)];
        const int diffs[3] = {int(got >> 16 & 0xFF) - r, int(got >> 8 & 0xFF) - g, int(got & 0xFF) - b};
        for (int d : diffs) worst = std::max(worst, std::abs(d));
        EXPECT_LE(std::abs(diffs[0]) + std::abs(diffs[1]) + std::abs(diffs[2]), 3)
            << k << ": got " << std::hex << got << std::dec << " want " << r << " " << g << " " << b;
    }
    EXPECT_EQ(pclose(model), 0);
    EXPECT_LE(worst, 1);
    SetLighting(0);
}

TEST_F(World, StateSlotsAnswerAsTheDeviceDoes) {
    Matrix4 m;
    Identity(&m);
    LightParams light{};
    light.type = 3;
    light.direction[2] = 1;
    MaterialParams material{};
    // Matrices: 0 whatever the device answers; the rest -1 on refusal.
    for (const char* call : {"SetTransform", "SetLight", "LightEnable", "SetMaterial", "SetRenderState"}) {
        pf::D3DSettings().failCall = call;
        const bool transform = std::string(call) == "SetTransform";
        EXPECT_EQ(G_D3D_SetWorldMatrix(&m), 0) << call;
        pf::D3DSettings().failCall = call;
        EXPECT_EQ(G_D3D_SetLight(0, &light), std::string(call) == "SetLight" ? -1 : 0) << call;
        pf::D3DSettings().failCall = call;
        EXPECT_EQ(G_D3D_EnableLight(0, 1), std::string(call) == "LightEnable" ? -1 : 0) << call;
        pf::D3DSettings().failCall = call;
        EXPECT_EQ(G_D3D_SetMaterial(&material), std::string(call) == "SetMaterial" ? -1 : 0) << call;
        pf::D3DSettings().failCall = call;
        EXPECT_EQ(G_D3D_SetCullMode(0), std::string(call) == "SetRenderState" ? -1 : 0) << call;
        pf::D3DSettings().failCall = call;
        EXPECT_EQ(G_D3D_SetAmbientColor(0x101010), std::string(call) == "SetRenderState" ? -1 : 0) << call;
        (void)transform;
        pf::D3DSettings().failCall.clear();
    }
    // A light of no known type, or at an index the device does not hold.
    light.type = 0;
    EXPECT_EQ(G_D3D_SetLight(0, &light), -1);
    light.type = 4;
    EXPECT_EQ(G_D3D_SetLight(0, &light), -1);
    light.type = 1;
    EXPECT_EQ(G_D3D_SetLight(-1, &light), -1);
    EXPECT_EQ(G_D3D_SetLight(8, &light), -1);
    EXPECT_EQ(G_D3D_SetLight(0, nullptr), -1);
    EXPECT_EQ(G_D3D_SetWorldMatrix(nullptr), -1);
    // The setters neither flush nor begin a scene.
    const int g = Solid(16, 16, 0xFFFFFFFFu);
    Journal();
    ASSERT_EQ(DrawGraph(20, 0, g, 0), 0);
    pf::DeviceJournal().clear();
    EXPECT_EQ(G_D3D_SetViewMatrix(&m), 0);
    EXPECT_EQ(G_D3D_SetCullMode(1), 0);
    int draws = 0;
    for (const pf::DeviceCall& c : pf::DeviceJournal())
        draws += c.op == "DrawPrimitive" || c.op == "BeginScene" || c.op == "EndScene";
    EXPECT_EQ(draws, 0);
    G_D3D_SetCullMode(0);
    // While Direct3D is released every one of them is -1.
    ASSERT_EQ(ReleaseDirect3DObject(), 0);
    EXPECT_EQ(G_D3D_SetWorldMatrix(&m), -1);
    EXPECT_EQ(G_D3D_SetViewMatrix(&m), -1);
    EXPECT_EQ(G_D3D_SetProjectionMatrix(&m), -1);
    EXPECT_EQ(G_D3D_SetLight(0, &light), -1);
    EXPECT_EQ(G_D3D_EnableLight(0, 1), -1);
    EXPECT_EQ(G_D3D_SetMaterial(&material), -1);
    EXPECT_EQ(G_D3D_SetCullMode(1), -1);
    EXPECT_EQ(G_D3D_SetAmbientColor(0), -1);
    ASSERT_EQ(AcquireDirect3DObject(), 0);
}

// A device re-created after a loss is given the transforms, lights,
// material, cull mode and ambient colour again, so the picture stays.
TEST_F(WorldIdentity, ThreeDStatesSurviveALostDevice) {
    Matrix4 shift;
    Identity(&shift);
    shift.m[12] = 0.25f;  // a quarter of the clip width to the right
    ASSERT_EQ(ChangeWorldMatrix(&shift), 0);
    LightParams sun{};
    sun.type = 3;
    sun.diffuse = {0.5f, 0.25f, 1, 1};
    sun.direction[2] = 1;
    MaterialParams material{};
    material.emissive = {0.2f, 0.2f, 0.0f, 1};
    ASSERT_EQ(ChangeLight(3, &sun), 0);
    ASSERT_EQ(EnableLightIndex(3, 1), 0);
    ASSERT_EQ(ChangeDrawMaterial(&material), 0);
    ASSERT_EQ(ChangeAmbientColor(0x102030), 0);
    ASSERT_EQ(ChangeCullingFlag(1), 0);
    ASSERT_EQ(SetLighting(1), 0);
    // One facing each way: the culled one shows only while culling holds.
    std::vector<WorldVertex> q = Rectangle(-0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0xFF808080u);
    const WorldVertex away[3] = {At(0.1f, 0.5f, 0.5f, 0xFFFFFFFFu), At(0.1f, -0.5f, 0.5f, 0xFFFFFFFFu),
                                 At(0.4f, 0.5f, 0.5f, 0xFFFFFFFFu)};
    q.insert(q.end(), away, away + 3);
    Clear(0);
    ASSERT_EQ(DrawWorldPrimitive(q.data(), int(q.size()), 4, kNone, 0), 0);
    const std::vector<uint32_t> before = Screen32();
    ASSERT_GT(640 * 480 - Count(before, 0), 1000);
    ASSERT_EQ(ReleaseDirect3DObject(), 0);
    Journal();
    ASSERT_EQ(AcquireDirect3DObject(), 0);
    std::vector<std::string> resent;
    for (const pf::DeviceCall& c : pf::DeviceJournal())
        if (c.op == "SetTransform" || c.op == "SetLight" || c.op == "LightEnable" || c.op == "SetMaterial" ||
            (c.op == "SetRenderState" && (c.a == pf::D3DRENDERSTATE_CULLMODE || c.a == pf::D3DRENDERSTATE_AMBIENT)))
            resent.push_back(c.op + " " + std::to_string(c.a) + " " + std::to_string(c.b));
    EXPECT_EQ(resent, (std::vector<std::string>{"SetTransform 1 0", "SetTransform 2 0", "SetTransform 3 0",
                                                "SetLight 3 3", "LightEnable 3 1", "SetMaterial 0 0",
                                                "SetRenderState 22 3", "SetRenderState 139 1056816"}));
    Clear(0);
    ASSERT_EQ(DrawWorldPrimitive(q.data(), int(q.size()), 4, kNone, 0), 0);
    EXPECT_EQ(Screen32(), before);
    ChangeCullingFlag(0);
    SetLighting(0);
}

TEST_F(World, CallerPrimitivesKeepTheBlendStateAndRefuseBadArrays) {
    ScreenVertex tri[3] = {
        {10, 10, 0, 1, 0xFFFFFFFFu, 0, 0}, {60, 10, 0, 1, 0xFFFFFFFFu, 1, 0}, {10, 60, 0, 1, 0xFFFFFFFFu, 0, 1}};
    const int g = Solid(16, 16, 0xFF00FF00u);
    ChangeBlendMode(1, 128);
    // Untextured: the texture goes, the blend states stay as they are.
    Journal();
    ASSERT_EQ(DrawGraph(100, 100, g, 0), 0);
    pf::DeviceJournal().clear();
    ASSERT_EQ(DrawPrimitive(tri, 3, 4, kNone, 0), 0);
    int blend = 0, textures = 0;
    for (const pf::DeviceCall& c : pf::DeviceJournal()) {
        blend +=
            c.op == "SetRenderState" && (c.a == pf::D3DRENDERSTATE_ALPHABLENDENABLE ||
                                         c.a == pf::D3DRENDERSTATE_SRCBLEND || c.a == pf::D3DRENDERSTATE_DESTBLEND);
        textures += c.op == "SetTexture";
    }
    EXPECT_EQ(blend, 0);
    EXPECT_EQ(textures, 1);
    ChangeBlendMode(0, 255);
    EXPECT_EQ(G_D3D_DrawPrimitive(nullptr, 3, 4, nullptr, 0), -1);
    EXPECT_EQ(G_D3D_DrawPrimitive(tri, -1, 4, nullptr, 0), -1);
    EXPECT_EQ(G_D3D_DrawPrimitiveIndexed(tri, 3, 4, nullptr, 3, nullptr, 0), -1);
    const uint16_t outside[3] = {0, 1, 7};
    EXPECT_EQ(DrawPrimitiveWithIndex(tri, 3, 4, outside, 3, kNone, 0), 0);
    EXPECT_EQ(G_D3D_DrawWorldPrimitive(nullptr, 3, 4, nullptr, 0), -1);
    GraphRecord bad{};
    EXPECT_EQ(G_D3D_DrawPrimitive(tri, 3, 4, &bad, 0), -1);
}

class WindowFront : public World {
protected:
    bool Windowed() const override { return true; }
};

// On a window's front buffer the vertices are moved by the window's place,
// but a copy of them: the caller's array stays, and drawing it twice draws
// the same thing twice.
TEST_F(WindowFront, ScreenVerticesAreMovedInACopy) {
    ASSERT_EQ(IsWindowFrontTarget(), 1);
    const ScreenVertex tri[3] = {
        {10, 10, 0, 1, 0xFFFFFFFFu, 0, 0}, {60, 10, 0, 1, 0xFFFFFFFFu, 1, 0}, {10, 60, 0, 1, 0xFFFFFFFFu, 0, 1}};
    const DrawState& ds = *GetDrawState();
    std::vector<std::vector<uint8_t>> sent;
    for (int pass = 0; pass < 2; ++pass) {
        Journal();
        ASSERT_EQ(DrawPrimitive(tri, 3, 4, kNone, 0), 0);
        std::vector<pf::DeviceCall> d = Draws();
        ASSERT_EQ(d.size(), 1u);
        sent.push_back(d[0].data);
    }
    EXPECT_EQ(sent[0], sent[1]);
    ScreenVertex first;
    std::memcpy(&first, sent[0].data(), sizeof first);
    EXPECT_EQ(first.x, 10.0f + float(ds.TargetPlace.left));
    EXPECT_EQ(first.y, 10.0f + float(ds.TargetPlace.top));
    EXPECT_EQ(tri[0].x, 10.0f);
}

}  // namespace
