// DIB sections: zero-filled pixel memory of one depth, with its row order and
// channel masks. The image DIBs (platform/display/dib.h) and the text device contexts
// (platform/text/gdi_text.h) both hand these out; each front decides which depths
// and layouts it accepts before asking for one here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::dib {

// The plain (uncompressed) layout, and a colour table of RGB quads.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;

struct DibSection {
    int width = 0, height = 0, bpp = 0, pitch = 0;
    bool topDown = true;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue; zero below 16 bits
    std::vector<uint8_t> bits;
    uint8_t* Row(int y) { return bits.data() + size_t(topDown ? y : height - 1 - y) * pitch; }
};
using HBITMAP = DibSection*;

struct BITMAP {
    int32_t bmType, bmWidth, bmHeight, bmWidthBytes;
    uint16_t bmPlanes, bmBitsPixel;
    void* bmBits;
};

// A section of width x |height| pixels (negative height: rows top-down),
// rows padded to 4 bytes. masks null: the masks a plain format implies (5-5-5
// at 16 bits, 8-8-8 at 24 and 32). Null for a side of 0 or less, more than
// 1 GiB of pixels, or no memory.
HBITMAP NewDibSection(int32_t width, int32_t height, int bpp, const uint32_t* masks, void** bits);
int GetObjectA(HBITMAP bitmap, int size, BITMAP* out);
bool DeleteObject(HBITMAP bitmap);

}  // namespace platform::dib
