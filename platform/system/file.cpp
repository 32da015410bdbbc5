// File names cross the edge here: the library speaks Shift-JIS, Linux UTF-8.
#include "platform/system/file.h"
#include "platform/text/text_convert.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string PathToHost(const char* sjisPath) {
    if (!sjisPath) return std::string();
    // '\' is replaced before conversion only where it is not the trail byte
    // of a double-byte character.
    std::string raw;
    // A double-byte character is copied whole, so a trail byte equal to '\\' is not turned into
    // '/'.
    for (const unsigned char* p = (const unsigned char*)sjisPath; *p; ++p) {
        if (ShiftJisCharWidth(reinterpret_cast<const char*>(p)) == 2) {
            raw += char(*p);
            raw += char(*++p);
            continue;
        }
        raw += *p == '\\' ? '/' : char(*p);
    }
    // CP932 to UTF-8, after the separators have been swapped.
    std::string utf8 = ConvertText("UTF-8", "CP932", raw.c_str());
    // If conversion gives nothing for non-empty input, the raw bytes are used, with their slashes
    // already swapped.
    return utf8.empty() && !raw.empty() ? raw : utf8;
}

std::string PathFromHost(const char* utf8Path) {
    if (!utf8Path || !*utf8Path) return std::string();
    return ConvertText("CP932", "UTF-8", utf8Path);
}

FILE* OpenFile(const char* sjisPath, const char* mode) {
    if (!sjisPath || !mode) return nullptr;
    std::string path = PathToHost(sjisPath);
    if (path.empty()) return nullptr;
    return std::fopen(path.c_str(), mode);
}

bool SetCurrentDirectoryA(const char* sjisPath) {
    if (!sjisPath) return false;
    std::string path = PathToHost(sjisPath);
    return !path.empty() && chdir(path.c_str()) == 0;
}

bool EnterProgramFolder() {
    // The variable's folder is used as given, with no Shift-JIS conversion.
    if (const char* folder = std::getenv("MOVRA_PROGRAM_FOLDER"); folder && *folder) return chdir(folder) == 0;
    std::string path;
    // readlink neither adds a NUL nor reports truncation, so a result that fills the buffer is
    // retried at double the size: 256, 512, and so on.
    for (size_t size = 256;; size *= 2) {
        std::string buffer(size, '\0');
        ssize_t n = readlink("/proc/self/exe", &buffer[0], size);
        if (n < 0) return false;
        if (size_t(n) < size) {
            path.assign(buffer, 0, size_t(n));
            break;
        }
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    // Keeps the trailing slash: "/opt/app/bin/prog" becomes "/opt/app/bin/".
    path.resize(slash + 1);
    return chdir(path.c_str()) == 0;
}

int GetCurrentDirectoryA(int size, char* buffer) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    std::string sjis = PathFromHost(cwd);
    // Room is needed for the NUL as well: with size 10, a path of up to 9 bytes fits.
    if (sjis.empty() || int(sjis.size()) + 1 > size) return 0;
    std::memcpy(buffer, sjis.c_str(), sjis.size() + 1);
    return int(sjis.size());
}

}  // namespace platform
