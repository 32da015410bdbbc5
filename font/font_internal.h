// Shared inside the font folder: the table and default-font state, the
// cache geometry rules and the storage of one font's cache.
#pragma once
#include "font/font_cache.h"

namespace movra::font {

struct FontSystemState {
    FontHandleRecord* table[kFontTableSize];
    int checkCounter;
    int defaultHandle;
    char defaultFace[128];
    int defaultSize;
    int defaultThickness;
    int defaultType;
    int defaultCharset;
    int textureCacheForbidden;
    int cellCountSetting;
};
FontSystemState& State();

constexpr int kFontHandleKind = 0x20000000;
inline int MakeFontHandle(int check, int slot) { return kFontHandleKind | (check << 16) | slot; }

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
