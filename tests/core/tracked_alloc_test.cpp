// The tracked allocator: the block line's exact text, source names cut to
// their last 15 characters, totals, the dump, damaged headers and sizes
// that cannot be tracked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "movra.h"
#include "support/core_fixture.h"

// Each test starts the library in window mode with log time stamps off, so the log text can be
// compared exactly. TearDown resets the tracing settings and turns stamps back on.
class TrackedAllocTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ChangeWindowMode(1);
        ASSERT_EQ(StartUpLibrary(), 0);
        SetAppLogTimeStamp(0);
        ResetAppLog();
    }
    void TearDown() override {
        SetTrackedAllocTraceSize(0);
        SetTrackedAllocCheckAll(0);
        SetAppLogTimeStamp(1);
        ShutDownLibrary();
        TempDirTest::TearDown();
    }
};

TEST_F(TrackedAllocTest, BlockLinesShowTextAndHexOfTheFirstBytes) {
    char* p = static_cast<char*>(TrackedAlloc(3, "game.cpp", 12));
    ASSERT_NE(p, nullptr);
    p[0] = 'a', p[1] = 'b', p[2] = 0;
    // A size-0 block counts in "Alloc num" but adds nothing to the total, which stays 3.
    void* empty = TrackedAlloc(0, "a_very_long_source_file_name.cpp", 34);  // size 0 is traced by default
    int first = 0;
    {
        // The block header sits 64 bytes before the pointer handed out. Its number gives the first
        // block's ID, and the next allocation is expected to get that ID plus one.
        auto* h = reinterpret_cast<const MemoryBlockHeader*>(p - 64);
        first = h->number;
    }
    ResetAppLog();
    DumpTrackedAllocs();
    // The dump lists the newer block first. The 32-character name is kept as its last 15
    // characters, "e_file_name.cpp". The kb figure has three decimals, so 3 gives 0.003. The data
    // field shows the bytes as text, with '.' for the zero byte, followed by their hex.
    std::string expected =
        "\nAlloc memory dump\n"
        "\tsize:0(0.000kb)  file:e_file_name.cpp  line:34  ID:" +
        std::to_string(first + 1) +
        "  data:<> ]\n"
        "\tsize:3(0.003kb)  file:game.cpp  line:12  ID:" +
        std::to_string(first) +
        "  data:<ab.> [61 62 00]\n"
        "\tTotal size:3(0.003kb)  Alloc num:2\n\n";
    EXPECT_EQ(Log(), expected);
    TrackedFree(empty);
    TrackedFree(p);
    EXPECT_EQ(GetTrackedAllocCount(), 0);
    EXPECT_EQ(GetTrackedAllocTotalSize(), 0);
    ResetAppLog();
    DumpTrackedAllocs();
    EXPECT_EQ(Log(), "\nAlloc memory dump\n\tTotal size:0(0.000kb)  Alloc num:0\n\n");
}

TEST_F(TrackedAllocTest, ReallocAndCallocKeepTheChainAndTotals) {
    // With -1, the allocations below are written to the log as they happen, which the finds on the
    // log depend on.
    SetTrackedAllocTraceSize(-1);
    char* a = static_cast<char*>(TrackedCalloc(20, "x.cpp", 1));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a[i], 0);
    char* b = static_cast<char*>(TrackedAlloc(5, "y.cpp", 2));
    a = static_cast<char*>(TrackedRealloc(a, 4000, "x.cpp", 3));
    ASSERT_NE(a, nullptr);
    // The realloc replaces the 20-byte size with 4000, so the total is 4000 + 5. The count stays 2
    // because the block is resized, not added.
    EXPECT_EQ(GetTrackedAllocTotalSize(), 4005);
    EXPECT_EQ(GetTrackedAllocCount(), 2);
    EXPECT_EQ(CheckTrackedAllocs(), 0);
    std::string log = Log();
    EXPECT_NE(log.find("mem alloc  \tsize:20(0.020kb)  file:x.cpp  line:1"), std::string::npos) << log;
    EXPECT_NE(log.find("mem realloc  \tsize:4000(3.906kb)  file:x.cpp  line:3"), std::string::npos) << log;
    TrackedFree(b);
    TrackedFree(a);
    EXPECT_NE(Log().find("mem free  \tsize:4000"), std::string::npos);
    EXPECT_EQ(GetTrackedAllocCount(), 0);
}

TEST_F(TrackedAllocTest, DamagedHeaderIsFoundAndLogged) {
    void* a = TrackedAlloc(8, "a.cpp", 1);
    void* b = TrackedAlloc(8, "b.cpp", 2);
    auto* bytes = static_cast<unsigned char*>(b);
    // Each offset lands inside the 64-byte header. The byte is flipped and then restored, so the
    // final check finds every header intact again.
    for (int offset : {-1, -30, -64}) {  // the copy, a link, the file name
        unsigned char saved = bytes[offset];
        bytes[offset] ^= 0x5A;
        ResetAppLog();
        EXPECT_EQ(CheckTrackedAllocs(), -1) << offset;
        // rfind with position 0 tests that the log begins with the damage line.
        EXPECT_EQ(Log().rfind("以下のメモリ確保情報が破損しました\tsize:8", 0), 0u) << offset;
        bytes[offset] = saved;
    }
    EXPECT_EQ(CheckTrackedAllocs(), 0);
    TrackedFree(b);
    TrackedFree(a);
}

TEST_F(TrackedAllocTest, SizesThatCannotBeTrackedGiveNull) {
    // SIZE_MAX - 10 plus a 64-byte header would wrap around size_t. INT32_MAX is refused as well.
    EXPECT_EQ(TrackedAlloc(SIZE_MAX - 10, "big.cpp", 1), nullptr);
    EXPECT_EQ(TrackedAlloc(size_t(INT32_MAX), "big.cpp", 2), nullptr);
    void* a = TrackedAlloc(4, "a.cpp", 3);
    EXPECT_EQ(TrackedRealloc(a, SIZE_MAX, "a.cpp", 4), nullptr);
    // A refused realloc keeps the old block and its tracking, so it still has to be freed.
    EXPECT_EQ(GetTrackedAllocCount(), 1);  // the old block stays valid
    TrackedFree(a);
    // Freeing null is accepted and changes no count.
    TrackedFree(nullptr);
    EXPECT_EQ(GetTrackedAllocCount(), 0);
}
