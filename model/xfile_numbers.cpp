// Text numbers of X files, read without the C library's locale.
#include "model/xfile_numbers.h"

#include <locale.h>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace movra::model {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t ParseXInteger(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

float ParseXFloat(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // from_chars would also take "inf", "nan" and a second sign: a number
    // here starts with a digit or a point and a digit.
    if (!(IsDigit(p[0]) || (p[0] == '.' && IsDigit(p[1])))) return 0.0f;
    const char* end = p + std::strlen(p);
    double value = 0;
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        std::string span(p, result.ptr);
        value = c ? strtod_l(span.c_str(), nullptr, c) : std::strtod(span.c_str(), nullptr);
    } else if (result.ec != std::errc()) {
        return 0.0f;
    }
    if (negative) value = -value;
    // Past the float range the rounding gives an infinity, as the FPU would.
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return float(value);
}

}  // namespace movra::model
