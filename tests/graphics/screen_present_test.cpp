// Presenting at every depth (what reaches the host against what was written
// through the lock), presenting in a window that hangs off the desktop,
// vertical-blank waits, reading pixels of the draw screen and the flood fill.
#include <deque>

#include "graphics/direct3d/direct3d_state.h"
#include "support/screen_fixture.h"
#include "support/system_files.h"

using namespace screentest;
namespace pf = platform;

namespace {

// A channel of `width` bits as a viewer shows it: the high bits repeated
// into the low ones, so full scale is 255.
uint32_t Spread(uint32_t c, int width) {
    uint32_t v = c << (8 - width);
    return v | (v >> width);
}

struct DepthCase {
    const char* name;
    bool windowed;
    int desktopBits;
    int bits;
    bool rgb555;
};

class PresentAtDepth : public Screen, public ::testing::WithParamInterface<DepthCase> {};

}  // namespace

TEST_P(PresentAtDepth, HostShowsWhatWasWrittenToTheBackBuffer) {
    const DepthCase& c = GetParam();
    pf::SetDisplay555(c.rgb555);
    Start(c.windowed, c.desktopBits, 640, 480, c.bits);
    ASSERT_EQ(GetScreenColorBits(), c.bits);
    ChangeDrawScreen(-2);
    // Three pixels of known raw values and what a viewer must show for them.
    struct Probe {
        int x, y;
        uint32_t raw, shown;
    };
    std::vector<Probe> probes;
    switch (c.bits) {
        case 8:
            // Built-in palette rows 200 (253, 150, 0) and 16 (0, 0, 139).
            probes = {{0, 0, 200, 0xFD9600}, {639, 479, 16, 0x00008B}, {3, 4, 255, 0xFFFFFF}};
            break;
        case 16:
            if (c.rgb555)
                probes = {{0, 0, 0x7C00, 0xFF0000}, {639, 479, 0x0010, Spread(0x10, 5)}, {3, 4, 0x03E0, 0x00FF00}};
            else
                probes = {{0, 0, 0xF800, 0xFF0000},
                          {639, 479, 0x8410, Spread(0x10, 5) << 16 | Spread(0x20, 6) << 8 | Spread(0x10, 5)},
                          {3, 4, 0x07E0, 0x00FF00}};
            break;
        default: probes = {{0, 0, 0xFF0000, 0xFF0000}, {639, 479, 0x123456, 0x123456}, {3, 4, 0xFFFFFF, 0xFFFFFF}};
    }
    for (const Probe& p : probes) PutPixel(-2, p.x, p.y, p.raw);
    int before = pf::headless::FrameCount();
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_GT(pf::headless::FrameCount(), before);
    int w = 0, h = 0;
    std::vector<uint32_t> frame = pf::headless::LastFrame(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    for (const Probe& p : probes) EXPECT_EQ(frame[size_t(p.y) * 640 + p.x], p.shown) << p.x << "," << p.y;
    EXPECT_EQ(frame[1], c.bits == 8 ? 0u : 0u);  // cleared at start-up: black (entry 0)
}

INSTANTIATE_TEST_SUITE_P(
    Depths, PresentAtDepth,
    ::testing::Values(DepthCase{"full8", false, 32, 8, false}, DepthCase{"full16", false, 32, 16, false},
                      DepthCase{"full16_555", false, 32, 16, true}, DepthCase{"full32", false, 32, 32, false},
                      DepthCase{"window32", true, 32, 32, false}, DepthCase{"window16", true, 16, 16, false},
                      DepthCase{"window8", true, 8, 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, PaletteChangesShowOnTheNextFrame) {
    Start(false, 32, 640, 480, 8);
    ChangeDrawScreen(-2);
    PutPixel(-2, 1, 1, 7);
    ASSERT_EQ(SetPaletteEntry(7, 10, 20, 30), 0);
    ASSERT_EQ(ApplyScreenPalette(), 0);
    PresentScreen();
    int w = 0, h = 0;
    EXPECT_EQ(pf::headless::LastFrame(&w, &h)[640 + 1], 0x0A141Eu);
}

TEST_F(Screen, WindowHangingOffTheDesktopCopiesOnlyTheVisiblePart) {
    Start(true, 32);
    ChangeDrawScreen(-2);
    PutPixel(-2, 100, 10, 0xABCDEF);
    PutPixel(-2, 99, 10, 0x111111);
    int client[4];
    GetClientScreenRect(client);
    // Move the window so that its client area starts 100 pixels left of the desktop.
    auto window = static_cast<pf::HWND>(GetLibraryWindow());
    pf::RECT wr;
    pf::GetWindowRect(window, &wr);
    pf::SetWindowPos(window, nullptr, wr.left - client[0] - 100, wr.top, 0, 0, pf::SWP_NOSIZE | pf::SWP_NOZORDER);
    PumpMessages();
    GetClientScreenRect(client);
    ASSERT_EQ(client[0], -100);
    ASSERT_EQ(CopyBackToFront(), 0);
    const pf::Surface* primary = GScreen.PrimarySurface;
    uint32_t v = 0;
    std::memcpy(&v, primary->Pixels() + size_t(client[1] + 10) * primary->Pitch(), 4);
    EXPECT_EQ(v & 0xFFFFFF, 0xABCDEFu);  // back buffer column 100 at desktop column 0
}

TEST_F(Screen, VerticalBlankWaitsFollowSixtyHertz) {
    Start(false, 32);
    const uint64_t period = 1000000 / 60;
    ASSERT_EQ(WaitVerticalBlanks(0), 0);
    int in = 0;
    GScreen.DirectDrawObject->GetVerticalBlankStatus(&in);
    EXPECT_EQ(in, 1);  // returns inside a blank
    uint64_t t0 = pf::headless::ClockMicroseconds();
    ASSERT_EQ(WaitVerticalBlanks(2), 0);
    uint64_t spent = pf::headless::ClockMicroseconds() - t0;
    EXPECT_GE(spent, period);  // two blank starts are at least one period apart
    EXPECT_LT(spent, 2 * period + period / 10);
    EXPECT_EQ(WaitVerticalBlanks(-3), 0);
}

TEST_F(Screen, FrontScreenPresentingOnlyWaitsAndCounts) {
    Start(false, 32);
    ChangeDrawScreen(-4);
    uint64_t count = GetFlipCount();
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_EQ(GetFlipCount(), count + 1);
    int in = 0;
    GScreen.DirectDrawObject->GetVerticalBlankStatus(&in);
    EXPECT_EQ(in, 1);  // it waited for the next blank
    // Without the wait the chain flips at once.
    SetPresentWaitVBlank(0);
    ChangeDrawScreen(-2);
    PutPixel(-2, 2, 2, 0xF800);
    ASSERT_EQ(PresentScreen(), 0);
    int w = 0, h = 0;
    EXPECT_EQ(pf::headless::LastFrame(&w, &h)[2 * 640 + 2], 0xFF0000u);
    SetPresentWaitVBlank(1);
}

TEST_F(Screen, DrawScreenPixelStaysOnTheScreen) {
    Start(false, 32, 640, 480, 16);
    ChangeDrawScreen(-2);
    PutPixel(-2, 639, 479, 0xFFFF);
    EXPECT_EQ(GetDrawScreenPixel(639, 479), 0xFFFF);
    EXPECT_EQ(GetDrawScreenPixel(640, 0), -1);
    EXPECT_EQ(GetDrawScreenPixel(0, 480), -1);
    EXPECT_EQ(GetDrawScreenPixel(-1, 0), -1);
    EXPECT_EQ(GetDrawScreenPixel(0, 0), 0);
    // A held screen lock disables drawing: the read answers 0 at once.
    int pitch;
    void* bits;
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    EXPECT_EQ(GetDrawScreenPixel(639, 479), 0);
    UnlockGraphPixels(-2);
}

namespace {

// Reference fill: the 4-connected region of non-border pixels around the
// seed inside [0, w) x [0, h).
std::vector<uint8_t> ModelFill(const std::vector<uint8_t>& border, int w, int h, int sx, int sy) {
    std::vector<uint8_t> filled(size_t(w) * h, 0);
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        size_t i = size_t(y) * w + x;
        if (border[i] || filled[i]) continue;
        filled[i] = 1;
        todo.push_back({x + 1, y});
        todo.push_back({x - 1, y});
        todo.push_back({x, y + 1});
        todo.push_back({x, y - 1});
    }
    return filled;
}

}  // namespace

TEST_F(Screen, FloodFillReachesEveryPixelOfTheRegionEvenWithThousandsPending) {
    Start(false, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    const uint32_t kBorder = 0x00FF00, kFill = 0x0000FF;
    // Border dots on every odd row and column, and a wall with one gap: far
    // more than 8000 points wait at once.
    std::vector<uint8_t> border(640 * 480, 0);
    for (int y = 1; y < 480; y += 2)
        for (int x = 1; x < 640; x += 2) border[size_t(y) * 640 + x] = 1;
    for (int y = 0; y < 480; ++y)
        if (y != 301) border[size_t(y) * 640 + 500] = 1;
    int pitch;
    void* bits;
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            static_cast<uint32_t*>(bits)[size_t(y) * (pitch / 4) + x] =
                border[size_t(y) * 640 + x] ? kBorder : 0x404040;
    UnlockGraphPixels(-2);
    ASSERT_EQ(FloodFillDrawTarget(10, 10, int(kFill), int(kBorder)), 0);
    std::vector<uint8_t> expect = ModelFill(border, 640, 480, 10, 10);
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t v = static_cast<uint32_t*>(bits)[size_t(y) * (pitch / 4) + x];
            uint32_t want = border[size_t(y) * 640 + x] ? kBorder : expect[size_t(y) * 640 + x] ? kFill : 0x404040;
            wrong += v != want;
        }
    UnlockGraphPixels(-2);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Screen, FloodFillKeepsToTheDrawAreaAndIgnoresABorderSeed) {
    Start(false, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    PutPixel(-2, 5, 5, 0x00FF00);
    ASSERT_EQ(FloodFillDrawTarget(5, 5, 0xFF, 0x00FF00), 0);
    EXPECT_EQ(GetDrawScreenPixel(6, 5), 0);  // nothing filled
    ChangeDrawArea(100, 100, 200, 150);
    ASSERT_EQ(FloodFillDrawTarget(120, 120, 0xFF, 0x00FF00), 0);
    EXPECT_EQ(GetDrawScreenPixel(100, 100), 0xFF);
    EXPECT_EQ(GetDrawScreenPixel(199, 149), 0xFF);
    EXPECT_EQ(GetDrawScreenPixel(200, 120), 0);
    EXPECT_EQ(GetDrawScreenPixel(99, 120), 0);
    EXPECT_EQ(GetDrawScreenPixel(120, 150), 0);
    // The map on the work surface holds the border colour where the fill went.
    const pf::Surface* work = GScreen.WorkSurface1;
    uint32_t m = 0;
    std::memcpy(&m, work->Pixels() + size_t(120) * work->Pitch() + 150 * 4, 4);
    EXPECT_EQ(m, 0x00FF00u);
    // A seed outside the area fills nothing.
    EXPECT_EQ(FloodFillDrawTarget(10, 10, 0xFF, 0x00FF00), 0);
    EXPECT_EQ(GetDrawScreenPixel(10, 10), 0);
}

TEST_F(Screen, PixelReadsKeepToASmallerGraphTarget) {
    ChangeUse3DFlag(0);  // a plain graph is no 3D target
    Start(false, 32, 640, 480, 32);
    int graph = CreateBlankGraph(32, 16);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(ChangeDrawScreen(graph), 0);
    EXPECT_EQ(GetDrawScreenPixel(31, 15), 0);
    // Inside the screen but past the graph: nothing there to read.
    EXPECT_EQ(GetDrawScreenPixel(32, 0), -1);
    EXPECT_EQ(GetDrawScreenPixel(100, 100), -1);
    // The flood fill and the BMP saver keep to the graph as well.
    EXPECT_EQ(FloodFillDrawTarget(5, 5, 0xFF, 0x00FF00), 0);
    EXPECT_EQ(GetDrawScreenPixel(31, 15), 0xFF);
    ASSERT_EQ(SaveDrawScreenToBmp(0, 0, 640, 480, "g.bmp"), 0);
    EXPECT_EQ(ReadFile("g.bmp").size(), 54u + 96 * 16);
    ChangeDrawScreen(-2);
}

TEST_F(Screen, DrawScreenDeviceContextAndFlipToGdi) {
    Start(false, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    pf::HDC dc = GetDrawScreenDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(pf::SurfaceOfDC(dc), GScreen.BackSurface);
    EXPECT_EQ(ReleaseDrawScreenDC(dc), 0);
    EXPECT_EQ(ReleaseDrawScreenDC(dc), -1);  // released once only
    // Flip-to-GDI mode presents by copying the whole back buffer.
    ASSERT_EQ(SetFlipToGdiMode(1), 0);
    PutPixel(-2, 1, 2, 0x445566);
    ASSERT_EQ(PresentScreen(), 0);
    uint32_t v = 0;
    std::memcpy(&v, GScreen.PrimarySurface->Pixels() + 2 * GScreen.PrimarySurface->Pitch() + 4, 4);
    EXPECT_EQ(v, 0x445566u);
    SetFlipToGdiMode(0);
}

TEST_F(Screen, RefreshRateRequests) {
    EXPECT_EQ(SetScreenRefreshRate(75), 0);  // before start-up it is only kept
    EXPECT_EQ(GScreen.RefreshRate, 75);
    ChangeWindowMode(0);
    ASSERT_EQ(StartUpLibrary(), 0);
    started_ = true;
    EXPECT_EQ(pf::GetCurrentDisplayMode().refresh, 75);
    pf::RefuseDisplayMode(-1, -1, -1, 85);
    EXPECT_EQ(SetScreenRefreshRate(85), -1);
    EXPECT_EQ(GScreen.RefreshRate, 0);
    EXPECT_EQ(SetScreenRefreshRate(60), 0);
    EXPECT_EQ(pf::GetCurrentDisplayMode().refresh, 60);
}

TEST_F(Screen, SmallCopiesToTheFrontShowAtTheNextBlank) {
    Start(true, 32, 640, 480, 32);
    int client[4];
    GetClientScreenRect(client);
    ChangeDrawScreen(-4);
    int frames = pf::headless::FrameCount();
    // A sprite-sized copy onto the desktop-sized primary marks it only.
    pf::BltFx fx{0x00336699};
    pf::RECT sprite{client[0] + 8, client[1] + 8, client[0] + 40, client[1] + 40};
    ASSERT_EQ(GScreen.PrimarySurface->Blt(&sprite, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx), pf::DD_OK);
    EXPECT_EQ(pf::headless::FrameCount(), frames);
    ASSERT_EQ(PresentScreen(), 0);  // front-screen drawing: wait one blank
    EXPECT_EQ(pf::headless::FrameCount(), frames + 1);
    int w = 0, h = 0;
    EXPECT_EQ(pf::headless::LastFrame(&w, &h)[10 * 640 + 10], 0x336699u);
}

TEST_F(Screen, DebugConsoleIsDrawnOverThePresentedFrame) {
    // The console's lines are drawn in the default face.
    ASSERT_TRUE(systemfiles::Installed("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "fonts-ipafont-gothic"));
    Start(false, 32, 640, 480, 32);
    ChangeDrawScreen(-2);
    ChangeDrawArea(10, 10, 20, 20);
    ChangeBlendMode(1, 100);
    SetDebugConsoleVisible(1);
    PrintDebugConsole("HELLO WORLD 12345");
    ASSERT_EQ(PresentScreen(), 0);
    int w = 0, h = 0;
    std::vector<uint32_t> frame = pf::headless::LastFrame(&w, &h);
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 320; ++x) lit += frame[size_t(y) * 640 + x] != 0;
    EXPECT_GT(lit, 20);  // text outside the program's draw area
    int area[4], mode = 0, param = 0;
    GetDrawAreaRect(area);
    GetBlendMode(&mode, &param);
    EXPECT_EQ(area[0] * 1000 + area[2], 10020);
    EXPECT_EQ(mode * 1000 + param, 1100);
    SetDebugConsoleVisible(0);
}

TEST_F(Screen, FrontBufferDrawingShowsAtTheNextPumpOnce) {
    Start(true, 32, 640, 480, 32);
    ChangeDrawScreen(-4);
    PumpMessages();
    int frames = pf::headless::FrameCount();
    // A small box drawn through a lock, far under half the window: nothing
    // shows until the pump looks, then once.
    ASSERT_EQ(DrawBoxShape(20, 30, 30, 40, RgbToScreenColor(0x33, 0x66, 0x99), 1), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames + 1);
    int w = 0, h = 0;
    std::vector<uint32_t> shown = pf::headless::LastFrame(&w, &h);
    ASSERT_EQ(w, 640);
    EXPECT_EQ(shown[35 * 640 + 25], 0x336699u);
    EXPECT_EQ(shown[35 * 640 + 35], 0u);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames + 1);
    // Reading a pixel locks the screen only to read.
    EXPECT_EQ(uint32_t(GetDrawScreenPixel(25, 35)), uint32_t(RgbToScreenColor(0x33, 0x66, 0x99)));
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames + 1);
    // A write through the public lock counts.
    screentest::PutPixel(-4, 0, 0, 0x00FFFFFF);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames + 2);
}

namespace {

struct FrontCase {
    const char* name;
    bool windowed;
    bool gl;  // drawn by the 3D device
};

class FrontBufferAtThePump : public Screen, public ::testing::WithParamInterface<FrontCase> {};

}  // namespace

// Drawing straight onto the front buffer shows at the next message pump,
// without PresentScreen: a small box (far under half the window) and text,
// once per pump that follows a write. Reading the front buffer writes
// nothing, so the pump after it shows nothing new.
TEST_P(FrontBufferAtThePump, WritesShowOncePerPumpAndReadsNotAtAll) {
    const FrontCase& c = GetParam();
    if (c.gl) OfferGlDevice(2048);
    ChangeUse3DFlag(c.gl ? 1 : 0);
    Start(c.windowed, 32, 640, 480, 32);
    if (c.gl) ASSERT_NE(GD3D.Object, nullptr);
    ChangeDrawScreen(-4);
    ClearDrawTargets();
    PumpMessages();
    const int settled = pf::headless::FrameCount();
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), settled);  // nothing written, nothing shown

    int w = 0, h = 0;
    auto shown = [&](int x, int y) { return pf::headless::LastFrame(&w, &h)[size_t(y) * size_t(w) + size_t(x)]; };
    DrawBoxShape(10, 10, 20, 20, RgbToScreenColor(255, 0, 0), 1);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_LE(pf::headless::FrameCount(), settled + 1);
    EXPECT_EQ(shown(15, 15), 0xFF0000u);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    int frames = pf::headless::FrameCount();
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames);

    DrawStringAt(100, 100, "AB", RgbToScreenColor(0, 255, 0), 0);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames + 1);
    int green = 0;
    for (int y = 100; y < 100 + QueryDefaultFontSize(); ++y)
        for (int x = 100; x < 100 + MeasureStringDefaultFont("AB", 2, 0); ++x) green += shown(x, y) == 0x00FF00u;
    EXPECT_GT(green, 10);

    frames = pf::headless::FrameCount();
    EXPECT_NE(GetDrawScreenPixel(15, 15), -1);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pf::headless::FrameCount(), frames);
}

INSTANTIATE_TEST_SUITE_P(Targets, FrontBufferAtThePump,
                         ::testing::Values(FrontCase{"FullScreen", false, false}, FrontCase{"Window", true, false},
                                           FrontCase{"FullScreenGl", false, true}),
                         [](const ::testing::TestParamInfo<FrontCase>& i) { return std::string(i.param.name); });

namespace {

// A 24-bit BMP of `w` x `h` written byte by byte, bottom row first, where
// pixel (x, y) is colour(x, y) as 0xRRGGBB.
template <class Colour>
void WriteBmp24(const char* path, int w, int h, Colour colour) {
    const int pitch = (w * 3 + 3) & ~3;
    std::string b = "BM";
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b += char(v >> (8 * i));
    };
    put32(uint32_t(54 + pitch * h)), put32(0), put32(54);
    put32(40), put32(uint32_t(w)), put32(uint32_t(h));
    b += char(1), b += char(0), b += char(24), b += char(0);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            b += char(c), b += char(c >> 8), b += char(c >> 16);
        }
        b.append(size_t(pitch - w * 3), '\0');
    }
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

}  // namespace

TEST_F(Screen, WindowBackgroundIsCentredOnTheClientAreaAndClipped) {
    struct Case {
        int bits;
        uint32_t red, blue;  // the screen's values of pure red and pure blue
    };
    for (Case c : {Case{32, 0xFF0000, 0x0000FF}, Case{16, 0xF800, 0x001F}}) {
        SCOPED_TRACE(c.bits);
        // Top row red, bottom row blue.
        WriteBmp24("bg.bmp", 4, 2, [](int, int y) { return y == 0 ? 0xFF0000u : 0x0000FFu; });
        // Wider than the desktop: whatever falls outside is left out.
        WriteBmp24("wide.bmp", 3000, 1, [](int, int) { return 0xFF0000u; });
        Start(true, c.bits, 640, 480, c.bits);
        ASSERT_EQ(SetWindowBackgroundImage("bg.bmp"), 0);
        ASSERT_EQ(PaintWindowBackground(nullptr), 0);
        int client[4];
        GetClientScreenRect(client);
        const pf::Surface* primary = GScreen.PrimarySurface;
        const int bytes = c.bits / 8;
        auto at = [&](int x, int y) {
            uint32_t v = 0;
            std::memcpy(&v,
                        primary->Pixels() + size_t(client[1] + y) * primary->Pitch() + size_t(client[0] + x) * bytes,
                        size_t(bytes));
            return c.bits == 32 ? v & 0xFFFFFF : v;
        };
        // (640 - 4) / 2 = 318, (480 - 2) / 2 = 239.
        EXPECT_EQ(at(318, 239), c.red);
        EXPECT_EQ(at(321, 239), c.red);
        EXPECT_EQ(at(318, 240), c.blue);
        EXPECT_EQ(at(317, 239), 0u);
        EXPECT_EQ(at(322, 240), 0u);
        EXPECT_EQ(at(318, 241), 0u);
        ASSERT_EQ(SetWindowBackgroundImage("wide.bmp"), 0);
        EXPECT_EQ(PaintWindowBackground(nullptr), 0);
        EXPECT_EQ(at(0, 239), c.red);
        EXPECT_EQ(at(639, 239), c.red);
        ASSERT_EQ(SetWindowBackgroundImage(nullptr), 0);
        ShutDownLibrary();
        started_ = false;
    }
}
