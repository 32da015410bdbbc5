// GDI-style fonts and text: fonts by face name, cell height, weight and
// character set, their metrics, glyph bitmaps (1-bit and 17-level), text
// extents, text drawn into memory DIBs through a device context, and face
// enumeration. Glyphs are rendered by FreeType from faces found by fontconfig.
// Kept in a namespace of its own: these memory device contexts carry a font
// and a DIB, apart from the display's surface contexts.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/display/dib_section.h"

namespace platform::gdi {

constexpr uint32_t DEFAULT_CHARSET = 1;
constexpr uint32_t SHIFTJIS_CHARSET = 128;
constexpr uint32_t HANGEUL_CHARSET = 129;
constexpr uint32_t OUT_DEFAULT_PRECIS = 0;
constexpr uint32_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint32_t NONANTIALIASED_QUALITY = 3;
constexpr uint32_t FIXED_PITCH = 1;
constexpr uint32_t GGO_BITMAP = 1;
constexpr uint32_t GGO_GRAY4_BITMAP = 5;
constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;
constexpr uint32_t TRUETYPE_FONTTYPE = 4;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr uint32_t DIB_PAL_COLORS = 1;

using COLORREF = uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(int r, int g, int b) { return COLORREF(r | g << 8 | b << 16); }

struct POINT {
    int x, y;
};
struct SIZE {
    int cx, cy;
};

struct TEXTMETRICA {
    int tmHeight;  // ascent + descent: the cell height
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
    int tmWeight;
};

struct GLYPHMETRICS {
    uint32_t gmBlackBoxX, gmBlackBoxY;
    POINT gmptGlyphOrigin;  // left of the black box, and its top above the baseline
    int16_t gmCellIncX, gmCellIncY;
};

struct MAT2 {
    int32_t eM11, eM12, eM21, eM22;
};  // only the identity is supported

// The public header owns the DIB header (CreateDIBSection reads its first six fields).
using ::BITMAPINFOHEADER;

struct LOGFONTA {
    int32_t lfHeight;
    uint8_t lfCharSet;
    char lfFaceName[32];
};

struct ENUMLOGFONTEXA {
    LOGFONTA elfLogFont;
    char elfFullName[64];
    char elfStyle[32];
    char elfScript[32];
};

// Bitmaps are the DIB sections the image code uses too.
using dib::BI_RGB;
using dib::BITMAP;
using dib::DeleteObject;
using dib::DIB_RGB_COLORS;
using dib::GetObjectA;
using dib::HBITMAP;

struct GdiFont;
struct DeviceContext;
using HFONT = GdiFont*;
using HDC = DeviceContext*;

// height > 0: cell height (ascent + descent); < 0: character (em) height;
// 0: 16. Weight 600 and above is drawn bold, made bold where the face has no
// bold. A face name beginning with '@' turns full-width glyphs a quarter
// turn counter-clockwise, for text that is turned back to run downwards.
// NULL for sizes beyond 2048 pixels or when no face exists at all.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                  uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                  uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName);
bool DeleteObject(HFONT font);

HDC CreateCompatibleDC(HDC dc);  // a memory DC; the argument is ignored
bool DeleteDC(HDC dc);
HFONT SelectObject(HDC dc, HFONT font);        // returns the previous font
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);  // returns the previous bitmap
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

bool GetTextMetricsA(HDC dc, TEXTMETRICA* tm);
// Extents of Shift-JIS text (bytes) or UTF-16 text (units): advances summed,
// height the cell height.
bool GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
bool GetTextExtentPoint32W(HDC dc, const uint16_t* text, int length, SIZE* size);
// Draws 1-bit text with its cell's top-left at (x, y) into the selected DIB:
// text colour on glyph pixels, and with OPAQUE the background colour over
// the text's extent. In 1- and 8-bit DIBs a colour is stored as its
// brightness (white 1 or 255, black 0).
bool TextOutA(HDC dc, int x, int y, const char* text, int length);
bool TextOutW(HDC dc, int x, int y, const uint16_t* text, int length);

// One glyph as a 1-bit bitmap (rows padded to 4 bytes, leftmost pixel in
// bit 7) or 17 grey levels 0..16 (one byte each, rows padded to 4 bytes).
// With no buffer returns the bytes needed; GDI_ERROR for an unknown format
// or no font. Shift-JIS codes are lead * 256 + trail; a code that is no
// character draws the face's missing-glyph box.
uint32_t GetGlyphOutlineA(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm, uint32_t bufferSize, void* buffer,
                          const MAT2* transform);
uint32_t GetGlyphOutlineW(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm, uint32_t bufferSize, void* buffer,
                          const MAT2* transform);

// Top-down or bottom-up DIB of 1, 8, 16 or 32 bits, zero-filled.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFOHEADER* header, uint32_t usage, void** bits);

// Every installed family (every character set when lfCharSet is
// DEFAULT_CHARSET), Japanese ones also under their '@' name. The callback
// returns 0 to stop; the result is the callback's last value.
using FONTENUMPROCA = int (*)(const ENUMLOGFONTEXA* font, const void* metrics, uint32_t fontType, intptr_t param);
int EnumFontFamiliesExA(HDC dc, const LOGFONTA* filter, FONTENUMPROCA callback, intptr_t param, uint32_t flags);

}  // namespace platform::gdi
