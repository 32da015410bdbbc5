// Texture-cached text and the mask switch of the Direct3D half: a plain
// font drawn from its texture cache gives the DIB cache's pixels; the mask
// switch moves the device into the mask surface and back.
#include <gtest/gtest.h>

#include <string>

#include "graphics/mask.h"
#include "tests/d3d/d3d_screen.h"

namespace {

using namespace d3dtest;

class TextAndMask : public D3DScreen {};

TEST_F(TextAndMask, TextureCachedTextMatchesTheDibCache) {
    Begin(32);
    const char* text = "Movra ヌマロキペ！ 0123 gjpqy";
    const int texture = CreateFontToHandle(nullptr, 16, 1, 0, 0, -1, -1);
    ASSERT_NE(texture, -1);
    EXPECT_EQ(QueryFontHandleTextureCache(texture), 1);
    UseFontTextureCache(0);
    const int dib = CreateFontToHandle(nullptr, 16, 1, 0, 0, -1, -1);
    UseFontTextureCache(1);
    ASSERT_NE(dib, -1);
    EXPECT_EQ(QueryFontHandleTextureCache(dib), 0);
    for (const int colour : {RgbToScreenColor(255, 255, 255), RgbToScreenColor(200, 100, 50)}) {
        ASSERT_EQ(DrawFillBox(0, 0, 640, 480, RgbToScreenColor(0, 0, 0)), 0);
        ASSERT_EQ(DrawStringWithFont(10, 10, text, colour, texture, 0, 0), 0);
        ASSERT_EQ(DrawStringWithFont(10, 60, text, colour, dib, 0, 0), 0);
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 500; ++x) {
                ASSERT_EQ(Pixel(10 + x, 10 + y), Pixel(10 + x, 60 + y)) << x << "," << y;
                lit += Pixel(10 + x, 10 + y) != 0;
            }
        EXPECT_GT(lit, 200);
    }
    // Under the software fallback a texture-cached font draws nothing.
    GD3D.SoftwareFallback = 1;
    EXPECT_EQ(G_D3D_DrawFontText(0, 0, text, 0, texture, 0, 0), -1);
    GD3D.SoftwareFallback = 0;
}

TEST_F(TextAndMask, MaskSwitchMovesTheRenderTarget) {
    Begin(32);
    D3DDeviceData* device = DeviceRecord(GD3D.CurrentDevice);
    ASSERT_NE(device, nullptr);
    pf::Surface* before = device->CurrentTarget;
    // No mask surface: refused, and drawing stays where it was.
    ASSERT_EQ(GetMaskSurface(), nullptr);
    EXPECT_EQ(G_D3D_SetMaskDraw(1), -1);
    EXPECT_EQ(device->CurrentTarget, before);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_NE(GetMaskSurface(), nullptr);
    EXPECT_EQ(G_D3D_SetMaskDraw(1), 0);
    EXPECT_EQ(device->CurrentTarget, GetMaskSurface());
    EXPECT_EQ(G_D3D_SetMaskDraw(0), 0);
    EXPECT_EQ(device->CurrentTarget, GetDrawTargetSurface());
    EXPECT_EQ(G_D3D_BeginMaskedDraw(0, 0, 10, 10), 0);
    EXPECT_EQ(G_D3D_EndMaskedDraw(0, 0, 10, 10), 0);
}

// A window's front buffer: the mask surface is screen-sized, so the
// viewport is the draw area without the window's place, and the fallback
// flag is cleared.
TEST_F(TextAndMask, MaskOverAWindowsFrontBuffer) {
    Begin(32, true);
    ASSERT_EQ(ChangeDrawScreen(-4), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(ChangeDrawArea(10, 20, 110, 70), 0);
    GD3D.SoftwareFallback = 1;
    EXPECT_EQ(G_D3D_SetMaskDraw(1), 0);
    EXPECT_EQ(GD3D.SoftwareFallback, 0);
    const pf::Viewport7& v = DeviceRecord(GD3D.CurrentDevice)->Viewport;
    EXPECT_EQ(v.x, 10u);
    EXPECT_EQ(v.y, 20u);
    EXPECT_EQ(v.width, 100u);
    EXPECT_EQ(v.height, 50u);
    EXPECT_EQ(G_D3D_SetMaskDraw(0), 0);
}

}  // namespace
