// Free quads, chip maps and tiled fills on the Direct3D device with corners,
// maps, rectangles, scales, angles, draw areas and graph sizes taken from the
// input: every strip call must stay within its index buffer and name only
// vertices it sends, nothing outside the draw area may change, and every
// call must end promptly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_library.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/screen.h"
#include "platform/d3d/d3d.h"

namespace {

using Input = FuzzInput;

// 160 of 256 selectors give int16 % 800 plus a fraction in 1/256 steps (900 and 128 give 100.5);
// 160..199 give raw float bits, NaN included; the rest pick one of the special values by k % 8.
float AnyFloat(Input& in) {
    const uint8_t k = in.Take<uint8_t>();
    if (k < 160) return float(in.Take<int16_t>() % 800) + float(in.Take<uint8_t>()) / 256.0f;
    if (k < 200) return in.Take<float>();
    const float special[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e-30f, 0.0f, 2147483648.0f};
    return special[k % 8];
}

// Mostly -899..899; about one in five values is any int32.
int AnyInt(Input& in) {
    const uint8_t k = in.Take<uint8_t>();
    if (k < 200) return in.Take<int16_t>() % 900;
    return in.Take<int32_t>();
}

double AnyDouble(Input& in) {
    const uint8_t k = in.Take<uint8_t>();
    // Mostly -32.768..32.767 in steps of 0.001; then raw double bits or a special value.
    if (k < 180) return double(in.Take<int16_t>()) / 1000.0;
    if (k < 220) return in.Take<double>();
    const double special[] = {NAN, INFINITY, -INFINITY, 1e300, 0.0, -0.0, 1e-9, 5e-5};
    return special[k % 8];
}

// The code reads field c as a count of two-byte indices stored at the end of data, after the
// vertices.
void CheckJournal() {
    for (const platform::DeviceCall& c : platform::DeviceJournal()) {
        if (c.op != "DrawIndexedPrimitive") continue;
        // More than 1000 indices in one call aborts.
        if (c.c > 1000) std::abort();
        const size_t indexBytes = size_t(c.c) * 2;
        // The data must at least hold the indices; with 100 bytes and c = 2, 4 bytes are indices
        // and the vertex count is 96 / sizeof(ScreenVertex).
        if (c.data.size() < indexBytes) std::abort();
        const size_t vertices = (c.data.size() - indexBytes) / sizeof(ScreenVertex);
        for (size_t i = 0; i < c.c; ++i) {
            uint16_t v;
            std::memcpy(&v, c.data.data() + c.data.size() - indexBytes + i * 2, 2);
            // Each index must name a whole vertex sent in the same call.
            if (v >= vertices) std::abort();
        }
    }
    platform::DeviceJournal().clear();
}

std::vector<uint32_t> Back() {
    // Ending the scene first makes the pending drawing reach the back surface before its pixels
    // are copied.
    EndCurrentScene();
    const platform::Surface* s = GScreen.BackSurface;
    std::vector<uint32_t> out(size_t(640 * 480));
    for (int y = 0; y < 480; ++y)
        std::memcpy(&out[size_t(y) * 640], s->Pixels() + size_t(y) * size_t(s->Pitch()), 640 * 4);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        platform::D3DSettings().available = true;
        // Set before startup; graphs here may be up to 300 on a side, beyond this 256 limit.
        platform::D3DSettings().maxTextureSide = 256;
        StartLibraryForFuzzing("d3d_quads");
        ChangeDrawScreen(-2);
        return true;
    }();
    (void)started;
    Input in{data, size};
    int graphs[3];
    for (int& g : graphs) {
        const int w = 1 + in.Take<uint16_t>() % 300, h = 1 + in.Take<uint16_t>() % 300;
        g = CreateGraphHandle(w, h, 1, in.Take<uint8_t>() & 1);
    }
    const int x1 = in.Take<uint16_t>() % 700, y1 = in.Take<uint16_t>() % 520;
    // The area may reach past the screen or have zero width or height; GetDrawAreaRect returns
    // what the library kept, and that rectangle guards the final comparison.
    ChangeDrawArea(x1, y1, x1 + in.Take<uint16_t>() % 700, y1 + in.Take<uint16_t>() % 520);
    int area[4];
    GetDrawAreaRect(area);
    platform::DeviceJournal().clear();
    // Turned on only after the graphs and draw area are set up, so only the drawing steps are
    // checked.
    platform::D3DSettings().journal = true;
    const std::vector<uint32_t> before = Back();
    for (int step = 0; step < 4 && in.n; ++step) {
        const int g = graphs[in.Take<uint8_t>() % 3];
        ChangeBlendMode(in.Take<uint8_t>() % 4, in.Take<uint8_t>());
        switch (in.Take<uint8_t>() % 4) {
            case 0: {
                float c[8];
                for (float& f : c) f = AnyFloat(in);
                // Any of the eight corners may be NaN, infinite or far off-screen.
                DrawModiGraphFloat(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], g, 1);
                break;
            }
            case 1: {
                int c[8];
                for (int& v : c) v = AnyInt(in);
                SetModiGraphTriangleMode(in.Take<uint8_t>() & 1);
                DrawModiGraph(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], g, 1);
                // Reset so the other cases and later inputs draw in the default mode.
                SetModiGraphTriangleMode(0);
                break;
            }
            case 2: {
                const int across = 1 + in.Take<uint8_t>() % 40, down = 1 + in.Take<uint8_t>() % 40;
                std::vector<int> map(size_t(across) * down);
                // Cells range over -4..4 while only three graphs are passed.
                for (int& cell : map) cell = in.Take<int8_t>() % 5;
                DrawChipMap(AnyInt(in), AnyInt(in), across, down, map.data(), across, 3, graphs, 1);
                break;
            }
            default: {
                const int a = AnyInt(in), b = AnyInt(in), c = AnyInt(in), d = AnyInt(in);
                // The two doubles come from AnyDouble, so NaN, infinities and near-zero values
                // reach the call.
                DrawTiledGraph(a, b, c, d, AnyInt(in), AnyInt(in), AnyDouble(in), AnyDouble(in), g, 1);
                break;
            }
        }
        CheckJournal();
    }
    ChangeBlendMode(0, 255);
    // Switched off before the final read-back, whose EndCurrentScene is not checked.
    platform::D3DSettings().journal = false;
    const std::vector<uint32_t> after = Back();
    // Every screen pixel outside the kept area must be unchanged; area[2] and area[3] are
    // exclusive.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if ((x < area[0] || x >= area[2] || y < area[1] || y >= area[3]) &&
                before[size_t(y * 640 + x)] != after[size_t(y * 640 + x)])
                std::abort();
    for (int g : graphs) DeleteGraphHandle(g, 0);
    // Restores the full-screen draw area for the next input.
    ChangeDrawArea(0, 0, 640, 480);
    return 0;
}
