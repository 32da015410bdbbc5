// Allocation and description of DIB sections; the one place their memory
// layout (row pitch, row order, size limit) is decided.
#include "platform/display/dib_section.h"

#include <new>

namespace platform::dib {

HBITMAP NewDibSection(int32_t width, int32_t height, int bpp, const uint32_t* masks, void** bits) {
    // Rejects a width or depth of zero or less and a zero height. A negative height is accepted
    // and selects top-down rows.
    if (width <= 0 || height == 0 || bpp <= 0) return nullptr;
    int64_t rows = height < 0 ? -int64_t(height) : height;
    // Each row is padded up to a multiple of 4 bytes. For example, width 3 at 24 bpp gives (72 +
    // 31) / 32 * 4 = 12 bytes. The 64-bit arithmetic keeps the product from overflowing.
    int64_t pitch = (int64_t(width) * bpp + 31) / 32 * 4;
    // Caps the pixel memory at 1 GiB, which also keeps pitch and the row count within int for the
    // narrowing casts below.
    if (pitch * rows > (int64_t(1) << 30)) return nullptr;
    auto* bm = new (std::nothrow) DibSection;
    if (!bm) return nullptr;
    bm->width = width;
    bm->height = int(rows);
    bm->bpp = bpp;
    bm->pitch = int(pitch);
    bm->topDown = height < 0;
    // Given masks win. Without them, only 16, 24 and 32 bits get defaults; other depths keep zero
    // masks.
    if (masks) {
        for (int i = 0; i < 3; ++i) bm->masks[i] = masks[i];
    } else if (bpp == 16) {
        bm->masks[0] = 0x7C00, bm->masks[1] = 0x03E0, bm->masks[2] = 0x001F;
    } else if (bpp == 24 || bpp == 32) {
        bm->masks[0] = 0xFF0000, bm->masks[1] = 0xFF00, bm->masks[2] = 0xFF;
    }
    // A throwing allocation is turned into a null result, so callers only ever see null on
    // failure.
    try {
        bm->bits.assign(size_t(pitch * rows), 0);
    } catch (...) {
        delete bm;
        return nullptr;
    }
    if (bits) *bits = bm->bits.data();
    return bm;
}

int GetObjectA(HBITMAP bm, int size, BITMAP* out) {
    // A null handle, a null output or a buffer smaller than a whole BITMAP gives 0.
    if (!bm || !out || size < int(sizeof(BITMAP))) return 0;
    out->bmType = 0;
    out->bmWidth = bm->width;
    // This is the row count, always positive, so the row order cannot be seen through this call.
    out->bmHeight = bm->height;
    out->bmWidthBytes = bm->pitch;
    out->bmPlanes = 1;
    out->bmBitsPixel = uint16_t(bm->bpp);
    out->bmBits = bm->bits.data();
    return int(sizeof(BITMAP));
}

bool DeleteObject(HBITMAP bm) {
    // Deleting null does nothing, so the result is false only for a null handle.
    delete bm;
    return bm != nullptr;
}

}  // namespace platform::dib
