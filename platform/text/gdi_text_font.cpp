// Font objects over FreeType: sizing by cell height the way GDI does (the
// face's Windows ascent and descent make up the height), synthetic bold,
// fallback for characters the face lacks, and glyph rendering.
#include "platform/text/gdi_text_font.h"

#include <cmath>
#include <cstring>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/text/font_faces.h"

namespace platform::gdi {
namespace {

// CreateFontA rejects heights beyond ±2048 pixels before any face is opened.
constexpr int kMaxPixelHeight = 2048;

FT_Face OpenFace(const FaceFile& file) {
    FT_Library lib = FreeTypeLibrary();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.path.c_str(), file.index, &face) != 0) return nullptr;
    // The result of selecting the Unicode charmap is not checked; a face without one keeps its
    // default charmap.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return face;
}

// Windows ascent and descent in font units (hhea values where no OS/2).
void VerticalExtent(FT_Face face, int* ascent, int* descent) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The OS/2 Windows ascent and descent are used when they sum to more than zero. Otherwise the
    // hhea values are used, with the negative descender negated.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = face->ascender;
        *descent = -face->descender;
    }
    // The last resort splits the em 80/20: units_per_EM 1000 gives ascent 800 and descent 200.
    if (*ascent + *descent <= 0) {
        *ascent = face->units_per_EM * 4 / 5;
        *descent = face->units_per_EM - *ascent;
    }
}

bool SizeFace(FT_Face face, int ppem) { return FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) == 0; }

bool LoadInto(GdiFont* font, FT_Face face, FT_UInt index, bool mono) {
    // Embedded bitmaps are skipped so that every glyph comes from its outline; slots that still
    // hold no outline fail.
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (font->synthBold) {
        // The outline is widened by 64 units of 26.6, one pixel, horizontally only, and the
        // advance grows by the same pixel.
        FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        slot->advance.x += 64;
    }
    return FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0;
}

void CopyBitmap(const FT_Bitmap& bm, bool mono, RenderedGlyph* out) {
    out->width = int(bm.width);
    out->rows = int(bm.rows);
    out->coverage.assign(size_t(out->width) * size_t(out->rows), 0);
    for (int y = 0; y < out->rows; ++y) {
        const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        uint8_t* dst = out->coverage.data() + size_t(y) * out->width;
        // Mono bitmaps are unpacked from eight pixels per byte (leftmost in bit 7) into one 0/1
        // byte each; grey bytes 0..255 are copied as they are. The signed pitch keeps rows right
        // when the bitmap is stored bottom-up.
        for (int x = 0; x < out->width; ++x) dst[x] = mono ? uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1) : row[x];
    }
}

// Puts the glyph into its advance x cell-height box and turns the box a
// quarter counter-clockwise; the result starts at the cell's top-left.
void TurnForVertical(const GdiFont* font, RenderedGlyph* g) {
    int w = g->advance, h = font->ascent + font->descent;
    if (w <= 0 || h <= 0) return;
    // The glyph is first placed in an advance-wide, cell-high box at its baseline position; pixels
    // falling outside the box are dropped.
    std::vector<uint8_t> cell(size_t(w) * h, 0);
    for (int y = 0; y < g->rows; ++y) {
        int cy = font->ascent - g->top + y;
        if (cy < 0 || cy >= h) continue;
        for (int x = 0; x < g->width; ++x) {
            int cx = g->left + x;
            if (cx >= 0 && cx < w) cell[size_t(cy) * w + cx] = g->coverage[size_t(y) * g->width + x];
        }
    }
    RenderedGlyph turned;
    turned.width = h;
    turned.rows = w;
    turned.left = 0;
    turned.top = font->ascent;
    turned.advance = h;
    turned.coverage.assign(size_t(w) * h, 0);
    for (int ny = 0; ny < w; ++ny)
        for (int nx = 0; nx < h; ++nx) turned.coverage[size_t(ny) * h + nx] = cell[size_t(nx) * w + (w - 1 - ny)];
    *g = std::move(turned);
}

}  // namespace

bool RenderGlyph(GdiFont* font, uint32_t codePoint, bool mono, RenderedGlyph* out) {
    if (!font || !font->face) return false;
    FT_Face face = font->face;
    // Code point 0 goes straight to glyph 0, the face's missing-glyph box, without trying the
    // fallback.
    FT_UInt index = codePoint ? FT_Get_Char_Index(face, codePoint) : 0;
    if (index == 0 && codePoint != 0) {
        // The fallback face is opened lazily, on the first missing character. fallbackTried
        // records the attempt, so a failed lookup or open is not retried.
        if (!font->fallbackTried) {
            font->fallbackTried = true;
            FaceFile file;
            if (FallbackFace(font->charSet, &file)) {
                font->fallback = OpenFace(file);
                // The fallback is sized to the same ppem so that its glyphs match the main face;
                // if sizing fails, it is closed and left unused.
                if (font->fallback && !SizeFace(font->fallback, font->ppem)) {
                    FT_Done_Face(font->fallback);
                    font->fallback = nullptr;
                }
            }
        }
        // The fallback is used only when it has the character; otherwise glyph 0 of the main face
        // is drawn.
        if (font->fallback) {
            FT_UInt alt = FT_Get_Char_Index(font->fallback, codePoint);
            if (alt != 0) {
                face = font->fallback;
                index = alt;
            }
        }
    }
    // If loading fails, the comma expression switches back to the main face and loads its glyph 0.
    // Only when that also fails does the call return false.
    if (!LoadInto(font, face, index, mono) && !(face = font->face, LoadInto(font, face, 0, mono))) return false;
    FT_GlyphSlot slot = face->glyph;
    CopyBitmap(slot->bitmap, mono, out);
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    // The 26.6 advance is rounded to whole pixels: 1000 units becomes (1000+32)>>6 = 16.
    out->advance = int((slot->advance.x + 32) >> 6);
    // Full-width glyphs lie on their side in a vertical face.
    if (font->vertical && out->advance * 4 >= font->ppem * 3) TurnForVertical(font, out);
    return true;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                  uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                  uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName) {
    if (height == 0) height = 16;
    if (height > kMaxPixelHeight || height < -kMaxPixelHeight) return nullptr;
    if (weight <= 0) weight = 400;
    FaceFile file;
    // The weight is capped at 900 only for the face lookup; the font itself keeps the weight it
    // was asked for.
    if (!ResolveFace(faceName, weight > 900 ? 900 : weight, int(charSet), &file)) return nullptr;
    FT_Face face = OpenFace(file);
    if (!face) return nullptr;
    int ua = 0, ud = 0;
    VerticalExtent(face, &ua, &ud);
    int upem = face->units_per_EM ? face->units_per_EM : 1000;
    // A positive height is a cell height, scaled so the face's ascent plus descent fills it. With
    // upem 1000, ascent 1100 and descent 300, height 16 gives 16*1000/1400 = 11.43, which rounds
    // to 11. A negative height is the em itself.
    int ppem = height > 0 ? int(std::lround(double(height) * upem / (ua + ud))) : -height;
    if (ppem < 1) ppem = 1;
    if (!SizeFace(face, ppem)) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* font = new GdiFont;
    font->face = face;
    font->charSet = int(charSet);
    font->ppem = ppem;
    font->ascent = int(std::lround(double(ua) * ppem / upem));
    // For a positive height the descent is whatever remains after the ascent, so the cell equals
    // the height exactly: ascent round(1100*11/1000) = 12 leaves descent 4. The descent is clamped
    // at 0.
    font->descent = height > 0 ? height - font->ascent : int(std::lround(double(ud) * ppem / upem));
    if (font->descent < 0) font->descent = 0;
    font->weight = weight;
    // The face's own weight decides: fontconfig reports the weight asked for
    // when it would embolden the face itself.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The face's own weight comes from OS/2 usWeightClass, or from the bold style flag when the
    // face has no OS/2 table.
    int own = os2 ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    // Bold is synthesised only when 600 or more is asked for and the face itself is lighter than
    // 600.
    font->synthBold = weight >= 600 && own < 600;
    font->vertical = faceName && faceName[0] == '@';
    return font;
}

bool DeleteObject(HFONT font) {
    if (!font) return false;
    // Both the main face and any fallback face opened by RenderGlyph are closed with the font.
    if (font->face) FT_Done_Face(font->face);
    if (font->fallback) FT_Done_Face(font->fallback);
    delete font;
    return true;
}

}  // namespace platform::gdi
