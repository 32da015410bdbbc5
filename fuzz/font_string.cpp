// Arbitrary bytes as Shift-JIS and as UTF-16 text: measured and drawn
// through the glyph cache of small caches (so cells are reused within one
// string) into a clipped 32-bit surface, plain, edged and anti-aliased.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/font_cache.h"
#include "fuzz_library.h"
#include "graphics/screen.h"
#include "movra.h"
#include "platform/display/display.h"

namespace {

struct Setup {
    int fonts[4];
    std::vector<uint8_t> alpha = std::vector<uint8_t>(256 * 64);
    platform::Surface* surface = nullptr;
    Setup() {
        StartLibraryForFuzzing("font");
        platform::SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
        d.width = 256;
        d.height = 64;
        d.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
        if (GScreen.DirectDrawObject->CreateSurface(&d, &surface) != platform::DD_OK) std::abort();
        SetFontCacheCellCount(7);
        fonts[0] = CreateFontToHandle(nullptr, 14, 4, 0, 1, -1, -1);
        fonts[1] = CreateFontToHandle(nullptr, 14, 4, 1, 1, -1, -1);
        fonts[2] = CreateFontToHandle("@IPAGothic", 14, 4, 3, 1, -1, -1);
        fonts[3] = CreateFontToHandle(nullptr, 14, 4, 2, 2, -1, -1);
        SetFontCacheCellCount(0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup s;
    if (size < 3) return 0;
    int font = s.fonts[data[0] & 3];
    int x = int(data[1] % 300) - 40, y = int(data[2] % 80) - 10;
    std::vector<char> text(size - 3 + 4, 0);  // room for a UTF-16 terminator after an odd byte
    std::memcpy(text.data(), data + 3, size - 3);
    int measured[2];
    FontCacheStringDraw(0, 0, 0, text.data(), 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, data[0] >> 7,
                        measured);
    FontClip clip{0, 0, 256, 64};
    FontCacheStringDraw(1, x, y, text.data(), 0xFFFFFF, s.surface, s.alpha.data(), 256, &clip, 32, (data[0] >> 2) & 1,
                        font, 0x0000FF, int(data[1]) - 1, data[0] >> 7, nullptr);
    return 0;
}
