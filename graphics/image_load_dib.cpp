// The two conversions between a GraphImage and a DIB. Top-down 16, 24-bit
// and bit-field DIBs are used in place; everything else is drawn into a
// 24-bit DIB section.
#include <cstdlib>
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/image_load.h"
#include "graphics/pixel_convert.h"
#include "platform/display/dib.h"

namespace dib = platform::dib;

// Converts between GraphImage and DIB. BitmapInfoToGraphImage adopts a top-down 16-bit, 24-bit or
// bit-field DIB as it is, or copies it when asked. Every other DIB goes through DrawDibTo24Bit,
// which has the platform draw it into a top-down 24-bit DIB section and copies the rows out.
// GraphImageToBitmapInfo always produces a 24-bit top-down DIB, sharing the pixels when they
// already have that layout and converting them otherwise. Both conversions return 0 when the
// result shares the input's pixels, 1 when it owns a new buffer, and -1 on failure.
void* DrawDibTo24Bit(const BITMAPINFO* info, const void* bits, int width, int height, int* pitchOut) {
    BITMAPINFO section{};
    // The negative height makes the section top-down, so its rows come out in the order a
    // GraphImage keeps them.
    section.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 24, dib::BI_RGB, 0, 0, 0, 0, 0};
    dib::HDC dc = dib::CreateCompatibleDC(nullptr);
    void* sectionBits = nullptr;
    dib::HBITMAP bm = dc ? dib::CreateDIBSection(dc, &section, dib::DIB_RGB_COLORS, &sectionBits) : nullptr;
    if (!bm) {
        if (dc) dib::DeleteDC(dc);
        WriteAppLog("ＤＩＢの作成に失敗しました3\n");
        return nullptr;
    }
    dib::HBITMAP old = dib::SelectObject(dc, bm);
    dib::SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, unsigned(height), bits, info, dib::DIB_RGB_COLORS);
    dib::BITMAP object{};
    dib::GetObjectA(bm, sizeof object, &object);
    // Rows are rounded up to 4 bytes: 10 pixels of 3 bytes, 30 bytes, give 32.
    const int pitch = (object.bmWidthBytes + 3) / 4 * 4;
    void* out = image_io::AllocPixels(width, height, pitch);
    if (out) std::memcpy(out, sectionBits, size_t(pitch) * height);
    // The section is released whether or not the copy succeeded.
    dib::SelectObject(dc, old);
    dib::DeleteObject(bm);
    dib::DeleteDC(dc);
    if (!out) {
        WriteAppLog("２４ビットカラー化したグラフィックを格納するメモリ領域の確保に失敗しました\n");
        return nullptr;
    }
    *pitchOut = pitch;
    return out;
}

int BitmapInfoToGraphImage(const BITMAPINFO* info, void* bits, GraphImage* out, int copy) {
    if (!info || !bits || !out) return -1;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth <= 0 || h.biWidth > kMaxImageSide || h.biHeight == 0 || h.biHeight < -kMaxImageSide ||
        h.biHeight > kMaxImageSide)
        return -1;
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const int bpp = h.biBitCount;
    // Plain 32-bit top-down DIBs take the section route like other depths.
    const bool direct = h.biHeight < 0 && (bpp == 16 || bpp == 24 || (bpp == 32 && h.biCompression == 3)) &&
                        (h.biCompression == 0 || (h.biCompression == 3 && bpp != 24));
    if (direct) {
        ColorFormat format{};
        if (h.biCompression == 3) {
            uint32_t masks[3];
            // The bit-field masks follow the 40-byte header, in the order red, green, blue.
            std::memcpy(masks, reinterpret_cast<const uint8_t*>(info) + 40, sizeof masks);
            ColorFormatFromMasks(&format, bpp, masks[0], masks[1], masks[2], 0);
        } else if (bpp == 16) {
            // 16-bit BI_RGB is 5-5-5.
            ColorFormatFromMasks(&format, 16, 0x7C00, 0x03E0, 0x001F, 0);
        } else {
            SetColorFormat24Bit(&format);
        }
        // Example: width 3 at 24 bits is 9 bytes, rounded to 12.
        const int pitch = (width * (bpp / 8) + 3) / 4 * 4;
        void* pixels = bits;
        if (copy == 1) {
            pixels = image_io::AllocPixels(width, height, pitch);
            if (!pixels) return -1;
            std::memcpy(pixels, bits, size_t(pitch) * height);
        }
        *out = GraphImage{format, width, height, pitch, pixels};
        return copy == 1 ? 1 : 0;
    }
    int pitch = 0;
    void* pixels = DrawDibTo24Bit(info, bits, width, height, &pitch);
    if (!pixels) return -1;
    ColorFormat format{};
    SetColorFormat24Bit(&format);
    *out = GraphImage{format, width, height, pitch, pixels};
    return 1;
}

int GraphImageToBitmapInfo(const GraphImage* image, BITMAPINFO* header, void** bits, int copy) {
    if (!image || !header || !bits || !image->pixels || image->width <= 0 || image->height <= 0) return -1;
    // 44 bytes cleared: the header and the first colour entry.
    std::memset(header, 0, 44);
    header->bmiHeader = BITMAPINFOHEADER{40, image->width, -image->height, 1, 24, 0, 0, 0, 0, 0, 0};
    const int64_t pitch = (int64_t(image->width) * 3 + 3) / 4 * 4;
    const ColorFormat& f = image->format;
    const bool plain24 = f.BitsPerPixel == 24 && f.RedMask == 0xFF0000 && f.GreenMask == 0xFF00 && f.BlueMask == 0xFF;
    // The pixels are shared only for B, G, R bytes with the DIB's 4-byte-rounded pitch, and only
    // when no copy was asked for.
    if (plain24 && copy != 1 && image->pitch == pitch) {
        *bits = image->pixels;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(image_io::AllocPixels(image->width, image->height, pitch));
    if (!out) return -1;
    if (plain24) {
        // Same layout, other pitch: only the 3-byte pixels of each row are copied, and the padding
        // is left as allocated.
        for (int y = 0; y < image->height; ++y)
            std::memcpy(out + y * pitch, static_cast<const uint8_t*>(image->pixels) + ptrdiff_t(y) * image->pitch,
                        size_t(image->width) * 3);
    } else {
        ColorFormat f24{};
        SetColorFormat24Bit(&f24);
        platform::RECT all{0, 0, image->width, image->height};
        ConvertPixelFormatBlt(out, int(pitch), &f24, image->pixels, image->pitch, &image->format, nullptr, 0, nullptr,
                              0, 0, &all, 0, 0, 0, 0, 0);
    }
    *bits = out;
    return 1;
}
