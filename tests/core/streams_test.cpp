// Memory streams: reads up to and past the end, partial elements, seeks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "movra.h"

TEST(MemoryStream, ReadsWholeElementsThenPartialThenEof) {
    unsigned char data[10];
    for (int i = 0; i < 10; ++i) data[i] = (unsigned char)(i + 1);
    MemoryStream* s = OpenMemoryStream(data, 10);
    ASSERT_NE(s, nullptr);
    unsigned char buf[12];
    // The count is of whole elements: 10 bytes hold two 4-byte elements, so the position stops at
    // 8 rather than taking part of a third.
    EXPECT_EQ(ReadMemoryStream(buf, 4, 3, s), 2u);  // 8 of 10 bytes
    EXPECT_EQ(TellMemoryStream(s), 8);
    EXPECT_EQ(EofMemoryStream(s), 0);
    std::memset(buf, 0xEE, sizeof buf);
    // A read that finds at least one byte still counts one element, zero-fills the rest of it and
    // moves the position to 10 without setting the end flag.
    EXPECT_EQ(ReadMemoryStream(buf, 4, 1, s), 1u);  // 2 bytes left: still one element
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(buf[1], 10);
    EXPECT_EQ(buf[2], 0);  // the rest of the element is zeroed
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(EofMemoryStream(s), 0);
    // Only a read that gets no bytes at all sets the end flag, and a seek clears it again.
    EXPECT_EQ(ReadMemoryStream(buf, 1, 1, s), 0u);
    EXPECT_EQ(EofMemoryStream(s), 1);
    SeekMemoryStream(s, 0, 0);
    EXPECT_EQ(EofMemoryStream(s), 0);
    CloseMemoryStream(s);
}

TEST(MemoryStream, SeeksClampToTheBlock) {
    unsigned char data[10] = {};
    MemoryStream* s = OpenMemoryStream(data, 10);
    struct {
        long offset;
        int origin;
        long expected;
    } cases[] = {
        {-5, 0, 0}, {20, 0, 10},       {10, 2, 10},       {-3, 2, 7},       {-100, 1, 0},
        {4, 7, 4},  {LONG_MAX, 1, 10}, {LONG_MAX, 2, 10}, {LONG_MIN, 1, 0},
    };
    // The cases run in order on one stream, so each current-relative seek starts from the previous
    // result. For example, -100 from position 7 clamps to 0. LONG_MAX and LONG_MIN from the
    // current position must also land on the clamp, at 10 and 0.
    for (auto& c : cases) {
        SeekMemoryStream(s, c.offset, c.origin);
        EXPECT_EQ(TellMemoryStream(s), c.expected) << c.offset << "," << c.origin;
    }
    CloseMemoryStream(s);
}

// The check runs at compile time, so the test body is empty.
TEST(SharedTypes, ColorFormatIs28Bytes) { static_assert(sizeof(ColorFormat) == 28, "layout"); }
