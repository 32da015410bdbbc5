// The debug console: tabs, skipped control codes, wrapping by bytes and by
// pixels without splitting characters, scrolling, hiding, and drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/shell/debug_console.h"
#include "font/graphics_link.h"
#include "font_test_support.h"
#include "graphics/screen.h"
#include "movra.h"

using fonttest::FontSystem;
using movra::core::DebugConsole;
namespace fl = movra::font::link;

class Console : public FontSystem {
protected:
    void SetUp() override {
        FontSystem::SetUp();
        ShutDownDebugConsole();
        ASSERT_EQ(StartUpDebugConsole(), 0);
    }
    void TearDown() override {
        ShutDownDebugConsole();
        FontSystem::TearDown();
    }
    std::string Line(int i) { return DebugConsole().lines[i]; }
};

TEST_F(Console, TabsExpandAndControlCodesAreSkipped) {
    EXPECT_EQ(IsDebugConsoleVisible(), 0);
    PrintDebugConsole("a\tb\r?\a\x08\x0b\x0c");
    EXPECT_EQ(Line(0), "a    b?");
    EXPECT_EQ(IsDebugConsoleVisible(), 1);
    PrintDebugConsole("\n%d-%s", 42, "x");
    EXPECT_EQ(Line(1), "42-x");
    EXPECT_EQ(DebugConsole().currentLine, 1);
}

TEST_F(Console, LinesWrapAtTheScreenWidthWithoutSplittingCharacters) {
    int font = DebugConsole().font;
    int wa = MeasureStringWithFont("a", -1, font, 0), wk = MeasureStringWithFont("\x8C\xEA", -1, font, 0);
    int fit = 0;
    std::string text;
    while ((fit + 1) * wa + wk < 640) {  // as many letters as leave room for one kanji
        text += 'a';
        ++fit;
    }
    text += "a\x8C\xEA";  // one letter more: the kanji no longer fits
    PrintDebugConsole("%s", text.c_str());
    EXPECT_EQ(Line(0), std::string(size_t(fit + 1), 'a'));
    EXPECT_EQ(Line(1), "\x8C\xEA");
    EXPECT_EQ(DebugConsole().penX, wk);
}

TEST_F(Console, LinesWrapBefore255Bytes) {
    // A screen wider than 254 characters: only the byte count can wrap.
    GScreen.ScreenWidth = 8000;
    ShutDownDebugConsole();
    StartUpDebugConsole();
    PrintDebugConsole("%s", std::string(300, 'i').c_str());
    EXPECT_EQ(Line(0).size(), 254u);
    EXPECT_EQ(Line(1).size(), 46u);
    GScreen.ScreenWidth = 640;
}

TEST_F(Console, ThirtyFirstLineScrollsUp) {
    for (int i = 0; i < 30; ++i) PrintDebugConsole("%d\n", i);
    // 30 line feeds: lines 0..29 were filled, the last feed scrolled once.
    EXPECT_EQ(DebugConsole().currentLine, 29);
    EXPECT_EQ(Line(0), "1");
    EXPECT_EQ(Line(28), "29");
    EXPECT_EQ(Line(29), "");
    PrintDebugConsole("x\n");
    EXPECT_EQ(Line(0), "2");
}

TEST_F(Console, ClearHidesAndPrintingShowsAgain) {
    PrintDebugConsole("abc");
    EXPECT_EQ(ClearDebugConsole(), 0);
    EXPECT_EQ(IsDebugConsoleVisible(), 0);
    EXPECT_EQ(Line(0), "");
    PrintDebugConsole("d");
    EXPECT_EQ(IsDebugConsoleVisible(), 1);
    EXPECT_EQ(Line(0), "d");
}

TEST_F(Console, LeadByteAtTheEndIsNotReadPast) {
    char text[] = {'a', char(0x82), 0, 'X', 'Y', 0};
    PrintDebugConsole("%s", text);
    EXPECT_EQ(Line(0), std::string("a\x82"));
    EXPECT_EQ(DebugConsole().column, 2);
}

TEST_F(Console, TheFontComesBackAfterTheFontSystemDropsIt) {
    int before = DebugConsole().font;
    StartUpFontSystem();  // deletes every font
    EXPECT_EQ(DebugConsole().fontMissing, 1);
    PrintDebugConsole("x");
    EXPECT_EQ(IsFontHandleValid(DebugConsole().font), 1);
    EXPECT_NE(DebugConsole().font, before);
    // Re-creation in place keeps the handle: no second font is made.
    int kept = DebugConsole().font;
    RecreateAllFontHandles();
    PrintDebugConsole("y");
    EXPECT_EQ(DebugConsole().font, kept);
}

TEST_F(Console, DrawsWhiteTextWithBlackEdgesLineByLine) {
    int pitch = 0;
    uint8_t* px = fonttest::SurfacePixels(GetDrawTargetSurface(), &pitch);
    std::memset(px, 0x40, size_t(pitch) * 480);
    PrintDebugConsole("\x81\xA1\n\x81\xA1");  // ■ on two lines
    EXPECT_EQ(DrawDebugConsole(), 0);
    auto at = [&](int x, int y) { return *reinterpret_cast<uint32_t*>(px + size_t(y) * pitch + 4 * x); };
    int white[2] = {0, 0}, black[2] = {0, 0};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 20; ++x) {
            white[y / 16] += at(x, y) == 0xFFFFFF;
            black[y / 16] += at(x, y) == 0;
        }
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(white[i], 60) << i;
        EXPECT_GT(black[i], 30) << i;
    }
    EXPECT_EQ(at(100, 5), 0x40404040u);  // nothing beyond the text
}
