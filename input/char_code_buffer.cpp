// The character-code ring: typed bytes and finished conversions in arrival
// order, taken byte by byte or a whole Shift-JIS character at a time; its
// start-up also gives the IME and the key-string inputs their start values.
#include "input/input_hooks.h"
#include "input/text_input.h"
#include "movra.h"
#include "platform/text/text_convert.h"

namespace movra::input {

TextInputState& TextInput() {
    static TextInputState state{};
    return state;
}

namespace {

constexpr int kRingSize = 1025;

int Next(int position) { return position == kRingSize - 1 ? 0 : position + 1; }

bool Empty(const CharCodeBuffer& r) { return r.read == r.write; }
int FreePlaces(const CharCodeBuffer& r) {
    int used = r.write - r.read;
    if (used < 0) used += kRingSize;
    return kRingSize - 1 - used;
}

bool IsLead(unsigned char b) { return IsKeyControlCode(b) == 0 && platform::IsShiftJisLead(b); }

}  // namespace

void PushCharCodeString(const char* text) {
    if (!text) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (; *p; ++p) {
        if (IsLead(*p)) {
            if (!p[1]) break;
            PushCharCode(p[0]);
            PushCharCode(p[1]);
            ++p;
        } else {
            PushCharCode(*p);
        }
    }
}

}  // namespace movra::input

using movra::input::TextInput;

int StartUpCharCodeBuffer(void) {
    WriteAppLog("文字コードバッファの初期化を行います... ");
    TextInput().ring = movra::input::CharCodeBuffer{};
    movra::input::ResetImeInput();
    movra::input::ResetKeyStringInputs();
    WriteAppLog("完了しました\n");
    return 0;
}

int IsCharCodeBufferFull(void) { return movra::input::FreePlaces(TextInput().ring) == 0 ? 1 : 0; }

// A double-byte character enters whole or not at all: a lead byte needs a
// place for its trail too, and the trail of a dropped lead byte is dropped,
// so a full ring never leaves half a character to pair with the next one.
int PushCharCode(int code) {
    movra::input::CharCodeBuffer& r = TextInput().ring;
    const unsigned char b = static_cast<unsigned char>(code);
    if (r.dropTrail) {
        r.dropTrail = false;
        return -1;
    }
    if (r.trailReserved) {
        r.trailReserved = false;
    } else if (movra::input::IsLead(b)) {
        if (movra::input::FreePlaces(r) < 2) {
            r.dropTrail = true;
            return -1;
        }
        r.trailReserved = true;
    } else if (movra::input::FreePlaces(r) == 0) {
        return -1;
    }
    r.data[r.write] = b;
    r.write = movra::input::Next(r.write);
    return 0;
}

int TakeCharCodeByte(int consume) {
    movra::input::CharCodeBuffer& r = TextInput().ring;
    if (movra::input::Empty(r)) return 0;
    const unsigned char b = r.data[r.read];
    if (consume) r.read = movra::input::Next(r.read);
    if (b == 255) WriteAppLog("おいおいおい\n");
    return b;
}

int TakeCharCodeChar(char* out, int consume) {
    char scratch[2];
    if (!out) out = scratch;
    out[0] = out[1] = 0;
    movra::input::CharCodeBuffer& r = TextInput().ring;
    if (movra::input::Empty(r)) return 0;
    const int start = r.read;
    const unsigned char first = r.data[start];
    out[0] = static_cast<char>(first);
    int length = 1;
    int after = movra::input::Next(start);
    if (movra::input::IsLead(first)) {
        if (after == r.write) return 0;  // its trail has not come yet
        out[1] = static_cast<char>(r.data[after]);
        length = 2;
        after = movra::input::Next(after);
    }
    if (consume) r.read = after;
    return length;
}

void FlushCharCodeBuffer(void) {
    while (TakeCharCodeByte(1) != 0) {
        if (PumpMessages() == -1) break;
    }
    movra::input::CharCodeBuffer& r = TextInput().ring;
    r.read = r.write = 0;
    r.trailReserved = r.dropTrail = false;
}

// Nothing taken yet when the first pump reports the end: 0, "nothing".
int WaitCharCodeByte(int consume) {
    if (PumpMessages() != 0) return 0;
    for (;;) {
        if (int b = TakeCharCodeByte(consume)) return b;
        if (PumpMessages() != 0) return 0;
    }
}

int WaitCharCodeChar(char* out, int consume) {
    if (out) out[0] = out[1] = 0;
    if (PumpMessages() != 0) return 0;
    for (;;) {
        if (int n = TakeCharCodeChar(out, consume)) return n;
        if (PumpMessages() != 0) return 0;
    }
}

int IsKeyControlCode(int code) {
    switch (code & 0xFF) {
        case 16:
        case 28:
        case 29:
        case 30:
        case 31: return 1;
        default: return 0;
    }
}
