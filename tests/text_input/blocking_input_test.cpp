// Blocking text and number input on the headless host with typing injected
// on the virtual clock: the values asked again, cancelled and cut short by
// the end of the program, the frames on the front buffer, and the settings
// and the screen put back afterwards.
#include <climits>
#include <cstring>

#include "text_fixture.h"

namespace {

using namespace texttest;

constexpr uint32_t kGround = 0x000080, kText = 0x00FF00, kCursor = 0xFF00FF;

// Types each piece 10 ms after the one before.
void TypeLater(std::vector<std::string> pieces, uint32_t after = 10) {
    if (pieces.empty()) return;
    hl::ScheduleAfter(after, [pieces]() mutable {
        const std::string first = pieces.front();
        pieces.erase(pieces.begin());
        hl::Type(first.c_str());
        TypeLater(pieces);
    });
}

TEST_F(TextInput, NumberOutOfRangeIsAskedAgain) {
    TypeLater({"200", "\r", "50", "\r"});
    EXPECT_EQ(ReadNumberBlocking(100, 100, 100, -5, 1), 50);
    TypeLater({"-", "7\r", "-5\r"});  // "-7" is below the minimum
    EXPECT_EQ(ReadNumberBlocking(100, 100, 100, -5, 1), -5);
    TypeLater({"12\x1B"});
    EXPECT_EQ(ReadNumberBlocking(100, 100, 100, -5, 1), 101);
    // At most three bytes: the 4 typed into "123" replaces the 3.
    TypeLater({"1234\r"});
    EXPECT_EQ(ReadNumberBlocking(100, 100, 999, -5, 1), 124);
    // The neighbours of the int limits wrap in 32 bits.
    TypeLater({"\x1B"});
    EXPECT_EQ(ReadNumberBlocking(0, 0, INT_MAX, INT_MIN, 1), INT_MIN);
}

TEST_F(TextInput, TextIsCopiedOnEnterOnly) {
    char buffer[16] = "old";
    TypeLater({"ab\x82\xA0", "\r"});
    EXPECT_EQ(ReadTextBlocking(10, 10, 8, buffer, 1), 1);
    EXPECT_EQ(std::string(buffer), "ab\x82\xA0");
    std::strcpy(buffer, "old");
    TypeLater({"xy\x1B"});
    EXPECT_EQ(ReadTextBlocking(10, 10, 8, buffer, 1), 2);
    EXPECT_EQ(std::string(buffer), "old");
    TypeLater(
        {"a\x82\xA0"
         "b\r"});
    EXPECT_EQ(ReadSingleByteTextBlocking(10, 10, 8, buffer, 0), 1);
    EXPECT_EQ(std::string(buffer), "ab");
    EXPECT_EQ(ReadKeyStringBlocking(10, 10, -1, buffer, 0, 0, 0), -1);
    EXPECT_EQ(std::string(buffer), "ab");
}

// A picture that cannot be made (the draw area is empty, so the saved
// screen has no size) ends the call at once with -1: the buffer stays, no
// input is left behind, and every setting is put back, so the next call
// works.
TEST_F(TextInput, AGraphThatCannotBeMadeCleansUp) {
    ChangeDrawScreen(-2);
    ChangeDrawArea(100, 50, 100, 200);
    int empty[4];
    GetDrawAreaRect(empty);
    char buffer[16] = "old";
    TypeLater({"no\r"});
    EXPECT_EQ(ReadTextBlocking(10, 10, 8, buffer, 1), -1);
    EXPECT_EQ(std::string(buffer), "old");
    EXPECT_EQ(movra::input::TextInput().activeInput, -1);
    EXPECT_EQ(movra::input::TextInput().ime.enabled, 0);
    EXPECT_EQ(movra::input::TextInput().inputTable.liveCount, 0);
    EXPECT_EQ(GetDrawScreenHandle(), -2);
    int area[4];
    GetDrawAreaRect(area);
    EXPECT_EQ(std::vector<int>(area, area + 4), std::vector<int>(empty, empty + 4));
    EXPECT_TRUE(LogHas("キー入力の作業用グラフィックが作成できませんでした"));
    ChangeDrawArea(0, 0, 640, 480);
    hl::AdvanceClock(100);  // the typing above goes by unread
    PumpMessages();
    TypeLater({"ok\r"});
    EXPECT_EQ(ReadTextBlocking(10, 10, 8, buffer, 1), 1);
    EXPECT_EQ(std::string(buffer), "ok");
}

TEST_F(TextInput, TheEndOfTheProgramEndsTheWait) {
    hl::ScheduleAfter(10, [] { hl::PressCloseButton(); });
    EXPECT_EQ(ReadNumberBlocking(0, 0, 100, -5, 1), -6);
}

// Frames go to the front buffer at the place asked, through a draw area
// that does not start at (0, 0); afterwards the screen and every setting
// are as they were.
TEST_F(TextInput, FramesAndCleanUp) {
    SetInputDrawColors(Screen(kText), Screen(kCursor), -1, -1, -1, -1, -1);
    ChangeDrawScreen(-4);
    ChangeDrawArea(0, 0, 640, 480);
    DrawBoxShape(0, 0, 640, 480, Screen(kGround), 1);
    ChangeDrawScreen(-2);
    ChangeDrawArea(20, 30, 600, 400);
    ChangeTransparentColor(10, 20, 30);
    const int fs = QueryDefaultFontSize();
    const int w = MeasureStringDefaultFont("42", 2, 0);
    int seen = 0;
    TypeLater({"42"});
    hl::ScheduleAfter(30, [&] {
        // The frame as the loop shows it: the field at (200, 150).
        ExpectRects({{200 + w, 150, 202 + w, 150 + fs, kCursor}}, kGround, {kText, 0, 0xFFFF14}, -4);
        ++seen;
        hl::Type("\r");
    });
    EXPECT_EQ(ReadNumberBlocking(200, 150, 100, -5, 0), 42);
    EXPECT_EQ(seen, 1);
    // The screen shows again what was there.
    ExpectRects({}, kGround, {}, -4);
    EXPECT_EQ(GetDrawScreenHandle(), -2);
    int area[4], r, g, b;
    GetDrawAreaRect(area);
    EXPECT_EQ(std::vector<int>(area, area + 4), (std::vector<int>{20, 30, 600, 400}));
    GetTransparentColor(&r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(movra::input::TextInput().ime.enabled, 0);
    EXPECT_EQ(movra::input::TextInput().activeInput, -1);
}

}  // namespace

namespace {

using namespace texttest;

// The host's input method composes into the field (drawn at its cursor
// over the front buffer) and its commit comes back in Shift-JIS.
TEST_F(TextInput, CompositionShowsAndItsCommitIsReturned) {
    ChangeDrawScreen(-4);
    DrawBoxShape(0, 0, 640, 480, Screen(kGround), 1);
    const int fs = QueryDefaultFontSize();
    int shown = 0;
    hl::ScheduleAfter(10, [] { hl::EditText(u8"かん", 1, 1); });
    hl::ScheduleAfter(30, [&] {
        const movra::input::ImeInputState& ime = movra::input::TextInput().ime;
        EXPECT_EQ(ime.composing, 1);
        EXPECT_EQ(std::string(ime.text), "\x82\xA9\x82\xF1");
        // The segment is the second character: the current clause, red over
        // yellow, the cursor at its start; the two clauses underlined.
        const int w1 = MeasureStringDefaultFont("\x82\xA9", 2, 0);
        const int w = MeasureStringDefaultFont("\x82\xA9\x82\xF1", 4, 0);
        const int cx = 100 + w1;
        ExpectRects({{100, 50, 100 + w, 50 + fs, 0xFFFF00, false},
                     {cx + 2, 50, 100 + w, 50 + fs, 0xFF3232},
                     {cx, 50, cx + 2, 50 + fs, 0x00FFFF},
                     {102, 67, cx - 2, 68, 0xFFFFFF},
                     {cx + 2, 67, 100 + w - 2, 68, 0xFFFFFF}},
                    kGround, {0, 0xFFFF14}, -4);
        ++shown;
        hl::CommitText(u8"漢");
    });
    hl::ScheduleAfter(50, [] { hl::Type("\r"); });
    char buffer[16] = {};
    EXPECT_EQ(ReadTextBlocking(100, 50, 10, buffer, 0), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(std::string(buffer), "\x8A\xBF");
}

}  // namespace
