// The one input context. Each posted IME message names its moment (MSG's
// imeMoment); the moments wait here until their message is dispatched, so
// a message dispatched late still reads what was true when it was made.
#include "platform/ime/imm.h"

#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "platform/host/host_input.h"
#include "platform/ime/ime_context.h"
#include "platform/text/text_convert.h"
#include "platform/window/posted_messages.h"
#include "platform/window/window_lookup.h"

// Empty on purpose: only its address is used, as the one HIMC that ImmGetContext hands out and
// Ours compares against.
struct platform::ImeContextRecord {};

namespace platform {

namespace {

using MomentPtr = std::shared_ptr<const ImeMoment>;

// A program that takes IME messages off the queue without dispatching them
// would otherwise keep their moments for ever.
constexpr size_t kMomentsKept = 4096;

// Moments are shared pointers, so the newest data, a queued post and an active dispatch can all
// hold the same moment. posted keeps post order, with ids taken from nextId. nextId never hands
// out 0, because a MSG whose imeMoment is 0 carries no moment and Dispatching ignores it.
struct ContextState {
    ImeContextRecord record;
    MomentPtr newest = std::make_shared<ImeMoment>();
    std::deque<std::pair<uint32_t, MomentPtr>> posted;  // waiting for their dispatch
    std::vector<MomentPtr> dispatching;                 // innermost last
    uint32_t nextId = 1;
    bool open = false;
    uint32_t conversion = 0, sentence = 0;
    bool cursorKnown = false;
    int cursorX = 0, cursorY = 0, cursorHeight = 0;
};

// A function-local static is built on first use, so a dispatch watcher or Post that runs before
// this file's other statics still finds the state ready.
ContextState& ImeState() {
    static ContextState s;
    return s;
}

// The innermost running dispatch wins. With no dispatch running, reads see the newest data.
const ImeMoment& Seen() {
    auto& s = ImeState();
    return s.dispatching.empty() ? *s.newest : *s.dispatching.back();
}

bool Ours(HIMC context) { return context == &ImeState().record; }

// Caps byte counts at INT32_MAX so they never turn negative, where they would read as the
// IMM_ERROR codes.
int32_t Clamp(size_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(n); }

// Shift-JIS: whole characters only, so a short buffer never ends in half a
// character; a lone lead byte at the end counts as one.
int32_t CopyText(const std::string& text, void* buffer, uint32_t size) {
    // Size 0 asks for the length: every byte of the text is reported, whatever the buffer.
    if (size == 0) return Clamp(text.size());
    if (!buffer) return IMM_ERROR_GENERAL;
    size_t n = 0;
    while (n < text.size()) {
        size_t step = ShiftJisCharWidth(text.data() + n, text.size() - n);
        // Stops before a character that would overflow. For example, with a 1-byte character
        // followed by a 2-byte one and size 2, n reaches 1, then 1 + 2 > 2 stops the loop, so 1 is
        // copied and returned.
        if (n + step > size) break;
        n += step;
    }
    std::memcpy(buffer, text.data(), n);
    return Clamp(n);
}

int32_t CopyRaw(const std::string& bytes, void* buffer, uint32_t size) {
    if (size == 0) return Clamp(bytes.size());
    if (!buffer) return IMM_ERROR_GENERAL;
    // Unlike CopyText, raw bytes are cut at any byte, so a short buffer can end partway through a
    // 32-bit offset.
    size_t n = bytes.size() < size ? bytes.size() : size;
    std::memcpy(buffer, bytes.data(), n);
    return Clamp(n);
}

// Writes v little-endian at byte `at`. The caller must already have sized `out` to hold four bytes
// there.
void PutU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

HWND ImmGetDefaultIMEWnd(HWND window) { return IsWindow(window) ? window : nullptr; }

HIMC ImmGetContext(HWND window) { return IsWindow(window) ? &ImeState().record : nullptr; }

bool ImmReleaseContext(HWND, HIMC context) { return Ours(context); }

int32_t ImmGetCompositionStringA(HIMC context, uint32_t index, void* buffer, uint32_t size) {
    if (!Ours(context)) return IMM_ERROR_GENERAL;
    const ImeMoment& m = Seen();
    switch (index) {
        case GCS_COMPSTR: return CopyText(m.composition, buffer, size);
        case GCS_RESULTSTR: return CopyText(m.result, buffer, size);
        case GCS_COMPCLAUSE: return CopyRaw(m.clauses, buffer, size);
        case GCS_CURSORPOS: return m.cursor;
        default: return 0;
    }
}

uint32_t ImmGetCandidateListA(HIMC context, uint32_t index, CANDIDATELIST* buffer, uint32_t size) {
    if (!Ours(context) || index != 0) return 0;
    const std::string& list = Seen().candidates;
    // The size must fit the uint32_t return value. An empty string means no list is showing.
    if (list.empty() || list.size() > 0xFFFFFFFFu) return 0;
    if (size == 0) return uint32_t(list.size());
    // All or nothing: a buffer too small for the whole record gets no bytes and a 0.
    if (!buffer || list.size() > size) return 0;
    std::memcpy(buffer, list.data(), list.size());
    return uint32_t(list.size());
}

bool ImmGetOpenStatus(HIMC context) { return Ours(context) && ImeState().open; }

bool ImmGetConversionStatus(HIMC context, uint32_t* conversion, uint32_t* sentence) {
    if (!Ours(context)) return false;
    if (conversion) *conversion = ImeState().conversion;
    if (sentence) *sentence = ImeState().sentence;
    return true;
}

void ImmSetCompositionCursor(int x, int y, int height) {
    auto& s = ImeState();
    bool known = height > 0;
    // An unknown place only counts as changed when it was known before. Moving from (10,20,16) to
    // (10,20,16) is not a change, so the host is not told again.
    bool changed = known != s.cursorKnown || (known && (x != s.cursorX || y != s.cursorY || height != s.cursorHeight));
    s.cursorKnown = known;
    s.cursorX = x, s.cursorY = y, s.cursorHeight = height;
    // The input method's own windows follow the cursor while it composes.
    const HostInput& in = CurrentHostInput();
    // The host rect is only updated while text input is on. SwitchTextInput sends the stored
    // cursor when input is turned on.
    if (changed && known && in.TextInputOn()) in.SetTextInputRect(x, y, 1, height);
}

std::string ImeClauseBytes(const std::vector<int32_t>& offsets) {
    std::string out(offsets.size() * 4, '\0');
    for (size_t i = 0; i < offsets.size(); ++i) PutU32(out, i * 4, uint32_t(offsets[i]));
    return out;
}

std::string ImeCandidateListBytes(const std::vector<std::string>& candidates, uint32_t selection, uint32_t pageStart,
                                  uint32_t pageSize) {
    size_t count = candidates.size();
    // Keeps at least one offset slot, matching dwOffset[1]. With 2 candidates the header is 24 + 8
    // = 32 bytes, so the first candidate's offset is 32.
    size_t header = offsetof(CANDIDATELIST, dwOffset) + 4 * (count ? count : 1);
    std::string out(header, '\0');
    for (size_t i = 0; i < count; ++i) {
        // The offset is taken before the append, so it points at where this candidate's bytes
        // start.
        PutU32(out, offsetof(CANDIDATELIST, dwOffset) + 4 * i, uint32_t(out.size()));
        out.append(candidates[i].c_str());  // up to its first zero
        out.push_back('\0');
    }
    // The size and counts are written last, once the whole record has been built.
    PutU32(out, offsetof(CANDIDATELIST, dwSize), uint32_t(out.size()));
    PutU32(out, offsetof(CANDIDATELIST, dwStyle), IME_CAND_READ);
    PutU32(out, offsetof(CANDIDATELIST, dwCount), uint32_t(count));
    PutU32(out, offsetof(CANDIDATELIST, dwSelection), selection);
    PutU32(out, offsetof(CANDIDATELIST, dwPageStart), pageStart);
    PutU32(out, offsetof(CANDIDATELIST, dwPageSize), pageSize);
    return out;
}

namespace ime {

bool Post(UINT message, WPARAM wParam, LPARAM lParam, const ImeMoment& moment) {
    auto& s = ImeState();
    // The newest data changes even when no window takes the message.
    s.newest = std::make_shared<ImeMoment>(moment);
    HWND main = ShownWindow();
    if (!main) return false;
    uint32_t id = s.nextId++;
    if (s.nextId == 0) s.nextId = 1;
    // When full, the oldest waiting moment is dropped, and its message, if dispatched later, reads
    // the newest data.
    if (s.posted.size() >= kMomentsKept) s.posted.pop_front();
    s.posted.emplace_back(id, s.newest);
    return PostMessageWithMoment(main, message, wParam, lParam, id);
}

const ImeMoment& Newest() { return *ImeState().newest; }

void SetOpenStatus(bool open) { ImeState().open = open; }

void SetConversionStatus(uint32_t conversion, uint32_t sentence) {
    ImeState().conversion = conversion;
    ImeState().sentence = sentence;
}

bool CompositionCursor(int* x, int* y, int* height) {
    const auto& s = ImeState();
    if (x) *x = s.cursorX;
    if (y) *y = s.cursorY;
    if (height) *height = s.cursorHeight;
    return s.cursorKnown;
}

namespace {

// Each dispatched message carries the input context's data of its moment.
const bool kWatched = RegisterDispatchWatcher(kImeWatchRank, Dispatching);

}  // namespace

void Dispatching(const MSG& msg, bool starting) {
    if (msg.imeMoment == 0) return;
    auto& s = ImeState();
    auto it = s.posted.begin();
    while (it != s.posted.end() && it->first != msg.imeMoment) ++it;
    if (starting) {
        // Dispatched twice, or its moment given up: the newest data then.
        s.dispatching.push_back(it != s.posted.end() ? it->second : s.newest);
        return;
    }
    // The end pops the innermost entry. Because dispatches nest, that entry belongs to the message
    // now ending.
    if (!s.dispatching.empty()) s.dispatching.pop_back();
    // Erased only when the dispatch ends, so reads nested inside it still find it. A later
    // dispatch of the same message falls back to the newest data.
    if (it != s.posted.end()) s.posted.erase(it);
}

void Reset() {
    auto& s = ImeState();
    s.newest = std::make_shared<ImeMoment>();
    // Clearing posted means queued messages that are dispatched later read the fresh empty moment.
    s.posted.clear();
    s.dispatching.clear();
    s.open = false;
    s.conversion = s.sentence = 0;
    s.cursorKnown = false;
    s.cursorX = s.cursorY = s.cursorHeight = 0;
}

}  // namespace ime

}  // namespace platform
