// Drawings of text input checked at the rectangles the arithmetic gives
// from the measured widths: the key-string cursor, wrapped boxes across the
// draw area's right edge, and the wrap of a far start.
#include <climits>

#include "text_fixture.h"

namespace {

using namespace texttest;

constexpr uint32_t kGround = 0x000080, kText = 0x00FF00, kCursor = 0xFF00FF;

TEST_F(TextInput, KeyStringCursorStandsWhereTheTextMeasures) {
    SetInputDrawColors(Screen(kText), Screen(kCursor), -1, -1, -1, -1, -1);
    const int h = CreateKeyStringInput(20, 0, 0, 0);
    SetKeyStringInputString(
        "Wa\x82\xA0"
        "b",
        h);
    ActivateKeyStringInput(h);
    Type(std::string(2, char(29)));  // the cursor after "Wa"
    const int fs = QueryDefaultFontSize();
    ASSERT_EQ(fs, 16);
    const int w = MeasureStringDefaultFont("Wa", 2, 0);
    // Whole, split at the right edge, and starting past it.
    for (int x : {40, 639 - w, 650 - w}) {
        ClearBack(kGround);
        ASSERT_EQ(DrawKeyStringInput(x, 100, h), 0);
        const int cx = x + w;
        // Past the right edge the bar goes on at the left, one line step
        // (fs + 3 * (fs / 10)) lower.
        std::vector<Rect> bar;
        if (cx + 2 <= 640)
            bar = {{cx, 100, cx + 2, 100 + fs, kCursor}};
        else if (cx < 640)
            bar = {{cx, 100, 640, 100 + fs, kCursor}, {0, 119, cx + 2 - 640, 119 + fs, kCursor}};
        else
            bar = {{cx - 640, 119, cx - 638, 119 + fs, kCursor}};
        SCOPED_TRACE(x);
        ExpectRects(bar, kGround, {kText, 0});
    }
    // A field at the right end of the int range wraps far below the screen,
    // its cursor too.
    ClearBack(kGround);
    ASSERT_EQ(DrawKeyStringInput(INT_MAX - 3, 100, h), 0);
    ExpectRects({}, kGround, {});
}

TEST_F(TextInput, WrappedBoxesGoOnAtTheLeftEdge) {
    const uint32_t c = 0xFFFF00;
    ClearBack(kGround);
    ChangeDrawArea(100, 0, 300, 480);
    // 100 wide from 250: 50 fit, the other 50 start at 100 + 50 - 100, one
    // step lower, clipped to the area.
    DrawWrappedBox(250, 10, 350, 20, 30, Screen(c), 1);
    // From 1350, six area widths back: 150, six steps lower.
    DrawWrappedBox(1350, 0, 1360, 5, 30, Screen(c), 1);
    // An inverted box draws nothing.
    DrawWrappedBox(200, 300, 190, 310, 30, Screen(c), 1);
    ExpectRects({{250, 10, 300, 20, c}, {100, 40, 150, 50, c}, {150, 180, 160, 185, c}}, kGround, {});
    // Far starts and lines that repeat or leave the area end at once.
    DrawWrappedBox(INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX, 1, Screen(c), 1);
    DrawWrappedBox(INT_MIN, 0, INT_MAX, 1, 0, Screen(c), 1);
    DrawWrappedBox(0, 0, INT_MAX, 1, -1, Screen(c), 1);
    DrawWrappedString(INT_MAX, 0, 16, "abc", Screen(c));
    // With no width to the area, nothing.
    ClearBack(kGround);
    ChangeDrawArea(100, 0, 100, 480);
    DrawWrappedString(100, 0, 16, "abc", Screen(c));
    ExpectRects({}, kGround, {});
}

}  // namespace
