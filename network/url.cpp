// URL splitting, percent-encoding of paths and form values, and form bodies
// for POST. Shift-JIS texts; nothing here touches the network.
#include "network/url.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "movra.h"
#include "platform/text/text_convert.h"

namespace {

// Reads a port as atoi would, without overflowing.
int ReadPort(const char* s) {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    // Leading spaces and one sign are skipped, and digits are added only while v is below INT_MAX,
    // so it never overflows. "99999999999" gives 2147483647; "-5", "0" or no digits give -1.
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        if (v < INT_MAX) v = v * 10 + (*s - '0');
        ++s;
    }
    if (v > INT_MAX) v = INT_MAX;
    if (negative) v = -v;
    return v < 1 ? -1 : int(v);
}

bool Put(char* out, const char* from, size_t n, size_t cap) {
    // With a bound, n must leave room for the terminator; a null output writes nothing but still
    // succeeds.
    if (cap && n >= cap) return false;
    if (out) {
        std::memcpy(out, from, n);
        out[n] = 0;
    }
    return true;
}

bool Kept(unsigned char c, int mode) {
    // The c < 0x80 test keeps only ASCII letters and digits, whatever the locale accepts. Mode 0
    // also keeps / : and %.
    if (std::isalnum(c) && c < 0x80) return true;
    if (c == '.' || c == '_' || c == '-' || c == '*') return true;
    return mode == 0 && (c == '/' || c == ':' || c == '%');
}

// Writes three characters and no terminator; the caller has made room.
void Triplet(char* at, unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    at[0] = '%';
    at[1] = kHex[c >> 4];
    at[2] = kHex[c & 15];
}

}  // namespace

int movra::net::SplitUrlBounded(const char* url, char* host, char* path, char* fileName, int* port, size_t cap) {
    if (!url) return -1;
    const char* start = std::strstr(url, "//");
    if (!start) return -1;
    start += 2;
    const char* slash = std::strchr(start, '/');
    const char* hostEnd = slash ? slash : start + std::strlen(start);
    const char* pathText = slash ? slash : "/";
    // The colon is looked for only inside the host part, so a colon in the path is never read as a
    // port.
    const char* colon = static_cast<const char*>(std::memchr(start, ':', size_t(hostEnd - start)));
    int p = colon ? ReadPort(colon + 1) : -1;
    const char* nameEnd = colon ? colon : hostEnd;
    const char* lastSlash = std::strrchr(pathText, '/');
    // A path ending in '/' names the file index.htm.
    const char* file = lastSlash[1] ? lastSlash + 1 : "index.htm";
    // Every part is checked before anything is written.
    size_t hostLen = size_t(nameEnd - start), pathLen = std::strlen(pathText), fileLen = std::strlen(file);
    if (cap && (hostLen >= cap || pathLen >= cap || fileLen >= cap)) return -2;
    Put(host, start, hostLen, cap);
    Put(path, pathText, pathLen, cap);
    Put(fileName, file, fileLen, cap);
    if (port) *port = p;
    return 0;
}

int SplitUrl(const char* url, char* host, char* path, char* fileName, int* port) {
    return movra::net::SplitUrlBounded(url, host, path, fileName, port, 0);
}

// Gives the encoded length. With countOnly the text is only read; otherwise it grows in place and
// the buffer must have room. "a b&" in mode 1 becomes "a+b%26", length 6.
int PercentEncodeInPlace(char* text, int mode, int countOnly) {
    if (!text) return 0;
    int length = 0;
    char* p = text;
    while (*p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            if (!countOnly) *p = '+';
            ++p;
            ++length;
        } else if (Kept(c, mode)) {
            ++p;
            ++length;
        } else if (mode == 0 && platform::ShiftJisCharWidth(p) == 2) {
            // The pair is encoded whole: its second byte may look like a
            // kept letter but belongs to the character.
            if (!countOnly) {
                unsigned char second = static_cast<unsigned char>(p[1]);
                // Shifts the rest, terminator included, four bytes on: two source bytes become
                // six.
                std::memmove(p + 6, p + 2, std::strlen(p + 2) + 1);
                Triplet(p, c);
                Triplet(p + 3, second);
            }
            // Counting steps over the source bytes; writing steps over the six written.
            p += countOnly ? 2 : 6;
            length += 6;
        } else {
            if (!countOnly) {
                std::memmove(p + 3, p + 1, std::strlen(p + 1) + 1);
                Triplet(p, c);
            }
            p += countOnly ? 1 : 3;
            length += 3;
        }
    }
    return length;
}

// Counts first, then copies each entry and encodes its value in place. {"a=x y", "b=&", null}
// counts 6 + 6 = 12 and gives "a=x+y&b=%26", returning 11.
int BuildFormBody(const char* const* list, char** body) {
    if (!list) return -1;
    size_t size = 0;
    for (const char* const* e = list; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // An entry without '=' fails the whole call before anything is allocated.
        if (!eq) return -1;
        int encoded = PercentEncodeInPlace(const_cast<char*>(eq + 1), 1, 1);  // counting only reads
        size += size_t(eq - *e) + 1 + size_t(encoded) + 1;
        if (size > INT_MAX) return -1;
    }
    // An empty list gives a null body and 0, with nothing allocated.
    if (!list[0]) {
        if (body) *body = nullptr;
        return 0;
    }
    // Each raw entry plus its terminator fits inside its encoded length plus the separator, so the
    // strcpy and in-place growth stay within size.
    char* buffer = static_cast<char*>(std::calloc(size, 1));
    if (!buffer) return -1;
    char* at = buffer;
    for (const char* const* e = list; *e; ++e) {
        std::strcpy(at, *e);
        char* value = std::strchr(at, '=') + 1;
        int encoded = PercentEncodeInPlace(value, 1, 0);
        at = value + encoded;
        *at++ = '&';
    }
    // The last '&' becomes the terminator.
    at[-1] = 0;
    if (body) {
        *body = buffer;
    } else {
        // With no body pointer the text is built only for its length.
        std::free(buffer);
    }
    return int(size - 1);
}
