// Graphs from pictures the program already holds: image files in memory,
// DIBs, GraphImages and rows of 24-bit pixels. Each source can create a
// graph, refill one, create a divided set or refill one.
#include <cstdlib>
#include <cstring>

#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/graph_create.h"
#include "graphics/graph_table.h"
#include "graphics/image_load.h"

namespace {

// A picture with its optional alpha picture, either decoded from memory
// blocks or wrapped around DIBs; owned pixels are freed with the holder.
struct Pictures {
    GraphImage image{}, alpha{};
    // ok means the main picture was made; hasAlpha gates Alpha(), so a failed or absent alpha
    // picture is never handed on.
    bool ok = false, hasAlpha = false;
    // Start true so decoded pictures are freed. The DIB form clears a flag when the converter
    // returns 0, leaving the caller's pixels alone.
    bool ownImage = true, ownAlpha = true;

    Pictures(const void* data, int size, const void* alphaData, int alphaSize, int mirror) {
        // An alpha target is passed only when alpha data was given. A result of 0 means both
        // pictures loaded, 1 main only, and -1 none.
        int r = LoadImageWithAlphaFile(nullptr, data, size, 1, alphaData, alphaSize, 1, &image,
                                       alphaData ? &alpha : nullptr, mirror);
        ok = r != -1;
        hasAlpha = r == 0;
    }
    Pictures(const BITMAPINFO* header, const void* bits, const BITMAPINFO* alphaHeader, const void* alphaBits) {
        int r = BitmapInfoToGraphImage(header, const_cast<void*>(bits), &image, 0);
        // ok stays false, and every entry point then reports -1 or 0 as its own rule says.
        if (r == -1) return;
        ownImage = r == 1;
        if (alphaHeader && alphaBits) {
            int a = BitmapInfoToGraphImage(alphaHeader, const_cast<void*>(alphaBits), &alpha, 0);
            // ok also stays false, so an alpha DIB that fails to convert fails the whole call
            // rather than dropping the alpha.
            if (a == -1) return;  // the main picture goes with the holder
            ownAlpha = a == 1;
            hasAlpha = true;
        }
        ok = true;
    }
    ~Pictures() {
        if (ownImage) FreeGraphImage(&image);
        if (ownAlpha) FreeGraphImage(&alpha);
    }
    const GraphImage* Alpha() const { return hasAlpha ? &alpha : nullptr; }
    // True with no alpha picture. With one, the sizes must match, so a 32x32 image with a 32x16
    // alpha fails. The refill helpers check this.
    bool AlphaFits() const { return !hasAlpha || (alpha.width == image.width && alpha.height == image.height); }
};

// Creates a graph sized to the picture and copies it in only if creation succeeded. It passes no
// file name, so no source file is recorded for the copy.
int CreateFrom(const Pictures& p, int allow3D) {
    if (!p.ok) return -1;
    TransColorScope trans(&p.image);
    const int graph = CreateGraphForGraphImage(&p.image, p.Alpha(), allow3D);
    if (graph != -1) BltImageToGraphHandle(nullptr, nullptr, nullptr, nullptr, 0, &p.image, p.Alpha(), 0, 0, graph, 0);
    return graph;
}

// mirror -1: the graph's own stored flag.
int RefillFrom(const Pictures& p, int graph, int mirror) {
    // Returns 0 or -1. The graph's size must match the picture exactly, and the alpha picture must
    // match too.
    GraphRecord* r = GetGraphRecord(graph);
    if (!r || !p.ok || !p.AlphaFits()) return -1;
    if (p.image.width != r->Width || p.image.height != r->Height) return -1;
    if (mirror == -1) mirror = r->ReverseFlag;
    TransColorScope trans(&p.image);
    // The graph's transparent colour is reapplied only when the scope reports FromCorner.
    if (trans.FromCorner()) ApplyTransColor(&graph, 1);
    BltImageToGraphHandle(nullptr, nullptr, nullptr, nullptr, 0, &p.image, p.Alpha(), 0, 0, graph, mirror);
    return 0;
}

int CreateDivFrom(const Pictures& p, int count, int xCount, int yCount, int width, int height, int* handles,
                  int allow3D, int mirror) {
    if (!p.ok) return -1;
    TransColorScope trans(&p.image);
    const int result = CreateMovraDivGraph(&p.image, p.Alpha(), count, xCount, yCount, width, height, handles, allow3D);
    if (result == 0)
        BltBmpToDivGraph(nullptr, nullptr, nullptr, nullptr, 0, &p.image, p.Alpha(), count, xCount, yCount, width,
                         height, handles, mirror);
    return result;
}

// Returns BltBmpToDivGraph's own result; the public refill forms turn anything but -1 into 0.
int RefillDivFrom(const Pictures& p, int count, int xCount, int yCount, int width, int height, const int* handles,
                  int mirror) {
    if (!p.ok || !p.AlphaFits() || !DivisionFits(p.image.width, p.image.height, count, xCount, yCount, width, height))
        return -1;
    TransColorScope trans(&p.image);
    ApplyTransColor(handles, count);
    return BltBmpToDivGraph(nullptr, nullptr, nullptr, nullptr, 0, &p.image, p.Alpha(), count, xCount, yCount, width,
                            height, handles, mirror);
}

// The refill forms return 0 when this holds, which callers cannot tell from success.
bool Refusing() { return GGraphics.Draw.DrawDisabled || GGraphics.Draw.DrawAreaEmpty; }
// Only the first handle of a set is looked up before decoding.
bool FirstHandleValid(const int* handles) { return handles && GetGraphRecord(handles[0]); }

}  // namespace

int CreateGraphFromImageBuffer(const void* data, int size, const void* alphaData, int alphaSize, int allow3D,
                               int mirror) {
    EndCurrentScene();
    // The temporary holder lives until the end of the full expression, so its pixels are freed
    // only after CreateFrom returns.
    return CreateFrom(Pictures(data, size, alphaData, alphaSize, mirror), allow3D);
}

// The unnamed int is ignored. Decoding uses the mirror argument, but the copy uses the graph's
// stored ReverseFlag.
int RecreateGraphFromImageBuffer(const void* data, int size, int graph, const void* alphaData, int alphaSize, int,
                                 int mirror) {
    if (Refusing()) return 0;
    if (!GetGraphRecord(graph)) return -1;
    return RefillFrom(Pictures(data, size, alphaData, alphaSize, mirror), graph, -1);
}

int CreateDivGraphFromImageBuffer(const void* data, int size, int count, int xCount, int yCount, int width, int height,
                                  int* handles, int allow3D, int mirror, const void* alphaData, int alphaSize) {
    return CreateDivFrom(Pictures(data, size, alphaData, alphaSize, mirror), count, xCount, yCount, width, height,
                         handles, allow3D, mirror);
}

// Returns 0 for any result but -1, including when drawing is refused inside the copy.
int RecreateDivGraphFromImageBuffer(const void* data, int size, int count, int xCount, int yCount, int width,
                                    int height, const int* handles, int, int mirror, const void* alphaData,
                                    int alphaSize) {
    EndCurrentScene();
    if (!FirstHandleValid(handles)) return -1;
    return RefillDivFrom(Pictures(data, size, alphaData, alphaSize, mirror), count, xCount, yCount, width, height,
                         handles, mirror) == -1
               ? -1
               : 0;
}

int CreateGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, const BITMAPINFO* alphaHeader,
                              const void* alphaBits, int allow3D) {
    EndCurrentScene();
    return CreateFrom(Pictures(header, bits, alphaHeader, alphaBits), allow3D);
}

// Both unnamed ints are ignored, and the copy always uses mirror 0.
int RecreateGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, int graph, const BITMAPINFO* alphaHeader,
                                const void* alphaBits, int, int) {
    if (Refusing()) return 0;
    if (!GetGraphRecord(graph)) return -1;
    return RefillFrom(Pictures(header, bits, alphaHeader, alphaBits), graph, 0);
}

// The mirror flag of the DIB forms only reverses which column each graph
// takes; the pixels themselves are not mirrored.
int CreateDivGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, int count, int xCount, int yCount,
                                 int width, int height, int* handles, int allow3D, int mirror,
                                 const BITMAPINFO* alphaHeader, const void* alphaBits) {
    EndCurrentScene();
    return CreateDivFrom(Pictures(header, bits, alphaHeader, alphaBits), count, xCount, yCount, width, height, handles,
                         allow3D, mirror);
}

int RecreateDivGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, int count, int xCount, int yCount,
                                   int width, int height, const int* handles, int, int mirror,
                                   const BITMAPINFO* alphaHeader, const void* alphaBits) {
    EndCurrentScene();
    if (!FirstHandleValid(handles)) return -1;
    return RefillDivFrom(Pictures(header, bits, alphaHeader, alphaBits), count, xCount, yCount, width, height, handles,
                         mirror) == -1
               ? -1
               : 0;
}

// The caller keeps the GraphImage: nothing here frees it. No alpha picture is used.
int BuildGraphFromGraphImage(const GraphImage* image, int allow3D) {
    EndCurrentScene();
    if (!image || !image->pixels) return -1;
    TransColorScope trans(image);
    const int graph = CreateGraphForGraphImage(image, nullptr, allow3D);
    if (graph != -1) BltImageToGraphHandle(nullptr, nullptr, nullptr, nullptr, 0, image, nullptr, 0, 0, graph, 0);
    return graph;
}

// Returns 0 both on success and when drawing is refused; -1 for an unknown graph, a null picture
// or a size mismatch.
int RebuildGraphFromGraphImage(const GraphImage* image, int graph) {
    if (Refusing()) return 0;
    GraphRecord* r = GetGraphRecord(graph);
    if (!r || !image || !image->pixels || image->width != r->Width || image->height != r->Height) return -1;
    TransColorScope trans(image);
    if (trans.FromCorner()) ApplyTransColor(&graph, 1);
    BltImageToGraphHandle(nullptr, nullptr, nullptr, nullptr, 0, image, nullptr, 0, 0, graph, 0);
    return 0;
}

int BuildDivGraphFromGraphImage(const GraphImage* image, int count, int xCount, int yCount, int width, int height,
                                int* handles, int allow3D, int mirror) {
    if (!image || !image->pixels) return -1;
    TransColorScope trans(image);
    const int result = CreateMovraDivGraph(image, nullptr, count, xCount, yCount, width, height, handles, allow3D);
    if (result == 0)
        BltBmpToDivGraph(nullptr, nullptr, nullptr, nullptr, 0, image, nullptr, count, xCount, yCount, width, height,
                         handles, mirror);
    return result;
}

// The unnamed int is ignored; the transparent colour is applied to every handle before the copy.
int RebuildDivGraphFromGraphImage(const GraphImage* image, int count, int xCount, int yCount, int width, int height,
                                  const int* handles, int, int mirror) {
    EndCurrentScene();
    if (!FirstHandleValid(handles) || !image || !image->pixels ||
        !DivisionFits(image->width, image->height, count, xCount, yCount, width, height))
        return -1;
    TransColorScope trans(image);
    ApplyTransColor(handles, count);
    return BltBmpToDivGraph(nullptr, nullptr, nullptr, nullptr, 0, image, nullptr, count, xCount, yCount, width, height,
                            handles, mirror);
}

namespace {

// Rows of 24-bit pixels as a top-down DIB: used in place when the pitch is
// already the DIB's row size, else copied row by row (never more than a
// row's bytes, whatever the pitch).
struct RgbRows {
    // Describes a 24-bit, single-plane DIB whose height is negated so rows run top down.
    BITMAPINFOHEADER header{};
    void* own = nullptr;
    void* ownAlpha = nullptr;
    // These point at the caller's rows or at own and ownAlpha, whichever the constructor chose.
    const void* bits = nullptr;
    const void* alphaBits = nullptr;
    bool ok = false;

    // The calloc leaves padding zero, and each row copies the smaller of pitch and rowSize. At
    // width 5, rowSize is 16, so pitch 15 copies 15 bytes and the 16th stays zero, while pitch 20
    // copies 16.
    static void* CopyRows(const void* rgb, int64_t pitch, int64_t rowSize, int height) {
        auto* out = static_cast<uint8_t*>(std::calloc(size_t(rowSize * height), 1));
        if (!out) return nullptr;
        const size_t n = size_t(pitch < rowSize ? pitch : rowSize);
        for (int y = 0; y < height; ++y)
            std::memcpy(out + y * rowSize, static_cast<const uint8_t*>(rgb) + y * pitch, n);
        return out;
    }

    RgbRows(int width, int height, int pitch, const void* rgb, const void* alphaRgb) {
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || pitch < 0 || !rgb) return;
        // Pitch 0 means rows packed with no gap, 3 bytes a pixel.
        if (pitch == 0) pitch = 3 * width;
        // Rounded up to 4 bytes: width 5 gives 16 and width 4 gives 12. With width 4 and pitch 0,
        // 12 equals 12, so the rows are used in place.
        const int64_t rowSize = (int64_t(width) * 3 + 3) / 4 * 4;
        header = BITMAPINFOHEADER{40, width, -height, 1, 24, 0, 0, 0, 0, 0, 0};
        if (pitch == rowSize) {
            bits = rgb, alphaBits = alphaRgb;
        } else {
            bits = own = CopyRows(rgb, pitch, rowSize, height);
            // The alpha rows are assumed to share the main rows' pitch and size.
            if (alphaRgb) alphaBits = ownAlpha = CopyRows(alphaRgb, pitch, rowSize, height);
            // ok stays false on a failed allocation, and the destructor frees whichever copy did
            // succeed.
            if (!own || (alphaRgb && !ownAlpha)) return;
        }
        ok = true;
    }
    ~RgbRows() {
        std::free(own);
        std::free(ownAlpha);
    }
    // The main and alpha pictures share this one header, since they have the same dimensions.
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
};

}  // namespace

// Graph -1 creates and returns a new handle. Any other value refills that graph and returns 0 or
// -1.
int CreateGraphFromRgbBuffer(int width, int height, int pitch, const void* rgb, const void* alphaRgb, int graph) {
    RgbRows rows(width, height, pitch, rgb, alphaRgb);
    if (!rows.ok) return -1;
    const BITMAPINFO* alphaInfo = rows.alphaBits ? rows.Info() : nullptr;
    if (graph == -1) return CreateGraphFromBitmapInfo(rows.Info(), rows.bits, alphaInfo, rows.alphaBits, 1);
    return RecreateGraphFromBitmapInfo(rows.Info(), rows.bits, graph, alphaInfo, rows.alphaBits, 0, 0) == -1 ? -1 : 0;
}

int SetGraphFromRgbBuffer(int width, int height, int pitch, const void* rgb, int graph, const void* alphaRgb) {
    return CreateGraphFromRgbBuffer(width, height, pitch, rgb, alphaRgb, graph);
}

// On success *bits holds a calloc'd block the caller must free. The header is written top down,
// 24-bit, with padded rows.
int RgbBufferToBitmapInfo(BITMAPINFO* header, int width, int height, int pitch, const void* rgb, void** bits) {
    if (!header || !bits || !rgb || width <= 0 || height <= 0 || width > 65535 || height > 65535 || pitch < 0)
        return -1;
    if (pitch == 0) pitch = 3 * width;
    const int64_t rowSize = (int64_t(width) * 3 + 3) / 4 * 4;
    void* out = RgbRows::CopyRows(rgb, pitch, rowSize, height);
    if (!out) return -1;
    // Clears the 40-byte header and the single RGBQUAD entry that BITMAPINFO holds.
    std::memset(header, 0, 44);
    header->bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 24, 0, 0, 0, 0, 0, 0};
    *bits = out;
    return 0;
}
