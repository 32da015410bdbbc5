// The generator behind the card table: the committed table must be what the
// data file makes today, and rows that break a rule are refused by name.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game/card_table.h"

namespace {

const char* kPython = "/usr/bin/python3";

// Each command built from this path single-quotes it, so a source directory containing spaces
// still works.
std::string Generator() { return std::string(MOVRA_SOURCE_DIR) + "/tools/make_card_table.py"; }

// status is the child's exit code, or -1 when popen failed or the child did not exit normally;
// output holds stdout and stderr together.
struct CommandResult {
    int status;
    std::string output;
};

CommandResult RunCommand(const std::string& command) {
    CommandResult r{-1, ""};
    // Appending 2>&1 makes the shell send stderr into the same pipe, so refusal messages written
    // to stderr can be searched in output.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    // pclose gives a wait status rather than an exit code, so it is unpacked here; a child killed
    // by a signal reports -1.
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Gives each test its own fresh directory under /tmp, or skips the test when the interpreter
// cannot be run.
class Generated : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no " << kPython;
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/card_table_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // dir_ stays empty when SetUp skipped or mkdtemp failed, so nothing is removed in those
        // cases.
        if (!dir_.empty()) RunCommand("rm -rf '" + dir_ + "'");
    }
    std::string dir_;
};

TEST_F(Generated, CompiledTableIsUpToDateWithDataFile) {
    std::string out = dir_ + "/table.bin";
    CommandResult r = RunCommand(std::string(kPython) + " '" + Generator() + "' --binary '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream f(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The size must match before the memcmp, so that memcmp never reads past the end of bytes.
    ASSERT_EQ(bytes.size(), sizeof CardTable);
    EXPECT_TRUE(memcmp(bytes.data(), CardTable, sizeof CardTable) == 0)
        << "game/card_table_data.cpp is out of date: run tools/make_card_table.py";
    // --check is a second, separate run of the same script; it must also exit with 0.
    CommandResult check = RunCommand(std::string(kPython) + " '" + Generator() + "' --check");
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(Generated, RefusesRowsThatBreakARule) {
    // Each case is the whole data file: the good first rows, then the row at fault.
    const std::string head = u8"0\tmain\tあじさい\tあじさい\n";
    struct Case {
        const char* rows;
        const char* rule;  // words the refusal must contain
        int line;
    } cases[] = {
        {u8"1\tmain\t猫\tneko\n", u8"not kana", 2},
        {u8"1\tmain\tみかん\tみかん\n", u8"ん", 2},
        {u8"1\tmain\tパン\tぱーん\n", u8"ん", 2},
        {u8"1\tmain\tヲタ\tをた\n", u8"44 plain kana", 2},
        {u8"1\tmain\t\xF0\x9F\x90\x88\tねこ\n", u8"Shift-JIS", 2},
        {u8"1\tmain\tあああああああああああああああああああああああああああああああああああああああああああああああああ"
         u8"あああああああああああああああ\tああ\n",
         u8"bytes", 2},
        {u8"1\tmain\tイカ\tいか\n1\tmain\tするめ\tするめ\n1\tmain\tたこ\tたこ\n1\tmain\tかに\tかに\n1\tmain\tえび\tえび"
         u8"\n"
         u8"1\tmain\tかさ\tかさ\n",
         u8"must stay げそ", 7},
        {u8"1\tmain\tたこ\tたこ\n", u8"must stay イカ", 2},
        {u8"1\tmain\tイカ\tいか\n1\talias\tカラマリ\tからまり\n", u8"alias on a card", 3},
        {u8"1\tmain\tイカ\tいか\n2\tmain\tイカ\tいか\n", u8"already used", 3},
        {u8"1\tmain\tイカ\n", u8"4 tab-separated", 2},
    };
    // Every case overwrites the same names.tsv, so no row from an earlier case remains.
    for (const Case& k : cases) {
        std::string path = dir_ + "/names.tsv";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // generator reads the file.
        std::ofstream(path) << head << k.rows;
        CommandResult r = RunCommand(std::string(kPython) + " '" + Generator() + "' --source '" + path +
                                     "' --binary '" + dir_ + "/out.bin'");
        EXPECT_NE(r.status, 0) << k.rows;
        EXPECT_NE(r.output.find(k.rule), std::string::npos) << r.output;
        // The refusal must name the file and the line as "names.tsv:N:", not only the rule.
        EXPECT_NE(r.output.find("names.tsv:" + std::to_string(k.line) + ":"), std::string::npos) << r.output;
    }
}

}  // namespace
