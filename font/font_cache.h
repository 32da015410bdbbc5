// The font record, its glyph cache and the string routine, for the code
// that draws text (the back ends' string slots, the console): everything
// here works on the record that the font table owns.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/text/gdi_text.h"

struct GlyphMapEntry;

// Clip rectangle of the software path: right and bottom exclusive.
struct FontClip {
    int left, top, right, bottom;
};

struct GlyphCacheCell {
    uint8_t InUse;
    int Index;   // the cell's number; -1 in the entry after the last cell
    int Width;   // pixels used across, edge margin included
    int Height;  // pixels used down, edge margin included
    GlyphMapEntry* Owner;
};

struct GlyphMapEntry {
    uint8_t Cached;
    GlyphCacheCell* Cell;
};

constexpr int kFontTableSize = 40;
constexpr int kGlyphCellLimit = 2024;

struct FontHandleRecord {
    int CheckId;
    int* DeletedFlag;
    GlyphCacheCell Cells[kGlyphCellLimit + 1];
    GlyphMapEntry Map[65536];
    int NextCell;
    int CellCount;
    platform::gdi::HBITMAP CacheDib;
    uint8_t* CachePixels;
    uint8_t* OneCellPixels;
    int CachePitch;
    int OneCellPitch;
    void* CachePalette;  // kept for the record's shape; DIB values need none here
    void* PaletteDescription;
    char FaceName[256];
    int Thickness;
    int Size;
    int LineHeight;
    platform::gdi::HFONT Font;
    int FontType;      // bit 0 edge, bit 1 anti-aliased
    int CharsetIndex;  // 0 default, 1 Shift-JIS, 2 Hangeul (UTF-16 text)
    int CacheWidth;
    int CacheHeight;
    int RowsPerColumn;
    int DrawingPart;
    int DrawingPartLost;
    int TextureGraph;
    int TextureGraphLost;
    GraphImage GlyphWork;
    GraphImage VerticalWork;
    int Vertical;
    int TextureCache;
    uint8_t* VerticalCacheBuffer;  // the cache of a vertical DIB font
};

FontHandleRecord* GetFontHandleRecord(int font);
int ClearGlyphCache(int font);
int PrepareFontCacheSurfaces(int font);
GlyphCacheCell* RasterizeGlyphsToCache(int count, const unsigned char* entries, int font);

// Draws (drawFlag 1) or measures (0) a string; see the font documentation
// for each argument. `targetSurface` is locked for the software path.
int FontCacheStringDraw(int drawFlag, int x, int y, const char* text, int color, void* targetSurface,
                        uint8_t* alphaPlane, int alphaPitch, const FontClip* clip, int colorBits, int transparent,
                        int font, int edgeColor, int length, int vertical, int* sizeOut);
// Slot 43 of the DirectDraw half of the back-end table.
int G_DDraw_DrawFontText(int x, int y, const char* text, int color, int font, int edgeColor, int vertical);
int DrawStringDefaultFont(int x, int y, const char* text, int color, void* targetSurface, const FontClip* clip,
                          int colorBits, int transparent, int edgeColor, int vertical);
