// The device record's operations by name: each sends its state to the
// record it names, refuses a record not in use and answers -1 while
// Direct3D is released; the texture stages sent again from the record; and
// the vertex colour made from the draw state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/d3d/d3d_screen.h"

namespace {

using namespace d3dtest;

class Records : public D3DScreen {};

struct Call {
    std::string op;
    uint32_t a, b;
    bool operator==(const Call& o) const { return op == o.op && a == o.a && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const Call& c) { return out << c.op << " " << c.a << " " << c.b; }

std::vector<Call> Sent() {
    std::vector<Call> out;
    for (const pf::DeviceCall& c : pf::DeviceJournal())
        if (c.op != "DrawPrimitive") out.push_back(Call{c.op, c.a, c.op == "SetTransform" ? 0 : c.b});
    pf::DeviceJournal().clear();
    return out;
}

TEST_F(Records, EachOperationSendsToTheRecordItNames) {
    Begin(32);
    const int dev = GD3D.CurrentDevice;
    Matrix4 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    LightParams light{};
    light.type = 3;
    light.direction[2] = 1;
    MaterialParams material{};
    struct Case {
        const char* name;
        std::function<int(int)> call;
        Call sent;
    };
    const Case cases[] = {
        {"perspective",
         [](int d) { return SetDeviceTexturePerspective(d, 1); },
         {"SetRenderState", pf::D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1}},
        {"lighting", [](int d) { return SetDeviceLighting(d, 1); }, {"SetRenderState", pf::D3DRENDERSTATE_LIGHTING, 1}},
        {"shade",
         [](int d) { return SetDeviceShadeMode(d, pf::D3DSHADE_GOURAUD); },
         {"SetRenderState", pf::D3DRENDERSTATE_SHADEMODE, pf::D3DSHADE_GOURAUD}},
        {"normalize",
         [](int d) { return SetDeviceNormalizeNormals(d, 1); },
         {"SetRenderState", pf::D3DRENDERSTATE_NORMALIZENORMALS, 1}},
        {"world",
         [&](int d) { return SetDeviceWorldTransform(&m, d); },
         {"SetTransform", pf::D3DTRANSFORMSTATE_WORLD, 0}},
        {"view", [&](int d) { return SetDeviceViewTransform(&m, d); }, {"SetTransform", pf::D3DTRANSFORMSTATE_VIEW, 0}},
        {"projection",
         [&](int d) { return SetDeviceProjectionTransform(&m, d); },
         {"SetTransform", pf::D3DTRANSFORMSTATE_PROJECTION, 0}},
        {"light", [&](int d) { return SetDeviceLight(2, &light, d); }, {"SetLight", 2, 3}},
        {"light enable", [](int d) { return SetDeviceLightEnable(2, 1, d); }, {"LightEnable", 2, 1}},
        {"material", [&](int d) { return SetDeviceMaterial(&material, d); }, {"SetMaterial", 0, 0}},
        {"cull",
         [](int d) { return SetDeviceCullMode(1, d); },
         {"SetRenderState", pf::D3DRENDERSTATE_CULLMODE, pf::D3DCULL_CCW}},
        {"ambient",
         [](int d) { return SetDeviceAmbientColor(0x00405060u, d); },
         {"SetRenderState", pf::D3DRENDERSTATE_AMBIENT, 0x00405060u}},
    };
    Record();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.call(dev), 0);
        EXPECT_EQ(Sent(), std::vector<Call>{k.sent});
        // A record that is not in use, and one past the table.
        EXPECT_EQ(k.call((dev + 1) % kDeviceRecords), -1);
        EXPECT_EQ(k.call(kDeviceRecords), -1);
        EXPECT_TRUE(Sent().empty());
    }
    // Perspective and lighting are kept: the same value again sends nothing.
    EXPECT_EQ(SetDeviceTexturePerspective(dev, 1), 0);
    EXPECT_EQ(SetDeviceLighting(dev, 1), 0);
    EXPECT_TRUE(Sent().empty());
    // The stages and states sent again from the record, alpha from the
    // texture while the record says so.
    DeviceRecord(dev)->TextureAlpha = 1;
    EXPECT_EQ(ReapplyDeviceTextureStages(dev), 0);
    const std::string stage = "SetTextureStageState", render = "SetRenderState";
    EXPECT_EQ(Sent(), (std::vector<Call>{{stage, pf::D3DTSS_COLOROP, pf::D3DTOP_MODULATE},
                                         {stage, pf::D3DTSS_COLORARG1, pf::D3DTA_TEXTURE},
                                         {stage, pf::D3DTSS_COLORARG2, pf::D3DTA_DIFFUSE},
                                         {stage, pf::D3DTSS_ALPHAOP, pf::D3DTOP_MODULATE},
                                         {stage, pf::D3DTSS_ALPHAARG1, pf::D3DTA_TEXTURE},
                                         {stage, pf::D3DTSS_ALPHAARG2, pf::D3DTA_DIFFUSE},
                                         {stage, pf::D3DTSS_ADDRESS, pf::D3DTADDRESS_CLAMP},
                                         {render, pf::D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
                                         {render, pf::D3DRENDERSTATE_SHADEMODE, pf::D3DSHADE_GOURAUD},
                                         {render, pf::D3DRENDERSTATE_LIGHTING, 1}}));
    EXPECT_EQ(ReapplyDeviceTextureStages(kDeviceRecords - 1), -1);
    SetDeviceLighting(dev, 0);
    SetDeviceTexturePerspective(dev, 0);
    SetDeviceShadeMode(dev, pf::D3DSHADE_FLAT);
    SetDeviceCullMode(0, dev);
    // While Direct3D is released every one of them is -1.
    ASSERT_EQ(ReleaseDirect3DObject(), 0);
    for (const Case& k : cases) EXPECT_EQ(k.call(dev), -1) << k.name;
    EXPECT_EQ(ReapplyDeviceTextureStages(dev), -1);
    ASSERT_EQ(AcquireDirect3DObject(), 0);
}

// Alpha is the blend parameter while a blend mode is on, else 255 (also
// after the texture-alpha switch left 256 in the draw state); red, green
// and blue are the bright colour's, white without one.
TEST_F(Records, BrightDiffuseFollowsTheDrawState) {
    Begin(32);
    struct Case {
        int mode, param, red, green, blue;
        uint32_t want;
    };
    const Case cases[] = {
        {0, 77, 255, 255, 255, 0xFFFFFFFFu},
        {1, 128, 255, 128, 0, 0x80FF8000u},
        {2, 0, 10, 20, 30, 0x000A141Eu},
        {0, 255, 1, 2, 3, 0xFF010203u},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode << " " << k.param);
        ASSERT_EQ(ChangeBlendMode(k.mode, k.param), 0);
        ASSERT_EQ(ChangeBrightColor(k.red, k.green, k.blue), 0);
        ScreenVertex v{1, 2, 0, 1, 0x12345678u, 0.5f, 0.25f};
        ScreenColorVertex c{1, 2, 0, 1, 0x12345678u};
        MakeBrightDiffuse(&v);
        MakeBrightDiffuse(&c);
        EXPECT_EQ(v.diffuse, k.want);
        EXPECT_EQ(c.diffuse, k.want);
        EXPECT_EQ(v.u, 0.5f);
        EXPECT_EQ(c.x, 1.0f);
    }
    GetDrawState()->BlendParam = 256;
    ScreenVertex v{};
    MakeBrightDiffuse(&v);
    EXPECT_EQ(v.diffuse >> 24, 255u);
    GetDrawState()->BrightColor = 0xFFFFFFFFu;
    MakeBrightDiffuse(&v);
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    ChangeBlendMode(0, 255);
}

}  // namespace
