// Character codes of text drawn with fonts: one Shift-JIS (code page 932)
// character or one UTF-16 unit to a Unicode code point, and whole host
// strings between UTF-8 and code page 932 for face names.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Unicode code point of one Shift-JIS character of 1 or 2 bytes, or 0 when
// the bytes are no character (a lone lead byte, a bad trail byte, an unused
// code). Results are cached, so repeated lookups cost a table read.
uint32_t CodePointFromShiftJis(const unsigned char* bytes, int length);

// Code point of one UTF-16 unit; surrogate halves alone are no character (0).
uint32_t CodePointFromUtf16(uint16_t unit);

std::string Utf8FromShiftJis(const char* sjis);  // "" when not convertible
std::string ShiftJisFromUtf8(const char* utf8);  // "" when not representable

}  // namespace platform
