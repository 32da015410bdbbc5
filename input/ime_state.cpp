// The IME half's settings around the message handler: switching the IME
// for the main window, the message flag, the seven drawing colours of text
// input, the cursor blink, and counting Shift-JIS characters and bytes.
#include <cstdlib>

#include "input/input_hooks.h"
#include "input/text_input.h"
#include "movra.h"
#include "platform/text/text_convert.h"
#include "platform/window/window.h"

namespace movra::input {

namespace {

// The byte buffer is freed through the copy before the copy itself. With no copy, free(nullptr)
// does nothing, and nulling the pointer makes a repeated call harmless.
void DropCandidates(ImeInputState& ime) {
    if (ime.candidates) std::free(ime.candidates->bytes);
    std::free(ime.candidates);
    ime.candidates = nullptr;
}

// The width of the character at `s`: a final lead byte counts one byte.
int WidthAt(const unsigned char* s) { return platform::ShiftJisCharWidth(reinterpret_cast<const char*>(s)); }

}  // namespace

void ReleaseCandidates() { DropCandidates(TextInput().ime); }

// The candidates are dropped before the state is overwritten, because assigning a fresh
// ImeInputState would lose the only pointer to them.
void ResetImeInput() {
    TextInputState& t = TextInput();
    DropCandidates(t.ime);
    t.ime = ImeInputState{};
    // The seven start colours are in the order SetInputDrawColors takes its arguments: key text,
    // key cursor, IME back, IME cursor, underline, clause, mode name.
    static const int kStart[7][3] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {0, 255, 255},
                                     {255, 255, 255}, {255, 50, 50},   {255, 255, 20}};
    for (int i = 0; i < 7; ++i) t.colors[i] = RgbToScreenColor(kStart[i][0], kStart[i][1], kStart[i][2]);
    t.blink = CursorBlink{0, 0, 500, 1};
}

// With blinking off, the cursor is held visible. Otherwise it toggles at most once per call, and
// only when strictly more than the interval has passed. For example, with interval 500 and last
// toggle at 1000, a call at 1500 changes nothing and a call at 1501 toggles.
void AdvanceCursorBlink() {
    CursorBlink& b = TextInput().blink;
    if (b.blink != 1) {
        b.visible = 1;
        return;
    }
    const int now = GetMsCounter(0);
    if (now - b.lastToggle > b.interval) {
        b.visible = b.visible == 1 ? 0 : 1;
        b.lastToggle = now;
    }
}

// The 3D flag is saved and turned off for the scope's life, then restored on destruction, so
// nested scopes unwind in reverse order.
SoftwarePathScope::SoftwarePathScope() : saved_(CanUseDirect3D()) { ChangeUse3DFlag(0); }
SoftwarePathScope::~SoftwarePathScope() { ChangeUse3DFlag(saved_); }

}  // namespace movra::input

using movra::input::TextInput;

int EnableImeInput(int flag) {
    movra::input::ImeInputState& ime = TextInput().ime;
    // The comparison is exact, so flag 2 after 1 still calls the platform again and stores 2.
    if (flag == ime.enabled) return 0;
    platform::WINNLSEnableIME(static_cast<platform::HWND>(GetLibraryWindow()), flag != 0);
    ime.enabled = flag;
    // Turning input off also drops the candidate copy and the composition, so nothing stale is
    // drawn when it comes back.
    if (!flag) {
        movra::input::ReleaseCandidates();
        ime.text[0] = 0;
        ime.composing = 0;
    }
    return 0;
}

// Hands back whether any IME message arrived since the last call, clearing the flag so each
// arrival is reported once.
int TakeImeMessageFlag(void) {
    movra::input::ImeInputState& ime = TextInput().ime;
    const int flag = ime.messageFlag;
    ime.messageFlag = 0;
    return flag;
}

int SetInputDrawColors(int keyText, int keyCursor, int imeBack, int imeCursor, int underline, int clause,
                       int modeName) {
    const int given[7] = {keyText, keyCursor, imeBack, imeCursor, underline, clause, modeName};
    // Passing -1 keeps the current colour, so -1 itself can never be set as a colour.
    for (int i = 0; i < 7; ++i)
        if (given[i] != -1) TextInput().colors[i] = given[i];
    return 0;
}

// Restarts the blink period with the cursor shown, so the cursor appears at once after a key or a
// change.
int ResetKeyInputCursorBlink(void) {
    movra::input::CursorBlink& b = TextInput().blink;
    b.lastToggle = GetMsCounter(0);
    b.visible = 1;
    return 0;
}

int SetKeyInputCursorBlinkTime(int milliseconds) {
    TextInput().blink.interval = milliseconds;
    return ResetKeyInputCursorBlink();
}

int SetKeyInputCursorBlink(int flag) {
    TextInput().blink.blink = flag;
    return ResetKeyInputCursorBlink();
}

// Stops at the terminator even if count is larger, and a count of 0 or less gives 0. For example,
// "aメ" with count 2 gives 1 + 2 = 3 bytes.
int ByteLengthOfChars(const char* text, int count) {
    if (!text) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    int bytes = 0;
    for (int i = 0; i < count && s[bytes]; ++i) bytes += movra::input::WidthAt(s + bytes);
    return bytes;
}

// A character that straddles byteCount counts whole: one byte into "メ" gives 1 character.
int CharCountOfBytes(const char* text, int byteCount) {
    if (!text) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    int bytes = 0, chars = 0;
    while (bytes < byteCount && s[bytes]) {
        bytes += movra::input::WidthAt(s + bytes);
        ++chars;
    }
    return chars;
}
