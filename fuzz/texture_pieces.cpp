// Texture pieces of Direct3D graphs with sizes, side limits, one-texture and
// square-only settings, divided sets and derived rectangles taken from the
// input: the pieces of a graph must cover it exactly once, and each piece's
// area must lie inside its texture; a rectangle copied into a graph changes
// only texels of its pieces that lie under the rectangle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_library.h"
#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_create.h"
#include "graphics/graph_table.h"
#include "platform/d3d/d3d.h"

namespace {

using Input = FuzzInput;

void Check(int graph) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return;
    std::vector<uint8_t> covered(size_t(g->Width) * g->Height);
    for (int i = 0; i < g->StorageCount; ++i) {
        TexData* p = GetTexDataRecord(g->StorageHandles[i]);
        if (!p) std::abort();
        SurfaceData* sd = GetSurfaceData(p->Texture);
        if (!sd) std::abort();
        float u0 = p->Corners[0].u * sd->Width, v0 = p->Corners[0].v * sd->Height;
        float u1 = p->Corners[3].u * sd->Width, v1 = p->Corners[3].v * sd->Height;
        if (u0 < 0 || v0 < 0 || u1 > sd->Width || v1 > sd->Height) std::abort();
        if (p->XInTexture + p->Width > sd->Width || p->YInTexture + p->Height > sd->Height) std::abort();
        for (int y = p->YInGraph; y < p->YInGraph + p->Height; ++y)
            for (int x = p->XInGraph; x < p->XInGraph + p->Width; ++x) {
                if (x >= g->Width || y >= g->Height) std::abort();
                if (covered[size_t(y) * g->Width + x]++) std::abort();
            }
    }
    for (uint8_t c : covered)
        if (c != 1) std::abort();
}

// Copies a rectangle of a picture into the graph at (dx, dy) and checks
// every texel of every texture the graph touches: a changed texel must be a
// texel of one of its pieces, at a graph place under the rectangle.
void CopyStaysInside(int graph, Input& in) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g || g->StorageCount == 0) return;
    const int sw = 1 + in.Take<uint8_t>() % 200, sh = 1 + in.Take<uint8_t>() % 200;
    std::vector<uint32_t> px(size_t(sw) * size_t(sh));
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    GraphImage image{};
    ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    image.width = sw, image.height = sh, image.pitch = sw * 4, image.pixels = px.data();
    const int sl = in.Take<int16_t>() % (sw + 8), st = in.Take<int16_t>() % (sh + 8);
    platform::RECT r{sl, st, sl + in.Take<int16_t>() % (sw + 8), st + in.Take<int16_t>() % (sh + 8)};
    const int dx = in.Take<int16_t>() % (g->Width + 8), dy = in.Take<int16_t>() % (g->Height + 8);
    // Every texture of the graph, filled with a sentinel first.
    std::map<platform::Surface*, std::vector<uint8_t>> before;
    for (int i = 0; i < g->StorageCount; ++i) {
        SurfaceData* sd = GetSurfaceData(GetTexDataRecord(g->StorageHandles[i])->Texture);
        platform::Surface* s = sd->Surface;
        if (before.count(s)) continue;
        uint8_t* bytes = s->MutablePixels();
        std::memset(bytes, 0xA5, size_t(s->Pitch()) * size_t(s->Height()));
        before[s].assign(bytes, bytes + size_t(s->Pitch()) * size_t(s->Height()));
    }
    BltImageRectToGraphHandle(&image.format, nullptr, nullptr, nullptr, 0, &image, nullptr, &r, dx, dy, graph, 0);
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    for (auto& [s, old] : before) {
        const uint8_t* now = s->Pixels();
        const int bytes = s->Bits() / 8;
        for (int ty = 0; ty < s->Height(); ++ty)
            for (int tx = 0; tx < s->Width(); ++tx) {
                const size_t at = size_t(ty) * size_t(s->Pitch()) + size_t(tx) * size_t(bytes);
                if (std::memcmp(now + at, old.data() + at, size_t(bytes)) == 0) continue;
                bool allowed = false;
                for (int i = 0; i < g->StorageCount && !allowed; ++i) {
                    TexData* p = GetTexDataRecord(g->StorageHandles[i]);
                    if (GetSurfaceData(p->Texture)->Surface != s) continue;
                    const int gx = p->XInGraph + (tx - p->XInTexture), gy = p->YInGraph + (ty - p->YInTexture);
                    allowed = tx >= p->XInTexture && tx < p->XInTexture + p->Width && ty >= p->YInTexture &&
                              ty < p->YInTexture + p->Height && gx >= dx && gx < dx + rw && gy >= dy && gy < dy + rh;
                }
                if (!allowed) std::abort();
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        platform::D3DSettings().available = true;
        StartLibraryForFuzzing("texture_pieces");
        return true;
    }();
    (void)started;
    Input in{data, size};
    const int minSide = 1 << (in.Take<uint8_t>() % 8);
    const int maxSide = 1 << (5 + in.Take<uint8_t>() % 7);
    GD3D.MinTextureSide = minSide < 32 ? 32 : minSide;
    GD3D.MaxTextureSide = maxSide < GD3D.MinTextureSide ? GD3D.MinTextureSide : maxSide;
    GD3D.OneTexture = in.Take<uint8_t>() & 1;
    const bool square = in.Take<uint8_t>() & 1;
    GD3D.DeviceDesc.triTextureCaps = square ? platform::D3DPTEXTURECAPS_SQUAREONLY : 0;
    const int w = 1 + in.Take<uint16_t>() % 1200, h = 1 + in.Take<uint16_t>() % 1200;
    GraphRecord* record = nullptr;
    const int graph = AllocGraphHandle(w, h, 1, &record, 0);
    if (graph != -1 && record && G_D3D_CreateGraphStorage(record) == -1) {
        DeleteGraphNoLog(graph);
    } else if (graph != -1 && record) {
        Check(graph);
        CopyStaysInside(graph, in);
        for (int k = 0; k < 3 && in.n; ++k) {
            int x = in.Take<int16_t>() % (w + 4), y = in.Take<int16_t>() % (h + 4);
            int dw = in.Take<int16_t>() % (w + 4), dh = in.Take<int16_t>() % (h + 4);
            if (x >= 0 && y >= 0 && dw > 0 && dh > 0 && x + dw <= w && y + dh <= h) {
                int derived = DeriveGraph(x, y, dw, dh, graph);
                Check(derived);
                CopyStaysInside(derived, in);
                DeleteGraphNoLog(derived);
            }
        }
        DeleteGraphNoLog(graph);
    }
    // A divided set: cells of the input's size and layout, possibly more
    // than the grid holds (refused), each cell a graph of its own.
    const int across = 1 + in.Take<uint8_t>() % 12, down = 1 + in.Take<uint8_t>() % 12;
    const int cellW = 1 + in.Take<uint8_t>() % 100, cellH = 1 + in.Take<uint8_t>() % 100;
    const int count = 1 + in.Take<uint8_t>() % (across * down + 2);
    std::vector<uint32_t> px(size_t(across * cellW) * size_t(down * cellH), 0xFF336699u);
    GraphImage image{};
    ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    image.width = across * cellW, image.height = down * cellH, image.pitch = image.width * 4;
    image.pixels = px.data();
    std::vector<int> cells(size_t(count), -1);
    if (BuildDivGraphFromGraphImage(&image, count, across, down, cellW, cellH, cells.data(), 1, 0) == 0) {
        if (count > across * down) std::abort();
        for (int c : cells) Check(c);
        if (cells[0] != -1) CopyStaysInside(cells[size_t(in.Take<uint8_t>() % count)], in);
        for (int c : cells) DeleteGraphNoLog(c);
    }
    return 0;
}
