// The host's side of the input context: what the input method says at one
// moment, posted to the main window with an IME message, and the statuses.
// The sdl host's text bridge (text_bridge.h) and the headless host's
// injection (headless.h) both come here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform {

// The context data of one moment. Kept as given: the Imm* reads bound
// what they copy, never what was said.
struct ImeMoment {
    std::string composition;  // Shift-JIS, no terminating zero
    int32_t cursor = 0;       // byte offset into the composition
    std::string clauses;      // raw reply of GCS_COMPCLAUSE: 32-bit offsets
    std::string result;       // Shift-JIS
    std::string candidates;   // raw CANDIDATELIST record; empty: none
};

// The clause reply of a list of byte offsets.
std::string ImeClauseBytes(const std::vector<int32_t>& offsets);
// A well-formed candidate list of Shift-JIS candidates.
std::string ImeCandidateListBytes(const std::vector<std::string>& candidates, uint32_t selection, uint32_t pageStart,
                                  uint32_t pageSize);

namespace ime {

// Makes `moment` the context's newest data and posts the message to the
// main window (the window the host shows) carrying it. False when there is
// no main window (the data is still the newest).
bool Post(UINT message, WPARAM wParam, LPARAM lParam, const ImeMoment& moment);
// The newest data, as reads outside a dispatch see it.
const ImeMoment& Newest();

void SetOpenStatus(bool open);
void SetConversionStatus(uint32_t conversion, uint32_t sentence);
// Where ImmSetCompositionCursor last put the cursor (false: never, or unknown).
bool CompositionCursor(int* x, int* y, int* height);

// The window system's dispatch of a posted message: the moment it carries
// becomes what the reads see until its dispatch ends (nested dispatches
// stack).
void Dispatching(const MSG& msg, bool starting);
// Drops every moment and status (a test starting over).
void Reset();

}  // namespace ime

}  // namespace platform
