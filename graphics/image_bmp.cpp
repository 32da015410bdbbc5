// BMP reader: any depth, bit fields, RLE8 and RLE4, 40-byte and larger
// headers. 24-bit files are used as read; everything else is drawn into a
// 24-bit DIB section so that every BMP becomes the same 24-bit rows.
#include <cstdlib>
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/image_load.h"
#include "platform/display/dib.h"

using namespace image_io;
namespace dib = platform::dib;

namespace {

constexpr int kInfoBytes = 40 + 256 * 4;  // header and the largest table

bool ValidLayout(const BITMAPINFOHEADER& h) {
    if (h.biSize < 40 || h.biSize > 0x10000) return false;
    if (h.biWidth <= 0 || h.biWidth > kMaxImageSide) return false;
    if (h.biHeight == 0 || h.biHeight < -kMaxImageSide || h.biHeight > kMaxImageSide) return false;
    switch (h.biCompression) {
        case dib::BI_RGB:
            return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
                   h.biBitCount == 24 || h.biBitCount == 32;
        case dib::BI_RLE8: return h.biBitCount == 8 && h.biHeight > 0;
        case dib::BI_RLE4: return h.biBitCount == 4 && h.biHeight > 0;
        case dib::BI_BITFIELDS: return h.biBitCount == 16 || h.biBitCount == 32;
        default: return false;
    }
}

}  // namespace

int ReadBmpImage(ImageSource* source, GraphImage* out) {
    uint8_t file[14];
    if (!ReadExact(source, file, sizeof file) || file[0] != 'B' || file[1] != 'M') return -1;
    const long dataOffset = long(Le32(file + 10));

    // The header is rebuilt as a 40-byte one with its table or masks after
    // it; larger headers keep their masks at offset 40 and their table after
    // the whole header.
    auto* info = static_cast<BITMAPINFO*>(std::calloc(1, kInfoBytes));
    if (!info) return -1;
    uint8_t* infoBytes = reinterpret_cast<uint8_t*>(info);
    BITMAPINFOHEADER& h = info->bmiHeader;
    void* data = nullptr;
    int result = -1;
    do {
        if (!ReadExact(source, &h, 40) || !ValidLayout(h)) break;
        const long tableStart = 14 + long(h.biSize);
        if (h.biBitCount <= 8) {
            // The whole table of 2^bits entries, as far as the file holds it
            // before the pixels; absent entries stay black.
            long room = (dataOffset - tableStart) / 4;
            long entries = 1L << h.biBitCount;
            if (room < entries) entries = room < 0 ? 0 : room;
            if (!SeekTo(source, tableStart) || !ReadExact(source, infoBytes + 40, size_t(entries) * 4)) break;
        } else if (h.biCompression == dib::BI_BITFIELDS) {
            if (!SeekTo(source, 14 + 40) || !ReadExact(source, infoBytes + 40, 12)) break;
        }
        h.biSize = 40;
        h.biClrUsed = 0;

        const int width = h.biWidth;
        const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        const int64_t rowBytes = (int64_t(h.biBitCount) * width + 31) / 32 * 4;
        if (!SeekTo(source, dataOffset)) break;
        const long available = Remaining(source);
        int64_t bytes = rowBytes * height;
        const bool rle = h.biCompression == dib::BI_RLE8 || h.biCompression == dib::BI_RLE4;
        if (rle) {
            // Compressed data runs to its stated size or to the end of the file.
            bytes = available;
            if (h.biSizeImage && int64_t(h.biSizeImage) < bytes) bytes = h.biSizeImage;
            if (bytes <= 0 || bytes > kMaxImageBytes) break;
            h.biSizeImage = uint32_t(bytes);
        } else if (available < 0 || bytes > available) {
            break;
        }
        const int64_t outPitch = (int64_t(width) * 3 + 3) / 4 * 4;
        if (outPitch * height > kMaxImageBytes) break;
        data = std::malloc(size_t(bytes));
        if (!data || !ReadExact(source, data, size_t(bytes))) break;

        int pitch = int(outPitch);
        void* pixels = nullptr;
        if (h.biBitCount == 24 && h.biCompression == dib::BI_RGB) {
            if (h.biHeight > 0) {
                pixels = std::malloc(size_t(bytes));
                if (!pixels) break;
                for (int y = 0; y < height; ++y)
                    std::memcpy(static_cast<uint8_t*>(pixels) + y * rowBytes,
                                static_cast<uint8_t*>(data) + (height - 1 - y) * rowBytes, size_t(rowBytes));
            } else {
                pixels = data;
                data = nullptr;
            }
        } else {
            pixels = DrawDibTo24Bit(info, data, width, height, &pitch);
            if (!pixels) break;
        }
        SetColorFormat24Bit(&out->format);
        out->width = width;
        out->height = height;
        out->pitch = pitch;
        out->pixels = pixels;
        result = 0;
    } while (false);
    std::free(data);
    std::free(info);
    return result;
}
