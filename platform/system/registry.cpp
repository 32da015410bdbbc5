// The Internet Settings key over the environment (see registry.h).
#include "platform/system/registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// The only subkey RegOpenKeyExA accepts.
const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// Only the address matters: it is the handle given out and compared; the int's value is never
// read.
int g_internetSettingsKey;  // its address is the open key

// http_proxy without scheme, user and path: "http://u@h:8080/" gives "h:8080".
bool ProxyServerValue(std::string* out) {
    // The path is cut off before the '@' is looked for, so an '@' in the path is ignored. rfind
    // keeps only what follows the last '@' in the remaining text.
    const char* v = std::getenv("http_proxy");
    if (!v) return false;
    std::string s = v;
    size_t scheme = s.find("://");
    if (scheme != std::string::npos) s = s.substr(scheme + 3);
    size_t slash = s.find('/');
    if (slash != std::string::npos) s.resize(slash);
    size_t at = s.rfind('@');
    if (at != std::string::npos) s = s.substr(at + 1);
    if (s.empty() || s.size() > 255) return false;
    *out = s;
    return true;
}

}  // namespace

// Only HKEY_CURRENT_USER with an exact, case-sensitive subkey match opens; options and access are
// ignored.
long RegOpenKeyExA(HKEY parent, const char* subKey, uint32_t, uint32_t, HKEY* result) {
    if (!result) return ERROR_FILE_NOT_FOUND;
    if (parent != HKEY_CURRENT_USER || !subKey || std::strcmp(subKey, kInternetSettings) != 0)
        return ERROR_FILE_NOT_FOUND;
    *result = &g_internetSettingsKey;
    return ERROR_SUCCESS;
}

long RegQueryValueExA(HKEY key, const char* name, uint32_t*, uint32_t* type, uint8_t* data, uint32_t* size) {
    std::string value;
    // The environment is read again on every query, so a changed http_proxy is seen at once.
    if (key != &g_internetSettingsKey || !name || std::strcmp(name, "ProxyServer") != 0 || !ProxyServerValue(&value))
        return ERROR_FILE_NOT_FOUND;
    // The size includes the NUL: "h:8080" needs 7.
    uint32_t need = uint32_t(value.size() + 1);
    if (type) *type = REG_SZ;
    if (!data) {
        if (size) *size = need;
        return ERROR_SUCCESS;
    }
    // When the buffer is too small, the needed size is reported and nothing is copied.
    if (!size || *size < need) {
        if (size) *size = need;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.c_str(), need);
    *size = need;
    return ERROR_SUCCESS;
}

// Only the handle that RegOpenKeyExA gave out closes successfully.
long RegCloseKey(HKEY key) { return key == &g_internetSettingsKey ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; }

}  // namespace platform
