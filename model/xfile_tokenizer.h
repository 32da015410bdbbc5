// The cursor the X-file reader walks a body with: words cut at a changeable
// delimiter set with "//" comments in text bodies, coded tokens in binary
// ones. It owns no memory. A binary token that does not fit in the data, or a
// word that runs to the data's end, is the end of the data; every copy is cut
// to the caller's buffer while the whole token is consumed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace movra::model {

constexpr char kDefaultDelimiters[] = " \r\n\t,;";
constexpr int kMaxDelimiters = 39;

struct XTokenizer {
    const unsigned char* data;
    char delimiters[kMaxDelimiters + 1];
    uint32_t position;
    uint32_t size;
    bool binary;
    bool doubles;
};

enum XBinCode : int {
    kXName = 1,
    kXString = 2,
    kXInteger = 3,
    kXGuid = 5,
    kXIntegerList = 6,
    kXFloatList = 7,
    kXOpenBrace = 10,
    kXCloseBrace = 11,
};

void InitXTokenizer(XTokenizer* t, const void* data, uint32_t position, const char* delimiters, int64_t size,
                    bool binary, bool doubles);
inline bool AtXEnd(const XTokenizer* t) { return t->position >= t->size; }

// Text.
int ReadXToken(XTokenizer* t, char* out, size_t outSize);
int ReadXTokenWith(XTokenizer* t, char* out, size_t outSize, const char* extra);
int PeekXTokenWith(XTokenizer* t, char* out, size_t outSize, const char* extra);
int SkipXTextBlock(XTokenizer* t);
int SkipToXDelimiter(XTokenizer* t, const char* set);
int SkipPastXDelimiter(XTokenizer* t, const char* set);
// The text string rule: from after the next '"' to the closing one.
int ReadXTextString(XTokenizer* t, char* out, size_t outSize);
// Moves onto the '}' that closes the block the cursor is in.
int SkipToXBlockClose(XTokenizer* t);

// Binary. XBinCode gives -1 when no whole token is under the cursor.
int XBinCodeAt(const XTokenizer* t);
int SkipXBinToken(XTokenizer* t);
int CopyXBinName(const XTokenizer* t, char* out, size_t outSize);
int ReadXBinName(XTokenizer* t, char* out, size_t outSize);
int FindXBinToken(XTokenizer* t, int code);
int SkipPastXBinToken(XTokenizer* t, int code);
int SkipXBinBlock(XTokenizer* t);
// The list or string under the cursor (code checked by the caller).
uint32_t XBinCount(const XTokenizer* t);
uint32_t XBinListInt(const XTokenizer* t, uint32_t i);
float XBinListFloat(const XTokenizer* t, uint32_t i);

}  // namespace movra::model
