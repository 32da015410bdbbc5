// Fuzz target: the host's input-method text (any bytes as UTF-8, any start
// and length) through the text bridge. Each composition must be whole
// Shift-JIS characters within 1023 bytes, its cursor inside it and its
// clause offsets from 0 to its end, rising; every moment the bridge posts
// keeps its texts within one message's size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/ime/ime_context.h"
#include "platform/ime/text_bridge.h"
#include "platform/text/text_convert.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool WholeCharacters(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (platform::IsShiftJisLead(static_cast<unsigned char>(s[i])) && ++i >= s.size()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace bridge = platform::text_bridge;
    FuzzInput in{data, size};
    int start = in.Take<int32_t>(), length = in.Take<int32_t>();
    uint8_t steps = in.Take<uint8_t>();
    std::string utf8(reinterpret_cast<const char*>(in.p), in.n);

    bridge::Composition c = bridge::ComposeEdit(utf8, start, length);
    Check(c.text.size() <= bridge::kMaxImeText && WholeCharacters(c.text));
    Check(c.cursor >= 0 && size_t(c.cursor) <= c.text.size());
    Check(!c.clauses.empty() && c.clauses.front() == 0 && size_t(c.clauses.back()) == c.text.size());
    for (size_t i = 1; i < c.clauses.size(); ++i) Check(c.clauses[i] > c.clauses[i - 1]);

    // The same text as edits and commits in the order the low bits say.
    bridge::Reset();
    for (int i = 0; i < 8; ++i) {
        switch ((steps >> i) & 3) {
            case 0: bridge::Edit(utf8, start, length); break;
            case 1: bridge::Edit("", 0, 0); break;
            case 2: bridge::Commit(utf8); break;
            default: bridge::EndBatch(); break;
        }
        const platform::ImeMoment& m = platform::ime::Newest();
        Check(m.composition.size() <= bridge::kMaxImeText && m.result.size() <= bridge::kMaxImeText);
        Check(WholeCharacters(m.composition) && WholeCharacters(m.result));
    }
    bridge::EndBatch();
    return 0;
}
