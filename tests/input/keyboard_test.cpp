// The keyboard through the public queries: keys by their place, the
// once-a-tick reads, F10 and F12, the lazy restart and the stale table.
#include "input_fixture.h"
#include "platform/host/host_events.h"
#include "platform/window/window.h"

namespace {

using namespace inputtest;
namespace hl = platform::headless;

void PostToMainWindow(unsigned message) {
    platform::PostMessageA(static_cast<platform::HWND>(GetLibraryWindow()), message, 0, 0);
}

intptr_t ShutInputDownOn(WindowHandle, unsigned message, uintptr_t, intptr_t) {
    if (message == 0x8123) ShutDownDirectInput();
    return 0;
}

TEST_F(Input, StartUpAndShutdownLogTheirLinesAtTheirLevels) {
    Start();
    ShutDownLibrary();
    started_ = false;
    int base = IndentOf("DirectInput関係初期化処理");
    ASSERT_GE(base, 0);
    EXPECT_EQ(IndentOf("DirectInputオブジェクトの取得中... 成功"), base + 1);
    EXPECT_EQ(IndentOf("引き続き初期化処理... 初期化成功"), base + 2);
    EXPECT_EQ(IndentOf("ジョイパッドの初期化... "), base + 1);
    EXPECT_EQ(IndentOf("ジョイパッドの初期化は正常に終了しました"), base + 1);
    EXPECT_EQ(IndentOf("キーボードデバイスの初期化... 初期化成功"), base + 1);
    EXPECT_EQ(IndentOf("DirectInput 関連の初期化は正常に終了しました"), base);
    EXPECT_GE(IndentOf("DirectInput 関連の終了処理... 完了"), 0);
}

TEST_F(Input, KeysReadByTheirPlaceWithFocusOrWithout) {
    Start();
    Key(0x2C, true);  // Z
    EXPECT_EQ(TestKeyDown(0x2C), 1);
    EXPECT_EQ(TestKeyDown(0x2D), 0);
    hl::Key('X', true);  // by virtual key: its place follows
    hl::AdvanceClock(1);
    EXPECT_EQ(TestKeyDown(0x2D), 1);
    // Focus leaves: every key is released, and keys still count.
    hl::SetFocus(false);
    hl::AdvanceClock(1);
    EXPECT_EQ(TestKeyDown(0x2C), 0);
    EXPECT_EQ(TestKeyDown(0x2D), 0);
    Key(0xC8, true);  // Up, with no focus
    EXPECT_EQ(TestKeyDown(0xC8), 1);
    hl::SetFocus(true);
    Key(0xC8, false);
    EXPECT_EQ(TestKeyDown(0xC8), 0);
    // Codes outside the table read nothing past it.
    for (int code : {-1, 256, 0x7FFFFFFF, int(0x80000000u)}) EXPECT_EQ(TestKeyDown(code), 0) << code;
}

TEST_F(Input, OneReadPerTickUnlessTheKeyboardSignalledAChange) {
    Start();
    hl::SetClockTick(0);
    hl::AdvanceClock(1);
    int before = hl::InputStepCount(InputStep::KeyboardRead);
    EXPECT_EQ(TestKeyDown(1), 0);
    EXPECT_EQ(TestKeyDown(1), 0);
    EXPECT_EQ(hl::InputStepCount(InputStep::KeyboardRead), before + 1);
    hl::KeyByCode(1, true);  // same tick: the event makes the next query read
    EXPECT_EQ(TestKeyDown(1), 1);
    EXPECT_EQ(TestKeyDown(1), 1);
    EXPECT_EQ(hl::InputStepCount(InputStep::KeyboardRead), before + 2);
    EXPECT_EQ(PollKeyboardDevice(), 0);  // current
    hl::AdvanceClock(1);
    EXPECT_EQ(PollKeyboardDevice(), 1);
    EXPECT_EQ(hl::InputStepCount(InputStep::KeyboardRead), before + 3);
}

TEST_F(Input, F10ComesFromItsFlagOnlyAndF12FromTheTableOrItsFlag) {
    Start();
    Key(68, true);
    Key(88, true);
    EXPECT_EQ(TestKeyDown(68), 0);  // the F10 key itself never counts
    EXPECT_EQ(TestKeyDown(88), 1);
    char table[256];
    EXPECT_EQ(CopyKeyDownTable(table), 0);
    EXPECT_EQ(table[68], 0);
    EXPECT_EQ(table[88], 0);  // the flag, not the key
    MainWindowProc(GetLibraryWindow(), 0x470, 1, 0);
    MainWindowProc(GetLibraryWindow(), 0x46F, 1, 0);
    EXPECT_EQ(TestKeyDown(68), 1);
    Key(88, false);
    EXPECT_EQ(TestKeyDown(88), 0);
    EXPECT_EQ(CopyKeyDownTable(table), 0);
    EXPECT_EQ(table[68], 1);
    EXPECT_EQ(table[88], 1);
    MainWindowProc(GetLibraryWindow(), 0x46F, 0, 0);
    EXPECT_EQ(TestKeyDown(68), 0);
    // Start-up clears the flags; shutdown keeps them.
    SetF12DownFlag();
    ShutDownDirectInput();
    ASSERT_EQ(StartUpDirectInput(), 0);
    EXPECT_EQ(CopyKeyDownTable(table), 0);
    EXPECT_EQ(table[88], 0);
    EXPECT_EQ(CopyKeyDownTable(nullptr), -1);
}

TEST_F(Input, AnyInputDownInItsOrder) {
    int32_t pad = Plug(Pad("Pad"));
    Start();
    EXPECT_EQ(TestAnyInputDown(), 0);
    platform::host_events::MouseButton(0, true);
    PumpMessages();
    EXPECT_EQ(TestAnyInputDown(), 1);
    platform::host_events::MouseButton(0, false);
    PumpMessages();
    hl::SetPadButton(pad, 3, true);
    hl::AdvanceClock(1);
    EXPECT_EQ(TestAnyInputDown(), 1);
    hl::SetPadButton(pad, 3, false);
    hl::AdvanceClock(1);
    EXPECT_EQ(TestAnyInputDown(), 0);
    Key(148, true);  // the Kanji key alone goes on to the flag
    EXPECT_EQ(TestAnyInputDown(), 0);
    SetF10DownFlag();
    EXPECT_EQ(TestAnyInputDown(), 68);
    Key(0x39, true);
    Key(0xC8, true);
    EXPECT_EQ(TestAnyInputDown(), 0x39);  // the lowest code down
    Key(0x01, true);
    EXPECT_EQ(TestAnyInputDown(), 1);
}

TEST_F(Input, FirstQueryAfterShutdownRestartsAndAnswersWithStartUpsResult) {
    Start();
    Key(1, true);
    EXPECT_EQ(TestKeyDown(1), 1);
    ShutDownDirectInput();
    std::string before = Log();
    // Each of the four answers 0 on the call that starts input again.
    EXPECT_EQ(TestKeyDown(1), 0);
    EXPECT_NE(Log().substr(before.size()).find("DirectInput 関連の初期化は正常に終了しました"), std::string::npos);
    EXPECT_EQ(TestKeyDown(1), 1);
    ShutDownDirectInput();
    EXPECT_EQ(ReadPadBitMask(0x1000), 0);
    EXPECT_EQ(ReadPadBitMask(0x1000), 0x1000);
    ShutDownDirectInput();
    EXPECT_EQ(TestAnyInputDown(), 0);
    EXPECT_EQ(TestAnyInputDown(), 1);
    ShutDownDirectInput();
    char table[256];
    std::memset(table, 7, sizeof table);
    EXPECT_EQ(CopyKeyDownTable(table), 0);  // start-up's result, table untouched
    EXPECT_EQ(table[1], 7);
    ShutDownDirectInput();
    int x = 5, y = 5;
    EXPECT_EQ(ReadPadStickXY(&x, &y, 0x1000), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // A start-up that fails: -1 stays with the two that return it.
    ShutDownDirectInput();
    hl::FailInputStep(InputStep::CreateObject, 1);
    EXPECT_EQ(CopyKeyDownTable(table), -1);
    hl::FailInputStep(InputStep::CreateObject, 1);
    EXPECT_EQ(ReadPadStickXY(&x, &y, 0), -1);
    hl::FailInputStep(InputStep::CreateObject, 4);
    EXPECT_EQ(TestKeyDown(1), 0);
    EXPECT_EQ(ReadPadBitMask(0x1000), 0);
    EXPECT_EQ(TestAnyInputDown(), 0);
    EXPECT_EQ(CountPadDevices(), 0);
}

TEST_F(Input, AfterShutdownWithACloseRequestedTheTableIsStaleAndNoPadIsThere) {
    int32_t pad = Plug(Pad("Pad"));
    Start();
    hl::SetPadButton(pad, 0, true);
    Key(0x2C, true);
    EXPECT_EQ(ReadPadBitMask(0x1001), 0x10);
    ShutDownDirectInput();
    DestroyMainWindow();
    ASSERT_EQ(IsCloseRequested(), 1);
    Key(0x2C, false);
    EXPECT_EQ(TestKeyDown(0x2C), 1);  // last state read
    EXPECT_EQ(ReadPadBitMask(1), 0);
    EXPECT_EQ(CountPadDevices(), 1);  // the count outlives shutdown
    EXPECT_EQ(PollKeyboardDevice(), 0);
    EXPECT_EQ(PollPadDevice(0), -1);
    EXPECT_LT(Log().rfind("DirectInput関係初期化処理"), Log().rfind("終了処理... 完了"));  // no restart
}

TEST_F(Input, APumpThatShutsInputDownStopsTheQuery) {
    int32_t pad = Plug(Pad("Pad"));
    Start();
    Key(0x2C, true);
    EXPECT_EQ(ReadPadBitMask(0x1001), 0x10);
    SetUserWindowHook(ShutInputDownOn);
    Key(0x2C, false);
    hl::SetPadButton(pad, 1, true);
    hl::FailInputStep(InputStep::PadRead, 1);
    PostToMainWindow(0x8123);
    int acquires = hl::InputStepCount(InputStep::PadAcquire);
    // The retry's first pump shuts input down: nothing more is read, and
    // the overlay comes from the table as it was.
    EXPECT_EQ(ReadPadBitMask(0x1001), 0x10);
    EXPECT_EQ(hl::InputStepCount(InputStep::PadAcquire), acquires);
    EXPECT_EQ(PollPadDevice(0), -1);
    SetUserWindowHook(nullptr);
    EXPECT_EQ(ReadPadBitMask(0x1001), 0);  // starts input again
    EXPECT_EQ(ReadPadBitMask(0x1001), 0x20);
}

TEST_F(Input, APumpInsideStartUpThatShutsInputDownLeavesItDown) {
    Start();
    Key(1, true);
    ShutDownDirectInput();
    SetUserWindowHook(ShutInputDownOn);
    PostToMainWindow(0x8123);
    std::string before = Log();
    EXPECT_EQ(StartUpDirectInput(), 0);
    std::string added = Log().substr(before.size());
    EXPECT_NE(added.find("DirectInput 関連の終了処理... 完了"), std::string::npos);
    EXPECT_EQ(added.find("ジョイパッドの初期化"), std::string::npos);
    EXPECT_EQ(PollKeyboardDevice(), 0);
    SetUserWindowHook(nullptr);
    EXPECT_EQ(TestKeyDown(1), 0);  // starts input again
    EXPECT_EQ(TestKeyDown(1), 1);
    // The log's levels came back to where they were.
    ShutDownLibrary();
    started_ = false;
    EXPECT_EQ(IndentOf("ソフトを終了する準備が整いました"), 0);
}

}  // namespace
