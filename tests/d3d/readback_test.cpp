// The screen read back into Direct3D graphs (slot 26): each of the five
// methods copies a rectangle of a software- and GL-drawn back buffer exactly
// into the texture pieces of a plain graph at 16 and 32 bits, the trial
// order and the two remembered methods, and every failure with its message.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "graphics/graph_table.h"
#include "graphics/surface_data.h"
#include "tests/d3d/d3d_screen.h"

namespace {

using namespace d3dtest;
using Method = int (*)(int, int, int, int, GraphRecord*, int);
const Method kMethod[6] = {nullptr,
                           G_D3D_GetDrawScreenGraphFunction1,
                           G_D3D_GetDrawScreenGraphFunction2,
                           G_D3D_GetDrawScreenGraphFunction3,
                           G_D3D_GetDrawScreenGraphFunction4,
                           G_D3D_GetDrawScreenGraphFunction5};

int Shift(uint32_t mask) {
    int s = 0;
    while (mask && !((mask >> s) & 1)) ++s;
    return s;
}
int Width(uint32_t mask) {
    int w = 0;
    for (uint32_t m = mask >> Shift(mask); m & 1; m >>= 1) ++w;
    return w;
}

class ReadBack : public D3DScreen {
protected:
    void Paint(int bits, std::mt19937& rng) {
        int pitch = 0;
        void* p = nullptr;
        ASSERT_EQ(LockGraphPixels(-2, &pitch, &p), 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t v = bits == 32 ? rng() & 0xFFFFFF : rng() & 0xFFFF;
                std::memcpy(static_cast<uint8_t*>(p) + y * pitch + x * (bits / 8), &v, size_t(bits / 8));
            }
        ASSERT_EQ(UnlockGraphPixels(-2), 0);
        // A box drawn by the device, still only on the GL side.
        ASSERT_EQ(DrawFillBox(120, 70, 150, 95, RgbToScreenColor(90, 180, 40)), 0);
        EndCurrentScene();
    }
    // Every piece's texels against the back buffer under the graph placed at
    // (x1, y1), channel by channel (the texture keeps the top bits).
    void ExpectCopy(int graph, int x1, int y1, int w, int h) {
        GraphRecord* g = GetGraphRecord(graph);
        ASSERT_NE(g, nullptr);
        const pf::Surface* screen = GScreen.BackSurface;
        const pf::PixelFormat& sf = screen->Format();
        for (int i = 0; i < g->StorageCount; ++i) {
            TexData* p = GetTexDataRecord(g->StorageHandles[i]);
            SurfaceData* sd = GetSurfaceData(p->Texture);
            const pf::Surface* t = sd->Surface;
            const pf::PixelFormat& tf = t->Format();
            for (int y = 0; y < p->Height && p->YInGraph + y < h; ++y)
                for (int x = 0; x < p->Width && p->XInGraph + x < w; ++x) {
                    uint32_t s = 0, v = 0;
                    std::memcpy(&s,
                                t->Pixels() + size_t(p->YInTexture + y) * size_t(t->Pitch()) +
                                    size_t(p->XInTexture + x) * size_t(t->Bits() / 8),
                                size_t(t->Bits() / 8));
                    v = Pixel(x1 + p->XInGraph + x, y1 + p->YInGraph + y);
                    for (auto masks : {std::pair<uint32_t, uint32_t>{sf.redMask, tf.redMask},
                                       {sf.greenMask, tf.greenMask},
                                       {sf.blueMask, tf.blueMask}}) {
                        const int sw = Width(masks.first), tw = Width(masks.second);
                        const uint32_t a = ((v & masks.first) >> Shift(masks.first)) >> (sw - tw);
                        const uint32_t b = (s & masks.second) >> Shift(masks.second);
                        ASSERT_EQ(a, b) << "piece " << i << " at " << x << "," << y;
                    }
                }
        }
    }
    static bool Logged(const std::string& text) {
        return screentest::ReadFile("AppLog.txt").find(text) != std::string::npos;
    }
};

TEST_F(ReadBack, EachMethodCopiesExactly) {
    for (int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        Begin(bits);
        std::mt19937 rng(bits);
        const int g = CreateBlankGraph(50, 40);
        ASSERT_EQ(GetGraphRecord(g)->BackEnd, 1);
        ASSERT_GT(GetGraphRecord(g)->StorageCount, 1);
        for (int m = 1; m <= 5; ++m) {
            SCOPED_TRACE(m);
            Paint(bits, rng);
            ASSERT_EQ(kMethod[m](110, 60, 160, 100, GetGraphRecord(g), 1), 0);
            ExpectCopy(g, 110, 60, 50, 40);
        }
        // Through the slot, a graph larger than the rectangle takes what lies
        // beyond it on the target.
        Paint(bits, rng);
        ASSERT_EQ(GetDrawScreenGraph(110, 60, 130, 70, g, 1), 0);
        ExpectCopy(g, 110, 60, 50, 40);
        ShutDownLibrary();
        started_ = false;
    }
}

// Five first, then 1, 3, 2, 4; the method that worked is remembered apart
// for plain and for alpha textures, and forgotten when every method fails.
TEST_F(ReadBack, TrialOrderAndRememberedMethods) {
    Begin(32);
    const int plain = CreateBlankGraph(40, 30);
    SetNewGraphAlphaChFlag(1);
    const int alpha = CreateBlankGraph(40, 30);
    SetNewGraphAlphaChFlag(0);
    EXPECT_EQ(GD3D.ReadBackMethods[0], -1);
    EXPECT_EQ(GD3D.ReadBackMethods[1], -1);
    ASSERT_EQ(GetDrawScreenGraph(0, 0, 40, 30, plain, 1), 0);
    EXPECT_EQ(GD3D.ReadBackMethods[0], 0);
    EXPECT_EQ(GD3D.ReadBackMethods[1], -1);
    // Method 5's lock refused: the plain graph goes on to method 1.
    pf::FailSurfaceCall("Lock");
    GD3D.ReadBackMethods[0] = -1;
    ASSERT_EQ(GetDrawScreenGraph(0, 0, 40, 30, plain, 1), 0);
    EXPECT_EQ(GD3D.ReadBackMethods[0], 1);
    EXPECT_TRUE(Logged("Error  G_D3D_GetDrawScreenGraphFunction5 "));
    // Method 1 is taken straight away now, even where 5 would work.
    Record();
    ASSERT_EQ(GetDrawScreenGraph(0, 0, 40, 30, plain, 1), 0);
    EXPECT_EQ(GD3D.ReadBackMethods[0], 1);
    // An alpha texture cannot take a fast copy from the screen (the layouts
    // differ): with 5 refused it goes on to method 3, which converts.
    pf::FailSurfaceCall("Lock");
    ASSERT_EQ(GetDrawScreenGraph(0, 0, 40, 30, alpha, 1), 0);
    EXPECT_EQ(GD3D.ReadBackMethods[1], 2);
    EXPECT_TRUE(Logged("Error G_D3D_GetDrawScreenGraphFunction1  BltFast ReturnValue:" +
                       std::to_string(pf::DDERR_INVALIDPIXELFORMAT)));
    EXPECT_EQ(GD3D.ReadBackMethods[0], 1);
    // An empty rectangle fails every method and clears the memory.
    EXPECT_EQ(GetDrawScreenGraph(5, 0, 5, 30, plain, 1), -1);
    EXPECT_EQ(GD3D.ReadBackMethods[0], -1);
    EXPECT_EQ(GD3D.ReadBackMethods[1], 2);
    EXPECT_EQ(GetDrawScreenGraph(0, 0, 41, 30, plain, 1), -1);  // wider than the graph
}

// Each method driven into each of its failures: -1 and the message.
TEST_F(ReadBack, EveryFailureWritesItsMessage) {
    Begin(32);
    const int g = CreateBlankGraph(40, 30);
    const std::string generic = std::to_string(pf::DDERR_GENERIC);
    const std::string m2 = "Error  G_D3D_GetDrawScreenGraphFunction2 ";
    struct Case {
        int method;
        const char* call;
        int skip;
        std::string message;
    };
    const auto work = [&](int m, const char* what, const char* op) {
        return "Error  G_D3D_GetDrawScreenGraphFunction" + std::to_string(m) + " 　作業用テクスチャサーフェス" + what +
               "に失敗しました  " + op + "  ReturnValue:" + generic;
    };
    const Case cases[] = {
        {1, "BltFast", 0, "Error G_D3D_GetDrawScreenGraphFunction1  BltFast ReturnValue:" + generic},
        {2, "GetDC", 0, m2 + " ＤＣ取得に失敗しました  GetDC ReturnValue:" + generic},
        {2, "GetDC", 1, m2 + "　作業用テクスチャサーフェスのＤＣ取得に失敗しました  GetDC ReturnValue:" + generic},
        {2, "BitBlt", 0, m2 + "　作業用テクスチャサーフェスへのイメージ転送に失敗しました  BitBlt  ErrorCode:1f"},
        {2, "ReleaseDC", 0,
         m2 + "　作業用テクスチャサーフェスのＤＣ解放に失敗しました  ReleaseDC ReturnValue:" + generic},
        {3, "GetDC", 0,
         "Error  G_D3D_GetDrawScreenGraphFunction3 　ＤＣ取得に失敗しました  GetDC  ReturnValue:" + generic},
        {3, "CreateSurface", 0, work(3, "の作成", "CreateSurface").substr(0, 90)},
        {3, "GetDC", 1, work(3, "のＤＣ取得", "GetDC")},
        {3, "BitBlt", 0,
         "Error  G_D3D_GetDrawScreenGraphFunction3 　作業用テクスチャサーフェスへのイメージ転送に失敗しました  BitBlt  "
         "ErrorCode:1f"},
        {3, "ReleaseDC", 0, work(3, "のＤＣ解放", "ReleaseDC")},
        {3, "Lock", 0,
         "Error  G_D3D_GetDrawScreenGraphFunction3 　転送先テクスチャサーフェスのロックに失敗しました  Lock  "
         "ReturnValue:" +
             generic},
        {3, "Lock", 1, work(3, "のロック", "Lock")},
        {4, "GetDC", 0,
         "Error  G_D3D_GetDrawScreenGraphFunction4 　ＤＣ取得に失敗しました  GetDC  ReturnValue:" + generic},
        {4, "CreateSurface", 0, work(4, "の作成", "CreateSurface").substr(0, 90)},
        {4, "GetDC", 1, work(4, "のＤＣ取得", "GetDC")},
        {4, "BitBlt", 0,
         "Error  G_D3D_GetDrawScreenGraphFunction4 　作業用テクスチャサーフェスへのイメージ転送に失敗しました  BitBlt  "
         "ErrorCode:1f"},
        {4, "ReleaseDC", 0, work(4, "のＤＣ解放", "ReleaseDC")},
        {5, "Lock", 0, work(5, "のロック", "Lock")},
        {5, "Lock", 1,
         "Error  G_D3D_GetDrawScreenGraphFunction5 　転送先テクスチャサーフェスのロックに失敗しました  Lock  "
         "ReturnValue:" +
             generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.call << " " << c.skip);
        if (std::string(c.call) == "CreateSurface")
            pf::FailNextSurfaceCreations(1);
        else
            pf::FailSurfaceCall(c.call, c.skip);
        EXPECT_EQ(kMethod[c.method](0, 0, 40, 30, GetGraphRecord(g), 1), -1);
        EXPECT_TRUE(Logged(c.message)) << c.message;
        pf::FailSurfaceCall("");
        // Nothing stays locked or held: the method runs cleanly next.
        EXPECT_EQ(kMethod[c.method](0, 0, 40, 30, GetGraphRecord(g), 1), 0);
    }
    // The device's Load busy three times is retried; ten times, it reports.
    Record();
    pf::D3DSettings().loadBusy = 3;
    EXPECT_EQ(G_D3D_GetDrawScreenGraphFunction4(0, 0, 40, 30, GetGraphRecord(g), 1), 0);
    int loads = 0;
    for (const auto& call : pf::DeviceJournal()) loads += call.op == "Load";
    EXPECT_EQ(loads, 3 + GetGraphRecord(g)->StorageCount);
    pf::D3DSettings().loadBusy = 10;
    EXPECT_EQ(G_D3D_GetDrawScreenGraphFunction4(0, 0, 40, 30, GetGraphRecord(g), 1), -1);
    EXPECT_EQ(pf::D3DSettings().loadBusy, 0);
    TexData* p = GetTexDataRecord(GetGraphRecord(g)->StorageHandles[0]);
    char line[3][200];
    std::snprintf(line[0], sizeof line[0],
                  "hr:%d  W:640  H:480  FullMode:1  Point x:0 y:0   Rect top:0 bottom:%d left:0 right:%d",
                  int(pf::DDERR_SURFACEBUSY), int(p->Height), int(p->Width));
    std::snprintf(line[1], sizeof line[1], "AlphaCh:0  AlphaTest:0  ColorBitDepth:32");
    std::snprintf(line[2], sizeof line[2],
                  "ScreenColor:32  SizeX:%d  SizeY:%d  DrawPointX:0  DrawPointY:0  WndRect.left:0  WndRect.top:0  "
                  "left:0  top:0",
                  int(p->Width), int(p->Height));
    for (const char* l : line) EXPECT_TRUE(Logged(l)) << l;
}

// In a window with the front buffer as target, flag 0 means desktop
// coordinates: method 5 refuses them, method 1 reads the desktop.
TEST_F(ReadBack, DesktopCoordinatesInAWindow) {
    Begin(32, true);
    ASSERT_EQ(ChangeDrawScreen(-4), 0);
    const int g = CreateBlankGraph(16, 16);
    ASSERT_EQ(DrawFillBox(0, 0, 16, 16, RgbToScreenColor(200, 10, 30)), 0);
    EndCurrentScene();
    EXPECT_EQ(G_D3D_GetDrawScreenGraphFunction5(0, 0, 16, 16, GetGraphRecord(g), 0), -1);
    const pf::RECT& place = GetDrawState()->TargetPlace;
    ASSERT_EQ(
        G_D3D_GetDrawScreenGraphFunction1(place.left, place.top, place.left + 16, place.top + 16, GetGraphRecord(g), 0),
        0);
    TexData* p = GetTexDataRecord(GetGraphRecord(g)->StorageHandles[0]);
    const pf::Surface* t = GetSurfaceData(p->Texture)->Surface;
    uint32_t v = 0;
    std::memcpy(&v, t->Pixels() + size_t(p->YInTexture + 5) * size_t(t->Pitch()) + size_t(p->XInTexture + 5) * 4, 4);
    EXPECT_EQ(v & 0xFFFFFF, 0xC80A1Eu);
}

}  // namespace

namespace {

// A rectangle read back into a graph keeps the graph's transparent colour:
// drawn keyed, the key-coloured pixels leave the target as it was.
TEST_F(ReadBack, GraphReadBackDrawsKeyed) {
    Begin(32);
    ChangeTransparentColor(255, 0, 255);
    const int g = CreateBlankGraph(24, 24);
    const int key = RgbToScreenColor(255, 0, 255), ink = RgbToScreenColor(20, 220, 90);
    ASSERT_EQ(DrawFillBox(0, 0, 24, 24, key), 0);
    ASSERT_EQ(DrawFillBox(6, 6, 18, 18, ink), 0);
    ASSERT_EQ(GetDrawScreenGraph(0, 0, 24, 24, g, 1), 0);
    ASSERT_EQ(DrawFillBox(100, 100, 140, 140, RgbToScreenColor(1, 2, 3)), 0);
    ASSERT_EQ(DrawGraph(108, 108, g, 1), 0);
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 140; ++x) {
            const bool inked = x >= 114 && x < 126 && y >= 114 && y < 126;
            ASSERT_EQ(Pixel(x, y), inked ? 0x14DC5Au : 0x010203u) << x << "," << y;
        }
}

}  // namespace
