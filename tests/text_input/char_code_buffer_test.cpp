// The character-code ring: its capacity and order across the wrap, whole
// characters, peeks, the 255 log line, flushing and the waits, and a full
// ring that must not split a double-byte character.
#include "text_fixture.h"

namespace {

using namespace texttest;

TEST_F(TextInput, RingHolds1024BytesInOrderAcrossTheWrap) {
    // Start part-way, so the 1024 bytes run over the end of the data.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(PushCharCode(i % 200 + 32), 0) << i;
        EXPECT_EQ(PushCharCode('x'), -1);
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(TakeCharCodeByte(1), i % 200 + 32) << i;
        EXPECT_EQ(TakeCharCodeByte(1), 0);
        for (int i = 0; i < 700; ++i) PushCharCode('a'), TakeCharCodeByte(1);
    }
}

TEST_F(TextInput, WholeCharactersPeeksAndControlCodes) {
    struct Case {
        std::string pushed;
        int consume;
        int length;         // of the first take
        std::string taken;  // its bytes (o[0], o[1])
        std::string left;   // what stays in the ring afterwards
    };
    const Case cases[] = {
        {"", 1, 0, std::string("\0\0", 2), ""},
        {"\x82", 1, 0, std::string("\x82\0", 2), "\x82"},  // the trail is still to come
        {"\x82\xA0z", 1, 2, "\x82\xA0", "z"},
        {"\x82\xA0z", 0, 2, "\x82\xA0", "\x82\xA0z"},
        {"\x10\x82", 1, 1, std::string("\x10\0", 2), "\x82"},  // a key control code is one byte
        {"\x1D\x41", 0, 1, std::string("\x1D\0", 2), "\x1D\x41"},
        {"a", 1, 1, std::string("a\0", 2), ""},
    };
    for (const Case& c : cases) {
        FlushCharCodeBuffer();
        for (char b : c.pushed) PushCharCode(static_cast<unsigned char>(b));
        char out[2] = {'?', '?'};
        EXPECT_EQ(TakeCharCodeChar(out, c.consume), c.length) << c.pushed;
        EXPECT_EQ(std::string(out, 2), c.taken) << c.pushed;
        EXPECT_EQ(Drain(), c.left) << c.pushed;
    }
    // After the waiting lead byte, its trail completes the character.
    PushCharCode(0x82);
    char out[2];
    EXPECT_EQ(TakeCharCodeChar(out, 1), 0);
    PushCharCode(0xA0);
    EXPECT_EQ(TakeCharCodeChar(out, 1), 2);
    EXPECT_EQ(TakeCharCodeChar(nullptr, 1), 0);
    EXPECT_EQ(IsKeyControlCode(16) + IsKeyControlCode(28) + IsKeyControlCode(29) + IsKeyControlCode(30) +
                  IsKeyControlCode(31),
              5);
    for (int b : {0, 8, 13, 15, 17, 27, 32, 0x81}) EXPECT_EQ(IsKeyControlCode(b), 0) << b;
}

TEST_F(TextInput, Byte255IsLoggedOnEveryByteTakeOnly) {
    for (int i = 0; i < 3; ++i) PushCharCode(255);
    char out[2];
    EXPECT_EQ(TakeCharCodeChar(out, 1), 1);
    const size_t before = Count(Log(), "おいおいおい");
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(TakeCharCodeByte(0), 255);  // a peek logs too
    EXPECT_EQ(TakeCharCodeByte(1), 255);
    EXPECT_EQ(TakeCharCodeByte(1), 255);
    EXPECT_EQ(TakeCharCodeByte(1), 0);
    EXPECT_EQ(Count(Log(), "おいおいおい\n"), 3u);
}

// A lead byte needs a place for its trail: in a ring with one place left the
// pair is dropped whole, and the next character is not spoiled by a trail.
TEST_F(TextInput, FullRingDropsADoubleByteCharacterWhole) {
    for (int free : {1, 2, 3}) {
        FlushCharCodeBuffer();
        for (int i = 0; i < 1024 - free; ++i) PushCharCode('.');
        const bool fits = free >= 2;
        EXPECT_EQ(PushCharCode(0x83), fits ? 0 : -1) << free;
        EXPECT_EQ(PushCharCode(0x81), fits ? 0 : -1) << free;
        std::string all = Drain();
        ASSERT_EQ(all.size(), size_t(1024 - free + (fits ? 2 : 0))) << free;
        if (fits) {
            EXPECT_EQ(all.substr(all.size() - 2), "\x83\x81");
        }
        // Room again: the next character arrives whole.
        PushCharCode(0x82), PushCharCode(0xA0);
        char out[2];
        EXPECT_EQ(TakeCharCodeChar(out, 1), 2);
        EXPECT_EQ(std::string(out, 2), "\x82\xA0") << free;
    }
}

TEST_F(TextInput, FlushPumpsAfterEachByteAndEmptiesTheRing) {
    PushCharCode('x');
    hl::Type("abc");  // still posted, not yet pushed
    FlushCharCodeBuffer();
    EXPECT_EQ(TakeCharCodeByte(0), 0);
    PumpMessages();
    EXPECT_EQ(Drain(), "");
    // An empty ring: nothing is pumped, so what is posted stays posted.
    hl::Type("d");
    FlushCharCodeBuffer();
    PumpMessages();
    EXPECT_EQ(Drain(), "d");
}

TEST_F(TextInput, WaitsReturnWhatIsTypedAndZeroAtTheEnd) {
    hl::ScheduleAfter(5, [] { hl::Type("\x82\xA0q"); });
    char out[2];
    EXPECT_EQ(WaitCharCodeChar(out, 1), 2);
    EXPECT_EQ(std::string(out, 2), "\x82\xA0");
    EXPECT_EQ(WaitCharCodeByte(1), 'q');
    // The program ends while nothing was typed: 0, whatever the flag.
    hl::PressCloseButton();
    EXPECT_EQ(WaitCharCodeByte(1), 0);
    EXPECT_EQ(WaitCharCodeChar(out, 7), 0);
}

}  // namespace
