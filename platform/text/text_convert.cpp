// Opening an iconv descriptor costs far more than converting a file name, and
// every file open converts its path, so each thread keeps its descriptors.
#include "platform/text/text_convert.h"

#include <iconv.h>

#include <cstring>

namespace platform {
namespace {

struct Descriptor {
    char to[32] = {};
    char from[32] = {};
    iconv_t cd = (iconv_t)-1;
};

void Name(Descriptor& d, const char* to, const char* from, iconv_t cd) {
    std::strncpy(d.to, to, sizeof d.to - 1);
    std::strncpy(d.from, from, sizeof d.from - 1);
    d.cd = cd;
}

struct DescriptorCache {
    Descriptor slots[4];
    ~DescriptorCache() {
        for (Descriptor& d : slots)
            if (d.cd != (iconv_t)-1) iconv_close(d.cd);
    }
    iconv_t Get(const char* to, const char* from) {
        if (std::strlen(to) >= sizeof slots[0].to || std::strlen(from) >= sizeof slots[0].from)
            return (iconv_t)-1;
        for (Descriptor& d : slots)
            if (d.cd != (iconv_t)-1 && std::strcmp(d.to, to) == 0 && std::strcmp(d.from, from) == 0)
                return d.cd;
        iconv_t cd = iconv_open(to, from);
        if (cd == (iconv_t)-1) return cd;
        for (Descriptor& d : slots) {
            if (d.cd == (iconv_t)-1) {
                Name(d, to, from, cd);
                return cd;
            }
        }
        // More pairs than slots: the oldest gives way.
        iconv_close(slots[0].cd);
        slots[0] = slots[1];
        slots[1] = slots[2];
        slots[2] = slots[3];
        Name(slots[3], to, from, cd);
        return cd;
    }
};

thread_local DescriptorCache cache;

}  // namespace

std::string ConvertText(const char* to, const char* from, const char* text) {
    if (text == nullptr || *text == '\0') return std::string();
    iconv_t cd = cache.Get(to, from);
    if (cd == (iconv_t)-1) return std::string();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t inLeft = std::strlen(text);
    std::string out(inLeft * 4 + 8, '\0');
    char* in = const_cast<char*>(text);
    char* outPtr = &out[0];
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (r == (size_t)-1) return std::string();
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace platform
