// Every set-up step failing, against its log line and its outcome: a pad
// skipped, start-up -1, a fatal exit (in a child), or the keyboard read
// without change notices; and the keyboard's read failures.
#include "input_fixture.h"

namespace {

using namespace inputtest;
namespace hl = platform::headless;

TEST_F(Input, AFailingPadStepSkipsThatPadWithItsLine) {
    const struct {
        InputStep step;
        const char* line;
    } cases[] = {
        {InputStep::PadCreate, "入力装置の取得に失敗しました\n"},
        {InputStep::PadFormat, "ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n"},
        {InputStep::PadCooperation, "ジョイパッドデバイスの協調レベルの設定に失敗しました\n"},
        {InputStep::PadRangeX, "ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n"},
        {InputStep::PadRangeY, "ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n"},
        {InputStep::PadDeadZoneX, "ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n"},
        {InputStep::PadDeadZoneY, "ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n"},
        {InputStep::PadEvent, "ジョイパッドイベントのセットアップが失敗しました\n"},
    };
    Plug(Pad("First"));
    int32_t second = Plug(Pad("Second"));
    Start();
    for (const auto& c : cases) {
        ShutDownDirectInput();
        std::string before = Log();
        hl::FailInputStep(c.step, 1);
        ASSERT_EQ(StartUpDirectInput(), 0);
        std::string added = Log().substr(before.size());
        EXPECT_NE(added.find(c.line), std::string::npos) << int(c.step);
        EXPECT_NE(added.find("ジョイパッドの追加は正常に終了しました"), std::string::npos) << int(c.step);
        EXPECT_EQ(CountPadDevices(), 1) << int(c.step);
        // The second pad took slot 1.
        hl::SetPadButton(second, 0, true);
        hl::AdvanceClock(1);
        EXPECT_EQ(ReadPadBitMask(1), 0x10) << int(c.step);
        hl::SetPadButton(second, 0, false);
    }
}

TEST_F(Input, ObjectThatCannotBeCreatedOrInitialisedFailsStartUp) {
    hl::FailInputStep(InputStep::CreateObject, 1);
    EXPECT_EQ(StartUpLibrary(), -1);
    EXPECT_TRUE(LogHas("DirectInputオブジェクトの取得中... 取得に失敗\n"));
    hl::FailInputStep(InputStep::InitializeObject, 1);
    EXPECT_EQ(StartUpLibrary(), -1);
    EXPECT_TRUE(LogHas("引き続き初期化処理... 初期化に失敗\n"));
    // Nothing of it is left open.
    EXPECT_EQ(hl::PadOpenCount(), 0);
}

TEST_F(Input, KeyboardSetUpFailuresEndTheProgram) {
    const struct {
        InputStep step;
        int times;
        const char* line;
    } cases[] = {
        {InputStep::CreateKeyboard, 1, "キーボードデバイスの取得に失敗しました"},
        {InputStep::KeyboardFormat, 1, "キーボードデバイスのデータ形式の設定に失敗しました"},
        {InputStep::KeyboardCooperation, 1, "キーボードデバイスの協調レベルの設定に失敗しました"},
        {InputStep::KeyboardAcquire, 2, "キーボードデバイスの取得に失敗しました"},
    };
    for (const auto& c : cases) {
        int status = RunInChild([&] {
            hl::FailInputStep(c.step, c.times);
            StartUpLibrary();
            _exit(3);
        });
        EXPECT_EQ(status, 255) << int(c.step);
        std::string log = Log();
        EXPECT_NE(log.find(c.line), std::string::npos) << int(c.step);
        EXPECT_NE(log.find("ソフトをエラー終了します"), std::string::npos) << int(c.step);
    }
    // One failed Acquire is tried again.
    hl::FailInputStep(InputStep::KeyboardAcquire, 1);
    Start();
    EXPECT_TRUE(LogHas("キーボードデバイスの初期化... 初期化成功"));
}

TEST_F(Input, WithoutTheKeyboardEventStartUpAnswers1AndReadsEachTick) {
    hl::FailInputStep(InputStep::KeyboardEvent, 1);
    Start();  // 1 does not fail library start-up
    EXPECT_TRUE(LogHas("キーボードイベントのセットアップが失敗しました\n"));
    ShutDownDirectInput();
    hl::FailInputStep(InputStep::KeyboardEvent, 1);
    EXPECT_EQ(StartUpDirectInput(), 1);
    hl::SetClockTick(0);
    Key(0x2C, true);
    EXPECT_EQ(TestKeyDown(0x2C), 1);
    hl::KeyByCode(0x2C, false);  // no event: the same tick keeps the table
    EXPECT_EQ(TestKeyDown(0x2C), 1);
    hl::AdvanceClock(1);
    EXPECT_EQ(TestKeyDown(0x2C), 0);
}

TEST_F(Input, KeyboardReadFailures) {
    Start();
    Key(0x39, true);
    EXPECT_EQ(TestKeyDown(0x39), 1);
    // Lost or no longer acquired: acquired again and read.
    for (InputStep lost : {InputStep::KeyboardReadLost, InputStep::KeyboardReadNotAcquired}) {
        Key(0x39, false);
        hl::FailInputStep(lost, 1);
        EXPECT_EQ(TestKeyDown(0x39), 0) << int(lost);
        Key(0x39, true);
        EXPECT_EQ(TestKeyDown(0x39), 1) << int(lost);
    }
    // Lost and not acquired again: table and time stay.
    Key(0x39, false);
    hl::FailInputStep(InputStep::KeyboardReadLost, 1);
    hl::FailInputStep(InputStep::KeyboardAcquire, 1);
    EXPECT_EQ(PollKeyboardDevice(), 0);
    EXPECT_EQ(PollKeyboardDevice(), 1);
    EXPECT_EQ(TestKeyDown(0x39), 0);
    // Any other failure keeps the table and the time.
    Key(0x39, true);
    hl::FailInputStep(InputStep::KeyboardReadOther, 1);
    EXPECT_EQ(PollKeyboardDevice(), 0);
    EXPECT_EQ(TestKeyDown(0x39), 1);
}

TEST_F(Input, APadWhoseAcquireFailsLetsGoAndOneWhoseReadFailsKeepsItsState) {
    int32_t pad = Plug(Pad("Flaky"));
    Start();
    hl::SetPadAxis(pad, 1, 32767);
    EXPECT_EQ(ReadPadBitMask(1), 0x1);
    hl::FailInputStep(InputStep::PadRead, 2);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(1), 0x1);
    hl::FailInputStep(InputStep::PadRead, 1);
    hl::FailInputStep(InputStep::PadAcquire, 1);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(1), 0);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(1), 0x1);  // the pad is still there
}

}  // namespace
