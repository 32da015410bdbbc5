// Listing the installed faces by full name, optionally only the Japanese
// TrueType ones, never the vertical '@' names, each name once.
#include <cstring>

#include "font/font_internal.h"
#include "platform/text/gdi_text.h"

namespace {

// State the enumeration callback carries. A null names array means count only; max is the stop
// limit; japaneseOnly is the filter mode; count is how many names were kept so far.
struct Collect {
    char (*names)[64];
    int max;
    int japaneseOnly;
    int count;
};

int Callback(const platform::gdi::ENUMLOGFONTEXA* font, const void*, uint32_t fontType, intptr_t param) {
    auto* c = reinterpret_cast<Collect*>(param);
    const char* name = font->elfFullName;
    bool accept = false;
    // Any japaneseOnly value other than 0 or 1 accepts no face, so the count stays 0.
    if (c->japaneseOnly == 1)
        accept = (fontType & platform::gdi::TRUETYPE_FONTTYPE) && std::strcmp(font->elfScript, "日本語") == 0 &&
                 name[0] != '@';
    else if (c->japaneseOnly == 0)
        accept = name[0] != '@';
    if (!accept) return 1;
    // Each face is reported once per charset, so a name can come again. With a null array, repeats
    // cannot be seen and are counted.
    if (c->names)
        for (int i = 0; i < c->count; ++i)
            if (std::strcmp(c->names[i], name) == 0) return 1;
    if (c->names) {
        // Names are cut to 63 bytes so each fits its 64-byte row with the terminator.
        size_t n = strnlen(name, 63);
        std::memcpy(c->names[c->count], name, n);
        c->names[c->count][n] = '\0';
    }
    ++c->count;
    // Returning 0 stops the enumeration. A max of 0 or less never stops it. With max 3, the third
    // new name ends the listing.
    return (c->max > 0 && c->count >= c->max) ? 0 : 1;
}

}  // namespace

int ListFontFaceNames(char (*names)[64], int maxCount, int japaneseOnly) {
    Collect c{names, maxCount, japaneseOnly, 0};
    platform::gdi::LOGFONTA filter{};
    // DEFAULT_CHARSET with an empty face name asks for every face in every charset.
    filter.lfCharSet = uint8_t(platform::gdi::DEFAULT_CHARSET);
    platform::gdi::HDC dc = platform::gdi::CreateCompatibleDC(nullptr);
    platform::gdi::EnumFontFamiliesExA(dc, &filter, Callback, reinterpret_cast<intptr_t>(&c), 0);
    platform::gdi::DeleteDC(dc);
    return c.count;
}
