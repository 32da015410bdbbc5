// Any typed bytes into a key-string input of any maximum and filters, from
// any starting text: the text stays within the maximum and terminated, and
// the cursor stays on a character start.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "fuzz_library.h"
#include "input/text_input.h"
#include "movra.h"

namespace {

void Check(const movra::input::KeyStringInputRecord& r) {
    if (r.length < 0 || r.length > r.maximum || r.text[r.length] != 0) std::abort();
    int at = 0;
    while (at < r.cursor) at += movra::input::CharWidthAt(r.text, r.length, at);
    if (at != r.cursor || r.cursor > r.length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (StartLibraryForFuzzing("key_string_editor"), true);
    (void)started;
    FuzzInput in{data, size};
    const int maximum = int(in.Take<uint8_t>() % 48) - 2;
    const uint8_t flags = in.Take<uint8_t>();
    const uint8_t startLength = in.Take<uint8_t>() % 48;
    std::string start;
    for (int i = 0; i < startLength && in.n; ++i) start += char(in.Take<uint8_t>() | 1);
    const int h = CreateKeyStringInput(maximum, flags & 1, flags >> 1 & 1, flags >> 2 & 1);
    if (h == -1) {
        if (maximum >= 0) std::abort();
        return 0;
    }
    const movra::input::KeyStringInputRecord& r = movra::input::TextInput().inputs[h & 0xFFFF];
    SetKeyStringInputString(start.c_str(), h);
    ActivateKeyStringInput(h);
    Check(r);
    while (in.n) {
        PushCharCode(in.Take<uint8_t>());
        if (in.n % 7 == 0 || !in.n) {
            UpdateActiveKeyStringInput();
            Check(r);
            if (GetKeyStringInputState(h) != 0) ActivateKeyStringInput(h);
        }
    }
    FlushCharCodeBuffer();
    RemoveKeyStringInput(h);
    return 0;
}
