// The IME messages of the main window: the composition, its cursor and
// clauses and the candidate list copied out of the input context, finished
// conversions pushed into the character-code ring, the open status, and the
// name of the conversion mode.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/input_hooks.h"
#include "input/text_input.h"
#include "movra.h"
#include "platform/ime/imm.h"
#include "platform/non_copyable.h"
#include "platform/window/window.h"

namespace movra::input {

namespace {

namespace pf = platform;

// The main window's input context, released when done.
class Context : pf::NonCopyable {
public:
    Context()
        : window_(pf::ImmGetDefaultIMEWnd(static_cast<pf::HWND>(GetLibraryWindow()))),
          context_(pf::ImmGetContext(window_)) {}
    ~Context() { pf::ImmReleaseContext(window_, context_); }
    pf::HIMC get() const { return context_; }

private:
    pf::HWND window_;
    pf::HIMC context_;
};

void ReadString(pf::HIMC c, uint32_t index, char* text) {
    constexpr int kRoom = 1023;  // the last byte stays for the terminating zero
    std::memset(text, 0, kRoom + 1);
    const int32_t n = pf::ImmGetCompositionStringA(c, index, text, kRoom);
    text[std::clamp<int32_t>(n, 0, kRoom)] = 0;
}

// The clause reply is the context's word: its count is bounded by the
// offsets held, and each offset lies in the text, none before the last.
void ReadClauses(pf::HIMC c, ImeInputState& ime) {
    std::memset(ime.clauses, 0, sizeof ime.clauses);
    const int32_t bytes = pf::ImmGetCompositionStringA(c, pf::GCS_COMPCLAUSE, ime.clauses, sizeof ime.clauses);
    ime.clauseCount = std::clamp<int32_t>(bytes, 0, sizeof ime.clauses) / 4;
    const int length = int(std::strlen(ime.text));
    int previous = 0;
    for (int j = 0; j < ime.clauseCount; ++j) previous = ime.clauses[j] = std::clamp(ime.clauses[j], previous, length);
}

void ReadComposition(uint32_t changed) {
    ImeInputState& ime = TextInput().ime;
    const Context c;
    if (changed & pf::GCS_COMPSTR) ReadString(c.get(), pf::GCS_COMPSTR, ime.text);
    if (changed & pf::GCS_RESULTSTR) {
        ReadString(c.get(), pf::GCS_RESULTSTR, ime.text);
        PushCharCodeString(ime.text);
        ReadString(c.get(), pf::GCS_COMPSTR, ime.text);
    }
    if (changed & pf::GCS_CURSORPOS)
        ime.cursor = CharCountOfBytes(ime.text, pf::ImmGetCompositionStringA(c.get(), pf::GCS_CURSORPOS, nullptr, 0));
    if (changed & pf::GCS_COMPCLAUSE) ReadClauses(c.get(), ime);
}

// A list of no bytes is no list (not a fatal lack of memory); the count and
// the selection are what the copy can hold, and the zero after the copy
// ends every candidate string inside it.
void ReadCandidates() {
    ImeInputState& ime = TextInput().ime;
    const Context c;
    const uint32_t size = pf::ImmGetCandidateListA(c.get(), 0, nullptr, 0);
    ReleaseCandidates();
    if (size == 0) return;
    auto* copy = static_cast<CandidateCopy*>(std::calloc(1, sizeof(CandidateCopy)));
    auto* bytes = static_cast<unsigned char*>(std::calloc(size_t(size) + 1, 1));
    if (!copy || !bytes) FatalErrorExit("漢字変換候補を保存するメモリがありません");
    copy->bytes = bytes;
    ime.candidates = copy;
    const uint32_t read = pf::ImmGetCandidateListA(c.get(), 0, reinterpret_cast<pf::CANDIDATELIST*>(bytes), size);
    copy->size = std::min(read, size);
    if (copy->size < 24) return;
    uint32_t count, selection;
    std::memcpy(&count, bytes + 8, 4);
    std::memcpy(&selection, bytes + 12, 4);
    copy->count = int(std::min(count, (copy->size - 24) / 4));
    copy->selection = copy->count > 0 ? int(std::min(selection, uint32_t(copy->count - 1))) : 0;
}

void WaitOnOpenStatus(pf::HWND window, uintptr_t wParam, intptr_t lParam) {
    ImeInputState& ime = TextInput().ime;
    if (ime.openStatusGuard) return;
    ime.openStatusGuard = 1;
    pf::DefWindowProcA(window, pf::WM_IME_NOTIFY, wParam, lParam);
    const int64_t start = GetUsCounter(0);
    while (GetUsCounter(0) - start < 2000) {
        if (PumpMessages() != 0) break;
    }
    ime.openStatusGuard = 0;
    const Context c;
    ime.open = pf::ImmGetOpenStatus(c.get()) ? 1 : 0;
}

void Notify(pf::HWND window, uintptr_t wParam, intptr_t lParam) {
    switch (wParam) {
        case pf::IMN_OPENCANDIDATE:
        case pf::IMN_CHANGECANDIDATE:
        case pf::IMN_SETCANDIDATEPOS: ReadCandidates(); break;
        case pf::IMN_CLOSECANDIDATE: ReleaseCandidates(); break;
        case pf::IMN_SETOPENSTATUS: WaitOnOpenStatus(window, wParam, lParam); break;
        default: break;
    }
}

}  // namespace

}  // namespace movra::input

using movra::input::TextInput;

int HandleImeMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    namespace pf = platform;
    movra::input::ImeInputState& ime = TextInput().ime;
    if (!ime.enabled) return 0;
    ime.messageFlag = 1;
    ResetKeyInputCursorBlink();
    switch (message) {
        case pf::WM_IME_STARTCOMPOSITION:
            ime.cursor = 0;
            ime.composing = 1;
            break;
        case pf::WM_IME_ENDCOMPOSITION:
            ime.text[0] = 0;
            ime.composing = 0;
            break;
        case pf::WM_IME_COMPOSITION: movra::input::ReadComposition(uint32_t(lParam)); break;
        case pf::WM_IME_NOTIFY: movra::input::Notify(static_cast<pf::HWND>(window), wParam, lParam); break;
        default: break;
    }
    return 0;
}

int GetImeConversionModeName(char* buffer) {
    namespace pf = platform;
    if (!TextInput().ime.open || !buffer) return -1;
    uint32_t conversion = 0, sentence = 0;
    {
        const movra::input::Context c;
        if (!pf::ImmGetConversionStatus(c.get(), &conversion, &sentence)) conversion = 0;
    }
    auto has = [&](uint32_t bits) { return (conversion & bits) == bits; };
    const char* name = "半角英数";
    if (has(pf::IME_CMODE_NATIVE | pf::IME_CMODE_KATAKANA | pf::IME_CMODE_FULLSHAPE))
        name = "全角カタカナ";
    else if (has(pf::IME_CMODE_NATIVE | pf::IME_CMODE_KATAKANA))
        name = "半角カタカナ";
    else if (has(pf::IME_CMODE_NATIVE | pf::IME_CMODE_FULLSHAPE))
        name = "全角ひらがな";
    else if (has(pf::IME_CMODE_FULLSHAPE))
        name = "全角英数";
    std::strcpy(buffer, name);
    return 0;
}
