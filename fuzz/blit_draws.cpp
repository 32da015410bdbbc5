// The three software drawers over memory buffers of exactly their size, with
// every setting, any position, rectangle, scale and angle (NaN and infinities
// included) taken from the input: nothing may be read or written outside the
// buffers, and nothing outside the draw area may change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "graphics/software/blit_memory.h"

using namespace movra::blit;

namespace {

using Input = FuzzInput;

// which % 3 picks 5:6:5, 5:5:5 or 4:4:4, with blue always at shift 0. The masks are built from the
// widths, so 5:6:5 gives 0xF800, 0x07E0 and 0x001F.
ColorFormat Format16(uint8_t which) {
    ColorFormat f{};
    f.BitsPerPixel = 16;
    f.BytesPerPixel = 2;
    if (which % 3 == 0) {
        f.RedWidth = 5, f.GreenWidth = 6, f.BlueWidth = 5, f.RedShift = 11, f.GreenShift = 5;
    } else if (which % 3 == 1) {
        f.RedWidth = 5, f.GreenWidth = 5, f.BlueWidth = 5, f.RedShift = 10, f.GreenShift = 5;
    } else {
        f.RedWidth = 4, f.GreenWidth = 4, f.BlueWidth = 4, f.RedShift = 8, f.GreenShift = 4;
    }
    f.RedMask = ((1u << f.RedWidth) - 1) << f.RedShift;
    f.GreenMask = ((1u << f.GreenWidth) - 1) << f.GreenShift;
    f.BlueMask = (1u << f.BlueWidth) - 1;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const uint8_t member = in.Take<uint8_t>() % 3;
    const uint8_t depth = in.Take<uint8_t>();
    DrawSetup s;
    // depth % 3 picks the pixel size, and depth / 3 picks the 16-bit layout.
    s.bits = depth % 3 == 0 ? 8 : depth % 3 == 1 ? 16 : 32;
    s.format = Format16(depth / 3);
    s.blendMode = in.Take<int8_t>();
    s.blendParam = in.Take<uint8_t>();
    // A second value is taken from the input only when bit 0 is clear, so later fields shift with
    // this choice.
    s.bright = in.Take<uint8_t>() & 1 ? 0xFFFFFFFFu : in.Take<uint32_t>() & 0xFFFFFF;
    s.trans = in.Take<int8_t>();
    // The key is cut to the pixel's width.
    s.key = in.Take<uint32_t>() & (s.bits == 32 ? 0xFFFFFFu : s.bits == 16 ? 0xFFFFu : 0xFFu);
    s.alpha = in.Take<uint8_t>() & 1;
    const int gw = 1 + in.Take<uint8_t>() % 40, gh = 1 + in.Take<uint8_t>() % 40;
    const int tw = 1 + in.Take<uint8_t>() % 48, th = 1 + in.Take<uint8_t>() % 48;
    Box area;
    // left stays within 0..tw-1 and right within left..tw; the same holds vertically, so the area
    // can be empty (right == left).
    area.left = in.Take<uint8_t>() % tw;
    area.top = in.Take<uint8_t>() % th;
    area.right = area.left + in.Take<uint8_t>() % (tw - area.left + 1);
    area.bottom = area.top + in.Take<uint8_t>() % (th - area.top + 1);
    const int bpp = s.bits / 8;

    // Exact sizes: any stray access lands outside an allocation.
    std::vector<uint8_t> graph((size_t)gw * gh * bpp), alpha((size_t)gw * gh), target((size_t)tw * th * bpp);
    // Different patterns in each buffer, so any stray write shows up as changed bytes.
    for (size_t i = 0; i < graph.size(); ++i) graph[i] = (uint8_t)(i * 37 + 11);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = (uint8_t)(i * 53);
    for (size_t i = 0; i < target.size(); ++i) target[i] = (uint8_t)(i * 17 + 3);
    const std::vector<uint8_t> before = target;
    MemTarget t{target.data(), (ptrdiff_t)tw * bpp, target.data(), (ptrdiff_t)tw * bpp};
    // The alpha plane is passed only when the setup asks for alpha; the graph's pitch is gw * bpp
    // bytes.
    MemGraph g{graph.data(), (ptrdiff_t)gw * bpp, s.alpha ? alpha.data() : nullptr, gw, gw, gh};

    if (member == 0) {
        const int x = in.Take<int32_t>(), y = in.Take<int32_t>();
        DrawGraphMem(s, t, g, x, y, area);
    } else if (member == 1) {
        const int x1 = in.Take<int32_t>(), y1 = in.Take<int32_t>();
        const int x2 = in.Take<int32_t>(), y2 = in.Take<int32_t>();
        DrawExtendMem(s, t, g, x1, y1, x2, y2, area);
    } else {
        const int x = in.Take<int32_t>(), y = in.Take<int32_t>();
        const double scale = in.Take<double>(), angle = in.Take<double>();
        DrawRotaMem(s, t, g, x, y, scale, angle, area);
    }
    // Every pixel outside the area must match its earlier bytes; abort turns any change into a
    // crash the fuzzer reports.
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            if (!inside && std::memcmp(&target[((size_t)y * tw + x) * bpp], &before[((size_t)y * tw + x) * bpp], bpp))
                std::abort();
        }
    return 0;
}
