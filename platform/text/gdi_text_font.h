// Inside of the GDI-style font objects: a FreeType face sized to the cell
// height asked for, the fallback face for missing characters, and glyph
// rendering shared by text output, extents and glyph bitmaps.
#pragma once
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/text/gdi_text.h"

namespace platform::gdi {

struct GdiFont {
    FT_Face face = nullptr;
    FT_Face fallback = nullptr;  // opened on the first missing character
    bool fallbackTried = false;
    int charSet = 1;
    int ppem = 16;
    int ascent = 0, descent = 0;
    int weight = 400;
    bool synthBold = false;
    bool vertical = false;
};

struct RenderedGlyph {
    int width = 0, rows = 0;  // bitmap size
    int left = 0, top = 0;    // black-box origin: left of it, top above the baseline
    int advance = 0;
    std::vector<uint8_t> coverage;  // width x rows; 0/1 (mono) or 0..255
};

// Renders a code point (0 = no character: the missing-glyph box) as 1-bit
// (mono) or grey coverage, turned for '@' faces.
bool RenderGlyph(GdiFont* font, uint32_t codePoint, bool mono, RenderedGlyph* out);

}  // namespace platform::gdi
