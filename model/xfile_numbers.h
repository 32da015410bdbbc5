// Numbers of X-file text bodies: an optional sign, digits, an optional
// fraction and exponent, read up to the first other character. No digits
// read as 0 (so "0x10", "inf" and "nan" are 0). Locale-free.
#pragma once
#include <cstdint>

namespace movra::model {

int32_t ParseXInteger(const char* text);  // saturates to the int range
float ParseXFloat(const char* text);      // as a double, then rounded to float

}  // namespace movra::model
