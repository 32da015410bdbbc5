// FatalErrorExit in a child process: exit status 255, its text, the
// shutdown's lines, then the last line without a new line; a second fatal
// exit from inside the shutdown must not start the shutdown again.
#include <gtest/gtest.h>

#include <string>

#include "movra.h"
#include "platform/window/window.h"
#include "support/core_fixture.h"

namespace {

// Each body runs in a fresh child process; StartInTestDir exits with 3 if start-up fails, so that
// failure cannot be mistaken for the expected 255.
class FatalExitTest : public FreshProcessTest {
protected:
    static void StartInTestDir() {
        ChangeWindowMode(1);
        if (StartUpLibrary() != 0) _exit(3);
    }
};

// A hook that calls FatalErrorExit when the window gets WM_DESTROY, which happens during the first
// fatal exit's shutdown, so a second fatal exit starts inside it.
intptr_t FailWhileClosing(WindowHandle, unsigned message, uintptr_t, intptr_t) {
    if (message == platform::WM_DESTROY) FatalErrorExit("閉じる途中の失敗");
    return 0;
}

// Counts occurrences, resuming the search one byte after each match.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(FatalExitTest, LogsTextShutdownAndLastLineThenExitsWith255) {
    EXPECT_EXIT(
        {
            StartInTestDir();
            FatalErrorExitFormat("サーフェスの作成に失敗しました %d", 3);
        },
        ::testing::ExitedWithCode(255), "");
    std::string log = WithoutStamps(Log());
    const std::string last = "ソフトをエラー終了します";
    ASSERT_GE(Log().size(), last.size());
    // Checked on the raw log: the file must end exactly with the last text, with no new line after
    // it.
    EXPECT_EQ(Log().substr(Log().size() - last.size()), last);  // no new line after it
    size_t text = log.find("サーフェスの作成に失敗しました 3\n");
    size_t closing = log.find("ウインドウを閉じようとしています\n");
    size_t com = log.find("ＣＯＭを終了... 完了\n");
    ASSERT_NE(text, std::string::npos) << log;
    ASSERT_NE(closing, std::string::npos) << log;
    ASSERT_NE(com, std::string::npos) << log;
    // The fatal text comes before the window closing, and the closing before the COM line.
    EXPECT_LT(text, closing);
    EXPECT_LT(closing, com);
}

TEST_F(FatalExitTest, FatalExitDuringItsOwnShutdownEndsOnce) {
    EXPECT_EXIT(
        {
            SetUserWindowHook(FailWhileClosing);
            StartInTestDir();
            FatalErrorExit("最初の失敗");
        },
        ::testing::ExitedWithCode(255), "");
    std::string log = Log();
    // Each text appears exactly once: the nested exit is logged, but the shutdown and the last
    // line are not repeated.
    EXPECT_EQ(Count(log, "最初の失敗"), 1u);
    EXPECT_EQ(Count(log, "閉じる途中の失敗"), 1u);
    EXPECT_EQ(Count(log, "ソフトをエラー終了します"), 1u);
}

TEST_F(FatalExitTest, BeforeStartUpItStillExits) {
    // Without start-up there is no window or log to close, yet the exit status is still 255.
    EXPECT_EXIT(FatalErrorExit("起動前"), ::testing::ExitedWithCode(255), "");
}
