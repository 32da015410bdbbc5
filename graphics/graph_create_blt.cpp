// The copy of pictures into graphs and what every creation shares: where a
// graph's pixels came from (kept whole for reloads and restores), the
// transparent colour around a load, divided sets and derived graphs.
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/shell/shell_hooks.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_create.h"
#include "graphics/graph_table.h"
#include "graphics/screen_state.h"

namespace {

// Picks the drawing half for a graph: table entry 1 when the record's BackEnd is nonzero, entry 0
// otherwise. Every copy, derivation and colour key below goes through it.
const DrawBackend& HalfOf(const GraphRecord* r) { return DrawBackendTable[r->BackEnd ? 1 : 0]; }

// Names too long for the record's fields, by slot, with the handle they
// were stored for (a reused slot has another handle and is not matched).
struct LoadOrigin {
    // The full handle is kept because the map is keyed by slot only. A later handle that reuses
    // the slot has other upper bits, so its lookup fails the handle test.
    int handle;
    std::string file, directory;
};
// Keyed by graph & 0xFFFF. It holds an entry only while a slot's file or directory name is longer
// than the record's field can hold.
std::unordered_map<int, LoadOrigin> g_longOrigins;

// Copies at most fieldSize - 1 bytes and always ends the field with a terminator. For example, a
// 70-character name in a 60-byte field keeps 59 characters and the NUL. fieldSize must be at least
// 1.
void CopyText(char* field, size_t fieldSize, const std::string& text) {
    size_t n = text.size() < fieldSize - 1 ? text.size() : fieldSize - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Always writes the shortened names into the record. The whole names go into the map only when
// either one filled its field; otherwise the slot's entry is erased, so an older long name cannot
// be returned. A name exactly as long as the field counts as too long, because one byte goes to
// the terminator.
void StoreLoadOrigin(int graph, GraphRecord* r, const std::string& file, const std::string& directory) {
    CopyText(r->FileName, sizeof r->FileName, file);
    CopyText(r->LoadDirectory, sizeof r->LoadDirectory, directory);
    const int slot = graph & 0xFFFF;
    if (file.size() >= sizeof r->FileName || directory.size() >= sizeof r->LoadDirectory)
        g_longOrigins[slot] = LoadOrigin{graph, file, directory};
    else
        g_longOrigins.erase(slot);
}

// The zeroed 261-byte buffer still yields an empty string if GetDataDirectory writes nothing.
std::string CurrentDirectory() {
    char buffer[260 + 1] = {};
    GetDataDirectory(buffer);
    return buffer;
}

}  // namespace

// An empty FileName means not loaded from a file. That includes graphs copied with a null file
// name, which NoteGraphSource stores as "". The map's whole names win only when the stored handle
// is exactly this one.
bool GetGraphLoadOrigin(int graph, std::string* fileName, std::string* directory) {
    GraphRecord* r = GetGraphRecord(graph);
    if (!r || !r->FileName[0]) return false;
    auto it = g_longOrigins.find(graph & 0xFFFF);
    if (it != g_longOrigins.end() && it->second.handle == graph) {
        *fileName = it->second.file;
        *directory = it->second.directory;
    } else {
        *fileName = r->FileName;
        *directory = r->LoadDirectory;
    }
    return true;
}

// Saves the colour in force and, when the corner flag is set, replaces it with the low 24 bits of
// pixel (0, 0) for the scope's life. The destructor puts the saved value back, so nested scopes
// must end in reverse order.
TransColorScope::TransColorScope(const GraphImage* image)
    : saved_(GGraphics.Draw.TransColor), fromCorner_(GGraphics.TransColorFromCorner != 0) {
    if (fromCorner_) GGraphics.Draw.TransColor = GetGraphImagePixel(image, 0, 0) & 0xFFFFFF;
}
TransColorScope::~TransColorScope() { GGraphics.Draw.TransColor = saved_; }
uint32_t TransColorScope::Color() const { return GGraphics.Draw.TransColor; }

// Splits 0x00RRGGBB into channels. For example, 0x00FF8000 gives red 255, green 128 and blue 0.
void ApplyTransColor(const int* handles, int count) {
    const uint32_t c = GGraphics.Draw.TransColor;
    for (int i = 0; i < count; ++i) SetGraphTransColor(handles[i], (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// The products are taken in 64 bits so large counts cannot overflow. Each grid extent is capped at
// 65535 because SourceX and SourceY are 16-bit. For example, xCount 256 with width 256 gives 65536
// and is rejected. count may be below xCount * yCount, which leaves trailing cells unused.
bool DivisionValid(int count, int xCount, int yCount, int width, int height) {
    return count > 0 && xCount > 0 && yCount > 0 && width > 0 && height > 0 &&
           int64_t(count) <= int64_t(xCount) * yCount && int64_t(xCount) * width <= 65535 &&
           int64_t(yCount) * height <= 65535;
}

bool DivisionFits(int pictureWidth, int pictureHeight, int count, int xCount, int yCount, int width, int height) {
    return DivisionValid(count, xCount, yCount, width, height) && int64_t(xCount) * width <= pictureWidth &&
           int64_t(yCount) * height <= pictureHeight;
}

// srcX and srcY are stored as uint16_t, so values outside 0 to 65535 wrap.
GraphRecord* NoteGraphSource(int graph, const char* fileName, int srcX, int srcY, int mirror) {
    GraphRecord* r = GetGraphRecord(graph);
    if (!r) return nullptr;
    StoreLoadOrigin(graph, r, fileName ? fileName : "", CurrentDirectory());
    r->ReverseFlag = uint8_t(mirror);
    r->SourceX = uint16_t(srcX);
    r->SourceY = uint16_t(srcY);
    return r;
}

int BltImageToGraphHandle(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                          int bitmapFlag, const GraphImage* image, const GraphImage* alpha, int srcX, int srcY,
                          int graph, int mirror) {
    // With drawing disabled it reports success (0) and neither records the source nor copies.
    if (GGraphics.Draw.DrawDisabled) return 0;
    GraphRecord* r = NoteGraphSource(graph, fileName, srcX, srcY, mirror);
    if (!r) return -1;
    return HalfOf(r).BltImageToGraph(srcFormat, srcBitmap, alphaBitmap, srcX, srcY, r, bitmapFlag, image, alpha);
}

int BltBitmapToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName, int srcX,
                     int srcY, int graph, int mirror) {
    return BltImageToGraphHandle(srcFormat, srcBitmap, alphaBitmap, fileName, 1, nullptr, nullptr, srcX, srcY, graph,
                                 mirror);
}

int BltImageRectToGraphHandle(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                              int bitmapFlag, const GraphImage* image, const GraphImage* alpha,
                              const platform::RECT* srcRect, int x, int y, int graph, int mirror) {
    // Like NoteGraphSource, but the source place is the rectangle's top-left. A null rectangle
    // fails before anything is stored.
    if (GGraphics.Draw.DrawDisabled) return 0;
    GraphRecord* r = GetGraphRecord(graph);
    if (!r || !srcRect) return -1;
    StoreLoadOrigin(graph, r, fileName ? fileName : "", CurrentDirectory());
    r->ReverseFlag = uint8_t(mirror);
    r->SourceX = uint16_t(srcRect->left);
    r->SourceY = uint16_t(srcRect->top);
    return HalfOf(r).BltImageRectToGraph(srcFormat, srcBitmap, alphaBitmap, srcRect, x, y, r, bitmapFlag, image, alpha);
}

int BltBmpToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                     int bitmapFlag, const GraphImage* image, const GraphImage* alpha, int count, int xCount,
                     int yCount, int width, int height, const int* handles, int mirror) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    // Validation comes before the allocation. handles must hold count entries.
    if (!handles || !DivisionValid(count, xCount, yCount, width, height)) return -1;
    const std::string directory = CurrentDirectory();
    const std::string file = fileName ? fileName : "";
    // Every exit after this point frees the array.
    auto** records = static_cast<GraphRecord**>(std::malloc(sizeof(GraphRecord*) * size_t(count)));
    if (!records) {
        WriteAppLog("メモリの確保に失敗しました in BltBmpToDivGraph \n");
        return -1;
    }
    // Cells are visited row by row: column wraps to 0 at xCount and row then advances. For
    // example, with xCount 3, width 32 and mirror 1, column 0 gets SourceX 64 and column 2 gets
    // SourceX 0.
    for (int i = 0, column = 0, row = 0; i < count; ++i) {
        GraphRecord* r = GetGraphRecord(handles[i]);
        if (!r) {
            std::free(records);
            return -1;
        }
        records[i] = r;
        // When a later handle is invalid and the function returns -1, the handles before it keep
        // the origin stored here.
        StoreLoadOrigin(handles[i], r, file, directory);
        r->ReverseFlag = uint8_t(mirror);
        // A mirrored picture holds its columns in reverse order.
        r->SourceX = uint16_t(width * (mirror == 1 ? xCount - 1 - column : column));
        r->SourceY = uint16_t(height * row);
        if (++column == xCount) column = 0, ++row;
    }
    // The half of the last record copies the whole set. DivisionValid guarantees count > 0, so
    // index count - 1 exists.
    int result = HalfOf(records[count - 1])
                     .BltImageToDivGraph(srcFormat, srcBitmap, alphaBitmap, records, count, bitmapFlag, image, alpha);
    std::free(records);
    return result;
}

int BltBitmapToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                        int count, int xCount, int yCount, int width, int height, const int* handles, int mirror) {
    return BltBmpToDivGraph(srcFormat, srcBitmap, alphaBitmap, fileName, 1, nullptr, nullptr, count, xCount, yCount,
                            width, height, handles, mirror);
}

// EndCurrentScene and WaitWhileInactive run even when the arguments are then rejected. The graph
// gets an alpha channel when the image format has alpha bits or a separate alpha picture of the
// same size is given.
int CreateGraphForGraphImage(const GraphImage* image, const GraphImage* alpha, int allow3D) {
    EndCurrentScene();
    WaitWhileInactive();
    if (!image) return -1;
    if (alpha && (alpha->width != image->width || alpha->height != image->height)) return -1;
    const int alphaChannel = (image->format.AlphaWidth != 0 || alpha) ? 1 : 0;
    return CreateGraphHandle(image->width, image->height, allow3D, alphaChannel);
}

int CreateMovraDivGraph(const GraphImage* image, const GraphImage* alpha, int count, int xCount, int yCount, int width,
                        int height, int* handles, int allow3D) {
    EndCurrentScene();
    WaitWhileInactive();
    if (!image || !handles) return -1;
    if (alpha && (alpha->width != image->width || alpha->height != image->height)) return -1;
    if (!DivisionFits(image->width, image->height, count, xCount, yCount, width, height)) {
        WriteAppLog("指定のサイズで分割できません in CreateMovraDivGraph\n");
        return -1;
    }
    // calloc leaves the record slots that are never filled null.
    auto** records = static_cast<GraphRecord**>(std::calloc(size_t(count), sizeof(GraphRecord*)));
    if (!records) {
        WriteAppLog("CreateMovraDivGraph 関数内でメモリの確保に失敗しました");
        return -1;
    }
    const int alphaChannel = (image->format.AlphaWidth != 0 || alpha) ? 1 : 0;
    int made = 0;
    bool ok = true;
    // Stops at the first handle of -1 or the first null record. made is then the index of the
    // failing cell.
    for (; made < count; ++made) {
        handles[made] = AllocGraphHandle(width, height, allow3D, &records[made], alphaChannel);
        if (handles[made] == -1 || !records[made]) {
            ok = false;
            break;
        }
    }
    // The first record's half builds storage for the whole set. It runs only when all count
    // handles were made.
    if (ok) ok = HalfOf(records[0]).CreateDivGraphStorage(records, count, xCount, yCount, width, height) == 0;
    std::free(records);
    if (ok) return 0;
    WriteAppLog("グラフィックファイルの格納用グラフィック領域の作成に失敗しました in CreateMovraDivGraph Point1");
    // On failure the handles made before the failing cell are deleted, and all count entries read
    // -1.
    for (int i = 0; i < count; ++i) {
        if (i < made) DeleteGraphHandle(handles[i], 0);
        handles[i] = -1;
    }
    return -1;
}

int DeriveGraph(int x, int y, int width, int height, int parent) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    GraphRecord* p = GetGraphRecord(parent);
    if (!p) return -1;
    // A place outside the parent (negative included) shows nothing of it.
    if (x < 0 || y < 0 || x >= p->Width || y >= p->Height || width <= 0 || height <= 0) return -1;
    // Clamps the size to the parent's edge. For example, a 100-wide parent with x 80 and width 50
    // gives width 20.
    if (x + width > p->Width) width = p->Width - x;
    if (y + height > p->Height) height = p->Height - y;
    GraphRecord* r = nullptr;
    // The derived graph uses the parent's half and alpha flag.
    const int graph = AllocGraphHandle(width, height, p->BackEnd, &r, p->AlphaChFlag);
    if (graph == -1 || !r) return -1;
    // The parent's record is fetched again after the allocation, and the fields below are read
    // from that pointer.
    p = GetGraphRecord(parent);
    std::string file, directory;
    // The names come through GetGraphLoadOrigin, so a parent's whole long names carry over too.
    if (GetGraphLoadOrigin(parent, &file, &directory)) StoreLoadOrigin(graph, r, file, directory);
    r->MovieHandle = p->MovieHandle;
    // The source place is the parent's place plus the offset, so a graph derived from a derived
    // graph still points into the original picture. The sum wraps at 16 bits.
    r->SourceX = uint16_t(p->SourceX + x);
    r->SourceY = uint16_t(p->SourceY + y);
    // Copies the 6 bytes of the record that start at BackEnd from the parent.
    std::memcpy(&r->BackEnd, &p->BackEnd, 6);
    r->ReverseFlag = p->ReverseFlag;
    // A failure to share the parent's storage ends the program instead of returning an error.
    if (HalfOf(p).DeriveGraphStorage(r, x, y, width, height, p) != 0)
        FatalErrorExit("グラフィックの派生に失敗しました終了します");
    return graph;
}

int SetGraphTransColor(int graph, int red, int green, int blue) {
    GraphRecord* r = GetGraphRecord(graph);
    if (!r) return -1;
    return HalfOf(r).SetGraphColorKey(r, red, green, blue);
}

// The Direct3D half's format is used only when the format asks for a texture, 3D is on, Direct3D
// is usable and the back buffer is not in system memory.
int GetColorFormatForCreationFormat(ColorFormat* out, const SurfaceCreateFormat* format) {
    if (!out || !format) return -1;
    const bool d3d = format->TextureFlag && GGraphics.Draw.Use3DFlag && GGraphics.Direct3DUsable &&
                     !GScreen.BackBufferInSystemMemory;
    return DrawBackendTable[d3d ? 1 : 0].GetGraphColorFormat(out, format);
}

// A NewGraphColorBitDepth of 0 means the screen's depth, or the default that ScreenBitsOrDefault
// returns.
int GetNewGraphColorFormat(int use3D, int alphaChannel, ColorFormat* out) {
    const DrawState& ds = GGraphics.Draw;
    SurfaceCreateFormat f{uint8_t(use3D),
                          uint8_t(alphaChannel),
                          uint8_t(ds.NewGraphDrawValid),
                          uint8_t(ds.NewGraphSystemMem),
                          uint8_t(ds.NewGraphAlphaTest),
                          uint8_t(ds.NewGraphColorBitDepth ? ds.NewGraphColorBitDepth : ScreenBitsOrDefault())};
    return GetColorFormatForCreationFormat(out, &f);
}
