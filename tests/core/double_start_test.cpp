// The double-start check across real processes sharing one lock scope: a
// second program exits with status 0 while the first runs, a program whose
// holder was killed starts normally, and of two programs started together
// exactly one goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "movra.h"
#include "support/core_fixture.h"

namespace {

// A child that starts the library in `dir`, reports on `ready` that it is
// up (one byte), then runs until its pipe `hold` closes.
pid_t StartHolder(const std::string& dir, int ready, int hold, int holdWriteEnd) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(holdWriteEnd);  // so that the parent's close is seen
        if (chdir(dir.c_str()) != 0) _exit(2);
        ChangeWindowMode(1);
        if (StartUpLibrary() != 0) _exit(3);
        char c = 'u';
        if (write(ready, &c, 1) != 1) _exit(4);
        if (read(hold, &c, 1) < 0) _exit(5);
        ShutDownLibrary();
        _exit(0);
    }
    return pid;
}

int WaitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class DoubleStartTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        scope_ = "double-start-" + std::to_string(getpid());
        setenv("MOVRA_INSTANCE_SCOPE", scope_.c_str(), 1);
        ASSERT_EQ(mkdir((dir_ + "/a").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir_ + "/b").c_str(), 0700), 0);
    }
    void TearDown() override {
        setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
        TempDirTest::TearDown();
    }
    std::string scope_;
};

}  // namespace

TEST_F(DoubleStartTest, SecondProgramExitsWithZeroWhileTheFirstRuns) {
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    pid_t first = StartHolder(dir_ + "/a", ready[1], hold[0], hold[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    int second = RunInChild([&] {
        if (chdir((dir_ + "/b").c_str()) != 0) _exit(2);
        ChangeWindowMode(1);
        StartUpLibrary();
        _exit(7);  // only reached when the check let it run
    });
    EXPECT_EQ(second, 0);
    std::string log = WithoutStamps(ReadWholeFile(dir_ + "/b/AppLog.txt"));
    EXPECT_NE(log.find("ソフトの２重起動検査... ２重起動されています、ソフトを終了します\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ウインドウクラスを登録します"), std::string::npos);
    close(hold[1]);
    EXPECT_EQ(WaitStatus(first), 0);
}

TEST_F(DoubleStartTest, LockOfAKilledProgramIsFree) {
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    pid_t first = StartHolder(dir_ + "/a", ready[1], hold[0], hold[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(first, SIGKILL);
    EXPECT_EQ(WaitStatus(first), 1000 + SIGKILL);
    int next = RunInChild([&] {
        if (chdir((dir_ + "/b").c_str()) != 0) _exit(2);
        ChangeWindowMode(1);
        if (StartUpLibrary() != 0) _exit(3);
        ShutDownLibrary();
        _exit(9);
    });
    EXPECT_EQ(next, 9);
    EXPECT_NE(ReadWholeFile(dir_ + "/b/AppLog.txt").find("２重起動はされていませんでした"), std::string::npos);
}

TEST_F(DoubleStartTest, TwoProgramsStartedTogetherLeaveOneRunning) {
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t kids[2];
    for (int i = 0; i < 2; ++i) {
        std::string dir = dir_ + (i ? "/b" : "/a");
        std::fflush(nullptr);
        kids[i] = fork();
        if (kids[i] == 0) {
            close(go[1]);
            close(done[1]);
            char c;
            if (read(go[0], &c, 1) < 0) _exit(2);  // both wait for the same start
            if (chdir(dir.c_str()) != 0) _exit(2);
            ChangeWindowMode(1);
            if (StartUpLibrary() != 0) _exit(3);
            if (read(done[0], &c, 1) < 0) _exit(4);  // keep running until told
            ShutDownLibrary();
            _exit(9);
        }
    }
    close(go[0]);
    close(go[1]);  // releases both at once
    // The one that lost the race ends by itself with status 0.
    int status = 0;
    pid_t ended = waitpid(-1, &status, 0);
    ASSERT_TRUE(ended == kids[0] || ended == kids[1]);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(done[1]);
    pid_t other = ended == kids[0] ? kids[1] : kids[0];
    EXPECT_EQ(WaitStatus(other), 9);
}
