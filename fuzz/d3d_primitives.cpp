// The Direct3D primitives and the screen read-back with shapes, radii,
// rectangles, draw areas and graph sizes taken from the input: every draw
// ends, circles and ellipses send only vertices inside their clip rectangle
// and a bounded number of them, and a read-back touches nothing outside the
// surfaces (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_library.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "platform/d3d/d3d.h"

namespace {

using Input = FuzzInput;

// Near the screen most of the time, anything now and then.
int Coord(Input& in) {
    // Roughly 200 of every 256 selector values give int16 % 800 - 80, which lies in -879..719 (an
    // int16 of 1000 gives 200 - 80 = 120); the rest give any int32, so far off-screen and extreme
    // values are reached too.
    const uint8_t k = in.Take<uint8_t>();
    if (k < 200) return int(in.Take<int16_t>() % 800) - 80;
    return in.Take<int32_t>();
}

// Selector below 200 gives 0..299, 200..229 gives 0..39999, and the rest any int32, so negative
// and huge radii reach the primitives.
int Radius(Input& in) {
    const uint8_t k = in.Take<uint8_t>();
    if (k < 200) return in.Take<uint8_t>() % 300;
    if (k < 230) return in.Take<uint16_t>() % 40000;
    return in.Take<int32_t>();
}

// The vertices sent since the journal was cleared: all inside `area` (when
// given) and no more than `limit`.
void CheckSent(const platform::RECT* area, size_t limit) {
    // Counts vertices over every matching journal entry, so the limit bounds the total for one
    // shape, not each call.
    size_t count = 0;
    for (const auto& call : platform::DeviceJournal()) {
        // Only DrawPrimitive entries whose field b is 0x44 are read; every other entry is skipped
        // and neither counted nor bounded.
        if (call.op != "DrawPrimitive" || call.b != 0x44) continue;
        // Steps through whole vertices only; a trailing partial vertex is never read, so the copy
        // below stays inside data.
        for (size_t i = 0; i + sizeof(ScreenColorVertex) <= call.data.size(); i += sizeof(ScreenColorVertex)) {
            ScreenColorVertex v;
            // Copied out because the journal bytes need not be aligned for the vertex struct.
            std::memcpy(&v, call.data.data() + i, sizeof v);
            ++count;
            // x may equal area->right but y must be below area->bottom, so the right edge is
            // inclusive and the bottom edge exclusive.
            if (area && (v.x < float(area->left) || v.x > float(area->right) || v.y < float(area->top) ||
                         v.y >= float(area->bottom)))
                std::abort();
        }
    }
    if (count > limit) std::abort();
    // Cleared so the next check counts only the next shape's calls.
    platform::DeviceJournal().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process; journaling is switched on only after startup and the screen change,
    // so their device calls never enter the journal.
    static bool started = [] {
        platform::D3DSettings().available = true;
        StartLibraryForFuzzing("d3d_primitives");
        ChangeDrawScreen(-2);
        platform::D3DSettings().journal = true;
        return true;
    }();
    (void)started;
    Input in{data, size};
    platform::DeviceJournal().clear();
    const int l = in.Take<uint16_t>() % 640, t = in.Take<uint16_t>() % 480;
    // r is in l+1..640 and b in t+1..480, so the area is never empty: l = 600 with 100 drawn gives
    // 100 % 40 = 20 and r = 621.
    const int r = l + 1 + in.Take<uint16_t>() % (640 - l), b = t + 1 + in.Take<uint16_t>() % (480 - t);
    ChangeDrawArea(l, t, r, b);
    const platform::RECT area{l, t, r, b};
    const int colour = in.Take<int32_t>();
    ChangeBlendMode(in.Take<uint8_t>() % 3, in.Take<uint8_t>());
    // Twice the pixels of the area grown by one row and one column, plus 8: l=0, r=10, t=0, b=5
    // gives 2*11*6+8 = 140.
    const size_t areaLimit = size_t(2) * size_t(r - l + 1) * size_t(b - t + 1) + 8;
    // At most four shapes; stops once every byte is used, although Take would keep returning
    // zeros.
    for (int n = 0; n < 4 && in.n; ++n) {
        const uint8_t what = in.Take<uint8_t>() % 10;
        // Cleared per shape, so the entries of unchecked shapes (cases 0, 5, 6 and the read-back)
        // are dropped before the next check.
        platform::DeviceJournal().clear();
        const int x1 = Coord(in), y1 = Coord(in), x2 = Coord(in), y2 = Coord(in);
        switch (what) {
            case 0: G_D3D_DrawFillBox(x1, y1, x2, y2, colour); break;
            case 1: G_D3D_DrawLine(x1, y1, x2, y2, colour), CheckSent(nullptr, 2); break;
            case 2: G_D3D_DrawBoxOutline(x1, y1, x2, y2, colour), CheckSent(nullptr, 8); break;
            case 3:
                // Whatever the radius, negative or huge, every vertex must lie inside the draw
                // area and their number must stay within areaLimit.
                G_D3D_DrawCircle(x1, y1, Radius(in), colour, in.Take<uint8_t>() & 1), CheckSent(&area, areaLimit);
                break;
            case 4:
                G_D3D_DrawOval(x1, y1, Radius(in), Radius(in), colour, in.Take<uint8_t>() & 1);
                CheckSent(&area, areaLimit);
                break;
            case 5: G_D3D_DrawTri(x1, y1, x2, y2, Coord(in), Coord(in), colour, in.Take<uint8_t>() & 1); break;
            case 6: G_D3D_DestPixel(x1, y1, colour); break;
            case 7: {
                // The three records reuse the four coordinates in shuffled order; the count of
                // 0..3 also tries an empty array.
                const PointRecord p[3] = {{x1, y1, colour, x2}, {y1, x2, colour, y2}, {x2, y2, colour, x1}};
                G_D3D_DrawPixelArray(p, in.Take<uint8_t>() % 4);
                CheckSent(nullptr, 3);
                break;
            }
            case 8: {
                const LineRecord line{x1, y1, x2, y2, colour, int(in.Take<uint8_t>())};
                // A single line record, so no more than two vertices may be sent.
                G_D3D_DrawLineArray(&line, 1);
                CheckSent(nullptr, 2);
                break;
            }
            default: {
                // Graph sides are 1..300 each.
                const int w = 1 + in.Take<uint16_t>() % 300, h = 1 + in.Take<uint16_t>() % 300;
                const int graph = CreateBlankGraph(w, h);
                // A failed creation returns -1 and skips the read-back.
                if (graph != -1) {
                    // % keeps the sign, so a negative coordinate stays negative: -879 % 700 is
                    // -179.
                    GetDrawScreenGraph(x1 % 700, y1 % 500, x2 % 700, y2 % 500, graph, in.Take<uint8_t>() & 1);
                    // All five read-back functions get the same rectangle, the graph's size placed
                    // at the reduced x1, y1.
                    for (int m = 0; m < 5; ++m)
                        (m == 0   ? G_D3D_GetDrawScreenGraphFunction1
                         : m == 1 ? G_D3D_GetDrawScreenGraphFunction2
                         : m == 2 ? G_D3D_GetDrawScreenGraphFunction3
                         : m == 3 ? G_D3D_GetDrawScreenGraphFunction4
                                  : G_D3D_GetDrawScreenGraphFunction5)(x1 % 700, y1 % 500, x1 % 700 + w, y1 % 500 + h,
                                                                       GetGraphRecord(graph), 1);
                    // Deleted each time so graphs do not pile up across inputs.
                    DeleteGraphNoLog(graph);
                }
                break;
            }
        }
    }
    // Resets the blend mode and ends the scene so the next input starts from mode 0 at 255.
    ChangeBlendMode(0, 255);
    EndCurrentScene();
    return 0;
}
