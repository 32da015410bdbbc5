// Face enumeration in the GDI manner: each family once per script it
// serves, Japanese families also under their '@' (vertical) name.
#include <cstring>

#include "platform/text/font_faces.h"
#include "platform/text/gdi_text.h"
#include "platform/text/text_convert.h"

namespace platform::gdi {
namespace {

// Copies at most size - 1 bytes without splitting a double-byte character.
void CopyName(char* dst, size_t size, const char* src) {
    size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    // The name is advanced by whole characters using ShiftJisCharWidth. A character that would
    // leave no room for the NUL stops the copy: with size 32 and a 2-byte character at n = 30,
    // 30+2+1 > 32 ends the copy at 30 bytes.
    while (s[n] && n + 1 < size) {
        size_t step = ShiftJisCharWidth(src + n);
        if (n + step + 1 > size) break;
        n += step;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

int EnumFontFamiliesExA(HDC, const LOGFONTA* filter, FONTENUMPROCA callback, intptr_t param, uint32_t) {
    if (!callback) return 0;
    // DEFAULT_CHARSET, or no filter at all, lists every family. Any other set lists only the
    // families whose set equals it: 128 for Japanese families, 0 for all others.
    int wantSet = filter ? filter->lfCharSet : int(DEFAULT_CHARSET);
    int last = 1;
    for (const FaceListing& face : ListInstalledFaces()) {
        for (int vertical = 0; vertical < (face.japanese ? 2 : 1); ++vertical) {
            ENUMLOGFONTEXA e;
            std::memset(&e, 0, sizeof e);
            std::string name = (vertical ? "@" : "") + face.name;
            e.elfLogFont.lfCharSet = uint8_t(face.japanese ? SHIFTJIS_CHARSET : 0);
            if (wantSet != int(DEFAULT_CHARSET) && wantSet != e.elfLogFont.lfCharSet) continue;
            CopyName(e.elfLogFont.lfFaceName, sizeof e.elfLogFont.lfFaceName, name.c_str());
            CopyName(e.elfFullName, sizeof e.elfFullName, name.c_str());
            CopyName(e.elfStyle, sizeof e.elfStyle, "Regular");
            CopyName(e.elfScript, sizeof e.elfScript, face.japanese ? "日本語" : "欧文");
            // The metrics argument is always null. last starts at 1, so an empty listing returns
            // 1, while a callback returning 0 stops the walk at once and returns 0.
            last = callback(&e, nullptr, face.outline ? TRUETYPE_FONTTYPE : 0, param);
            if (last == 0) return 0;
        }
    }
    return last;
}

}  // namespace platform::gdi
