// Start-up and shutdown on the headless host: the order of their log lines,
// the window they leave (caption, centred client area of the screen size),
// settings made before start-up, a second start-up, and the directory the
// shutdown returns to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movra.h"
#include "platform/host/headless.h"
#include "platform/window/window.h"
#include "support/core_fixture.h"

namespace headless = platform::headless;

namespace {

// True when the lines begin with the given prefixes in this order (other
// lines may come between).
::testing::AssertionResult LinesInOrder(const std::string& log, const std::vector<std::string>& prefixes) {
    size_t pos = 0;
    for (const std::string& p : prefixes) {
        size_t at = log.find("\n" + p, pos == 0 ? 0 : pos);
        if (pos == 0 && log.compare(0, p.size(), p) == 0) at = 0;
        if (at == std::string::npos) return ::testing::AssertionFailure() << "missing or out of order: " << p;
        pos = at + 1;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

class StartUpTest : public TempDirTest {
protected:
    void TearDown() override {
        ShutDownLibrary();
        ChangeWindowMode(1);
        TempDirTest::TearDown();
    }
};

TEST_F(StartUpTest, LogsItsStepsThenTheShutdownsInOrder) {
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    std::string log = WithoutStamps(Log());
    EXPECT_TRUE(LinesInOrder(log, {
                                      "システムの情報を出力します",
                                      "\tＭＯＶＲＡ Ver2.14f",
                                      "\tＯＳ  Windows",
                                      "\tＤｉｒｅｃｔＸ　Ver7.0以上",
                                      "ＣＯＭの初期化... 成功しました",
                                      "ソフトの２重起動検査... ２重起動はされていませんでした",
                                      "メモリ総量:",
                                      "ウインドウクラスを登録します... 登録に成功しました",
                                      "ウインドウモード起動用のウインドウを作成します",
                                      "ＩＭＥを無効にしました",
                                      "タイマーの精度を検査します",
                                      "精度結果 更新回数 マルチメディアタイマー：",
                                      "パフォーマンスカウンターを使用します",
                                      "文字コードバッファの初期化を行います... 完了しました",
                                  }));
    EXPECT_EQ(headless::MessageBoxes().size(), 0u);
    int lib = 0, dx = 0, os = -1;
    GetLibraryVersionInfo(&lib, &dx, &os);
    EXPECT_EQ(lib, 0x214F);
    EXPECT_EQ(dx, 0x70000);

    ResetAppLog();
    EXPECT_EQ(ShutDownLibrary(), 0);
    EXPECT_TRUE(LinesInOrder(WithoutStamps(Log()), {
                                                       "ウインドウを閉じようとしています",
                                                       "ウインドウが破棄されようとしています",
                                                       "ソフトを終了する準備が整いました",
                                                       "ＣＯＭを終了... 完了",
                                                   }));
    EXPECT_FALSE(platform::IsWindow(static_cast<platform::HWND>(GetLibraryWindow())));
}

TEST_F(StartUpTest, WindowedClientIsTheScreenCentredByTheRule) {
    headless::SetDesktop(1024, 768, 32);
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    auto window = static_cast<platform::HWND>(GetLibraryWindow());
    platform::RECT client{}, win{};
    ASSERT_TRUE(platform::GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // The top-left corner where creation put it: the adjusted rectangle
    // (menu flag on) grown by 3 and moved by half the spare desktop.
    platform::RECT r{0, 0, 640, 480};
    platform::AdjustWindowRectEx(&r, 0x80CA0000, true, 0x300);
    platform::GetWindowRect(window, &win);
    EXPECT_EQ(win.left, r.left - 3 + (1024 - 640) / 2);
    EXPECT_EQ(win.top, r.top - 3 + (768 - 480) / 2);
    int rect[4];
    GetClientScreenRect(rect);
    auto shown = headless::Placement();
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(shown.fullscreen);
    EXPECT_EQ(shown.clientX, rect[0]);
    EXPECT_EQ(shown.clientY, rect[1]);
    EXPECT_EQ(shown.clientWidth, 640);
    EXPECT_EQ(shown.clientHeight, 480);
    EXPECT_EQ(headless::Caption(), "Movra");
    EXPECT_EQ(IsAppActive(), 1);
}

TEST_F(StartUpTest, SettingsMadeBeforeStartUpSurvive) {
    ChangeWindowMode(1);
    SetWindowCaption("ヌマロキペ！");
    EXPECT_EQ(SetWindowStyleIndex(5), -1);
    EXPECT_EQ(SetWindowStyleIndex(2), 0);
    SetWindowInitialPosition(10, 20);
    SetRunInBackground(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    // The host gets the caption in UTF-8.
    EXPECT_EQ(headless::Caption(), u8"ヌマロキペ！");
    EXPECT_EQ(GetRunInBackground(), 1);
    platform::RECT win{};
    platform::GetWindowRect(static_cast<platform::HWND>(GetLibraryWindow()), &win);
    EXPECT_EQ(win.left, 10);
    EXPECT_EQ(win.top, 20);
    // Style 2 has no frame or caption: client and window coincide.
    platform::RECT client{};
    platform::GetClientRect(static_cast<platform::HWND>(GetLibraryWindow()), &client);
    EXPECT_EQ(win.right - win.left, 640);
    SetRunInBackground(0);
    SetWindowStyleIndex(0);
    SetWindowCaption("");
    ShutDownLibrary();
    SetWindowInitialPosition(0, 0);
}

// A caption holds 255 bytes; a longer one is cut there, never in the middle
// of a double-byte character, before start-up and with a window alike.
TEST_F(StartUpTest, LongCaptionIsCutToItsBufferOnACharacter) {
    std::string longer, kept;
    for (int i = 0; i < 150; ++i) longer += "あ";  // 300 bytes in CP932
    ASSERT_EQ(longer.size(), 300u);
    for (int i = 0; i < 127; ++i) kept += u8"あ";  // the 254 bytes kept, as the host gets them
    SetWindowCaption(longer.c_str());
    ASSERT_EQ(StartUpLibrary(), 0);
    EXPECT_EQ(headless::Caption(), kept);
    SetWindowCaption(("x" + longer).c_str());
    EXPECT_EQ(headless::Caption(), "x" + kept);
    // A lead byte with nothing after it does not convert: the host shows a '?'.
    SetWindowCaption("ab\x82");
    EXPECT_EQ(headless::Caption(), "ab?");
    SetWindowCaption("");
}

TEST_F(StartUpTest, FullScreenIsShownTopmostOverTheDesktop) {
    ChangeWindowMode(0);
    ASSERT_EQ(StartUpLibrary(), 0);
    auto shown = headless::Placement();
    EXPECT_TRUE(shown.visible);
    EXPECT_TRUE(shown.fullscreen);
    EXPECT_EQ(shown.clientWidth, 640);
    EXPECT_EQ(shown.clientHeight, 480);
    EXPECT_EQ(IsMouseCursorShown(), 0);
}

TEST_F(StartUpTest, SecondStartUpIsRefusedAndLeavesTheLibraryRunning) {
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    WindowHandle first = GetLibraryWindow();
    EXPECT_EQ(StartUpLibrary(), -1);
    EXPECT_EQ(GetLibraryWindow(), first);
    EXPECT_TRUE(platform::IsWindow(static_cast<platform::HWND>(first)));
    EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(StartUpTest, NoGraphicsModeAndRestartAfterShutdown) {
    ChangeWindowMode(1);
    SetNoGraphicsMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    EXPECT_EQ(ShutDownLibrary(), 0);
    SetNoGraphicsMode(0);
    ASSERT_EQ(StartUpLibrary(), 0);
    EXPECT_TRUE(platform::IsWindow(static_cast<platform::HWND>(GetLibraryWindow())));
}

TEST_F(StartUpTest, ShutdownReturnsToTheStartUpDirectory) {
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    ASSERT_EQ(chdir("/"), 0);
    ShutDownLibrary();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), dir_);
}

TEST_F(StartUpTest, DataFileFunctionsAreResetByStartUp) {
    // Only the open slot is the program's; start-up must not call any of
    // them before it puts the defaults back.
    DataFileFuncs mine = {
        [](const char*) -> void* { return nullptr; }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    SetDataFileFuncs(&mine);
    EXPECT_EQ(IsDataFileFuncsDefault(), 0);
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    EXPECT_EQ(IsDataFileFuncsDefault(), 1);
}
