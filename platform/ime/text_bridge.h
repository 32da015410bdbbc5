// The host's input method turned into IME messages: edits (the text being
// composed, with the segment the input method highlights or its cursor, in
// characters) and commits (finished text) as the host reports them, a poll's
// events making one batch. The text goes to Shift-JIS with characters that
// have none dropped; the layer posts through ime::Post (ime_context.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::text_bridge {

// Longest composition or result one message carries, in bytes (whole
// characters): what a 1024-byte buffer holds with its terminating zero.
constexpr size_t kMaxImeText = 1023;

// One edit as the context shows it: the Shift-JIS text, the cursor and the
// clause offsets in bytes.
struct Composition {
    std::string text;
    int32_t cursor = 0;
    std::vector<int32_t> clauses;
};
// `start` and `length` in characters (a character starts at every byte that
// does not continue a UTF-8 sequence), clamped into the text; a length below
// 0 marks no segment, `start` then being the cursor.
Composition ComposeEdit(const std::string& utf8, int start, int length);

void Edit(const std::string& utf8, int start, int length);
void Commit(const std::string& utf8);
// The batch ended (the poll is done, or a key came between): a composition
// emptied in it ends now, with the batch's commits as its result.
void EndBatch();

// The host's text input switched on or off (by WINNLSEnableIME), and the
// program's focus: they set the open status and end a composition.
void SwitchTextInput(bool on);
void FocusChanged(bool gained);

bool Composing();
void Reset();  // a test starting over

}  // namespace platform::text_bridge
