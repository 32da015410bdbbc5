// Code page 932 to Unicode for glyph lookup, through iconv once per code:
// the 64K possible double-byte codes and 256 single bytes are looked up on
// first use and remembered, so drawing never converts the same code twice.
#include "platform/text/font_codepage.h"
#include "platform/text/text_convert.h"

#include <cstring>
#include <vector>

namespace platform {
namespace {

// Two bytes ending in NUL are no character; otherwise the bytes go to the
// converter as a terminated text, and what is not exactly one code point is 0.
uint32_t ConvertOne(const unsigned char* bytes, int length) {
    if (length > 1 && bytes[1] == 0) return 0;
    char in[3] = {char(bytes[0]), length > 1 ? char(bytes[1]) : '\0', '\0'};
    std::string out = ConvertText("UTF-32LE", "CP932", in);
    if (out.size() != 4) return 0;
    uint32_t cp = 0;
    for (int i = 3; i >= 0; --i) cp = cp << 8 | uint8_t(out[size_t(i)]);
    return cp;
}

}  // namespace

uint32_t CodePointFromShiftJis(const unsigned char* bytes, int length) {
    // 0xFFFFFFFF marks a code not looked up yet.
    static std::vector<uint32_t> doubleByte(65536, 0xFFFFFFFFu);
    static std::vector<uint32_t> singleByte(256, 0xFFFFFFFFu);
    if (bytes == nullptr || length < 1) return 0;
    if (length == 1) {
        uint32_t& slot = singleByte[bytes[0]];
        if (slot == 0xFFFFFFFFu) slot = ConvertOne(bytes, 1);
        return slot;
    }
    uint32_t& slot = doubleByte[bytes[0] << 8 | bytes[1]];
    if (slot == 0xFFFFFFFFu) slot = ConvertOne(bytes, 2);
    return slot;
}

uint32_t CodePointFromUtf16(uint16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
    return unit;
}

std::string Utf8FromShiftJis(const char* sjis) { return ConvertText("UTF-8", "CP932", sjis); }
std::string ShiftJisFromUtf8(const char* utf8) { return ConvertText("CP932", "UTF-8", utf8); }

}  // namespace platform
