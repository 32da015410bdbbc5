// The few registry reads the library makes. There is no registry here: the
// Internet Settings key of the current user holds one value, "ProxyServer",
// taken from the http_proxy variable (lower case, as curl reads it) cut to
// host[:port]; unset, empty or longer than 255 bytes, the value is absent.
#pragma once
#include <cstdint>

namespace platform {

using HKEY = void*;
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
enum : uint32_t { KEY_QUERY_VALUE = 0x0001, KEY_ALL_ACCESS = 0xF003F };
enum : uint32_t { REG_SZ = 1 };
enum : long { ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_MORE_DATA = 234 };

long RegOpenKeyExA(HKEY parent, const char* subKey, uint32_t options, uint32_t access, HKEY* result);
// data null asks for the size (the text and its NUL) only.
long RegQueryValueExA(HKEY key, const char* name, uint32_t* reserved, uint32_t* type, uint8_t* data, uint32_t* size);
long RegCloseKey(HKEY key);

}  // namespace platform
