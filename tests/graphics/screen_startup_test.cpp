// Start-up of the display in a window and full screen: the object, the main
// surfaces, the screen record, the log lines, and a first presented frame.
#include "support/screen_fixture.h"

using namespace screentest;
namespace pf = platform;

namespace {

// 0x00RRGGBB as the screen's value, from the masks of the display mode.
uint32_t Expand(uint32_t value, const ColorFormat& f) {
    auto channel = [&](uint32_t mask, int shift, int width) {
        uint32_t c = (value & mask) >> shift;
        // Spread narrow channels so full scale stays 255 (what a viewer shows).
        return width >= 8 ? c >> (width - 8) : (c << (8 - width)) | (c >> (2 * width - 8 > 0 ? 2 * width - 8 : 0));
    };
    return channel(f.RedMask, f.RedShift, f.RedWidth) << 16 | channel(f.GreenMask, f.GreenShift, f.GreenWidth) << 8 |
           channel(f.BlueMask, f.BlueShift, f.BlueWidth);
}

}  // namespace

TEST_F(Screen, WindowedStartUpCoversTheDesktopAndShowsTheClientArea) {
    Start(true, 32);
    ASSERT_NE(GScreen.DirectDrawObject, nullptr);
    ASSERT_NE(GScreen.PrimarySurface, nullptr);
    ASSERT_NE(GScreen.BackSurface, nullptr);
    ASSERT_NE(GScreen.WorkSurface1, nullptr);
    ASSERT_NE(GScreen.WorkSurface2, nullptr);
    EXPECT_EQ(GScreen.PrimarySurface->Width(), 1024);
    EXPECT_EQ(GScreen.PrimarySurface->Height(), 768);
    EXPECT_EQ(GScreen.BackSurface->Width(), 640);
    EXPECT_EQ(GScreen.BackSurface->Height(), 480);
    EXPECT_EQ(GetScreenColorBits(), 32);  // a window takes the desktop's depth
    EXPECT_EQ(GScreen.ScreenColorFormat.RedMask, 0xFF0000u);
    EXPECT_EQ(GScreen.DirectDrawReady, 1);
    EXPECT_EQ(GScreen.CooperativeFlags, pf::DDSCL_NORMAL);
    EXPECT_EQ(BlendMulTable[255][255], 254);
    EXPECT_EQ(BlendMulTable[16][16], 1);
    EXPECT_EQ(BlendMulTable[128][255], 127);

    ChangeDrawScreen(-2);
    PutPixel(-2, 0, 0, 0x00FF0000);
    PutPixel(-2, 639, 479, 0x000000FF);
    PutPixel(-2, 10, 20, 0x00123456);
    ASSERT_EQ(PresentScreen(), 0);
    int w = 0, h = 0;
    std::vector<uint32_t> frame = pf::headless::LastFrame(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(frame[0], 0xFF0000u);
    EXPECT_EQ(frame[479 * 640 + 639], 0x0000FFu);
    EXPECT_EQ(frame[20 * 640 + 10], 0x123456u);
    EXPECT_EQ(frame[1], 0u);
    EXPECT_EQ(GetFlipCount(), 2u);  // start-up shows a first cleared frame

    std::string log = Log();
    for (const char* line :
         {"DirectDraw 関連の初期化を行います", "カラー情報", "A:00000000 R:00ff0000 G:0000ff00 B:000000ff",
          "PrimaryBuffer : VIDEOMEMORY", "BaskBuffer : VIDEOMEMORY", "サーフェス間転送には",
          "オーバーレイサーフェスは使用しません", "DirectDraw 関連の初期化は正常に終了しました"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Screen, FullScreenStartUpSetsTheModeAndFlipsAChain) {
    Start(false, 32);
    EXPECT_EQ(GetScreenColorBits(), 16);
    pf::DisplayMode mode = pf::GetCurrentDisplayMode();
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.bits, 16);
    EXPECT_EQ(GScreen.DisplayModeChanged, 1);
    EXPECT_EQ(GScreen.CooperativeFlags, pf::DDSCL_EXCLUSIVE | pf::DDSCL_FULLSCREEN);
    EXPECT_EQ(GScreen.PrimarySurface->Width(), 640);
    EXPECT_EQ(GScreen.ScreenColorFormat.RedMask, 0xF800u);

    ChangeDrawScreen(-2);
    PutPixel(-2, 5, 6, 0xF800);
    PutPixel(-2, 7, 6, 0x07E0);
    ASSERT_EQ(PresentScreen(), 0);
    int w = 0, h = 0;
    std::vector<uint32_t> frame = pf::headless::LastFrame(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(frame[6 * 640 + 5], Expand(0xF800, GScreen.ScreenColorFormat));
    EXPECT_EQ(frame[6 * 640 + 7], Expand(0x07E0, GScreen.ScreenColorFormat));

    ShutDownLibrary();
    started_ = false;
    // The desktop's own mode is back.
    EXPECT_EQ(pf::GetCurrentDisplayMode().width, 1024);
    EXPECT_EQ(pf::LiveSurfaceCount(), 0);
}
