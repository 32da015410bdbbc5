// "AppLog.txt": exact bytes of stamps, indents and continued lines, the
// debugger copy without the stamp, logging before start-up and switched off,
// and formatted texts longer than their buffer.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "movra.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

namespace headless = platform::headless;

// Starts the library windowed and empties both the log and the debugger copy, so each test sees
// only its own lines; TearDown turns stamps back on before shutting down.
class LogTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ChangeWindowMode(1);
        ASSERT_EQ(StartUpLibrary(), 0);
        ResetAppLog();
        headless::ClearDebugOutput();
    }
    void TearDown() override {
        SetAppLogTimeStamp(1);
        ShutDownLibrary();
        TempDirTest::TearDown();
    }
};

TEST_F(LogTest, IndentsContinuedLinesAndDebuggerCopy) {
    // Stamps off, so the file's exact bytes can be compared.
    SetAppLogTimeStamp(0);
    EXPECT_EQ(WriteAppLog("first\n"), -1);
    IndentAppLog();
    IndentAppLog();
    // The indent of two tabs goes only at the start of a line; "done" continues the same line
    // without a new indent.
    WriteAppLog("announce... ");
    WriteAppLog("done\n");
    OutdentAppLog();
    // Written after one outdent, so one tab; the expected text shows the formatted write ending
    // its line with a new line.
    WriteAppLogFormat("n=%d", 42);
    OutdentAppLog();
    OutdentAppLog();  // already at 0: stays there
    WriteAppLog("last\n");
    const std::string expected = "first\n\t\tannounce... done\n\tn=42\nlast\n";
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(headless::DebugOutput(), expected);
}

TEST_F(LogTest, StampsGoToTheFileOnly) {
    IndentAppLog();
    WriteAppLog("ウインドウ");
    WriteAppLog("です\n");
    std::string log = Log();
    // The stamp is digits and a colon, before the indent; the debugger copy has the same line
    // without it.
    EXPECT_TRUE(std::regex_match(log, std::regex("[0-9]+:\tウインドウです\n"))) << log;
    EXPECT_EQ(headless::DebugOutput(), "\tウインドウです\n");
}

TEST_F(LogTest, LongFormattedTextIsCutInsideItsBuffer) {
    SetAppLogTimeStamp(0);
    std::string big(3000, 'x');
    // 3000 characters exceed the format buffer: the result must still end with a new line and stay
    // within 1023 bytes.
    WriteAppLogFormat("%s", big.c_str());
    std::string log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    EXPECT_LE(log.size(), 1023u);
}

class LogFreshProcess : public FreshProcessTest {
protected:
    static void EnterTestDir() {}
};

TEST_F(LogFreshProcess, BeforeStartUpNothingIsWritten) {
    // Passes only if all three hold in the child: the write returns -1, no AppLog.txt exists and
    // the debugger copy is empty.
    EXPECT_EXIT(
        {
            EnterTestDir();
            int r = WriteAppLog("early\n");
            _exit(r == -1 && access("AppLog.txt", F_OK) != 0 && headless::DebugOutput().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LogFreshProcess, SwitchedOffTheOldLogIsNeitherTruncatedNorWritten) {
    // The old log is written only in the parent; the child switches logging off before start-up.
    if (!InChild()) {
        std::ofstream old("AppLog.txt");
        old << "old log\n";
    }
    EXPECT_EXIT(
        {
            EnterTestDir();
            EnableAppLog(0);
            ChangeWindowMode(1);
            if (StartUpLibrary() != 0) _exit(2);
            WriteAppLog("hidden\n");
            ShutDownLibrary();
            _exit(headless::DebugOutput().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Back in the parent, the file still holds only its old contents.
    EXPECT_EQ(Log(), "old log\n");
}
