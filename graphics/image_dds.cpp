// DDS reader: uncompressed top-level surfaces described by RGB masks or by
// a FourCC code naming one of the plain formats of the table below. Rows
// keep the file's own format and pitch.
#include <cstdlib>
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/image_load.h"

using namespace image_io;

namespace {

// One plain format a FourCC code can name: its bits per pixel and its channel masks, with an alpha
// mask of 0 meaning no alpha.
struct DdsFormatRow {
    int32_t code;
    int bits;
    uint32_t red, green, blue, alpha;
};

// The row with code -1 ends the table; the search loop stops there.
const DdsFormatRow DdsFormatTable[] = {
    {20, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {21, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {22, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {23, 16, 0xF800, 0x07E0, 0x001F, 0},
    {24, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {25, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {26, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {27, 8, 0xE0, 0x1C, 0x03, 0},
    {29, 16, 0xE0, 0x1C, 0x03, 0xFF00},
    {30, 16, 0x0F00, 0x00F0, 0x000F, 0},
    {31, 32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000},
    {32, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {33, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {35, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
    {-1, 0, 0, 0, 0, 0},
};

// Bits as this reader tests them: the header's flags say whether its pitch field holds, and the
// pixel format's flags say whether the format comes as a FourCC code or as RGB masks.
constexpr uint32_t kPitchValid = 0x8;
constexpr uint32_t kFourCC = 0x4;
constexpr uint32_t kRgbValid = 0x40;

}  // namespace

int ReadDdsImage(ImageSource* source, GraphImage* out) {
    uint8_t magic[4], d[124];
    if (!ReadExact(source, magic, 4) || std::memcmp(magic, "DDS", 3) != 0) return -1;
    if (!ReadExact(source, d, sizeof d)) return -1;
    // Offsets below are of the file; the description starts at 4.
    auto field = [&](int fileOffset) { return Le32(d + fileOffset - 4); };
    const uint32_t flags = field(8), height = field(12), width = field(16), headerPitch = field(20);
    const uint32_t pixelFlags = field(80), fourCC = field(84);
    const DdsFormatRow* row = nullptr;
    // The table is searched only when the FourCC bit is the only pixel flag set; the RGB masks
    // below take precedence over any row found.
    if (pixelFlags == kFourCC)
        for (const DdsFormatRow* r = DdsFormatTable; r->code != -1; ++r)
            if (uint32_t(r->code) == fourCC) row = r;
    ColorFormat format{};
    uint32_t bits;
    if (pixelFlags & kRgbValid) {
        bits = field(88);
        // Only whole-byte depths are accepted, since each row is counted as bits / 8 bytes per
        // pixel.
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return -1;
        ColorFormatFromMasks(&format, int(bits), field(92), field(96), field(100), field(104));
    } else if (row) {
        bits = uint32_t(row->bits);
        ColorFormatFromMasks(&format, row->bits, row->red, row->green, row->blue, row->alpha);
    } else {
        return -1;
    }
    if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) return -1;
    const int64_t rowBytes = int64_t(bits / 8) * width;
    // The header's pitch is used only when its flag is set, and it may add padding but never cut a
    // row: 10 pixels at 24 bits need 30 bytes, so a pitch of 32 passes and 28 fails.
    const int64_t pitch = (flags & kPitchValid) ? int64_t(headerPitch) : rowBytes;
    if (pitch < rowBytes) return -1;
    const long available = Remaining(source);
    // Checked before allocating, so a header claiming more rows than the file holds fails without
    // touching memory.
    if (available < 0 || pitch * height > available) return -1;
    void* pixels = AllocPixels(int(width), int(height), pitch);
    if (!pixels) return -1;
    // Padding bytes are read along with the pixels, which is why the picture's pitch is the file's
    // pitch.
    if (!ReadExact(source, pixels, size_t(pitch * height))) {
        std::free(pixels);
        return -1;
    }
    out->format = format;
    out->width = int(width);
    out->height = int(height);
    out->pitch = int(pitch);
    out->pixels = pixels;
    return 0;
}
