// Text and numbers drawn from the game's bitmap fonts, one picture cell per
// byte or digit.
#include <stdarg.h>
#include <stdio.h>

#include "game/game_resources.h"
#include "movra.h"

namespace {

const int kReplacementGlyph = 95;  // every byte the font has no cell of

}  // namespace

void DrawBitmapText(const int* glyphs, int x, int y, int dx, int dy, const char* text) {
    if (!glyphs || !text) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Signed on purpose: a text may start left of or above the screen.
        if (x <= 640 && y <= 480 && *p != ' ') {
            int cell = (*p >= 33 && *p <= 126) ? *p - 32 : kReplacementGlyph;
            DrawGraph(x, y, glyphs[cell], 1);
        }
        x += dx;
        y += dy;
    }
}

void DrawBitmapTextFormat(const int* glyphs, int x, int y, int dx, int dy, const char* format, ...) {
    if (!format) return;
    char text[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);  // a longer text is cut, never overrun
    va_end(args);
    if (length < 0) return;
    DrawBitmapText(glyphs, x, y, dx, dy, text);
}

void DrawBitmapNumber(const int* digits, int value, int n, int x, int y, int dx, int dy, int showLeadingZeros) {
    if (!digits) return;
    // Ten to the requested n, so n below 1 leaves room for 0 alone; above 9
    // cells the power would not fit an int, so the count is cut first.
    int limit = 1;
    for (int i = 0; i < n && i < 9; ++i) limit *= 10;
    if (n < 1) n = 1;
    if (n > 9) n = 9;
    if (value < 0) value = 0;
    if (value > limit - 1) value = limit - 1;
    int divisor = limit / 10 > 0 ? limit / 10 : 1;
    bool showZeros = showLeadingZeros != 0;
    for (int cell = 0; cell < n; ++cell) {
        int d = value / divisor;
        if (d > 0 || showZeros || cell == n - 1) {
            DrawGraph(x, y, digits[d % 10], 1);
            showZeros = true;
        }
        value -= d * divisor;
        divisor = divisor / 10 > 0 ? divisor / 10 : 1;
        x += dx;
        y += dy;
    }
}
