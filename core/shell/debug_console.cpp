// The on-screen debug console: formatted text put into 80 lines that wrap at
// the screen's width (never inside a double-byte character), expand tabs,
// scroll when the screen is full, and are drawn over each presented frame.
#include "core/shell/debug_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "font/font_hooks.h"
#include "graphics/graphics_hooks.h"
#include "movra.h"
#include "platform/text/text_convert.h"

namespace movra::core {

DebugConsoleState& DebugConsole() {
    // The values follow the field order: not started, no font handle (-1), font to be made. Every
    // other field, fontSize included, starts at zero.
    static DebugConsoleState state{0, -1, 1};
    return state;
}

int DebugConsoleShownLines() {
    int height = 0;
    GetScreenResolution(nullptr, &height);
    // Each line takes fontSize pixels, and the result is clamped to 1..80 rows: a height of 480
    // with size 16 gives 30.
    int shown = height / DebugConsole().fontSize;
    return shown > 80 ? 80 : shown < 1 ? 1 : shown;
}

}  // namespace movra::core

using movra::core::DebugConsole;

namespace {

void ClearLines() {
    auto& c = DebugConsole();
    std::memset(c.lines, 0, sizeof c.lines);
    c.currentLine = c.column = c.penX = 0;
}

void EnsureFont() {
    auto& c = DebugConsole();
    // The font is made lazily at fontSize. The flag's address goes with the new handle, so the
    // font is made again whenever that flag is set once more.
    if (!c.fontMissing) return;
    c.font = CreateFontToHandle(GetDefaultFontFace(), c.fontSize, 4, 1, 1, -1, -1);
    c.fontMissing = 0;
    AttachFontDeletedFlag(c.font, &c.fontMissing);
}

// Starts the console when needed; false when it cannot run.
bool Ready() {
    if (!DebugConsole().started && StartUpDebugConsole() != 0) return false;
    EnsureFont();
    return true;
}

void NewLine() {
    auto& c = DebugConsole();
    int shown = movra::core::DebugConsoleShownLines();
    // When the row is the last one shown, every row moves up by one and row 0 is lost. With 30
    // rows shown and the current row at 29, the cursor stays at 29.
    if (c.currentLine + 1 < shown) {
        ++c.currentLine;
    } else {
        for (int i = 0; i < c.currentLine; ++i) std::memcpy(c.lines[i], c.lines[i + 1], sizeof c.lines[i]);
    }
    std::memset(c.lines[c.currentLine], 0, sizeof c.lines[0]);
    c.column = c.penX = 0;
}

int PutChar(const char* ch) {
    auto& c = DebugConsole();
    // A lead byte at the end of the text stands alone.
    int n = platform::ShiftJisCharWidth(ch);
    int w = MeasureStringWithFont(ch, n, c.font, 0);
    if (w < 0) w = 0;
    int screenWidth = 0;
    GetScreenResolution(&screenWidth, nullptr);
    // The byte limit keeps room for the terminator in a 255-byte row: column 253 with a two-byte
    // character wraps first.
    if (c.column + n >= 255 || c.penX + w >= screenWidth) NewLine();
    c.penX += w;
    std::memcpy(c.lines[c.currentLine] + c.column, ch, size_t(n));
    c.lines[c.currentLine][c.column + n] = '\0';
    c.column += n;
    // Returns the bytes consumed, so PutText steps over a whole double-byte character.
    return n;
}

void PutText(const char* text) {
    auto& c = DebugConsole();
    for (const char* p = text; *p;) {
        switch (*p) {
            case '\n':
                NewLine();
                ++p;
                break;
            case '\t':
                // Each space goes through PutChar, so a tab can wrap mid-expansion.
                for (int i = 0; i < c.tabWidth; ++i) PutChar(" ");
                ++p;
                break;
            // These control bytes are dropped.
            case 0x07:
            case 0x08:
            case 0x0B:
            case 0x0C:
            case 0x0D: ++p; break;
            default: p += PutChar(p); break;
        }
    }
}

}  // namespace

int StartUpDebugConsole(void) {
    auto& c = DebugConsole();
    if (c.started) return 0;
    // Both the display object and the library window must exist, otherwise -1 is returned and
    // every Ready call fails.
    if (!GetDirectDrawObject() || !GetLibraryWindow()) return -1;
    c.started = 1;
    c.fontSize = 16;
    c.font = -1;
    c.fontMissing = 1;
    EnsureFont();
    c.visible = 0;
    c.tabWidth = 4;
    ClearLines();
    return 0;
}

int ShutDownDebugConsole(void) {
    auto& c = DebugConsole();
    if (!c.started) return 0;
    // The handle is released only while the font still exists.
    if (!c.fontMissing) ReleaseFontHandle(c.font);
    c.fontMissing = 1;
    c.font = -1;
    c.started = 0;
    return 0;
}

int PrintDebugConsole(const char* format, ...) {
    if (!Ready() || !format) return 0;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Printing makes the console visible, and clearing hides it again.
    DebugConsole().visible = 1;
    PutText(buffer);
    return 0;
}

int ClearDebugConsole(void) {
    if (!Ready()) return 0;
    ClearLines();
    DebugConsole().visible = 0;
    return 0;
}

int IsDebugConsoleVisible(void) { return DebugConsole().visible; }

int SetDebugConsoleVisible(int flag) {
    DebugConsole().visible = flag;
    return 0;
}

int DrawDebugConsole(void) {
    if (!Ready()) return 0;
    auto& c = DebugConsole();
    int shown = movra::core::DebugConsoleShownLines();
    int white = RgbToScreenColor(255, 255, 255), black = RgbToScreenColor(0, 0, 0);
    // Row i is drawn at y = i * fontSize, so row 3 with size 16 sits at y 48, as white text edged
    // in black.
    for (int i = 0; i < shown; ++i) DrawStringWithFont(0, i * c.fontSize, c.lines[i], white, c.font, black, 0);
    return 0;
}
