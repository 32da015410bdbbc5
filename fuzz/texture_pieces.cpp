// Texture pieces of Direct3D graphs with sizes, side limits, one-texture and
// square-only settings and derived rectangles taken from the input: the
// pieces of a graph must cover it exactly once, and each piece's area must
// lie inside its texture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_library.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "platform/d3d/d3d.h"
#include "fuzz/fuzz_input.h"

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
        for (int k = 0; k < 3 && in.n; ++k) {
            int x = in.Take<int16_t>() % (w + 4), y = in.Take<int16_t>() % (h + 4);
            int dw = in.Take<int16_t>() % (w + 4), dh = in.Take<int16_t>() % (h + 4);
            if (x >= 0 && y >= 0 && dw > 0 && dh > 0 && x + dw <= w && y + dh <= h) {
                int derived = DeriveGraph(x, y, dw, dh, graph);
                Check(derived);
                DeleteGraphNoLog(derived);
            }
        }
        DeleteGraphNoLog(graph);
    }
    return 0;
}
