// The one record of text input, shared by the character-code ring, the IME
// handler and its drawing, and the key-string inputs of input/; cleared by
// StartUpCharCodeBuffer.
#pragma once
#include <cstdint>

#include "core/handle_table.h"
#include "platform/non_copyable.h"

namespace movra::input {

// Typed Shift-JIS bytes in arrival order; one place always stays free.
struct CharCodeBuffer {
    unsigned char data[1025];
    int read;   // next byte to take
    int write;  // next place to fill
    // A lead byte went in and its trail is still to come (a place is kept
    // for it), or a lead byte was dropped and its trail must go too.
    bool trailReserved;
    bool dropTrail;
};

// The copy of the platform's candidate list: the record as read, one zero
// byte after it (so every string ends inside the copy), and the count and
// selection bounded by what the copy holds.
struct CandidateCopy {
    unsigned char* bytes;
    uint32_t size;
    int count;
    int selection;
};

struct ImeInputState {
    int composing;
    int cursor;  // characters from the start of the text
    char text[1024];
    CandidateCopy* candidates;
    int enabled;
    int open;
    int clauses[256];  // byte offsets, clamped into the text, non-decreasing
    int clauseCount;
    int messageFlag;
    int openStatusGuard;
};

enum InputColor { kKeyText, kKeyCursor, kImeBack, kImeCursor, kImeUnderline, kImeClause, kImeMode };

struct CursorBlink {
    int blink;
    int lastToggle;
    int interval;
    int visible;
};

struct KeyStringInputRecord {
    int CheckId;
    int ended;
    int cancelled;
    int length;
    int maximum;
    int cursor;
    char* text;  // maximum + 1 bytes
    int cancelAllowed;
    int singleByte;
    int digitsOnly;
};

constexpr int kKeyStringInputs = 20;
constexpr int kKeyStringHandleKind = 10;

struct TextInputState {
    CharCodeBuffer ring;
    ImeInputState ime;
    int colors[7];
    CursorBlink blink;
    KeyStringInputRecord inputs[kKeyStringInputs];
    // The live ones among `inputs`, by handle (kind 10).
    HandleTable<KeyStringInputRecord, kKeyStringHandleKind, kKeyStringInputs> inputTable;
    int activeInput;  // handle, -1 none
    // Where the current draw target shows in the window's client area
    // (blocking input composes its frames in a graph shown at this place).
    int targetX, targetY;
};

TextInputState& TextInput();

// Start values of the IME half and of the key-string table, for
// StartUpCharCodeBuffer.
void ResetImeInput();
void ResetKeyStringInputs();

// Frees the candidate copy (none held afterwards).
void ReleaseCandidates();

// Advances the cursor blink before a draw.
void AdvanceCursorBlink();

// Pushes the characters of a zero-terminated string, each whole or not at
// all; a lead byte without its trail is not a character and is left out.
void PushCharCodeString(const char* text);

// The byte length of the character at `pos` of a text of `length` bytes: 2
// for a lead byte with a byte after it, else 1.
int CharWidthAt(const char* text, int length, int pos);
// The start of the character before `pos`, walking from the start.
int PreviousCharStart(const char* text, int length, int pos);

// The text's decimal number (leading blanks skipped, an optional sign,
// digits up to the first other byte), saturated at the int limits.
int ReadDecimal(const char* text);

// Runs a drawing with the use-3D flag off, so it goes through the software
// path, and puts the flag back.
class SoftwarePathScope : platform::NonCopyable {
public:
    SoftwarePathScope();
    ~SoftwarePathScope();

private:
    int saved_;
};

}  // namespace movra::input
