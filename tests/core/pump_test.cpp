// The pump on the headless host: how many messages a call takes, WM_QUIT,
// the inactive pause and what ends it, running in the background, the close
// box, Alt+Enter, a desktop change the window cannot follow, waits that
// cross the counter's sign change, and the cycle counter on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "movra.h"
#include "platform/host/headless.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "support/core_fixture.h"

namespace headless = platform::headless;
namespace pf = platform;

namespace {

int g_userMessages = 0;
int g_callbackArgument = -1;

intptr_t CountUserMessages(WindowHandle, unsigned message, uintptr_t, intptr_t) {
    if (message == pf::WM_USER) ++g_userMessages;
    return 0;
}

pf::HWND MainWindow() { return static_cast<pf::HWND>(GetLibraryWindow()); }

void RefocusLater(pf::HWND window, unsigned, uintptr_t id, uint32_t) {
    pf::KillTimer(window, id);
    headless::SetFocus(true);
}

void CloseLater(pf::HWND window, unsigned, uintptr_t id, uint32_t) {
    pf::KillTimer(window, id);
    headless::PressCloseButton();
}

}  // namespace

class PumpTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        g_userMessages = 0;
        SetUserWindowHook(CountUserMessages);
        ChangeWindowMode(1);
        ASSERT_EQ(StartUpLibrary(), 0);
    }
    void TearDown() override {
        headless::SetFocus(true);
        ShutDownLibrary();
        SetUserWindowHook(nullptr);
        SetRunInBackground(0);
        SetAltEnterToggle(0, nullptr, 0);
        SetSystemKeyBlocking(0, nullptr);
        headless::SetDesktop(1024, 768, 32);
        TempDirTest::TearDown();
    }
    void Post(int n) {
        for (int i = 0; i < n; ++i) pf::PostMessageA(MainWindow(), pf::WM_USER, 0, 0);
    }
    // Pumps until WM_QUIT, at most `calls` times; the number of calls made.
    int PumpToQuit(int calls) {
        for (int i = 1; i <= calls; ++i)
            if (PumpMessages() == -1) return i;
        return -1;
    }
};

TEST_F(PumpTest, ActiveCallTakesFiveMessagesAndOneMore) {
    for (int i = 0; i < 3; ++i) PumpMessages();  // what start-up left queued
    Post(9);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(g_userMessages, 6);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(g_userMessages, 9);
    Post(3);
    PumpMessagesFor(0);  // exactly one call
    EXPECT_EQ(g_userMessages, 12);
}

TEST_F(PumpTest, AfterQuitEveryCallReturnsMinusOneAndDispatchesNothing) {
    pf::PostQuitMessage(0);
    EXPECT_EQ(PumpMessages(), -1);
    Post(2);
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(g_userMessages, 0);
}

TEST_F(PumpTest, InactiveWindowPausesUntilActivatedAgain) {
    headless::SetFocus(false);
    EXPECT_EQ(IsAppActive(), 0);
    pf::SetTimer(MainWindow(), 1, 150, RefocusLater);
    uint64_t before = headless::ClockMicroseconds();
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsAppActive(), 1);
    EXPECT_GE(headless::ClockMicroseconds() - before, 150000u);
}

TEST_F(PumpTest, RunningInTheBackgroundDoesNotPause) {
    SetRunInBackground(1);
    headless::SetFocus(false);
    uint64_t before = headless::ClockMicroseconds();
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(IsAppActive(), 0);
    EXPECT_LT(headless::ClockMicroseconds() - before, 10000u);
}

TEST_F(PumpTest, CloseBoxDuringThePauseEndsTheProgram) {
    headless::SetFocus(false);
    pf::SetTimer(MainWindow(), 2, 50, CloseLater);
    ResetAppLog();
    EXPECT_EQ(PumpToQuit(3), 1);
    std::string log = WithoutStamps(Log());
    EXPECT_NE(log.find("ウインドウを閉じようとしています\nウインドウが破棄されようとしています\nソフトを終了する準備が"
                       "整いました\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(pf::IsWindow(MainWindow()));
    EXPECT_EQ(ShutDownLibrary(), 0);  // after the user closed: nothing left to close
}

// With system-key blocking on (no hook library exists here) the close box and
// Alt+F4 are refused; the program's own end still closes, and so does the
// close box once blocking is off again.
TEST_F(PumpTest, SystemKeyBlockingRefusesTheCloseBoxAndAltF4Only) {
    ASSERT_EQ(SetSystemKeyBlocking(1, nullptr), 0);
    headless::PressCloseButton();
    headless::Key(pf::VK_LMENU, true);
    headless::PressKey(pf::VK_F4);
    headless::Key(pf::VK_LMENU, false);
    EXPECT_EQ(PumpToQuit(4), -1);
    EXPECT_TRUE(pf::IsWindow(MainWindow()));
    ASSERT_EQ(SetSystemKeyBlocking(0, nullptr), 0);
    headless::PressCloseButton();
    EXPECT_GT(PumpToQuit(3), 0);
}

TEST_F(PumpTest, SystemKeyBlockingLeavesTheProgramsOwnEnd) {
    ASSERT_EQ(SetSystemKeyBlocking(1, nullptr), 0);
    EXPECT_EQ(DestroyMainWindow(), 0);
    EXPECT_GT(PumpToQuit(3), 0);
    EXPECT_FALSE(pf::IsWindow(MainWindow()));
}

TEST_F(PumpTest, AltEnterSwitchesModesOnTheNextCallWhenAllowed) {
    SetAltEnterToggle(
        1, [](int argument) { g_callbackArgument = argument; }, 7);
    g_callbackArgument = -1;
    headless::Key(pf::VK_LMENU, true);
    headless::PressKey(pf::VK_RETURN);
    headless::Key(pf::VK_LMENU, false);
    EXPECT_EQ(PumpMessages(), 0);  // the window procedure marks the toggle
    EXPECT_EQ(IsWindowedMode(), 1);
    EXPECT_EQ(PumpMessages(), 0);  // the pump performs it
    EXPECT_EQ(IsWindowedMode(), 0);
    EXPECT_EQ(g_callbackArgument, 7);
    EXPECT_TRUE(headless::Placement().fullscreen);
    EXPECT_NE(WithoutStamps(Log()).find("ChangeWindowMode実行 \nウインドウモードフラグが倒されました\n"),
              std::string::npos);

    SetAltEnterToggle(0, nullptr, 0);
    headless::Key(pf::VK_LMENU, true);
    headless::PressKey(pf::VK_RETURN);
    headless::Key(pf::VK_LMENU, false);
    PumpMessages();
    PumpMessages();
    EXPECT_EQ(IsWindowedMode(), 0);
    EXPECT_EQ(ChangeWindowMode(0), 0);  // the current mode: nothing to do
}

TEST_F(PumpTest, DesktopChangeTo24BitsClosesTheWindow) {
    ResetAppLog();
    headless::ChangeDesktopMode(1024, 768, 24);
    EXPECT_EQ(IsCloseRequested(), 1);
    EXPECT_GT(PumpToQuit(3), 0);
    std::string log = WithoutStamps(Log());
    EXPECT_NE(log.find("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n"
                       "またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n"),
              std::string::npos)
        << log;
}

TEST_F(PumpTest, DesktopChangeTheWindowCanFollowKeepsItOpen) {
    headless::ChangeDesktopMode(1280, 1024, 32);
    EXPECT_EQ(IsCloseRequested(), 0);
    EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(PumpTest, WaitsMeasureElapsedTimeAcrossTheCounterSignAndWrap) {
    for (uint32_t target : {0x7FFFFF00u, 0xFFFFFF00u}) {
        uint32_t now = uint32_t(GetMsCounter(0));
        headless::AdvanceClock(target - now);
        uint64_t before = headless::ClockMicroseconds();
        PumpMessagesFor(500);
        uint64_t waited = headless::ClockMicroseconds() - before;
        EXPECT_GE(waited, 499000u) << std::hex << target;  // the counter counts whole ms
        EXPECT_LT(waited, 600000u) << std::hex << target;
    }
}

// On the virtual clock the cycle counter counts virtual time at one steady
// rate: twice the virtual time passed gives twice the cycles.
TEST(CycleCounter, FollowsTheVirtualClock) {
    uint64_t t0 = pf::ReadCycleCounter();
    headless::AdvanceClock(1000);
    uint64_t t1 = pf::ReadCycleCounter();
    headless::AdvanceClock(2000);
    uint64_t t2 = pf::ReadCycleCounter();
    ASSERT_GT(t1, t0);
    EXPECT_NEAR(double(t2 - t1) / double(t1 - t0), 2.0, 0.01);
}
