// The X-file cursor (text words and binary tokens) and the three text
// scanners of the public interface.
#include "model/xfile_tokenizer.h"

#include <cstring>

#include "movra.h"

namespace movra::model {

namespace {

// The zero test matters: strchr finds the terminating NUL of any set, so without it a NUL byte in
// the data would count as a delimiter.
bool IsDelimiter(const XTokenizer* t, unsigned char c) { return c != 0 && std::strchr(t->delimiters, c) != nullptr; }
bool InSet(const char* set, unsigned char c) { return c != 0 && std::strchr(set, c) != nullptr; }
bool CommentAt(const XTokenizer* t) {
    // Both slashes must lie inside the data.
    return t->position + 1 < t->size && t->data[t->position] == '/' && t->data[t->position + 1] == '/';
}
// Moves onto the next line feed; -1 when the data ends first.
int SkipComment(XTokenizer* t) {
    while (t->position < t->size && t->data[t->position] != '\n') ++t->position;
    // Stops on the line feed, not past it, so the caller's next test sees it.
    return AtXEnd(t) ? -1 : 0;
}

uint32_t U32At(const unsigned char* p) {
    // Reads four bytes as a little-endian value.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Total size of the token under the cursor, or 0 when none fits in the data.
uint64_t XBinTokenSize(const XTokenizer* t, int* codeOut) {
    // A float list of 3 doubles takes 6 + 3×8 = 30 bytes. The 32-bit count cannot make the 64-bit
    // total wrap. A token counts only when it lies wholly inside the data, so reads of its payload
    // stay inside.
    uint64_t left = t->size > t->position ? t->size - t->position : 0;
    if (left < 2) return 0;
    const unsigned char* p = t->data + t->position;
    int code = p[0] | p[1] << 8;
    uint64_t total = 2;
    switch (code) {
        case kXName:
        case kXString:
        case kXIntegerList:
        case kXFloatList: {
            if (left < 6) return 0;
            uint64_t n = U32At(p + 2);
            total = code == kXName          ? 6 + n
                    : code == kXString      ? 8 + n
                    : code == kXIntegerList ? 6 + 4 * n
                                            : 6 + (t->doubles ? 8 : 4) * n;
            break;
        }
        case kXInteger: total = 6; break;
        case kXGuid: total = 18; break;
        // Braces and other codes are just the 2-byte code.
        default: break;
    }
    if (total > left) return 0;
    if (codeOut) *codeOut = code;
    return total;
}

}  // namespace

// Null data keeps the cursor and size and changes only the flags and delimiters; ReadXTextString
// relies on this. A size of -1 on text is measured with strlen.
void InitXTokenizer(XTokenizer* t, const void* data, uint32_t position, const char* delimiters, int64_t size,
                    bool binary, bool doubles) {
    t->binary = binary;
    t->doubles = doubles;
    if (data) {
        t->data = static_cast<const unsigned char*>(data);
        t->position = position;
        t->size = (size == -1 && !binary) ? uint32_t(std::strlen(static_cast<const char*>(data))) : uint32_t(size);
    }
    if (delimiters) {
        // The forced NUL keeps the set terminated even when strncpy fills all kMaxDelimiters
        // bytes.
        std::strncpy(t->delimiters, delimiters, kMaxDelimiters);
        t->delimiters[kMaxDelimiters] = '\0';
    }
}

// Skips delimiters and comments, then copies at most outSize−1 characters. The rest of a longer
// token is still consumed.
int ReadXToken(XTokenizer* t, char* out, size_t outSize) {
    while (!AtXEnd(t)) {
        if (CommentAt(t) && SkipComment(t) == -1) return -1;
        if (IsDelimiter(t, t->data[t->position]))
            ++t->position;
        else
            break;
    }
    if (AtXEnd(t)) return -1;
    size_t n = 0;
    while (!AtXEnd(t) && !IsDelimiter(t, t->data[t->position])) {
        if (n + 1 < outSize) out[n++] = char(t->data[t->position]);
        ++t->position;
    }
    if (outSize) out[n] = '\0';
    return 0;
}

int ReadXTokenWith(XTokenizer* t, char* out, size_t outSize, const char* extra) {
    char saved[sizeof t->delimiters];
    std::memcpy(saved, t->delimiters, sizeof saved);
    size_t have = std::strlen(t->delimiters);
    // The bound keeps the joined set within kMaxDelimiters characters.
    std::strncat(t->delimiters, extra, kMaxDelimiters - have);
    int r = ReadXToken(t, out, outSize);
    // Restores the set, so the extra delimiters apply to this one read only.
    std::memcpy(t->delimiters, saved, sizeof saved);
    return r;
}

int PeekXTokenWith(XTokenizer* t, char* out, size_t outSize, const char* extra) {
    uint32_t saved = t->position;
    int r = ReadXTokenWith(t, out, outSize, extra);
    t->position = saved;
    return r;
}

// Finds the first '{' from the cursor, then moves past its matching '}'. Braces inside comments
// are not counted.
int SkipXTextBlock(XTokenizer* t) {
    while (!AtXEnd(t) && t->data[t->position] != '{') ++t->position;
    if (AtXEnd(t)) return -1;
    ++t->position;
    int depth = 1;
    while (depth > 0 && !AtXEnd(t)) {
        if (CommentAt(t) && SkipComment(t) == -1) return -1;
        unsigned char c = t->data[t->position];
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        ++t->position;
    }
    return AtXEnd(t) ? -1 : 0;
}

// Starts inside a block and stops on its closing brace, not past it, so the block loop then sees
// '}' and closes the node. In "a { b } c }" it stops on the last brace.
int SkipToXBlockClose(XTokenizer* t) {
    int depth = 1;
    while (!AtXEnd(t)) {
        if (CommentAt(t) && SkipComment(t) == -1) return -1;
        unsigned char c = t->data[t->position];
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return 0;
        ++t->position;
    }
    return -1;
}

int SkipToXDelimiter(XTokenizer* t, const char* set) {
    while (!AtXEnd(t)) {
        if (CommentAt(t) && SkipComment(t) == -1) return -1;
        if (InSet(set, t->data[t->position])) return 0;
        ++t->position;
    }
    return -1;
}

int SkipPastXDelimiter(XTokenizer* t, const char* set) {
    if (SkipToXDelimiter(t, set) == -1) return -1;
    ++t->position;
    return 0;
}

int ReadXTextString(XTokenizer* t, char* out, size_t outSize) {
    // Moves past the opening quote.
    if (SkipPastXDelimiter(t, "\"") == -1) return -1;
    if (!AtXEnd(t) && t->data[t->position] == '"') {
        // An empty string: its closing quote must not count as a leading blank.
        ++t->position;
        out[0] = '\0';
        return 0;
    }
    char saved[sizeof t->delimiters];
    std::memcpy(saved, t->delimiters, sizeof saved);
    // Only the delimiter set changes, to '"' alone, so spaces and semicolons stay inside the
    // string.
    InitXTokenizer(t, nullptr, 0, "\"", 0, t->binary, t->doubles);
    int r = ReadXToken(t, out, outSize);
    std::memcpy(t->delimiters, saved, sizeof saved);
    if (r == -1) return -1;
    // Moves past the closing quote.
    if (!AtXEnd(t)) ++t->position;
    return 0;
}

int XBinCodeAt(const XTokenizer* t) {
    int code = -1;
    // Returns -1 when no whole token fits in the data.
    return XBinTokenSize(t, &code) ? code : -1;
}

int SkipXBinToken(XTokenizer* t) {
    uint64_t total = XBinTokenSize(t, nullptr);
    if (!total) {
        // A token that does not fit sends the cursor to the end, so every scanning loop then
        // stops.
        t->position = t->size;
        return -1;
    }
    t->position += uint32_t(total);
    return 0;
}

int CopyXBinName(const XTokenizer* t, char* out, size_t outSize) {
    // Copies the name without moving the cursor; outSize must be at least 1.
    if (XBinCodeAt(t) != kXName) return -1;
    uint32_t n = XBinCount(t);
    size_t copy = n < outSize - 1 ? n : outSize - 1;
    std::memcpy(out, t->data + t->position + 6, copy);
    out[copy] = '\0';
    return 0;
}

int ReadXBinName(XTokenizer* t, char* out, size_t outSize) {
    if (CopyXBinName(t, out, outSize) == -1) return -1;
    SkipXBinToken(t);
    return 0;
}

// On success, the cursor is left on the found token.
int FindXBinToken(XTokenizer* t, int code) {
    for (;;) {
        int c = XBinCodeAt(t);
        if (c == -1) {
            t->position = t->size;
            return -1;
        }
        if (c == code) return 0;
        SkipXBinToken(t);
    }
}

int SkipPastXBinToken(XTokenizer* t, int code) {
    if (FindXBinToken(t, code) == -1) return -1;
    SkipXBinToken(t);
    return 0;
}

int SkipXBinBlock(XTokenizer* t) {
    if (SkipPastXBinToken(t, kXOpenBrace) == -1) return -1;
    int depth = 1;
    while (depth > 0 && !AtXEnd(t)) {
        int c = XBinCodeAt(t);
        if (c == kXOpenBrace)
            ++depth;
        else if (c == kXCloseBrace)
            --depth;
        if (SkipXBinToken(t) == -1) break;
    }
    return AtXEnd(t) ? -1 : 0;
}

uint32_t XBinCount(const XTokenizer* t) { return U32At(t->data + t->position + 2); }

// These read at fixed offsets in the token under the cursor. Callers first confirm the token with
// XBinCodeAt and keep i below its count.
uint32_t XBinListInt(const XTokenizer* t, uint32_t i) { return U32At(t->data + t->position + 6 + uint64_t(4) * i); }

float XBinListFloat(const XTokenizer* t, uint32_t i) {
    const unsigned char* p = t->data + t->position + 6;
    if (t->doubles) {
        double d;
        std::memcpy(&d, p + uint64_t(8) * i, 8);
        // A double is narrowed to float.
        return float(d);
    }
    float f;
    std::memcpy(&f, p + uint64_t(4) * i, 4);
    return f;
}

}  // namespace movra::model

// Returns the word before the word at position. With position on the 'd' of "ab cd" and limit 5,
// it skips "cd" and the space, ends at k = 5 with end = 3, and copies "ab". It returns -1 when a
// line feed or the limit comes first.
int ReadWordBackward(const char* position, int limit, char* out) {
    // k counts characters back from the position; only k < limit is read.
    int k = 0;
    auto at = [&](int i) { return position[-i]; };
    while (k < limit && at(k) == ' ') ++k;
    while (k < limit && at(k) != ' ' && at(k) != '\n') ++k;
    if (k >= limit || at(k) == '\n') return -1;
    while (k < limit && at(k) == ' ') ++k;
    if (k >= limit || at(k) == '\n') return -1;
    int end = k;
    while (k < limit && at(k) != ' ' && at(k) != '\n') ++k;
    size_t n = size_t(k - end);
    std::memcpy(out, position - (k - 1), n);
    out[n] = '\0';
    return 0;
}

namespace {
// The cursor of an ongoing split, shared by all callers, so only one split can run at a time.
char* g_splitPosition = nullptr;
}

// Splits like strtok: pass text to start, or null to go on. Each found token is ended by writing a
// NUL into the text over its delimiter.
char* SplitNextToken(char* text, const char* delimiters) {
    char* p = text ? text : g_splitPosition;
    if (!p) return nullptr;
    while (*p && std::strchr(delimiters, *p)) ++p;
    if (!*p) {
        g_splitPosition = nullptr;
        return nullptr;
    }
    char* start = p;
    while (*p && !std::strchr(delimiters, *p)) ++p;
    if (*p) {
        *p = '\0';
        g_splitPosition = p + 1;
    } else {
        g_splitPosition = nullptr;
    }
    return start;
}

// Returns the position just past the '}' that matches the first '{': "a{b{}}c" gives the position
// of 'c'. It returns null when no '{' comes before a stop character. A stop inside the block ends
// the scan just past that character.
const char* FindBlockEnd(const char* text) {
    // The NUL ends a scan as 0xFF does: nothing past the text is read.
    auto stop = [](char c) { return static_cast<unsigned char>(c) == 0xFF || c == '\0'; };
    const char* p = text;
    while (*p != '{') {
        if (stop(*p)) return nullptr;
        ++p;
    }
    ++p;
    int depth = 1;
    while (depth > 0) {
        char c = *p++;
        if (stop(c)) break;
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
    }
    return p;
}
