// Text between the library's Shift-JIS (code page 932) and the host's UTF-8:
// the one lead-byte test and the one converter every caller goes through.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Whether a byte opens a double-byte Shift-JIS character.
constexpr bool IsShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes of the character that starts at `s` in a zero-terminated text: 2 for
// a lead byte with a byte after it, else 1 (a lead byte just before the
// terminator stands alone). Every walk over characters steps by this.
constexpr int ShiftJisCharWidth(const char* s) {
    return IsShiftJisLead(static_cast<unsigned char>(s[0])) && s[1] != '\0' ? 2 : 1;
}
// The same where `left` (at least 1) bytes remain from `s` on: a lead byte
// in the last of them stands alone.
constexpr int ShiftJisCharWidth(const char* s, size_t left) {
    return IsShiftJisLead(static_cast<unsigned char>(s[0])) && left >= 2 ? 2 : 1;
}

// Strict: converts a NUL-terminated text from one iconv encoding to another,
// the whole text or nothing (the empty string when any of it does not
// convert, or when it is empty). File names need this: a name that changed
// on the way would open another file.
std::string ConvertText(const char* to, const char* from, const char* text);

// What a lenient conversion writes where the input does not convert.
struct Unconvertible {
    const char* replacement;  // written once per skipped piece; "" writes nothing
    bool wholeCharacters;     // skip the source character (UTF-8, CP932), else one byte
};
// Captions and dropped names: a '?' for each byte that does not convert.
constexpr Unconvertible kQuestionMarkPerByte{"?", false};
// Typed text: a character the other side lacks is dropped whole.
constexpr Unconvertible kDropWholeCharacters{"", true};

// Lenient: converts what converts and writes `skip.replacement` for each
// piece that does not. When the encodings cannot be opened at all the text
// comes back as it is, since showing something beats showing nothing.
std::string ConvertText(const char* to, const char* from, const char* text, const Unconvertible& skip);

}  // namespace platform
