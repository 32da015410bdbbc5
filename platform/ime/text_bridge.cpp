// Measured on SDL2 with SDL_HINT_IME_SUPPORT_EXTENDED_TEXT: an edit's start
// and length are the highlighted segment, else the cursor and -1; a commit
// is an empty edit followed by the committed text, within one poll. So the
// end of a composition waits for the end of its batch to learn whether text
// was committed.
#include "platform/ime/text_bridge.h"

#include <utility>

#include "platform/host/host_events.h"
#include "platform/host/host_input.h"
#include "platform/ime/ime_context.h"
#include "platform/ime/imm.h"
#include "platform/text/text_convert.h"

namespace platform::text_bridge {

namespace {

struct BridgeState {
    bool composing = false;
    bool endPending = false;     // emptied in this batch
    bool resultPending = false;  // commits of this batch end the composition
    std::string result;          // Shift-JIS
    bool composedSinceStart = false;
} g;

std::string Sjis(const std::string& utf8) { return ConvertText("CP932", "UTF-8", utf8.c_str(), kDropWholeCharacters); }

// The text up to its first zero, as the host's C strings end there.
std::string UpToZero(const std::string& s) { return std::string(s.c_str()); }

bool Continues(unsigned char b) { return (b & 0xC0) == 0x80; }

void PostEnd(const ImeMoment& moment, LPARAM flags) {
    ime::Post(WM_IME_COMPOSITION, 0, flags, moment);
    ime::Post(WM_IME_ENDCOMPOSITION, 0, 0, ImeMoment{});
}

// The composition ends now: with the batch's commits as its result, or
// emptied.
void FinishComposition() {
    bool withResult = g.resultPending;
    std::string result;
    result.swap(g.result);
    g.composing = g.endPending = g.resultPending = false;
    if (!withResult) {
        PostEnd(ImeMoment{}, GCS_COMPSTR);
        return;
    }
    // A result too long for one message goes in several, cut between
    // characters; only the last ends the composition.
    size_t at = 0;
    do {
        size_t n = 0;
        while (at + n < result.size()) {
            size_t step = ShiftJisCharWidth(result.data() + at + n, result.size() - at - n);
            if (n + step > kMaxImeText) break;
            n += step;
        }
        ImeMoment m;
        m.result = result.substr(at, n);
        at += n;
        if (at < result.size())
            ime::Post(WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_COMPSTR, m);
        else
            PostEnd(m, GCS_RESULTSTR | GCS_COMPSTR);
    } while (at < result.size());
}

}  // namespace

Composition ComposeEdit(const std::string& utf8In, int start, int length) {
    std::string utf8 = UpToZero(utf8In);
    // kept[n]: the Shift-JIS bytes kept of the first n characters.
    std::vector<int32_t> kept{0};
    Composition c;
    size_t i = 0;
    while (i < utf8.size() && Continues(static_cast<unsigned char>(utf8[i]))) ++i;  // no character starts there
    bool full = false;
    while (i < utf8.size()) {
        size_t j = i + 1;
        while (j < utf8.size() && Continues(static_cast<unsigned char>(utf8[j]))) ++j;
        if (!full) {
            std::string piece = Sjis(utf8.substr(i, j - i));
            if (c.text.size() + piece.size() > kMaxImeText)
                full = true;  // the text ends with the last whole character that fits
            else
                c.text += piece;
        }
        kept.push_back(int32_t(c.text.size()));
        i = j;
    }
    int chars = int(kept.size()) - 1;
    int s = start < 0 ? 0 : start > chars ? chars : start;
    int32_t end = int32_t(c.text.size());
    c.cursor = kept[size_t(s)];
    std::vector<int32_t> marks{0};
    if (length >= 0) {
        int len = length > chars - s ? chars - s : length;
        marks.push_back(kept[size_t(s)]);
        marks.push_back(kept[size_t(s + len)]);
    }
    marks.push_back(end);
    for (int32_t m : marks)
        if (c.clauses.empty() || c.clauses.back() != m) c.clauses.push_back(m);
    return c;
}

void Edit(const std::string& utf8, int start, int length) {
    if (UpToZero(utf8).empty()) {
        if (g.composing) g.endPending = true;
        return;
    }
    // A new composition after one that ended in this batch: the old one
    // is finished first, so the messages keep the order of the events.
    if (g.endPending || g.resultPending) FinishComposition();
    if (!g.composing) {
        g.composing = true;
        ime::Post(WM_IME_STARTCOMPOSITION, 0, 0, ImeMoment{});
    }
    if (!g.composedSinceStart) {
        g.composedSinceStart = true;
        ime::SetConversionStatus(IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE, 0);
    }
    Composition c = ComposeEdit(utf8, start, length);
    ImeMoment m;
    m.composition = c.text;
    m.cursor = c.cursor;
    m.clauses = ImeClauseBytes(c.clauses);
    ime::Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPCLAUSE, m);
}

void Commit(const std::string& utf8) {
    std::string sjis = Sjis(UpToZero(utf8));
    if (g.composing || g.endPending || g.resultPending) {
        g.resultPending = true;
        g.result += sjis;
        return;
    }
    if (!sjis.empty()) host_events::Text(sjis.c_str());
}

void EndBatch() {
    if (g.endPending || g.resultPending) FinishComposition();
}

void SwitchTextInput(bool on) {
    const HostInput& in = CurrentHostInput();
    if (on) {
        bool was = in.TextInputOn();
        int x = 0, y = 0, h = 0;
        if (ime::CompositionCursor(&x, &y, &h)) in.SetTextInputRect(x, y, 1, h);
        in.StartTextInput();
        if (was) return;
        g.composedSinceStart = false;
        ime::SetConversionStatus(0, 0);
        ime::SetOpenStatus(true);
        ime::Post(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0, ime::Newest());
        return;
    }
    if (g.composing || g.endPending || g.resultPending) {
        // Stopped mid-composition: what was committed still counts.
        if (g.composing && !g.resultPending) g.endPending = true;
        FinishComposition();
    }
    in.StopTextInput();
    ime::SetOpenStatus(false);
}

void FocusChanged(bool gained) {
    if (!gained) {
        if (g.composing && !g.resultPending) g.endPending = true;
        EndBatch();
        return;
    }
    if (!CurrentHostInput().TextInputOn()) return;
    ime::SetOpenStatus(true);
    ime::Post(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0, ime::Newest());
}

bool Composing() { return g.composing; }

void Reset() { g = BridgeState{}; }

}  // namespace platform::text_bridge

namespace platform::host_events {

// The host's input method edits and commits: kept for the input half, then
// into the input context.
void TextEdit(const std::string& utf8, int start, int length) {
    HostTextEvent e;
    e.kind = HostTextEvent::Edit;
    e.utf8 = utf8;
    e.start = start;
    e.length = length;
    KeepTextEvent(std::move(e));
    text_bridge::Edit(utf8, start, length);
}

void TextCommit(const std::string& utf8) {
    HostTextEvent e;
    e.kind = HostTextEvent::Commit;
    e.utf8 = utf8;
    KeepTextEvent(std::move(e));
    text_bridge::Commit(utf8);
}

}  // namespace platform::host_events
