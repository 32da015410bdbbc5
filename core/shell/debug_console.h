// The debug console's state, kept for the core's window-system record and
// read by tests: 80 lines of text, the current line and pen, the font.
#pragma once

namespace movra::core {

struct DebugConsoleState {
    int started;
    int font;         // font handle, -1 when none
    int fontMissing;  // 1: make the font before the next use
    int column;       // bytes used in the current line
    int currentLine;
    char lines[80][255];
    int visible;
    int fontSize;
    int tabWidth;
    int penX;  // pixels used in the current line
};

DebugConsoleState& DebugConsole();
int DebugConsoleShownLines();

}  // namespace movra::core
