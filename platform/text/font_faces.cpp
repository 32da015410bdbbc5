// Face lookup through fontconfig. Names are matched as the host knows them;
// the Japanese Gothic and Mincho names that programs commonly ask for are
// taken to the IPA families (Noto CJK when IPA is missing), and any name
// that no installed family answers silently becomes the usual face.
#include "platform/text/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/text/font_codepage.h"

namespace platform {
namespace {

// Returns true when any of the family values fontconfig lists for the pattern (index 0, 1, … until
// the lookup fails) equals the wanted name, ignoring ASCII case. A pattern may carry several
// family values, so a match on any one counts.
bool FamilyOf(FcPattern* p, const char* want) {
    FcChar8* fam = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(fam), want) == 0) return true;
    return false;
}

// Asks fontconfig for the best scalable face of one family at an OpenType weight. FcFontMatch
// returns its closest font even when the family is not installed, so the match is accepted only
// when its own family list contains the asked name. Otherwise it returns false and leaves out
// untouched, so callers can try the next name.
bool MatchFamily(const char* family, int weight, FaceFile* out) {
    if (!FcInit()) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // The configuration rules and then the defaults must be applied to the pattern before
    // FcFontMatch. Without them, matching sees an incomplete pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    bool ok = false;
    if (match && FamilyOf(match, family)) {
        FcChar8* file = nullptr;
        int index = 0, fcWeight = FC_WEIGHT_REGULAR;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &fcWeight);
            out->path = reinterpret_cast<const char*>(file);
            out->index = index;
            out->weight = FcWeightToOpenType(fcWeight);
            ok = true;
        }
    }
    // The match is freed whether or not it was accepted; the query pattern was already freed after
    // matching.
    if (match) FcPatternDestroy(match);
    return ok;
}

// Tries the names in order and stops at the first installed one. Because MatchFamily writes out
// only on success, out stays unchanged when all of them fail.
bool MatchFirst(std::initializer_list<const char*> families, int weight, FaceFile* out) {
    for (const char* f : families)
        if (MatchFamily(f, weight, out)) return true;
    return false;
}

// The Japanese names are passed with caseless false and compared as exact UTF-8 bytes. The ASCII
// spellings are lower-cased on both sides, so "pgothic" matches "PGothic".
bool Contains(const std::string& s, const char* part, bool caseless) {
    if (!caseless) return s.find(part) != std::string::npos;
    std::string a = s, b = part;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    return a.find(b) != std::string::npos;
}

// Character set 129 (Hangeul) prefers the Korean CJK faces; every other set, including 1 and 128,
// gets the Japanese order. The result is false only when no name in the list is installed.
bool UsualFace(int charSet, int weight, FaceFile* out) {
    if (charSet == 129)
        return MatchFirst({"Noto Sans Mono CJK KR", "Noto Sans CJK KR", "IPAGothic", "DejaVu Sans"}, weight, out);
    // A fixed-pitch Japanese Gothic: half-width letters half an em wide.
    return MatchFirst({"IPAGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP", "DejaVu Sans Mono", "DejaVu Sans"},
                      weight, out);
}

}  // namespace

FT_Library FreeTypeLibrary() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

bool ResolveFace(const char* sjisName, int weight, int charSet, FaceFile* out) {
    std::string name = sjisName ? Utf8FromShiftJis(sjisName) : std::string();
    // A leading '@' is dropped so that a vertical name resolves to the same file as the horizontal
    // one; CreateFontA handles the turning itself.
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    if (!name.empty()) {
        // A 'P' before ゴシック or 明朝 (full-width or ASCII), or a PGothic or PMincho spelling in any
        // case, marks a proportional face. For example, "Ｐゴシック" picks IPAPGothic first.
        bool proportional = Contains(name, u8"Ｐゴシック", false) || Contains(name, u8"Pゴシック", false) ||
                            Contains(name, u8"Ｐ明朝", false) || Contains(name, u8"P明朝", false) ||
                            Contains(name, "PGothic", true) || Contains(name, "PMincho", true);
        if (Contains(name, u8"ゴシック", false) || Contains(name, "Gothic", true)) {
            if (proportional ? MatchFirst({"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"}, weight, out)
                             : MatchFirst({"IPAGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"}, weight, out))
                return true;
        } else if (Contains(name, u8"明朝", false) || Contains(name, "Mincho", true)) {
            if (proportional ? MatchFirst({"IPAPMincho", "IPAMincho", "Noto Serif CJK JP"}, weight, out)
                             : MatchFirst({"IPAMincho", "Noto Serif CJK JP"}, weight, out))
                return true;
        }
        // The name itself is tried last. If that fails, any unknown name silently becomes the
        // character set's usual face.
        if (MatchFamily(name.c_str(), weight, out)) return true;
    }
    return UsualFace(charSet, weight, out);
}

// The fallback is always looked up at weight 400, whatever weight the font was made with.
bool FallbackFace(int charSet, FaceFile* out) { return UsualFace(charSet, 400, out); }

std::vector<FaceListing> ListInstalledFaces() {
    std::vector<FaceListing> list;
    if (!FcInit()) return list;
    FcPattern* pat = FcPatternCreate();
    // Only family, language set, outline flag and font format are requested, which is all the
    // listing reads.
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_OUTLINE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!set) return list;
    std::set<std::string> seen;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* fam = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, 0, &fam) != FcResultMatch) continue;
        // Only the first family value of each font is used. Names that do not convert to Shift-JIS
        // come back empty and are skipped. A family seen before is also skipped, so the first font
        // of a family sets its flags.
        std::string name = ShiftJisFromUtf8(reinterpret_cast<const char*>(fam));
        if (name.empty() || !seen.insert(name).second) continue;
        FaceListing entry;
        entry.name = name;
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch)
            entry.japanese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        FcBool outline = FcFalse;
        FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
        FcChar8* format = nullptr;
        bool sfnt = FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                    (std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0 ||
                     std::strcmp(reinterpret_cast<const char*>(format), "CFF") == 0);
        // Scalable outlines count only in TrueType or CFF format, so outline fonts in other
        // formats are listed as not outline.
        entry.outline = outline && sfnt;
        list.push_back(entry);
    }
    FcFontSetDestroy(set);
    // Names are sorted by the byte order of their Shift-JIS strings.
    std::sort(list.begin(), list.end(), [](const FaceListing& a, const FaceListing& b) { return a.name < b.name; });
    return list;
}

}  // namespace platform

// Fontconfig's configuration parser keeps some blocks only through pointers
// that leak checkers cannot follow; they live as long as the process, so the
// leak checker of sanitizer builds is told to leave them alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libexpat.so\n"; }
