// Helpers of the core tests: a fresh temporary working directory per test
// (the log lands there), reading files whole, and running a function in a
// child process to watch how it ends.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/music/midi_synth.h"
#include "platform/music/soundfont_loader.h"

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test runs in its own empty directory, so "AppLog.txt" is its own.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/movra-core-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        if (chdir(old_.c_str()) != 0) {}
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
    std::string Log() const { return ReadWholeFile(dir_ + "/AppLog.txt"); }
    std::string dir_, old_;
};

// Waits for the SoundFont loader that sound start-up runs, and drops what it
// made. A fork while that thread is inside the allocator leaves the child
// waiting on a lock no thread of its own will ever release (the sanitizers'
// allocator is not fork-safe), and a half-made synth would show as a leak
// when the child exits. Call before forking once the library has started.
inline void SettleLoaderThread() { platform::TakeLoadedSynth(); }

// Runs `body` in a forked child and returns its exit status (or 1000 + the
// signal that ended it).
inline int RunInChild(const std::function<void()>& body) {
    SettleLoaderThread();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 1000 + WTERMSIG(status);
}

// Death tests re-run the test binary, so the statement starts from a
// process where the library has never run.
inline void FreshProcessForDeathTests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

// A test whose death-test statements run in a re-executed copy of the
// binary: that copy works in the parent's directory, so the parent can read
// what it wrote.
class FreshProcessTest : public TempDirTest {
protected:
    static bool InChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }
    void SetUp() override {
        FreshProcessForDeathTests();
        if (InChild() && std::getenv("MOVRA_TEST_DIR")) {
            dir_ = std::getenv("MOVRA_TEST_DIR");
            ASSERT_EQ(chdir(dir_.c_str()), 0);
            return;
        }
        TempDirTest::SetUp();
        setenv("MOVRA_TEST_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (!InChild()) TempDirTest::TearDown();
    }
};

// The log without its "%d:" stamps, for comparing lines.
inline std::string WithoutStamps(const std::string& log) {
    std::string out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        size_t i = 0;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        if (i > 0 && i < line.size() && line[i] == ':') line = line.substr(i + 1);
        out += line + "\n";
    }
    return out;
}
