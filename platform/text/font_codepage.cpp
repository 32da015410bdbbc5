// Code page 932 to Unicode for glyph lookup, through iconv once per code:
// the 64K possible double-byte codes and 256 single bytes are looked up on
// first use and remembered, so drawing never converts the same code twice.
#include "platform/text/font_codepage.h"
#include "platform/text/text_convert.h"

#include <iconv.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

uint32_t ConvertOne(const unsigned char* bytes, int length) {
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == (iconv_t)-1) return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {char(bytes[0]), length > 1 ? char(bytes[1]) : '\0'};
    char* inPtr = in;
    size_t inLeft = size_t(length);
    uint32_t out[2] = {0, 0};
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r == (size_t)-1 || inLeft != 0 || outLeft != sizeof out - 4) return 0;
    return out[0];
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
