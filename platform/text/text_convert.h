// Text conversion between the library's Shift-JIS and the host's UTF-8.
#ifndef MOVRA_PLATFORM_TEXT_CONVERT_H
#define MOVRA_PLATFORM_TEXT_CONVERT_H

#include <string>

namespace platform {

// Converts a NUL-terminated text from one iconv encoding to another; the
// empty string when the text cannot be converted (or is empty).
std::string ConvertText(const char* to, const char* from, const char* text);

}  // namespace platform

#endif
