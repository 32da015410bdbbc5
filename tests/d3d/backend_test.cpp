// The Direct3D back end on the GL device, through the public calls: start-up,
// texture pieces, and graphs drawn plain, stretched, mirrored and rotated
// against a model of the device's arithmetic rounded at each stage, with the
// software path as a second witness where the arithmetic is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "platform/d3d/d3d.h"
#include "support/screen_fixture.h"

namespace {

namespace pf = platform;

class Backend : public screentest::Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        pf::ResetDirect3DSettings();
        pf::D3DSettings().available = true;
        pf::D3DSettings().maxTextureSide = 256;
    }
    void TearDown() override {
        Screen::TearDown();
        pf::ResetDirect3DSettings();
    }
    // Full screen at `bits`, drawing into the back buffer.
    void StartAt(int bits) {
        Start(false, 32, 640, 480, bits);
        ASSERT_EQ(IsDirect3DUsable(), true);
        ASSERT_EQ(ChangeDrawScreen(-2), 0);
    }
    // A 32-bit graph with alpha from 0xAARRGGBB pixels.
    int Graph(int w, int h, const std::vector<uint32_t>& px, bool alpha) {
        GraphImage image{};
        ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0);
        image.width = w, image.height = h, image.pitch = w * 4;
        image.pixels = const_cast<uint32_t*>(px.data());
        return BuildGraphFromGraphImage(&image, 1);
    }
    // The back buffer's pixel as 0x00RRGGBB (32 bits).
    uint32_t Back(int x, int y) {
        EndCurrentScene();
        const pf::Surface* s = GScreen.BackSurface;
        uint32_t v;
        std::memcpy(&v, s->Pixels() + size_t(y) * size_t(s->Pitch()) + size_t(x) * 4, 4);
        return v & 0xFFFFFF;
    }
    void Background(std::mt19937& rng) {
        int pitch = 0;
        void* bits = nullptr;
        ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                uint32_t v = rng() & 0xFFFFFF;
                std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &v, 4);
            }
        ASSERT_EQ(UnlockGraphPixels(-2), 0);
    }
};

int Ch(uint32_t v, int shift) { return int((v >> shift) & 0xFF); }
int Round(double v) { return int(std::floor(v + 0.5)); }

// The model's result for texel s (0xAARRGGBB) over d at bright b in blend
// mode `mode` (0 none, 1 alpha, 2 add) with parameter p; alpha graphs blend
// by their texel alpha even in mode 0.
uint32_t Model(uint32_t s, uint32_t d, int b, int mode, int p, bool alphaGraph) {
    int a = alphaGraph ? Ch(s, 24) : 255;
    int A = Round(a * (mode == 0 ? 255 : p) / 255.0);
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        int S = Round(Ch(s, shift) * b / 255.0), D = Ch(d, shift), o;
        if (mode == 2)
            o = std::min(255, Round(D + S * A / 255.0));
        else if (mode == 1 || alphaGraph)
            o = Round((S * A + D * (255 - A)) / 255.0);
        else
            o = S;
        out |= uint32_t(o) << shift;
    }
    return out;
}

TEST_F(Backend, StartsOnTheGlDevice) {
    StartAt(32);
    std::string log = screentest::ReadFile("AppLog.txt");
    EXPECT_NE(log.find("Direct3D 関連の初期化は正常に終了しました"), std::string::npos);
    EXPECT_NE(log.find("３Ｄグラフィック描画機能を使用します"), std::string::npos);
    EXPECT_EQ(GD3D.MinTextureSide, 32);
    EXPECT_EQ(GD3D.MaxTextureSide, 256);
    std::vector<uint32_t> px(size_t(16 * 16), 0xFF00FF00u);
    int g = Graph(16, 16, px, false);
    ASSERT_NE(g, -1);
    EXPECT_EQ(GetGraphRecord(g)->BackEnd, 1);
}

TEST_F(Backend, SplitsSidesIntoPowersOfTwo) {
    StartAt(32);
    struct Case {
        int length, oneTexture;
        std::vector<int> sides;
    };
    const Case cases[] = {{1, 0, {32}},         {33, 0, {32, 32}},         {100, 0, {64, 32, 32}},
                          {129, 0, {128, 32}},  {200, 0, {128, 64, 32}},   {230, 0, {256}},
                          {257, 0, {256, 32}},  {300, 0, {256, 32, 32}},   {480, 0, {256, 128, 64, 32}},
                          {500, 0, {256, 256}}, {640, 0, {256, 256, 128}}, {33, 1, {64}},
                          {100, 1, {128}},      {200, 1, {256}},           {300, 1, {256, 32, 32}}};
    for (const Case& c : cases) {
        int out[16] = {};
        int n = SplitTextureSize(c.length, out, c.oneTexture);
        EXPECT_EQ(std::vector<int>(out, out + n), c.sides) << c.length << " one " << c.oneTexture;
    }
    // A 300 x 200 graph: columns 256, 32, 32 and rows 128, 64, 32.
    std::vector<uint32_t> px(size_t(300 * 200), 0xFF102030u);
    GraphRecord* g = GetGraphRecord(Graph(300, 200, px, false));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->StorageCount, 9);
    TexData* last = GetTexDataRecord(g->StorageHandles[8]);
    EXPECT_EQ(last->XInGraph, 288);
    EXPECT_EQ(last->YInGraph, 192);
    EXPECT_EQ(last->Width, 12);
    EXPECT_EQ(last->Height, 8);
    // More than 64 pieces are refused rather than overrunning the handles.
    GraphRecord huge{};
    huge.BackEnd = 1, huge.ColorBitDepth = 32, huge.Width = 2100, huge.Height = 2100;
    const int pieces = GD3D.Pieces.liveCount;
    EXPECT_EQ(G_D3D_CreateGraphStorage(&huge), -1);
    EXPECT_EQ(GD3D.Pieces.liveCount, pieces);
}

// DrawGraph, DrawExtendGraph (2x, mirrored) and DrawRotaGraph (180 degrees)
// of an alpha graph and a keyed one, in modes none, alpha and add with a
// bright colour, over a background written through the lock.
TEST_F(Backend, GraphsMatchTheModelAt32Bits) {
    StartAt(32);
    std::mt19937 rng(11);
    const int W = 24, H = 16;
    std::vector<uint32_t> alphaPx(size_t(W * H)), keyPx(size_t(W * H));
    for (auto& v : alphaPx) v = rng();
    for (size_t i = 0; i < keyPx.size(); ++i) keyPx[i] = i % 3 ? (rng() & 0xFFFFFF) | 0xFF000000u : 0xFFFF00FFu;
    ChangeTransparentColor(255, 0, 255);
    const int alphaGraph = Graph(W, H, alphaPx, true), keyGraph = Graph(W, H, keyPx, false);
    ASSERT_NE(alphaGraph, -1);
    ASSERT_NE(keyGraph, -1);
    struct Mode {
        int mode, param, bright;
    };
    const Mode modes[] = {{0, 255, 255}, {1, 150, 200}, {2, 180, 120}};
    enum Draw { kPlain, kDouble, kMirror, kTurn };
    for (bool alpha : {true, false})
        for (const Mode& m : modes)
            for (Draw d : {kPlain, kDouble, kMirror, kTurn}) {
                SCOPED_TRACE(testing::Message() << "alpha " << alpha << " mode " << m.mode << " draw " << d);
                Background(rng);
                std::vector<uint32_t> before(size_t(640 * 480));
                for (int y = 0; y < 480; ++y)
                    for (int x = 0; x < 640; ++x) before[size_t(y * 640 + x)] = Back(x, y);
                ChangeBlendMode(m.mode, m.param);
                ChangeBrightColor(m.bright, m.bright, m.bright);
                const int g = alpha ? alphaGraph : keyGraph;
                const int x0 = 100, y0 = 50;
                switch (d) {
                    case kPlain: ASSERT_EQ(DrawGraph(x0, y0, g, 1), 0); break;
                    case kDouble: ASSERT_EQ(DrawExtendGraph(x0, y0, x0 + 2 * W, y0 + 2 * H, g, 1), 0); break;
                    case kMirror: ASSERT_EQ(DrawExtendGraph(x0 + W, y0, x0, y0 + H, g, 1), 0); break;
                    case kTurn: ASSERT_EQ(DrawRotaGraph(x0 + W / 2, y0 + H / 2, 1.0, M_PI, g, 1, 0), 0); break;
                }
                ChangeBlendMode(0, 255);
                ChangeBrightColor(255, 255, 255);
                const int scale = d == kDouble ? 2 : 1;
                int worst = 0, outside = 0;
                for (int y = y0 - 4; y < y0 + 2 * H + 4; ++y)
                    for (int x = x0 - 4; x < x0 + 2 * W + 4; ++x) {
                        const uint32_t dst = before[size_t(y * 640 + x)], got = Back(x, y);
                        int gx = (x - x0) / scale, gy = (y - y0) / scale;
                        bool inside = x >= x0 && y >= y0 && gx < W && gy < H;
                        if (!inside) {
                            outside += got != dst;
                            continue;
                        }
                        if (d == kMirror) gx = W - 1 - gx;
                        if (d == kTurn) gx = W - 1 - gx, gy = H - 1 - gy;
                        const uint32_t s = (alpha ? alphaPx : keyPx)[size_t(gy * W + gx)];
                        const uint32_t want = !alpha && (s & 0xFFFFFF) == 0xFF00FF
                                                  ? dst
                                                  : Model(s, dst, m.bright, m.mode, m.param, alpha);
                        for (int shift : {0, 8, 16})
                            worst = std::max(worst, std::abs(Ch(got, shift) - Ch(want, shift)));
                    }
                EXPECT_EQ(outside, 0);
                EXPECT_LE(worst, 1);
            }
}

// Opaque graphs drawn at their own size give the software path's pixels.
TEST_F(Backend, OpaqueDrawsEqualTheSoftwarePath) {
    StartAt(32);
    std::mt19937 rng(5);
    std::vector<uint32_t> px(size_t(40 * 30));
    for (auto& v : px) v = rng() | 0xFF000000u;
    const int gl = Graph(40, 30, px, false);
    ChangeUse3DFlag(0);
    const int sw = Graph(40, 30, px, false);
    ChangeUse3DFlag(1);
    ASSERT_EQ(GetGraphRecord(sw)->BackEnd, 0);
    ASSERT_EQ(DrawGraph(10, 10, gl, 0), 0);
    ASSERT_EQ(DrawExtendGraph(90, 10, 50, 40, gl, 0), 0);
    ASSERT_EQ(DrawGraph(10, 100, sw, 0), 0);
    ASSERT_EQ(DrawExtendGraph(90, 100, 50, 130, sw, 0), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(Back(10 + x, 10 + y), Back(10 + x, 100 + y)) << x << "," << y;
}

// Draws of one texture batch into one device draw; a software write ends
// the scene, so the quads are on the surface before it locks.
TEST_F(Backend, QuadsBatchUntilTheSceneEnds) {
    StartAt(32);
    std::vector<uint32_t> px(size_t(8 * 8), 0xFF4080C0u);
    const int g = Graph(8, 8, px, false);
    pf::D3DSettings().journal = true;
    pf::DeviceJournal().clear();
    auto draws = [] {
        std::vector<uint32_t> counts;
        for (const auto& c : pf::DeviceJournal())
            if (c.op == "DrawPrimitive") counts.push_back(c.c);
        return counts;
    };
    for (int i = 0; i < 10; ++i) ASSERT_EQ(DrawGraph(i * 10, 0, g, 0), 0);
    EXPECT_TRUE(draws().empty());
    screentest::PutPixel(-2, 5, 5, 0x00123456);
    EXPECT_EQ(draws(), std::vector<uint32_t>{60});
    ASSERT_EQ(DrawGraph(0, 20, g, 0), 0);
    EXPECT_EQ(Back(95, 4), 0x4080C0u);
    EXPECT_EQ(Back(5, 5), 0x123456u);
    EXPECT_EQ(Back(5, 25), 0x4080C0u);
}

// A render-target graph takes draws; a graph of several pieces is refused
// as a target, and drawing stays where it was.
TEST_F(Backend, RenderTargetGraphs) {
    StartAt(32);
    std::vector<uint32_t> px(size_t(8 * 8), 0xFF20A040u);
    const int g = Graph(8, 8, px, false);
    SetNewGraphDrawValidFlag(1);
    const int target = CreateBlankGraph(64, 64);
    const int big = CreateBlankGraph(300, 20);
    SetNewGraphDrawValidFlag(0);
    ASSERT_NE(target, -1);
    ASSERT_EQ(ChangeDrawScreen(target), 0);
    ASSERT_EQ(DrawGraph(4, 4, g, 0), 0);
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(target, &pitch, &bits), 0);
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(bits) + 6 * pitch + 6 * 4, 4);
    EXPECT_EQ(v & 0xFFFFFF, 0x20A040u);
    ASSERT_EQ(UnlockGraphPixels(target), 0);
    if (big != -1 && GetGraphRecord(big)->StorageCount > 1) {
        EXPECT_EQ(G_D3D_SelectDrawTarget(big), -1);
    }
}

// A draw screen naming a graph deleted after it was chosen (the deletion
// itself moves drawing back to the screen, so the state is set as a stale
// program would leave it): the clear finds no graph, touches nothing and
// says so.
TEST_F(Backend, ClearOfADeletedTargetGraphTouchesNothing) {
    StartAt(32);
    SetNewGraphDrawValidFlag(1);
    const int target = CreateBlankGraph(32, 32);
    SetNewGraphDrawValidFlag(0);
    ASSERT_NE(target, -1);
    screentest::PutPixel(-2, 3, 3, 0x00ABCDEF);
    ASSERT_EQ(ChangeDrawScreen(target), 0);
    ASSERT_EQ(DeleteGraphNoLog(target), 0);
    EXPECT_EQ(GetDrawState()->DrawScreen, -2);
    GGraphics.Draw.DrawScreen = target;
    EXPECT_EQ(G_D3D_ClearDrawTarget(), -1);
    GGraphics.Draw.DrawScreen = -2;
    EXPECT_EQ(Back(3, 3), 0xABCDEFu);
}

// The blend table's sends, read from the journal: unchanged modes send
// nothing, -11 keeps the enable switch, and the texture-alpha switch from
// mode 0 turns blending on with parameter 256 in the draw state.
TEST_F(Backend, BlendSettersSendOnlyChanges) {
    StartAt(32);
    const int dev = GD3D.CurrentDevice;
    pf::D3DSettings().journal = true;
    auto sent = [] {
        std::vector<std::pair<uint32_t, uint32_t>> states;
        for (const auto& c : pf::DeviceJournal())
            if (c.op == "SetRenderState") states.push_back({c.a, c.b});
        pf::DeviceJournal().clear();
        return states;
    };
    using S = std::vector<std::pair<uint32_t, uint32_t>>;
    const uint32_t kEnable = pf::D3DRENDERSTATE_ALPHABLENDENABLE, kSrc = pf::D3DRENDERSTATE_SRCBLEND,
                   kDest = pf::D3DRENDERSTATE_DESTBLEND;
    SetDeviceBlendMode(dev, 0, 255);
    sent();
    SetDeviceBlendMode(dev, 1, 100);
    EXPECT_EQ(sent(), (S{{kEnable, 1}, {kDest, pf::D3DBLEND_INVSRCALPHA}, {kSrc, pf::D3DBLEND_SRCALPHA}}));
    SetDeviceBlendMode(dev, 1, 100);
    SetDeviceBlendMode(dev, 1, 120);
    EXPECT_EQ(sent(), S{});
    SetDeviceBlendMode(dev, 0, 255);
    EXPECT_EQ(sent(), (S{{kEnable, 0}}));
    SetDeviceBlendMode(dev, -11, 255);
    EXPECT_EQ(sent(), (S{{kDest, pf::D3DBLEND_ONE}, {kSrc, pf::D3DBLEND_SRCALPHA}}));
    SetDeviceBlendMode(dev, 1, 255);
    EXPECT_EQ(sent(), (S{{kDest, pf::D3DBLEND_INVSRCALPHA}, {kSrc, pf::D3DBLEND_SRCALPHA}}));
    SetDeviceBlendMode(dev, 6, 1);
    EXPECT_EQ(sent(), S{});
    SetDeviceBlendMode(dev, 0, 255);
    ChangeBlendMode(0, 255);
    sent();
    SetDeviceBlendMode(dev, 7, 1);
    EXPECT_EQ(sent(), (S{{kSrc, pf::D3DBLEND_SRCALPHA}, {kEnable, 1}, {kDest, pf::D3DBLEND_INVSRCALPHA}}));
    EXPECT_EQ(GetDrawState()->BlendParam, 256);
    EXPECT_EQ(GetDrawState()->BlendMode, 0);
}

// At 16 bits (5:6:5) graphs are drawn from 5:6:5 textures: opaque draws at
// their own size equal the software path, blended ones the model in the
// screen's channel steps.
TEST_F(Backend, GraphsAt16Bits) {
    StartAt(16);
    std::mt19937 rng(23);
    const int W = 20, H = 12;
    std::vector<uint32_t> px(size_t(W * H));
    for (auto& v : px) v = rng() | 0xFF000000u;
    const int gl = Graph(W, H, px, false);
    ChangeUse3DFlag(0);
    const int sw = Graph(W, H, px, false);
    ChangeUse3DFlag(1);
    ASSERT_EQ(GetGraphRecord(gl)->BackEnd, 1);
    auto back16 = [&](int x, int y) {
        EndCurrentScene();
        const pf::Surface* s = GScreen.BackSurface;
        uint16_t v;
        std::memcpy(&v, s->Pixels() + size_t(y) * size_t(s->Pitch()) + size_t(x) * 2, 2);
        return v;
    };
    ASSERT_EQ(DrawGraph(10, 10, gl, 0), 0);
    ASSERT_EQ(DrawGraph(10, 40, sw, 0), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(back16(10 + x, 10 + y), back16(10 + x, 40 + y)) << x << "," << y;
    // Alpha 128 over a background written through the lock, in 5- and
    // 6-bit steps.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) screentest::PutPixel(-2, 10 + x, 70 + y, uint16_t(rng()));
    std::vector<uint16_t> before(size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) before[size_t(y * W + x)] = back16(10 + x, 70 + y);
    ChangeBlendMode(1, 128);
    ASSERT_EQ(DrawGraph(10, 70, gl, 0), 0);
    ChangeBlendMode(0, 255);
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint16_t texel = back16(10 + x, 40 + y), got = back16(10 + x, 70 + y);
            const uint16_t dest = before[size_t(y * W + x)];
            const int A = 128;
            const int shifts[3] = {11, 5, 0}, widths[3] = {5, 6, 5};
            for (int c = 0; c < 3; ++c) {
                const int max = (1 << widths[c]) - 1;
                const double s8 = ((texel >> shifts[c]) & max) * 255.0 / max;
                const double d8 = ((dest >> shifts[c]) & max) * 255.0 / max;
                const double want = (s8 * A + d8 * (255 - A)) / 255.0 * max / 255.0;
                worst = std::max(worst, int(std::ceil(std::fabs(((got >> shifts[c]) & max) - want) - 1e-9)));
            }
        }
    EXPECT_LE(worst, 1);
}

std::vector<uint8_t> g_bmp;
int g_restored = -1;
void RefillRestored() { RecreateGraphFromImageBuffer(g_bmp.data(), int(g_bmp.size()), g_restored, nullptr, 0, 0, 0); }

// A 24-bit bottom-up picture file in memory.
std::vector<uint8_t> Bmp(int w, int h, std::mt19937& rng) {
    const int row = (w * 3 + 3) & ~3;
    std::vector<uint8_t> f(size_t(54 + row * h));
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1, f[28] = 24;
    for (size_t i = 54; i < f.size(); ++i) f[i] = uint8_t(rng());
    return f;
}

// The display is lost to another program and comes back: the 3D object is
// released and taken again, the graph refilled by its restore handler, and
// the next frame equals the one before.
TEST_F(Backend, LossReleasesAndRestoresTheDevice) {
    StartAt(32);
    std::mt19937 rng(9);
    g_bmp = Bmp(30, 20, rng);
    g_restored = CreateGraphFromImageBuffer(g_bmp.data(), int(g_bmp.size()), nullptr, 0, 1, 0);
    ASSERT_NE(g_restored, -1);
    ASSERT_EQ(GetGraphRecord(g_restored)->BackEnd, 1);
    SetGraphRestoreHandler(&RefillRestored);
    auto frame = [&] {
        ChangeDrawScreen(-2);
        ClearDrawTargets();
        DrawGraph(10, 10, g_restored, 0);
        DrawExtendGraph(100, 10, 160, 50, g_restored, 0);
        std::vector<uint32_t> px;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) px.push_back(Back(x, y));
        return px;
    };
    const std::vector<uint32_t> before = frame();
    ASSERT_GT(std::count_if(before.begin(), before.end(), [](uint32_t v) { return v != 0; }), 30 * 20);
    const std::string logBefore = screentest::ReadFile("AppLog.txt");
    platform::headless::SetFocus(false);
    platform::LoseAllSurfaces();
    platform::headless::SetFocus(true);
    PumpMessages();
    PresentScreen();
    const std::string log = screentest::ReadFile("AppLog.txt").substr(logBefore.size());
    EXPECT_NE(log.find("Ｄｉｒｅｃｔ３Ｄオブジェクトを解放しました"), std::string::npos);
    EXPECT_NE(log.find("Ｄｉｒｅｃｔ３Ｄオブジェクトは正常に取得されました"), std::string::npos);
    EXPECT_EQ(frame(), before);
    SetGraphRestoreHandler(nullptr);
}

// What the drawers send, read from the journal: a graph at the corner is
// clamped to the draw area with its texture coordinates moved along, one
// wholly outside sends nothing, and a rotated odd-sized graph at scale 1
// sits on whole pixels.
TEST_F(Backend, DrawersClipAndPlaceQuads) {
    StartAt(32);
    std::vector<uint32_t> px(size_t(64 * 64), 0xFF808080u);
    const int g = Graph(64, 64, px, false);
    std::vector<uint32_t> odd(size_t(5 * 3), 0xFF808080u);
    const int small = Graph(5, 3, odd, false);
    pf::D3DSettings().journal = true;
    auto lastQuad = [] {
        std::vector<ScreenVertex> v;
        for (const auto& c : pf::DeviceJournal())
            if (c.op == "DrawPrimitive") {
                v.resize(c.data.size() / sizeof(ScreenVertex));
                std::memcpy(v.data(), c.data.data(), c.data.size());
            }
        pf::DeviceJournal().clear();
        return v;
    };
    ASSERT_EQ(DrawGraph(0, 0, g, 0), 0);
    EndCurrentScene();
    std::vector<ScreenVertex> q = lastQuad();
    ASSERT_EQ(q.size(), 6u);
    EXPECT_FLOAT_EQ(q[0].x, 0.0f);
    EXPECT_FLOAT_EQ(q[0].u, 0.5f / 64);
    EXPECT_FLOAT_EQ(q[3].x, 63.5f);
    EXPECT_FLOAT_EQ(q[3].v, 1.0f);
    ASSERT_EQ(DrawGraph(-100, 0, g, 0), 0);
    EndCurrentScene();
    EXPECT_TRUE(lastQuad().empty());
    ASSERT_EQ(DrawRotaGraph(100, 100, 1.0, 0.0, small, 0, 0), 0);
    EndCurrentScene();
    q = lastQuad();
    ASSERT_EQ(q.size(), 6u);
    EXPECT_FLOAT_EQ(q[0].x, 97.5f);
    EXPECT_FLOAT_EQ(q[0].y, 98.5f);
    EXPECT_FLOAT_EQ(q[3].x, 102.5f);
    // Scales that are no number place nothing.
    EXPECT_EQ(DrawRotaGraph(100, 100, std::nan(""), 0.0, small, 0, 0), -1);
    EXPECT_EQ(DrawRotaGraph(100, 100, 1.0, INFINITY, small, 0, 0), -1);
}

// A divided set whose cells fit one texture shares it: each cell's piece
// starts at its place in the texture, and the cells draw their own pixels.
TEST_F(Backend, DividedSetsShareOneTexture) {
    StartAt(32);
    std::vector<uint32_t> px(size_t(128 * 128));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            px[size_t(y * 128 + x)] = 0xFF000000u | uint32_t((y / 32) * 4 + x / 32) * 0x101010u;
    GraphImage image{};
    ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    image.width = image.height = 128, image.pitch = 128 * 4, image.pixels = px.data();
    int cells[16];
    ASSERT_EQ(BuildDivGraphFromGraphImage(&image, 16, 4, 4, 32, 32, cells, 1, 0), 0);
    TexData* five = GetTexDataRecord(GetGraphRecord(cells[5])->StorageHandles[0]);
    TexData* zero = GetTexDataRecord(GetGraphRecord(cells[0])->StorageHandles[0]);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->Texture, zero->Texture);
    EXPECT_EQ(five->XInTexture, 32);
    EXPECT_FLOAT_EQ(five->Corners[0].u, 0.25f);
    EXPECT_FLOAT_EQ(five->Corners[3].u, 0.5f);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(DrawGraph(i * 33, 200, cells[i], 0), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Back(i * 33 + 16, 216), uint32_t(i) * 0x101010u) << i;
}

// In a window, drawing into the front buffer lands at the client area's
// place on the desktop-sized primary, one scene a draw.
TEST_F(Backend, WindowFrontBufferTakesTheClientPlace) {
    Start(true, 32, 640, 480, 32);
    ASSERT_TRUE(IsDirect3DUsable());
    ASSERT_EQ(ChangeDrawScreen(-4), 0);
    std::vector<uint32_t> px(size_t(8 * 8), 0xFF3060A0u);
    const int g = Graph(8, 8, px, false);
    ASSERT_EQ(DrawGraph(10, 10, g, 0), 0);
    const DrawState* ds = GetDrawState();
    const pf::Surface* front = GScreen.PrimarySurface;
    const int x = ds->TargetPlace.left + 12, y = ds->TargetPlace.top + 12;
    uint32_t v;
    std::memcpy(&v, front->Pixels() + size_t(y) * size_t(front->Pitch()) + size_t(x) * 4, 4);
    EXPECT_EQ(v & 0xFFFFFF, 0x3060A0u);
}

}  // namespace
