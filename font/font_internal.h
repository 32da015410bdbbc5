// Shared inside the font folder: the table and default-font state, the
// cache geometry rules and the storage of one font's cache.
#pragma once
#include "core/handle_table.h"
#include "font/font_cache.h"

namespace movra::font {

constexpr int kFontHandleKind = 4;
using FontHandleTable = movra::HandleTable<FontHandleRecord, kFontHandleKind, kFontTableSize>;

struct FontSystemState {
    FontHandleTable table;
    int defaultHandle;
    char defaultFace[128];
    int defaultSize;
    int defaultThickness;
    int defaultType;
    int defaultCharset;
    int textureCacheForbidden;
    int cellCountSetting;
};
FontSystemState& FontState();
// The default font's handle, once the font is brought in line with the
// default settings.
int CurrentDefaultFont();

// Cache geometry from the cell-count setting and the line height.
struct CacheGeometry {
    int cells, width, height;
};
CacheGeometry TextureCacheGeometry(int cellSetting, int lineHeight);
CacheGeometry DibCacheGeometry(int cellSetting, int lineHeight, int fontType, bool vertical);

int CacheBitsPerPixel(const FontHandleRecord* f);  // 1, 8 or 16
// Makes the DIB storage of a DIB font (after its geometry is set); false
// after logging what failed.
bool CreateDibCacheStorage(FontHandleRecord* f);
bool CreateTextureWorkImages(FontHandleRecord* f);
void ReleaseCacheStorage(FontHandleRecord* f);

}  // namespace movra::font
