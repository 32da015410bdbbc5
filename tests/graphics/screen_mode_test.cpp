// Screen-mode changes: the refusal ladder and its results, the first
// set-up's fallbacks, windows taking the desktop's depth, the flip chain's
// size, display-change messages, and surface loss and restore.
#include "graphics/graphics_hooks.h"
#include "platform/window/window.h"
#include "support/screen_fixture.h"

using namespace screentest;
namespace pf = platform;

namespace {

// A display mode as width, height, colour depth and refresh rate.
struct Mode {
    int w, h, bits, refresh;
};

// One ladder case: the modes the platform refuses, the result RequestScreenMode must return and
// the mode the screen must end in.
struct LadderCase {
    const char* name;
    Mode start;  // full screen before the request
    Mode request;
    std::vector<Mode> refused;  // -1 = any
    int result;
    Mode after;
};

// Runs FallsBackAndReportsIt once for each LadderCase on the Screen fixture.
class Ladder : public Screen, public ::testing::WithParamInterface<LadderCase> {};

// Reads the mode the library believes it is in, for comparison with the mode the platform shows.
Mode Now() { return Mode{GScreen.ScreenWidth, GScreen.ScreenHeight, GScreen.ScreenBits, GScreen.RefreshRate}; }

std::vector<unsigned> g_messages;
std::vector<intptr_t> g_displayParams;
// Window hook that records every message and, for WM_DISPLAYCHANGE, its lParam; it returns 0.
intptr_t RecordMessages(WindowHandle, unsigned message, uintptr_t, intptr_t lParam) {
    g_messages.push_back(message);
    if (message == pf::WM_DISPLAYCHANGE) g_displayParams.push_back(lParam);
    return 0;
}

// Counts the surfaces attached to s by passing a counter as the enumeration's context.
int CountAttached(pf::Surface* s) {
    int n = 0;
    s->EnumAttachedSurfaces(&n, [](pf::Surface*, pf::SurfaceDesc*, void* count) {
        ++*static_cast<int*>(count);
        return pf::DDENUMRET_OK;
    });
    return n;
}

}  // namespace

TEST_P(Ladder, FallsBackAndReportsIt) {
    const LadderCase& c = GetParam();
    Start(false, 32, c.start.w, c.start.h, c.start.bits);
    // Refusals are registered after start-up, so only the requested change and its fallbacks meet
    // them.
    for (const Mode& m : c.refused) pf::RefuseDisplayMode(m.w, m.h, m.bits, m.refresh);
    EXPECT_EQ(RequestScreenMode(c.request.w, c.request.h, c.request.bits, c.request.refresh), c.result);
    Mode now = Now();
    EXPECT_EQ(now.w, c.after.w);
    EXPECT_EQ(now.h, c.after.h);
    EXPECT_EQ(now.bits, c.after.bits);
    EXPECT_EQ(now.refresh, c.after.refresh);
    pf::DisplayMode shown = pf::GetCurrentDisplayMode();
    EXPECT_EQ(shown.width, c.after.w);
    EXPECT_EQ(shown.bits, c.after.bits);
    // A request with width -1 asks for no change, and then the flip count is not checked.
    if (c.request.w != -1) {
        EXPECT_EQ(GetFlipCount(), 0u);  // a change restarts the count
    }
    // The screen works in the mode it ended in.
    ChangeDrawScreen(-2);
    // Writing and reading the bottom-right pixel shows that the back buffer has the final mode's
    // size.
    PutPixel(-2, c.after.w - 1, c.after.h - 1, 1);
    EXPECT_EQ(GetDrawScreenPixel(c.after.w - 1, c.after.h - 1), 1);
}

// RefreshRefused keeps size and depth with refresh 0 and returns -1, while the same fallback at
// 640 by 480 by 16 returns -2; a refused mode falls back to the start mode with -1, and when that
// is refused too, to 640 by 480 by 16 with -2.
INSTANTIATE_TEST_SUITE_P(
    Modes, Ladder,
    ::testing::Values(
        LadderCase{"Plain", {640, 480, 16, 0}, {800, 600, 32, 0}, {}, 0, {800, 600, 32, 0}},
        LadderCase{
            "RefreshRefused", {640, 480, 16, 0}, {800, 600, 16, 75}, {{800, 600, 16, 75}}, -1, {800, 600, 16, 0}},
        LadderCase{"RefreshRefusedAtTheSafeMode",
                   {800, 600, 32, 0},
                   {640, 480, 16, 75},
                   {{640, 480, 16, 75}},
                   -2,
                   {640, 480, 16, 0}},
        LadderCase{"ModeRefused", {640, 480, 16, 0}, {800, 600, 32, 0}, {{800, 600, 32, -1}}, -1, {640, 480, 16, 0}},
        LadderCase{"ModeAndPreviousRefused",
                   {800, 600, 32, 0},
                   {1024, 768, 32, 0},
                   {{1024, 768, 32, -1}, {800, 600, 32, -1}},
                   -2,
                   {640, 480, 16, 0}},
        LadderCase{"TwentyFourBitsRefusedByTheDriver",
                   {640, 480, 16, 0},
                   {800, 600, 24, -1},
                   {{-1, -1, 24, -1}},
                   -1,
                   {640, 480, 16, 0}},
        LadderCase{"NothingAsked", {640, 480, 16, 0}, {-1, -1, -1, -1}, {}, 0, {640, 480, 16, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, WindowTakesTheDesktopDepth) {
    Start(true, 32);
    // A window cannot change depth: asking for 16 bits returns -1 and the depth stays at the
    // desktop's 32.
    EXPECT_EQ(RequestScreenMode(640, 480, 16, -1), -1);
    EXPECT_EQ(GetScreenColorBits(), 32);
    EXPECT_EQ(RequestScreenMode(800, 600, 32, -1), 0);
    // The back buffer takes the new size while the primary surface stays at the desktop width of
    // 1024.
    EXPECT_EQ(GScreen.BackSurface->Width(), 800);
    EXPECT_EQ(GScreen.PrimarySurface->Width(), 1024);
}

TEST_F(Screen, FirstSetUpFallsBackToTheSafeMode) {
    // Refusing before start-up makes the first set-up itself fall back.
    pf::RefuseDisplayMode(800, 600, 32, -1);
    Start(false, 32, 800, 600, 32);
    EXPECT_EQ(GScreen.ScreenWidth, 640);
    EXPECT_EQ(GScreen.ScreenBits, 16);
    EXPECT_NE(Log().find("画面モードの変更に失敗しました"), std::string::npos);
    // A 24-bit screen is refused by the first set-up itself.
    ShutDownLibrary();
    // Clearing started_ lets the fixture run Start again after the manual shutdown.
    started_ = false;
    pf::ClearRefusedDisplayModes();
    Start(false, 32, 800, 600, 24);
    EXPECT_EQ(GScreen.ScreenBits, 16);
}

TEST_F(Screen, EveryModeRefusedEndsTheProgram) {
    for (bool later : {false, true}) {
        // Runs in a child because a failure with no mode left ends the process, and 255 is the
        // exit status expected from that ending.
        int status = RunInChild([later] {
            platform::headless::SetDesktop(1024, 768, 32);
            ChangeWindowMode(0);
            RequestScreenMode(800, 600, 32, 0);
            // The first pass refuses all modes before start-up, the second only before a later
            // change; exit codes 3 and 4 would fail the expected 255.
            if (!later) pf::RefuseDisplayMode(-1, -1, -1, -1);
            if (StartUpLibrary() != 0) _exit(3);
            pf::RefuseDisplayMode(-1, -1, -1, -1);
            RequestScreenMode(1024, 768, 32, 0);
            _exit(4);
        });
        EXPECT_EQ(status, 255) << later;
        std::string log = Log();
        EXPECT_NE(log.find(later ? "予期せぬ画面モード変更不能現象が起きました2"
                                 : "予期せぬ画面モード変更不能現象が起きました"),
                  std::string::npos)
            << later;
    }
}

TEST_F(Screen, FlipChainHasTwoBackBuffersOnlyWithPlentyOfVideoMemory) {
    Start(false, 32);
    // With the default video memory budget, the primary surface has two attached back buffers.
    EXPECT_EQ(CountAttached(GScreen.PrimarySurface), 2);
    ShutDownLibrary();
    started_ = false;
    // With a 4 MiB budget, the next start-up attaches only one back buffer.
    pf::SetVideoMemoryBudget(4u << 20);
    Start(false, 32);
    EXPECT_EQ(CountAttached(GScreen.PrimarySurface), 1);
    int total = 0, free = 0;
    EXPECT_EQ(GetVideoMemorySize(&total, &free), 0);
    EXPECT_EQ(total, 4 << 20);
    EXPECT_LT(free, total);
    EXPECT_EQ(IsSurfaceInVideoMemory(-4), 1);
    EXPECT_EQ(IsSurfaceInVideoMemory(-3), 0);
    EXPECT_EQ(IsSurfaceInVideoMemory(-2), 1);
}

TEST_F(Screen, SystemMemoryBackBufferIsPresentedByCopying) {
    // Set before Start so that the back buffer is created in system memory.
    SetUseVideoMemoryBackBuffer(0);
    Start(false, 32, 640, 480, 32);
    EXPECT_EQ(IsBackBufferInSystemMemory(), 1);
    EXPECT_EQ(IsSurfaceInVideoMemory(-2), 0);
    EXPECT_NE(Log().find("BaskBuffer : SYSTEMMEMORY"), std::string::npos);
    ChangeDrawScreen(-2);
    PutPixel(-2, 9, 9, 0x00C0FFEE);
    ASSERT_EQ(PresentScreen(), 0);
    int w = 0, h = 0;
    // LastFrame is row-major with 640 pixels per row, so (9, 9) is index 9 * 640 + 9, reached
    // through PresentScreen's copy.
    EXPECT_EQ(pf::headless::LastFrame(&w, &h)[9 * 640 + 9], 0xC0FFEEu);
    // Switching the flag back reports the back buffer out of system memory and leaves -2 as the
    // draw screen.
    SetUseVideoMemoryBackBuffer(1);
    EXPECT_EQ(IsBackBufferInSystemMemory(), 0);
    EXPECT_EQ(GetDrawScreenHandle(), -2);
}

TEST_F(Screen, FullScreenModeChangesTellTheWindow) {
    Start(false, 32);
    g_messages.clear();
    g_displayParams.clear();
    SetUserWindowHook(RecordMessages);
    ASSERT_EQ(RequestScreenMode(800, 600, 32, -1), 0);
    PumpMessages();
    SetUserWindowHook(nullptr);
    ASSERT_FALSE(g_displayParams.empty());
    // lParam packs the width into the low 16 bits and the height above it: 800 | 600 << 16.
    EXPECT_EQ(g_displayParams.back(), intptr_t(800 | 600 << 16));
    // The log's indentation is back where it was.
    std::string log = Log();
    size_t end = log.rfind("画面モード変更処理は正常に終了しました");
    ASSERT_NE(end, std::string::npos);
    size_t lineStart = log.rfind('\n', end);
    // The character just before the closing message is ':' rather than leftover indentation.
    EXPECT_EQ(log[end - 1], ':') << log.substr(lineStart, end - lineStart);
}

TEST_F(Screen, LostSurfacesRefuseLocksUntilTheWindowIsActiveAgain) {
    Start(false, 32, 640, 480, 8);
    SetPaletteEntry(9, 1, 2, 3);
    // Entry 9 is set and applied before the loss, so that its survival can be checked afterwards.
    ApplyScreenPalette();
    pf::LoseAllSurfaces();
    pf::SurfaceDesc desc{};
    // While the surface is lost, locks fail with DDERR_SURFACELOST.
    EXPECT_EQ(GScreen.BackSurface->Lock(nullptr, &desc, pf::DDLOCK_WAIT, nullptr), pf::DDERR_SURFACELOST);
    int pitch;
    void* bits;
    // Pumping while inactive would wait for activation: flip both at once.
    pf::headless::SetFocus(false);
    pf::headless::SetFocus(true);
    PumpMessages();
    // After the focus change is pumped, locking the back buffer works again.
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    UnlockGraphPixels(-2);
    int r = 0, g = 0, b = 0;
    GetPaletteEntry(9, &r, &g, &b);
    // Packs the three channels into one number: 1, 2 and 3 give 10203.
    EXPECT_EQ(r * 10000 + g * 100 + b, 10203);  // the entries survive the loss
    EXPECT_EQ(GScreen.Palette->Entries()[9].blue, 3);
    // The 8-bit display mode is still in place after the restore.
    EXPECT_EQ(pf::GetCurrentDisplayMode().bits, 8);
}

TEST_F(Screen, LostMainSurfacesAreRestoredInPlace) {
    Start(false, 32);
    pf::LoseAllSurfaces();
    EXPECT_EQ(GScreen.BackSurface->IsLost(), pf::DDERR_SURFACELOST);
    ASSERT_EQ(RestoreLostMainSurfaces(), 0);
    EXPECT_EQ(GScreen.BackSurface->IsLost(), pf::DD_OK);
    EXPECT_EQ(GScreen.PrimarySurface->IsLost(), pf::DD_OK);
    // A second release still returns 0 and only logs that the object is already released;
    // recreating twice returns 0 both times.
    EXPECT_EQ(ReleaseDirectDrawObject(), 0);
    EXPECT_EQ(ReleaseDirectDrawObject(), 0);
    EXPECT_NE(Log().find("既に解放されています"), std::string::npos);
    EXPECT_EQ(RecreateDirectDrawObject(), 0);
    EXPECT_EQ(RecreateDirectDrawObject(), 0);
}

TEST_F(Screen, WindowFollowsADesktopDepthChange) {
    Start(true, 32);
    // The desktop switches to 16 bits, and pumping delivers the change, after which the window's
    // surfaces follow it with 565 masks.
    pf::ChangeDesktopDisplayMode(pf::DisplayMode{1280, 1024, 16, 60, false});
    PumpMessages();
    EXPECT_EQ(GetScreenColorBits(), 16);
    EXPECT_EQ(GScreen.ScreenColorFormat.RedMask, 0xF800u);
    EXPECT_EQ(GScreen.BackSurface->Bits(), 16);
    EXPECT_EQ(GScreen.PrimarySurface->Width(), 1280);
    ChangeDrawScreen(-2);
    PutPixel(-2, 3, 3, 0x001F);
    PresentScreen();
    int w = 0, h = 0;
    // Blue 0x001F is full 5-bit blue in 565, which the presented 32-bit frame shows as 0x0000FF.
    EXPECT_EQ(pf::headless::LastFrame(&w, &h)[3 * 640 + 3], 0x0000FFu);
}

TEST_F(Screen, WindowClosesOnATwentyFourBitDesktop) {
    Start(true, 32);
    pf::ChangeDesktopDisplayMode(pf::DisplayMode{1024, 768, 24, 60, false});
    // Several pumps give the depth-change message time to be handled before the log is checked.
    for (int i = 0; i < 5; ++i) PumpMessages();
    EXPECT_NE(Log().find("２４ビットカラーに変更されたため終了します"), std::string::npos);
    // Once the window has closed, pumping returns -1.
    EXPECT_EQ(PumpMessages(), -1);
    // Waits for vertical blanks end with -1 once the program is ending.
    EXPECT_EQ(WaitVerticalBlanks(1), -1);
}

TEST_F(Screen, LossInTheMiddleOfAFrameCostsOnlyThatFrame) {
    Start(true, 32);
    ChangeDrawScreen(-2);
    pf::LoseAllSurfaces();
    // PresentScreen restores the lost surfaces and still returns 0.
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(GScreen.BackSurface->IsLost(), pf::DD_OK);
    EXPECT_EQ(GScreen.PrimarySurface->IsLost(), pf::DD_OK);
    PutPixel(-2, 4, 4, 0x00ABCDEF);
    ASSERT_EQ(PresentScreen(), 0);
    int w = 0, h = 0;
    EXPECT_EQ(pf::headless::LastFrame(&w, &h)[4 * 640 + 4], 0xABCDEFu);
    // Reading a pixel or saving the screen while lost does not end the program either.
    pf::LoseAllSurfaces();
    // The lost back buffer reads as 0 at a pixel drawn before the loss.
    EXPECT_EQ(GetDrawScreenPixel(4, 4), 0);
    pf::LoseAllSurfaces();
    // Saving while the surfaces are lost still returns 0.
    EXPECT_EQ(SaveDrawScreenToBmp(0, 0, 4, 4, "lost.bmp"), 0);
}

TEST_F(Screen, ClearingTheScreenBlanksTheClientAreaAndTheBackBuffer) {
    Start(true, 32);
    int client[4];
    GetClientScreenRect(client);
    // Both surfaces are filled white first, so that what ClearScreenSurfaces zeroes can be told
    // apart from what it leaves.
    pf::BltFx fx{0x00FFFFFF};
    GScreen.PrimarySurface->Blt(nullptr, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx);
    GScreen.BackSurface->Blt(nullptr, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx);
    ASSERT_EQ(ClearScreenSurfaces(), 0);
    auto at = [](pf::Surface* s, int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, s->Pixels() + size_t(y) * s->Pitch() + size_t(x) * 4, 4);
        return v;
    };
    EXPECT_EQ(at(GScreen.PrimarySurface, client[0], client[1]), 0u);
    EXPECT_EQ(at(GScreen.PrimarySurface, client[0] + 639, client[1] + 479), 0u);
    EXPECT_EQ(at(GScreen.PrimarySurface, client[0] + 640, client[1]), 0xFFFFFFu);  // the rest of the desktop stays
    EXPECT_EQ(at(GScreen.BackSurface, 639, 479), 0u);
}
