// The platform window system and the main window's services on top of it:
// geometry messages only on change, queue filters, key translation to CP932
// characters, timers, window regions from pictures, dropped files and the
// mouse clamp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movra.h"
#include "platform/host/headless.h"
#include "platform/window/window.h"
#include "support/core_fixture.h"

namespace headless = platform::headless;
namespace pf = platform;

namespace {

// These are globals because the window procedure is a plain function with no per-window data.
// SetUp clears them after the window is created, so messages sent during creation are not counted.
std::vector<unsigned> g_seen;
std::vector<unsigned> g_chars;

// Every message is recorded before default handling, so the window still behaves normally while
// the test watches it.
pf::LRESULT Record(pf::HWND w, pf::UINT message, pf::WPARAM wp, pf::LPARAM lp) {
    g_seen.push_back(message);
    if (message == pf::WM_CHAR) g_chars.push_back(unsigned(wp));
    return pf::DefWindowProcA(w, message, wp, lp);
}

class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::WNDCLASSA wc{};
        wc.lpfnWndProc = Record;
        wc.lpszClassName = "RecordingWindow";
        // The class is registered in every SetUp and unregistered in TearDown, so each test starts
        // from a fresh registration.
        ASSERT_NE(pf::RegisterClassA(&wc), 0);
        window_ = pf::CreateWindowExA(0, "RecordingWindow", "w", pf::WS_POPUP | pf::WS_CAPTION, 10, 10, 200, 100,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        g_seen.clear();
        g_chars.clear();
    }
    void TearDown() override {
        pf::DestroyWindow(window_);
        pf::UnregisterClassA("RecordingWindow", nullptr);
        pf::MSG m;
        // TearDown drains the whole queue, not just this window's messages. Thread messages and a
        // WM_QUIT left by one test therefore never reach the next.
        while (pf::PeekMessageA(&m, nullptr, 0, 0, pf::PM_REMOVE)) {}
    }
    size_t Seen(unsigned message) const {
        size_t n = 0;
        for (unsigned m : g_seen) n += m == message;
        return n;
    }
    // Only this window's messages are taken. TranslateMessage turns key messages into WM_CHAR
    // before dispatch, and Record collects those characters.
    void Drain() {
        pf::MSG m;
        while (pf::PeekMessageA(&m, window_, 0, 0, pf::PM_REMOVE)) {
            pf::TranslateMessage(&m);
            pf::DispatchMessageA(&m);
        }
    }
    pf::HWND window_ = nullptr;
};

}  // namespace

TEST_F(WindowSystemTest, SizeAndMoveAreSentOnlyWhenGeometryChanges) {
    pf::RECT r{};
    pf::GetWindowRect(window_, &r);
    // Moving to the rectangle the window already has sends neither WM_SIZE nor WM_MOVE.
    pf::MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
    EXPECT_EQ(Seen(pf::WM_SIZE), 0u);
    EXPECT_EQ(Seen(pf::WM_MOVE), 0u);
    pf::MoveWindow(window_, r.left + 5, r.top, r.right - r.left, r.bottom - r.top, true);
    EXPECT_EQ(Seen(pf::WM_MOVE), 1u);
    EXPECT_EQ(Seen(pf::WM_SIZE), 0u);
    // With SWP_NOMOVE only the size changes, so the move count stays at one.
    pf::SetWindowPos(window_, nullptr, 0, 0, 300, 100, pf::SWP_NOMOVE | pf::SWP_NOZORDER);
    EXPECT_EQ(Seen(pf::WM_SIZE), 1u);
    EXPECT_EQ(Seen(pf::WM_MOVE), 1u);
    // The client area is what AdjustWindowRectEx says it is.
    pf::RECT want{0, 0, 123, 45};
    // The adjusted rectangle grows outward from 0,0 by the frame and caption. Its width and height
    // therefore give a client area of exactly 123 by 45.
    pf::AdjustWindowRectEx(&want, pf::WS_POPUP | pf::WS_CAPTION, false, 0);
    pf::MoveWindow(window_, 0, 0, want.right - want.left, want.bottom - want.top, true);
    pf::RECT client{};
    pf::GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 123);
    EXPECT_EQ(client.bottom, 45);
}

TEST_F(WindowSystemTest, PeekFiltersByWindowThreadAndRange) {
    pf::PostMessageA(window_, pf::WM_USER + 1, 0, 0);
    // A null window posts a thread message. The kThreadMessages filter picks out only that message
    // and skips the window messages before it.
    pf::PostMessageA(nullptr, pf::WM_USER + 2, 0, 0);
    pf::PostMessageA(window_, pf::WM_USER + 3, 0, 0);
    pf::MSG m;
    ASSERT_TRUE(pf::PeekMessageA(&m, pf::kThreadMessages, 0, 0, pf::PM_REMOVE));
    EXPECT_EQ(m.message, pf::WM_USER + 2u);
    EXPECT_FALSE(pf::PeekMessageA(&m, pf::kThreadMessages, 0, 0, pf::PM_REMOVE));
    // PM_NOREMOVE leaves WM_USER+3 queued, so the unfiltered peek that follows returns the older
    // WM_USER+1.
    ASSERT_TRUE(pf::PeekMessageA(&m, window_, pf::WM_USER + 3, pf::WM_USER + 3, pf::PM_NOREMOVE));
    EXPECT_EQ(m.message, pf::WM_USER + 3u);
    ASSERT_TRUE(pf::PeekMessageA(&m, nullptr, 0, 0, pf::PM_REMOVE));
    EXPECT_EQ(m.message, pf::WM_USER + 1u);
    pf::PostQuitMessage(0);
    // WM_QUIT is outside the range, and the still-queued WM_USER+3 is a window message, so this
    // filter matches nothing.
    EXPECT_FALSE(pf::PeekMessageA(&m, pf::kThreadMessages, pf::WM_USER, pf::WM_USER + 10, pf::PM_REMOVE));
    ASSERT_TRUE(pf::PeekMessageA(&m, pf::kThreadMessages, 0, 0, pf::PM_REMOVE));
    EXPECT_EQ(m.message, unsigned(pf::WM_QUIT));
}

TEST_F(WindowSystemTest, KeysAndTypedTextBecomeCp932Characters) {
    pf::SetActiveWindow(window_);
    pf::ShowWindow(window_, pf::SW_SHOW);
    pf::WINNLSEnableIME(window_, false);  // with the host's text input on, keys give control characters only
    struct Case {
        std::vector<int> keys;  // pressed in order, released in reverse
        std::vector<unsigned> chars;
    } cases[] = {
        {{'A'}, {'a'}},      {{pf::VK_LSHIFT, 'A'}, {'A'}}, {{pf::VK_LSHIFT, '1'}, {'!'}}, {{pf::VK_RETURN}, {0x0D}},
        {{pf::VK_LEFT}, {}},
    };
    for (const Case& c : cases) {
        g_chars.clear();
        for (int k : c.keys) headless::Key(k, true);
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) headless::Key(*it, false);
        Drain();
        EXPECT_EQ(g_chars, c.chars) << c.keys.back();
    }
    g_chars.clear();
    // One WM_CHAR arrives per byte, the lead byte first and then the trail byte.
    headless::Type("あ");  // typed text arrives as its Shift-JIS bytes
    Drain();
    EXPECT_EQ(g_chars, (std::vector<unsigned>{0x82, 0xA0}));
    pf::WINNLSEnableIME(window_, true);
}

TEST_F(WindowSystemTest, TheHeadlessHostKeepsWhatTheWindowSystemDid) {
    headless::ClearActions();
    pf::SetWindowTextA(window_, "new");
    std::vector<std::string> actions = headless::Actions();
    ASSERT_EQ(actions.size(), 1u);
    // The host records one action per call, naming the window class and the quoted new caption.
    EXPECT_EQ(actions[0], "caption RecordingWindow \"new\"");
}

TEST_F(WindowSystemTest, TimersFireWhenDueAndStopWhenKilled) {
    // The headless clock moves only when the test advances it, so a 40 ms timer has not fired
    // until 41 ms are added.
    pf::SetTimer(window_, 5, 40, nullptr);
    Drain();
    EXPECT_EQ(Seen(pf::WM_TIMER), 0u);
    headless::AdvanceClock(41);
    Drain();
    EXPECT_EQ(Seen(pf::WM_TIMER), 1u);
    pf::KillTimer(window_, 5);
    headless::AdvanceClock(100);
    Drain();
    // After KillTimer, another 100 ms produces no further WM_TIMER.
    EXPECT_EQ(Seen(pf::WM_TIMER), 1u);
}

TEST(WindowRegion, BlackPixelsAreCutAwayOthersStay) {
    // 4 x 3 picture, 3 bytes per pixel, rows padded to 12 + 0 bytes: a black
    // border around two pixels, one of them dark blue (0, 0, 1).
    const int w = 4, h = 3, pitch = 12;
    unsigned char px[pitch * h] = {};
    auto set = [&](int x, int y, unsigned char b, unsigned char g, unsigned char r) {
        px[y * pitch + x * 3] = b, px[y * pitch + x * 3 + 1] = g, px[y * pitch + x * 3 + 2] = r;
    };
    set(1, 1, 1, 0, 0);
    set(2, 1, 255, 255, 255);
    // The final argument is the bytes per pixel. Pixel (1,1), with blue 1, is kept, so only pixels
    // whose three bytes are all zero are cut away.
    auto region = static_cast<pf::HRGN>(CreateRegionFromImageBits(w, h, px, pitch, 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(pf::PtInRegion(region, x, y), y == 1 && (x == 1 || x == 2)) << x << "," << y;
    // The two kept pixels are neighbours on one row and merge into a single rectangle.
    EXPECT_EQ(pf::GetRegionRectCount(region), 1);  // one run on the one row
    pf::DeleteRegion(region);
}

// These tests run full screen, and TearDown restores window mode for later tests.
class MainWindowServices : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ChangeWindowMode(0);
        ASSERT_EQ(StartUpLibrary(), 0);
    }
    void TearDown() override {
        ShutDownLibrary();
        ChangeWindowMode(1);
        TempDirTest::TearDown();
    }
};

TEST_F(MainWindowServices, DroppedFilesKeepTheFirstThousand) {
    SetDropFilesAccepted(1);
    std::vector<std::string> names;
    for (int i = 0; i < 1005; ++i) names.push_back("file" + std::to_string(i) + ".png");
    headless::DropFiles(names);
    // Messages are pumped until the drop arrives or PumpMessages returns non-zero.
    while (PumpMessages() == 0 && GetDroppedFileCount() == 0) {}
    // Of the 1005 names only the first 1000 are kept, so the last one stored is file999.png.
    EXPECT_EQ(GetDroppedFileCount(), 1000);
    // A null buffer returns the size needed: 11 characters plus the terminator makes 12.
    EXPECT_EQ(GetLastDroppedFileName(nullptr), int(std::string("file999.png").size()) + 1);
    char buf[64];
    EXPECT_EQ(GetLastDroppedFileName(buf), 0);
    EXPECT_STREQ(buf, "file999.png");
    // Reading the name does not remove it; only ClearDroppedFiles does, after which -1 is
    // returned.
    EXPECT_EQ(GetLastDroppedFileName(buf), 0);  // still stored
    EXPECT_STREQ(buf, "file999.png");
    ClearDroppedFiles();
    EXPECT_EQ(GetLastDroppedFileName(buf), -1);
}

// The host hands dropped names over in UTF-8; the program reads them in
// Shift-JIS, with a '?' for each byte of a name that has no Shift-JIS form.
TEST_F(MainWindowServices, DroppedNamesArriveInShiftJis) {
    SetDropFilesAccepted(1);
    headless::DropFiles({u8"絵\u00e9.png"});
    while (PumpMessages() == 0 && GetDroppedFileCount() == 0) {}
    char buf[64];
    ASSERT_EQ(GetLastDroppedFileName(buf), 0);
    // é has no CP932 form, so each of its two UTF-8 bytes becomes a '?'. 絵 converts normally.
    EXPECT_STREQ(buf, "絵??.png");
    ClearDroppedFiles();
}

TEST_F(MainWindowServices, MousePositionIsClampedToTheScreenInclusive) {
    SetMousePosition(-5, 9999);
    int x = -1, y = -1;
    GetMousePosition(&x, &y);
    EXPECT_EQ(x, 0);
    // The clamp includes the edge: 9999 becomes 480, the screen height itself, and -5 becomes 0.
    EXPECT_EQ(y, 480);
    // Null output pointers are accepted, and the call still returns 0.
    EXPECT_EQ(GetDesktopMode(nullptr, nullptr, nullptr), 0);
}
