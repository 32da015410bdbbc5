// Installed font faces: the FreeType library, fontconfig lookup of a face by
// the name a program asks for (with the Japanese Gothic and Mincho names
// mapped to the IPA or Noto CJK families), and the listing of families.
#pragma once
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

FT_Library FreeTypeLibrary();  // one per process, made on first use

struct FaceFile {
    std::string path;  // font file
    int index = 0;     // face inside a collection
    int weight = 400;  // the face's own weight (OpenType scale)
};

// The file that draws a face name (Shift-JIS, may be empty or NULL) at a
// weight (100..900) for a character set (1 default, 128 Shift-JIS, 129
// Hangeul). Unknown names give the character set's usual face; false only
// when not even that exists.
bool ResolveFace(const char* sjisName, int weight, int charSet, FaceFile* out);

// The face used for characters that the chosen face lacks.
bool FallbackFace(int charSet, FaceFile* out);

struct FaceListing {
    std::string name;       // Shift-JIS family name
    bool japanese = false;  // covers Japanese
    bool outline = false;   // scalable outlines (TrueType or CFF)
};

// One entry per installed family, sorted by name.
std::vector<FaceListing> ListInstalledFaces();

}  // namespace platform
