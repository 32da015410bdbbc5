// Any context data behind any IME message, and the composition and
// candidates drawn from what the handler kept at any place and page size.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_library.h"
#include "movra.h"
#include "platform/host/headless.h"
#include "platform/ime/ime_context.h"
#include "platform/ime/imm.h"
#include "platform/window/window_constants.h"

namespace {

std::string Bytes(FuzzInput& in, size_t most) {
    // Length is 0..most; the loop stops early when the input runs out, so the string may be
    // shorter.
    const size_t n = in.Take<uint16_t>() % (most + 1);
    std::string s;
    while (s.size() < n && in.n) s += char(in.Take<uint8_t>());
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace pf = platform;
    // The library starts once and one 64-byte key-string input is created and activated; its
    // handle is kept for every run.
    static const int input = [] {
        StartLibraryForFuzzing("ime_messages");
        const int h = CreateKeyStringInput(64, 0, 0, 0);
        ActivateKeyStringInput(h);
        return h;
    }();
    FuzzInput in{data, size};
    static const unsigned kMessages[] = {pf::WM_IME_STARTCOMPOSITION, pf::WM_IME_ENDCOMPOSITION, pf::WM_IME_COMPOSITION,
                                         pf::WM_IME_NOTIFY, pf::WM_IME_SETCONTEXT};
    // Forced open on each input before any message is posted.
    pf::ime::SetOpenStatus(true);
    for (int step = 0; step < 8 && in.n; ++step) {
        pf::ImeMoment m;
        const unsigned message = kMessages[in.Take<uint8_t>() % 5];
        // wParam is limited to 0..11; lParam is any 32-bit value.
        const uint32_t wParam = in.Take<uint8_t>() % 12;
        const uint32_t lParam = in.Take<uint32_t>();
        m.composition = Bytes(in, 1100);
        m.cursor = in.Take<int32_t>();
        m.clauses = Bytes(in, 1100);
        m.result = Bytes(in, 64);
        m.candidates = Bytes(in, 400);
        pf::ime::Post(message, wParam, lParam, m);
        // Pumping runs the handler on the posted message before the composition is drawn.
        PumpMessages();
        DrawImeInput(in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int8_t>());
    }
    // Reactivates the input, flushes pending characters and empties the text so the next input
    // starts clean.
    ActivateKeyStringInput(input);
    FlushCharCodeBuffer();
    SetKeyStringInputString("", input);
    return 0;
}
