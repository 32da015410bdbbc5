// Opening an iconv descriptor costs far more than converting a file name, and
// every file open converts its path, so each thread keeps its descriptors.
#include "platform/text/text_convert.h"

#include <errno.h>
#include <iconv.h>
#include <strings.h>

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
        if (std::strlen(to) >= sizeof slots[0].to || std::strlen(from) >= sizeof slots[0].from) return (iconv_t)-1;
        for (Descriptor& d : slots)
            if (d.cd != (iconv_t)-1 && std::strcmp(d.to, to) == 0 && std::strcmp(d.from, from) == 0) return d.cd;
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

// Bytes of the character at `p` in the source encoding, at most `left`: a
// UTF-8 sequence as far as its continuation bytes go, a Shift-JIS lead byte
// with a byte that can trail it, else 1.
size_t CharacterLength(const char* from, const unsigned char* p, size_t left) {
    size_t n = 1;
    if (strcasecmp(from, "UTF-8") == 0) {
        size_t want = p[0] >= 0xF0 && p[0] <= 0xF4   ? 4
                      : p[0] >= 0xE0 && p[0] <= 0xEF ? 3
                      : p[0] >= 0xC2 && p[0] <= 0xDF ? 2
                                                     : 1;
        while (n < want && n < left && (p[n] & 0xC0) == 0x80) ++n;
    } else if (strcasecmp(from, "CP932") == 0 || strcasecmp(from, "SHIFT_JIS") == 0) {
        if (IsShiftJisLead(p[0]) && left > 1 && p[1] >= 0x40 && p[1] <= 0xFC && p[1] != 0x7F) n = 2;
    }
    return n;
}

// Runs the conversion; with `skip` null the first failure ends it (false).
bool Run(iconv_t cd, const char* from, const char* text, const Unconvertible* skip, std::string* out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t inLeft = std::strlen(text);
    char* in = const_cast<char*>(text);
    out->assign(inLeft * 4 + 8, '\0');
    size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = &(*out)[used];
        size_t outLeft = out->size() - used;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        used = out->size() - outLeft;
        if (r != (size_t)-1) break;
        if (errno == E2BIG) {
            out->resize(out->size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: input that does not convert starts at `in`.
        if (!skip) return false;
        size_t n =
            skip->wholeCharacters ? CharacterLength(from, reinterpret_cast<const unsigned char*>(in), inLeft) : 1;
        in += n;
        inLeft -= n;
        out->resize(used);
        out->append(skip->replacement ? skip->replacement : "");
        used = out->size();
        out->resize(used + inLeft * 4 + 8);
    }
    out->resize(used);
    return true;
}

}  // namespace

std::string ConvertText(const char* to, const char* from, const char* text) {
    if (text == nullptr || *text == '\0') return std::string();
    iconv_t cd = cache.Get(to, from);
    if (cd == (iconv_t)-1) return std::string();
    std::string out;
    return Run(cd, from, text, nullptr, &out) ? out : std::string();
}

std::string ConvertText(const char* to, const char* from, const char* text, const Unconvertible& skip) {
    if (text == nullptr || *text == '\0') return std::string();
    iconv_t cd = cache.Get(to, from);
    if (cd == (iconv_t)-1) return text;
    std::string out;
    Run(cd, from, text, &skip, &out);
    return out;
}

}  // namespace platform
