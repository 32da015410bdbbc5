// Key-string inputs: the table of 20 one-line fields, their editing by the
// characters typed into the character-code ring (run by the pump as its
// last service), their setters and getters, and drawing a field with its
// cursor and, for the active one, the IME composition.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/handle_table.h"
#include "input/input_hooks.h"
#include "input/text_input.h"
#include "movra.h"
#include "platform/text/text_convert.h"

namespace movra::input {

namespace {

// Callers treat a null answer as an unknown or removed handle and return -1.
KeyStringInputRecord* Lookup(int handle) { return TextInput().inputTable.Lookup(handle); }

void RemoveAt(KeyStringInputRecord& r, int width) {
    // The +1 moves the terminator along with the tail. For example, length 5, cursor 1, width 2
    // moves 5 - 1 - 2 + 1 = 3 bytes.
    std::memmove(r.text + r.cursor, r.text + r.cursor + width, size_t(r.length - r.cursor - width + 1));
    r.length -= width;
}

void DeleteAtCursor(KeyStringInputRecord& r) {
    // At the end of the text there is nothing to delete.
    if (r.cursor < r.length) RemoveAt(r, CharWidthAt(r.text, r.length, r.cursor));
}

void Insert(KeyStringInputRecord& r, const char* bytes, int n) {
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    // A digits-only field still accepts any single character at cursor 0, such as a leading sign.
    if (r.digitsOnly && (c < '0' || c > '9') && r.cursor != 0) return;
    if (r.singleByte && n == 2) return;
    // When the field is full, characters before the cursor are deleted until the new one fits. For
    // example, maximum 4 with "ab|cd" and 'x' typed gives "a|cd", then "ax|cd". At cursor 0 with
    // no room, the character is dropped.
    while (r.length + n > r.maximum) {
        if (r.cursor == 0) return;
        r.cursor = PreviousCharStart(r.text, r.length, r.cursor);
        DeleteAtCursor(r);
    }
    // The tail and its terminator shift right by n before the new bytes are copied into the gap.
    std::memmove(r.text + r.cursor + n, r.text + r.cursor, size_t(r.length - r.cursor + 1));
    std::memcpy(r.text + r.cursor, bytes, size_t(n));
    r.cursor += n;
    r.length += n;
}

void Edit(KeyStringInputRecord& r, const char* ch, int n) {
    // Code 8 deletes the character before the cursor, 13 ends the field, and 16 deletes at the
    // cursor. Code 27 ends and cancels, but only where cancelling is allowed. Codes 28 and 29 move
    // the cursor one character right and left, and 9, 30 and 31 are ignored. Every other code is
    // inserted.
    switch (static_cast<unsigned char>(ch[0])) {
        case 8:
            if (r.cursor > 0) {
                r.cursor = PreviousCharStart(r.text, r.length, r.cursor);
                DeleteAtCursor(r);
            }
            break;
        case 13: r.ended = 1; break;
        case 16: DeleteAtCursor(r); break;
        case 27:
            if (r.cancelAllowed) r.cancelled = r.ended = 1;
            break;
        case 28:
            if (r.cursor < r.length) r.cursor += CharWidthAt(r.text, r.length, r.cursor);
            break;
        case 29:
            if (r.cursor > 0) r.cursor = PreviousCharStart(r.text, r.length, r.cursor);
            break;
        case 9:
        case 30:
        case 31: break;
        default: Insert(r, ch, n); break;
    }
}

// The cursor lands after the text. Callers have already checked that length fits within maximum.
void SetText(KeyStringInputRecord& r, const char* text, int length) {
    std::memcpy(r.text, text, size_t(length));
    r.text[length] = 0;
    r.length = r.cursor = length;
    ResetKeyInputCursorBlink();
}

}  // namespace

// The trail of a final lead byte is the terminator, not part of the
// character: it counts one byte, so no walk runs past the text.
int CharWidthAt(const char* text, int length, int pos) {
    return platform::ShiftJisCharWidth(text + pos, size_t(length - pos));
}

// "The byte two back is a lead byte" misreads a trail byte that happens to
// be a lead byte (83 81 61: メ then a): the characters are found from the
// start instead.
int PreviousCharStart(const char* text, int length, int pos) {
    // The walk runs from the start and returns the start of the character whose end reaches pos.
    // For example, in "aメb" with pos 4, it steps 0→1→3 and returns 3. A pos of 0 gives 0.
    int at = 0;
    for (;;) {
        const int next = at + CharWidthAt(text, length, at);
        if (next >= pos) return at;
        at = next;
    }
}

int ReadDecimal(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long v = 0;
    // The negative limit is 2147483648, so "-2147483648" gives INT_MIN. Larger digit runs saturate
    // instead of overflowing. No digits gives 0, and the first non-digit ends the number.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > limit) v = limit;
    }
    return static_cast<int>(negative ? -v : v);
}

// Every record and the handle table go back to empty, and no input is left active.
void ResetKeyStringInputs() {
    TextInputState& t = TextInput();
    for (KeyStringInputRecord& r : t.inputs) r = KeyStringInputRecord{};
    t.inputTable.Clear();
    t.activeInput = -1;
}

}  // namespace movra::input

using movra::input::KeyStringInputRecord;
using movra::input::TextInput;

int CreateKeyStringInput(int maximum, int cancelAllowed, int singleByteOnly, int digitsOnly) {
    movra::input::TextInputState& t = TextInput();
    // A negative maximum or INT_MAX is refused, answering whatever the log call returns.
    if (maximum < 0 || maximum == INT_MAX) return WriteAppLogFormat("キー入力の最大バイト数 %d は扱えません", maximum);
    const int slot = t.inputTable.FreeSlotFromZero();
    if (slot < 0) return -1;
    KeyStringInputRecord& r = t.inputs[slot];
    r = KeyStringInputRecord{};
    // The maximum bytes plus a terminator are zeroed, so the field starts as an empty string.
    r.text = static_cast<char*>(std::calloc(size_t(maximum) + 1, 1));
    if (!r.text) return -1;
    r.maximum = maximum;
    r.cancelAllowed = cancelAllowed;
    r.singleByte = singleByteOnly;
    r.digitsOnly = digitsOnly;
    r.CheckId = t.inputTable.TakeCheckId();
    const int handle = t.inputTable.Place(slot, &r);
    // The ring is flushed so that characters typed before the field existed are not edited into
    // it.
    EnableImeInput(1);
    FlushCharCodeBuffer();
    return handle;
}

int RemoveKeyStringInput(int handle) {
    KeyStringInputRecord* r = movra::input::Lookup(handle);
    if (!r) return -1;
    std::free(r->text);
    *r = KeyStringInputRecord{};
    movra::input::TextInputState& t = TextInput();
    t.inputTable.Vacate(movra::HandleSlot(handle));
    if (t.activeInput == handle) t.activeInput = -1;
    // Only removing the last live input turns the IME off.
    if (t.inputTable.liveCount > 0) return 0;
    EnableImeInput(0);
    return 0;
}

int RemoveAllKeyStringInputs(void) {
    movra::input::TextInputState& t = TextInput();
    for (int i = 0; i < movra::input::kKeyStringInputs; ++i)
        if (t.inputTable.slots[i]) RemoveKeyStringInput(t.inputTable.HandleOf(i));
    t.activeInput = -1;
    return 0;
}

int ActivateKeyStringInput(int handle) {
    KeyStringInputRecord* r = movra::input::Lookup(handle);
    if (!r) return -1;
    TextInput().activeInput = handle;
    // Clearing both flags lets a finished field be edited again.
    r->ended = r->cancelled = 0;
    ResetKeyInputCursorBlink();
    return 0;
}

int GetKeyStringInputState(int handle) {
    const KeyStringInputRecord* r = movra::input::Lookup(handle);
    if (!r) return -1;
    // A cancel sets both flags, so it is tested first: 2 means cancelled, 1 ended, 0 still
    // editing.
    return r->cancelled ? 2 : r->ended ? 1 : 0;
}

int UpdateActiveKeyStringInput(void) {
    const int active = TextInput().activeInput;
    if (active == -1) return 0;
    KeyStringInputRecord* r = movra::input::Lookup(active);
    if (!r) return -1;
    // Characters are taken one at a time until the ring is empty or the field ends. Anything typed
    // after the ending character stays in the ring.
    while (!r->ended) {
        char ch[2];
        const int n = TakeCharCodeChar(ch, 1);
        if (n == 0) return 0;
        ResetKeyInputCursorBlink();
        movra::input::Edit(*r, ch, n);
    }
    return 0;
}

int DrawKeyStringInput(int x, int y, int handle) {
    const KeyStringInputRecord* r = movra::input::Lookup(handle);
    // An ended field draws nothing and answers -1.
    if (!r || r->ended) return -1;
    const int fs = QueryDefaultFontSize();
    const int lineStep = fs + 3 * (fs / 10);
    movra::input::SoftwarePathScope software;
    movra::input::AdvanceCursorBlink();
    const int* colors = TextInput().colors;
    // A field near the right end of the int range keeps its cursor there
    // (so far right that it wraps below any screen) instead of wrapping
    // round to the left edge.
    const int cx = int(std::min<int64_t>(int64_t(x) + MeasureStringDefaultFont(r->text, r->cursor, 0), INT_MAX - 2));
    // The cursor bar is drawn before the text, and the active field's composition is then laid
    // over it at the cursor with five candidates a page.
    if (TextInput().blink.visible == 1)
        DrawWrappedBox(cx, y, cx + 2, y + fs, lineStep, colors[movra::input::kKeyCursor], 1);
    DrawWrappedString(x, y, lineStep, r->text, colors[movra::input::kKeyText]);
    if (TextInput().activeInput == handle) DrawImeInput(cx, y, 5);
    return 0;
}

int SetKeyStringInputString(const char* text, int handle) {
    KeyStringInputRecord* r = movra::input::Lookup(handle);
    if (!r || !text) return -1;
    const size_t length = std::strlen(text);
    // A string over maximum is refused, and the field keeps its old text.
    if (length > size_t(r->maximum)) return -1;
    movra::input::SetText(*r, text, int(length));
    return 0;
}

int SetKeyStringInputNumber(int value, int handle) {
    KeyStringInputRecord* r = movra::input::Lookup(handle);
    if (!r) return -1;
    char digits[16];
    // Sixteen bytes hold any int with its sign and terminator.
    const int length = std::snprintf(digits, sizeof digits, "%d", value);
    if (length > r->maximum) return -1;
    movra::input::SetText(*r, digits, length);
    return 0;
}

int GetKeyStringInputString(char* buffer, int handle) {
    const KeyStringInputRecord* r = movra::input::Lookup(handle);
    if (!r || !buffer) return -1;
    // The buffer must hold length + 1 bytes.
    std::memcpy(buffer, r->text, size_t(r->length) + 1);
    return 0;
}

int GetKeyStringInputNumber(int handle) {
    const KeyStringInputRecord* r = movra::input::Lookup(handle);
    if (!r) return -1;
    // An unknown handle's -1 cannot be told apart from a field holding -1.
    return movra::input::ReadDecimal(r->text);
}
