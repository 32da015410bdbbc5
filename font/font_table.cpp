// The table of 40 fonts: creation with the choice and sizing of the glyph
// cache, deletion, re-creation in place after surface loss, the default font
// and its settings, the accessors and the Shift-JIS lead-byte test.
#include <cstdlib>
#include <cstring>

#include "font/font_hooks.h"
#include "font/font_internal.h"
#include "font/graphics_link.h"
#include "platform/text/text_convert.h"

namespace movra::font {

FontSystemState& FontState() {
    // Built once, on the first call. A setting of -1 means the built-in value (type 0, size 16,
    // thickness 6); SyncDefaultFont resolves it. Charset 1 is the Shift-JIS entry of kCharsets.
    static FontSystemState state = [] {
        FontSystemState s{};
        s.defaultHandle = -1;
        s.defaultSize = -1;
        s.defaultThickness = -1;
        s.defaultType = -1;
        s.defaultCharset = 1;
        return s;
    }();
    return state;
}

// May replace the default font before its handle is returned, so a handle read earlier can be
// stale.
int CurrentDefaultFont() {
    SyncDefaultFont();
    return FontState().defaultHandle;
}

}  // namespace movra::font

using namespace movra::font;

namespace {

// Indexed by charsetIndex 0..2. The rasterizer treats index 2 as UTF-16 text.
const uint32_t kCharsets[3] = {platform::gdi::DEFAULT_CHARSET, platform::gdi::SHIFTJIS_CHARSET,
                               platform::gdi::HANGEUL_CHARSET};

// Copies at most size - 1 bytes and always terminates. A null source gives an empty string.
void CopyBounded(char* dst, size_t size, const char* src) {
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Releases the half-built record through its handle, which frees whatever storage it got so far.
int FailCreation(int slot) {
    ReleaseFontHandle(FontState().table.HandleOf(slot));
    return -1;
}

// A change of one default setting stores it and brings the default font in
// line with the settings.
int ChangeDefaultSetting(int& setting, int value) {
    setting = value;
    SyncDefaultFont();
    return 0;
}

}  // namespace

// Null when the table holds no record for the handle. All the queries below rely on this.
FontHandleRecord* GetFontHandleRecord(int font) { return FontState().table.Lookup(font); }

int IsFontHandleValid(int font) { return GetFontHandleRecord(font) ? 1 : 0; }

// A null pointer gives 0.
int IsShiftJisLeadByte(const char* byte) {
    return byte && platform::IsShiftJisLead(static_cast<unsigned char>(*byte)) ? 1 : 0;
}

// A -1 asks for the built-in value of type, size, thickness, slot and check id. Bit 0 of the type
// adds an edge; bit 1 asks for anti-aliasing.
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charsetIndex, int slot,
                       int checkId) {
    auto& s = FontState();
    if (link::DrawingDisabled() || !link::HaveDirectDraw()) return -1;
    if (fontType == -1) fontType = 0;
    if (size == -1) size = 16;
    if (thickness == -1) thickness = 6;
    // An out-of-range index falls back to 1.
    if (charsetIndex < 0 || charsetIndex > 2) charsetIndex = 1;
    // Only the two low bits are kept, so 7 becomes 3.
    fontType &= 3;

    if (slot == -1) {
        slot = s.table.FreeSlotFromZero();
        if (slot < 0) {
            WriteAppLogFormat("作成できるフォントハンドル数 %d の限界を超えました", kFontTableSize);
            return -1;
        }
    } else if (slot < 0 || slot >= kFontTableSize || s.table.slots[slot]) {
        return -1;
    }

    // calloc zeroes every field. DrawingPart and TextureGraph use -1 for none, so they are set
    // explicitly.
    auto* f = static_cast<FontHandleRecord*>(std::calloc(1, sizeof(FontHandleRecord)));
    if (!f) {
        WriteAppLog("フォント管理用メモリ領域の確保に失敗しました\n");
        return -1;
    }
    f->DrawingPart = -1;
    f->TextureGraph = -1;

    // An 8-bit screen gets no anti-aliasing. SyncDefaultFont compares against the same reduced
    // type.
    if (link::ScreenBits() == 8) fontType &= ~2;
    f->Size = size;
    f->Thickness = thickness;
    f->FontType = fontType;
    // An explicit check id lets a re-created font keep the one it had.
    if (checkId == -1) checkId = s.table.TakeCheckId();
    f->CheckId = checkId & movra::kMaxCheckId;
    // The record goes into the table before any storage is made. PrepareFontCacheSurfaces takes
    // the handle, and FailCreation releases through it.
    int handle = s.table.Place(slot, f);

    // The texture cache needs the 16-bit A4R4G4B4 and A1R5G5B5 formats.
    auto has = [](const ColorFormat* c, int a, int r, int g, int b) {
        return c && c->BitsPerPixel == 16 && c->AlphaWidth == a && c->RedWidth == r && c->GreenWidth == g &&
               c->BlueWidth == b;
    };
    // Read at creation, so UseFontTextureCache only affects fonts made later.
    f->TextureCache = !s.textureCacheForbidden && link::Use3DFlag() &&
                      (link::Direct3DUsable() || !link::BackBufferInSystemMemory()) &&
                      has(link::GetTextureColorFormat(1, 0, 0, 0), 4, 4, 4, 4) &&
                      has(link::GetTextureColorFormat(0, 1, 0, 0), 1, 5, 5, 5);

    CopyBounded(f->FaceName, sizeof f->FaceName, faceName);
    // An empty face name passes null, leaving the face choice to CreateFontA.
    const char* face = f->FaceName[0] ? f->FaceName : nullptr;

    auto make = [&](uint32_t charset) {
        return platform::gdi::CreateFontA(size, 0, 0, 0, thickness * 100, 0, 0, 0, charset,
                                          platform::gdi::OUT_DEFAULT_PRECIS, platform::gdi::CLIP_DEFAULT_PRECIS,
                                          platform::gdi::NONANTIALIASED_QUALITY, platform::gdi::FIXED_PITCH, face);
    };
    // With a named face, a failure retries with DEFAULT_CHARSET and then SHIFTJIS_CHARSET. Without
    // one, only DEFAULT_CHARSET is retried.
    platform::gdi::HFONT hf = make(kCharsets[charsetIndex]);
    if (!hf && face) {
        hf = make(platform::gdi::DEFAULT_CHARSET);
        if (!hf) hf = make(platform::gdi::SHIFTJIS_CHARSET);
        if (!hf) {
            WriteAppLog("指定のフォントの作成に失敗しました\n");
            return FailCreation(slot);
        }
    } else if (!hf) {
        hf = make(platform::gdi::DEFAULT_CHARSET);
        if (!hf) {
            WriteAppLog("フォントの作成に失敗しました\n");
            return FailCreation(slot);
        }
    }
    // A face name starting with '@' makes the font vertical.
    f->Vertical = face && face[0] == '@';

    platform::gdi::HDC dc = platform::gdi::CreateCompatibleDC(nullptr);
    if (!dc) {
        WriteAppLog("ＤＣの取得に失敗しました\n");
        platform::gdi::DeleteObject(hf);
        return FailCreation(slot);
    }
    platform::gdi::TEXTMETRICA tm{};
    platform::gdi::SelectObject(dc, hf);
    platform::gdi::GetTextMetricsA(dc, &tm);
    platform::gdi::DeleteDC(dc);
    // The height is rounded up to even: a tmHeight of 17 gives 18, and an edge font adds 2 for 20.
    int lineHeight = tm.tmHeight + (tm.tmHeight & 1);
    if (fontType & 1) lineHeight += 2;
    f->LineHeight = lineHeight;
    f->Font = hf;

    bool useDib = true;
    if (f->TextureCache) {
        // If the texture surfaces fail, the font falls back to the DIB cache. If the work images
        // fail, creation fails.
        CacheGeometry geo = TextureCacheGeometry(s.cellCountSetting, lineHeight);
        f->CellCount = geo.cells;
        f->CacheWidth = geo.width;
        f->CacheHeight = geo.height;
        f->TextureGraphLost = 1;
        // Cells are stacked in columns. The rasterizer places cell Index at column Index /
        // RowsPerColumn and row Index % RowsPerColumn.
        f->RowsPerColumn = geo.height / lineHeight;
        if (PrepareFontCacheSurfaces(handle) != 0) {
            WriteAppLog("テクスチャ文字キャッシュの作成に失敗しました\n");
            f->TextureCache = 0;
        } else {
            if (!CreateTextureWorkImages(f)) return FailCreation(slot);
            useDib = false;
        }
    }
    if (useDib) {
        CacheGeometry geo = DibCacheGeometry(s.cellCountSetting, lineHeight, fontType, f->Vertical != 0);
        f->CellCount = geo.cells;
        f->CacheWidth = geo.width;
        f->CacheHeight = geo.height;
        f->RowsPerColumn = geo.height / lineHeight;
        if (!CreateDibCacheStorage(f)) return FailCreation(slot);
        f->DrawingPartLost = 1;
        if (PrepareFontCacheSurfaces(handle) != 0) {
            WriteAppLog("フォント用描画スクリーンの作成に失敗しました\n");
            return FailCreation(slot);
        }
    }

    // CharsetIndex is set last, only after every step has succeeded.
    ClearGlyphCache(handle);
    f->CharsetIndex = charsetIndex;
    return handle;
}

// An unknown handle returns -1. Otherwise each resource is freed, the slot is vacated and the
// record is freed last.
int ReleaseFontHandle(int font) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    if (!f) return -1;
    ReleaseCacheStorage(f);
    if (f->TextureGraph != -1) {
        link::DeleteTextureGraph(f->TextureGraph);
        f->TextureGraph = -1;
    }
    if (f->Font) platform::gdi::DeleteObject(f->Font);
    if (f->DrawingPart != -1) {
        link::DeleteDrawingPart(f->DrawingPart);
        f->DrawingPart = -1;
    }
    FontState().table.Vacate(movra::HandleSlot(font));
    std::free(f);
    return 0;
}

int AttachFontDeletedFlag(int font, int* flag) { return FontState().table.AttachDeletedFlag(font, flag) ? 0 : -1; }

int StartUpFontSystem(void) {
    auto& s = FontState();
    if (link::DrawingDisabled() || !link::HaveDirectDraw()) return -1;
    WriteAppLog("フォントの初期化を行います\n");
    IndentAppLog();
    char face[256] = {};
    int size = 16, thickness = 6, type = 0, charset = 1;
    if (FontHandleRecord* d = GetFontHandleRecord(s.defaultHandle)) {
        std::memcpy(face, d->FaceName, sizeof face);
        size = d->Size;
        thickness = d->Thickness;
        type = d->FontType;
        charset = d->CharsetIndex;
    }
    // Every font is released, not only the default. Its settings were copied first so it can be
    // made again.
    for (int i = 0; i < kFontTableSize; ++i)
        if (s.table.slots[i]) ReleaseFontHandle(s.table.HandleOf(i));
    s.defaultHandle = CreateFontToHandle(face, size, thickness, type, charset, -1, -1);
    OutdentAppLog();
    WriteAppLog("フォントの初期化は正常に終了しました\n");
    return 0;
}

int ShutDownFontSystem(void) {
    // Start-up leaves only a fresh default font, which is then released.
    StartUpFontSystem();
    ReleaseFontHandle(FontState().defaultHandle);
    return 0;
}

// Each font is rebuilt in its own slot with its own check id, so its owner can keep using its
// handle.
int RecreateAllFontHandles(void) {
    auto& s = FontState();
    for (int i = 0; i < kFontTableSize; ++i) {
        FontHandleRecord* f = s.table.slots[i];
        if (!f) continue;
        char face[256];
        std::memcpy(face, f->FaceName, sizeof face);
        int size = f->Size, thickness = f->Thickness, type = f->FontType, charset = f->CharsetIndex;
        int check = f->CheckId;
        int* deleted = f->DeletedFlag;
        ReleaseFontHandle(s.table.HandleOf(i));
        // The owner's handle stays valid, so its deleted flag goes back to 0
        // and stays registered; otherwise the owner would make a second font.
        int again = CreateFontToHandle(face, size, thickness, type, charset, i, check);
        // The deleted flag is attached again only if re-creation succeeded.
        if (again != -1) AttachFontDeletedFlag(again, deleted);
    }
    return 0;
}

// Replaces the default font unless the existing one matches every resolved setting and the face. A
// missing default font is always made again.
int SyncDefaultFont(void) {
    auto& s = FontState();
    int type = s.defaultType == -1 ? 0 : s.defaultType;
    int size = s.defaultSize == -1 ? 16 : s.defaultSize;
    int thickness = s.defaultThickness == -1 ? 6 : s.defaultThickness;
    if (FontHandleRecord* d = GetFontHandleRecord(s.defaultHandle)) {
        // An 8-bit screen drops anti-aliasing at creation: compare what was asked for.
        int asked = link::ScreenBits() == 8 ? (type & ~2) : type;
        if (d->FontType == asked && d->Size == size && d->Thickness == thickness &&
            d->CharsetIndex == s.defaultCharset && std::strcmp(d->FaceName, s.defaultFace) == 0)
            return 0;
    }
    // Releasing a -1 or stale handle only returns -1, so this is harmless when there is no default
    // font.
    ReleaseFontHandle(s.defaultHandle);
    s.defaultHandle = CreateFontToHandle(s.defaultFace, size, thickness, type, s.defaultCharset, -1, -1);
    return 0;
}

// Does not sync. The new values take effect on the next SyncDefaultFont, for example through
// CurrentDefaultFont.
int ResetDefaultFontSettings(void) {
    auto& s = FontState();
    s.defaultType = 0;
    s.defaultSize = 16;
    s.defaultThickness = 6;
    s.defaultCharset = 1;
    return 0;
}

const char* GetDefaultFontFace(void) { return FontState().defaultFace; }

// The first argument is ignored.
int SetDefaultFontSizeThick(const char*, int size, int thickness) {
    if (link::DrawingDisabled() || !link::HaveDirectDraw()) return -1;
    FontState().defaultSize = size;
    FontState().defaultThickness = thickness;
    SyncDefaultFont();
    return 0;
}

// There is no range check here. A -1 brings back the built-in value through the sync.
int ChangeDefaultFontSize(int size) { return ChangeDefaultSetting(FontState().defaultSize, size); }
int ChangeDefaultFontThickness(int thickness) { return ChangeDefaultSetting(FontState().defaultThickness, thickness); }
int ChangeDefaultFontStyle(int fontType) { return ChangeDefaultSetting(FontState().defaultType, fontType); }

int ChangeDefaultFontFace(const char* faceName, int charsetIndex) {
    CopyBounded(FontState().defaultFace, sizeof FontState().defaultFace, faceName);
    // An out-of-range index is stored as 1.
    FontState().defaultCharset = charsetIndex < 0 || charsetIndex > 2 ? 1 : charsetIndex;
    SyncDefaultFont();
    return 0;
}

int UseFontTextureCache(int flag) {
    FontState().textureCacheForbidden = flag == 0;
    return 0;
}

int QueryFontTextureCacheUse(void) { return FontState().textureCacheForbidden ? 0 : 1; }

// A negative count is stored as 0. It is read only when a font is created.
int SetFontCacheCellCount(int count) {
    FontState().cellCountSetting = count < 0 ? 0 : count;
    return 0;
}

int QueryFontCacheCellCount(void) { return FontState().cellCountSetting; }
// Unlike the size and line-height queries, this does not sync, so it can return -1 or a stale
// handle.
int QueryDefaultFontHandle(void) { return FontState().defaultHandle; }

// Goes through CurrentDefaultFont, so it may create or replace the default font first.
int QueryDefaultFontSize(void) { return QueryFontHandleSize(CurrentDefaultFont()); }

int QueryFontHandleSize(int font) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    return f ? f->Size : -1;
}

int QueryDefaultFontLineHeight(void) { return QueryFontHandleLineHeight(CurrentDefaultFont()); }

int QueryFontHandleLineHeight(int font) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    return f ? f->LineHeight : -1;
}

int QueryFontHandleParams(char* faceName, int* size, int* thickness, int font) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    if (!f) return -1;
    // Copies the whole FaceName buffer, so the caller's buffer must be at least that large.
    if (faceName) std::memcpy(faceName, f->FaceName, sizeof f->FaceName);
    if (size) *size = f->Size;
    if (thickness) *thickness = f->Thickness;
    return 0;
}

int QueryFontHandleTextureCache(int font) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    // Returns 1 or 0 for a known font, and -1 for an unknown handle.
    return f ? f->TextureCache : -1;
}
