// Key-string inputs: typed bytes through the window procedure edit the
// active input as the rules say (a table of text, keys, maximum and filters
// against the text, cursor and state), and the table, handles, setters and
// getters around it.
#include <climits>

#include "platform/window/keyboard.h"
#include "platform/window/window_constants.h"
#include "text_fixture.h"

namespace {

using namespace texttest;

// Tests key-string inputs by creating one, setting its starting text, activating it, typing bytes
// through the window procedure and then reading back its text, length, cursor and state. A table
// covers the editing rules, and further tests show that arrow and delete keys arrive as the same
// control bytes, that bytes after enter wait in the ring, that the IME follows whether any input
// exists, how handles are checked against a table of twenty, and how the maxima, setters and
// number getter behave. The constants are the control bytes typed as WM_CHAR for backspace,
// delete, right and left.
constexpr char BS = 8, DEL = 16, RIGHT = 28, LEFT = 29;

// Joins control bytes into a string so they can be added to typed text, as in Keys({LEFT}) + "b".
std::string Keys(std::initializer_list<char> keys) { return std::string(keys); }

TEST_F(TextInput, TypedBytesEditTheActiveInput) {
    // The four ints go to CreateKeyStringInput in this order; the state is 0 while editing, 1
    // after enter and 2 after a cancelling esc, as the cases show.
    struct Case {
        const char* name;
        int maximum, cancel, single, digits;
        std::string start;  // set before typing (cursor at its end)
        std::string typed;
        std::string text;
        int cursor, state;
    };
    // "あ" 82 A0, "メ" 83 81, "１" 82 50.
    const Case cases[] = {
        {"plain", 10, 0, 0, 0, "",
         "ab\x82\xA0"
         "c",
         "ab\x82\xA0"
         "c",
         5, 0},
        {"full, double-byte replaces two", 4, 0, 0, 0, "abcd", "\x82\xA0", "ab\x82\xA0", 4, 0},
        {"full at the start drops", 4, 0, 0, 0, "abcd", Keys({LEFT, LEFT, LEFT, LEFT}) + "x", "abcd", 0, 0},
        {"maximum 1 never takes a pair", 1, 0, 0, 0, "a", "\x82\xA0", "", 0, 0},
        {"maximum 0 takes nothing", 0, 0, 0, 0, "", "ab", "", 0, 0},
        {"single-byte only", 10, 0, 1, 0, "",
         "a\x82\xA0"
         "b",
         "ab", 2, 0},
        {"digits, a sign at the start", 10, 0, 0, 1, "", "-5-a6", "-56", 3, 0},
        {"digits, a double-byte digit at 0 only", 10, 0, 0, 1, "",
         "\x82\x50"
         "1\x82\x50",
         "\x82\x50"
         "1",
         3, 0},
        {"backspace takes both bytes", 10, 0, 0, 0, "a\x82\xA0", Keys({BS}), "a", 1, 0},
        {"left over both bytes", 10, 0, 0, 0, "a\x82\xA0", Keys({LEFT}) + "b", "ab\x82\xA0", 2, 0},
        // 83 81 61: the byte two back from the end (81) is a lead byte.
        {"backspace after a trail that looks like a lead", 10, 0, 0, 0,
         "\x83\x81"
         "a",
         Keys({BS}), "\x83\x81", 2, 0},
        {"left after a trail that looks like a lead", 10, 0, 0, 0,
         "\x83\x81"
         "a",
         Keys({LEFT, LEFT}),
         "\x83\x81"
         "a",
         0, 0},
        {"delete and right", 10, 0, 0, 0,
         "\x82\xA0"
         "bc",
         Keys({LEFT, LEFT, LEFT, DEL, RIGHT}), "bc", 1, 0},
        {"delete at the end", 10, 0, 0, 0, "ab", Keys({DEL, RIGHT}), "ab", 2, 0},
        {"a final lone lead byte is one byte", 10, 0, 0, 0, "a\x83", Keys({LEFT, RIGHT, LEFT, DEL}), "a", 1, 0},
        {"tab, up and down do nothing", 10, 0, 0, 0, "ab", "\t\x1E\x1F", "ab", 2, 0},
        {"other controls are characters", 10, 0, 0, 0, "", "\x01\x1A", "\x01\x1A", 2, 0},
        {"enter ends", 10, 0, 0, 0, "", "ab\rcd", "ab", 2, 1},
        {"esc without cancelling", 10, 0, 0, 0, "",
         "a\x1B"
         "b",
         "ab", 2, 0},
        {"esc cancels", 10, 1, 0, 0, "",
         "a\x1B"
         "b",
         "a", 1, 2},
    };
    // Each case gets a fresh input and removes it at the end, so twenty cases never meet the
    // table's limit of twenty.
    for (const Case& c : cases) {
        const int h = CreateKeyStringInput(c.maximum, c.cancel, c.single, c.digits);
        ASSERT_NE(h, -1) << c.name;
        ASSERT_EQ(SetKeyStringInputString(c.start.c_str(), h), 0) << c.name;
        ASSERT_EQ(ActivateKeyStringInput(h), 0);
        Type(c.typed);
        // Zeroed and larger than any expected text (at most five bytes here).
        char text[16] = {};
        GetKeyStringInputString(text, h);
        EXPECT_EQ(std::string(text), c.text) << c.name;
        // The record's length counts bytes, so a double-byte character adds two.
        EXPECT_EQ(Record(h).length, int(c.text.size())) << c.name;
        EXPECT_EQ(Record(h).cursor, c.cursor) << c.name;
        EXPECT_EQ(GetKeyStringInputState(h), c.state) << c.name;
        RemoveKeyStringInput(h);
    }
}

TEST_F(TextInput, ArrowAndDeleteKeysArriveAsKeyControlCodes) {
    const int h = CreateKeyStringInput(10, 0, 0, 0);
    ActivateKeyStringInput(h);
    Type("abc");
    // From "abc" with the cursor at 3: left twice gives 1, delete removes "b" to leave "ac", right
    // gives 2, and "x" then makes "acx" with the cursor at 3.
    for (int vk : {platform::VK_LEFT, platform::VK_LEFT, platform::VK_DELETE, platform::VK_RIGHT}) hl::PressKey(vk);
    PumpMessages();
    Type("x");
    char text[16];
    GetKeyStringInputString(text, h);
    EXPECT_EQ(std::string(text), "acx");
    EXPECT_EQ(Record(h).cursor, 3);
}

// Pumping carries the key messages into the input before "x" is typed.
TEST_F(TextInput, BytesAfterEnterWaitAndCreateFlushesWithoutActivating) {
    const int a = CreateKeyStringInput(10, 0, 0, 0);
    ActivateKeyStringInput(a);
    // Enter ends the input after "ab", so "cd" stays unread in the ring.
    Type("ab\rcd");
    EXPECT_EQ(GetKeyStringInputState(a), 1);
    EXPECT_EQ(DrawKeyStringInput(0, 0, a), -1);  // an ended input is not drawn
    // Taking with 0 only looks at the byte, since "c" is still there to be read after
    // reactivation; Drain takes with 1.
    EXPECT_EQ(TakeCharCodeByte(0), 'c');
    // Activated again, the input goes on with what waited.
    ActivateKeyStringInput(a);
    // This pump lets the reactivated input read the waiting "cd".
    PumpMessages();
    char text[16];
    GetKeyStringInputString(text, a);
    EXPECT_EQ(std::string(text), "abcd");
    // A new input empties the ring and is not active: typing goes to `a`.
    PushCharCode('z');
    const int b = CreateKeyStringInput(10, 0, 0, 0);
    // The 'z' pushed before creation is gone, so the ring is empty.
    EXPECT_EQ(TakeCharCodeByte(0), 0);
    Type("e");
    GetKeyStringInputString(text, b);
    EXPECT_EQ(std::string(text), "");
    GetKeyStringInputString(text, a);
    EXPECT_EQ(std::string(text), "abcde");
}

TEST_F(TextInput, TheImeIsOnWhileAnyInputExists) {
    EXPECT_FALSE(platform::IsImeEnabled());
    const int a = CreateKeyStringInput(4, 0, 0, 0), b = CreateKeyStringInput(4, 0, 0, 0);
    EXPECT_TRUE(platform::IsImeEnabled());
    ActivateKeyStringInput(b);
    RemoveKeyStringInput(b);
    // Removing the active input leaves none active, which is why the update returns 0 and not -1.
    EXPECT_EQ(UpdateActiveKeyStringInput(), 0);  // none active any more
    EXPECT_TRUE(platform::IsImeEnabled());
    RemoveKeyStringInput(a);
    EXPECT_FALSE(platform::IsImeEnabled());
    CreateKeyStringInput(4, 0, 0, 0);
    RemoveAllKeyStringInputs();
    EXPECT_FALSE(platform::IsImeEnabled());
}

TEST_F(TextInput, HandlesAreCheckedAndTheTableHoldsTwenty) {
    int handles[20];
    for (int& h : handles) ASSERT_GE(h = CreateKeyStringInput(2, 0, 0, 0), 0);
    EXPECT_EQ(CreateKeyStringInput(2, 0, 0, 0), -1);
    // A handle carries 10 from bit 27 up and its slot in the low 16 bits, which Record uses.
    EXPECT_EQ(handles[3] >> 27, 10);
    const int stale = handles[3];
    RemoveKeyStringInput(stale);
    const int again = CreateKeyStringInput(2, 0, 0, 0);
    // The freed slot is reused, so only the removed handle's other bits tell the two apart.
    EXPECT_EQ(again & 0xFFFF, stale & 0xFFFF);
    // These are a removed handle, -1, a slot past the table and a handle whose tag bits read 9;
    // each call must refuse them with -1.
    for (int bad : {stale, -1, again + 20, (again & ~0x78000000) | (9 << 27)}) {
        char buffer[8];
        EXPECT_EQ(RemoveKeyStringInput(bad), -1) << bad;
        EXPECT_EQ(ActivateKeyStringInput(bad), -1);
        EXPECT_EQ(GetKeyStringInputState(bad), -1);
        EXPECT_EQ(DrawKeyStringInput(0, 0, bad), -1);
        EXPECT_EQ(SetKeyStringInputString("a", bad), -1);
        EXPECT_EQ(SetKeyStringInputNumber(1, bad), -1);
        EXPECT_EQ(GetKeyStringInputString(buffer, bad), -1);
        EXPECT_EQ(GetKeyStringInputNumber(bad), -1);
    }
    // An active handle gone stale.
    ActivateKeyStringInput(again);
    // A removed handle is written into the active field so the update sees a stale active handle;
    // it is set back to -1 afterwards.
    movra::input::TextInput().activeInput = stale;
    EXPECT_EQ(UpdateActiveKeyStringInput(), -1);
    movra::input::TextInput().activeInput = -1;
}

TEST_F(TextInput, MaximaSettersAndNumbers) {
    // No buffer of maximum + 1 bytes exists for these.
    for (int bad : {-1, INT_MIN, INT_MAX}) EXPECT_EQ(CreateKeyStringInput(bad, 0, 0, 0), -1) << bad;
    const int h = CreateKeyStringInput(4, 0, 0, 0);
    EXPECT_EQ(SetKeyStringInputString("abcd", h), 0);
    EXPECT_EQ(Record(h).cursor, 4);
    // Five bytes exceed the maximum of 4, and neither this nor the null text changes what is
    // stored.
    EXPECT_EQ(SetKeyStringInputString("abcde", h), -1);
    EXPECT_EQ(SetKeyStringInputString(nullptr, h), -1);
    EXPECT_EQ(Record(h).length, 4);
    EXPECT_EQ(SetKeyStringInputNumber(-123, h), 0);
    EXPECT_EQ(GetKeyStringInputNumber(h), -123);
    // "-123" fits in four bytes but "-1234" needs five.
    EXPECT_EQ(SetKeyStringInputNumber(-1234, h), -1);
    // A maximum of 20 holds "-99999999999", which is twelve bytes.
    const int wide = CreateKeyStringInput(20, 0, 0, 0);
    struct {
        const char* text;
        int value;
    } numbers[] = {{"  -42x", -42},
                   {"", 0},
                   {"x1", 0},
                   {"+7", 7},
                   {"99999999999", INT_MAX},
                   {"-2147483648", INT_MIN},
                   {"-99999999999", INT_MIN},
                   {"\t12", 12}};
    // Leading blanks are skipped, a sign is accepted and parsing stops at the first other byte; no
    // digits give 0, and values outside the int range clamp to INT_MAX or INT_MIN.
    for (const auto& n : numbers) {
        SetKeyStringInputString(n.text, wide);
        EXPECT_EQ(GetKeyStringInputNumber(wide), n.value) << n.text;
    }
}

}  // namespace
