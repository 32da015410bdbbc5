// Mask handles (kind 8, 512 slots): rectangles of mask bytes made empty,
// from caller bytes or from picture files, and their stamping and tiling
// into the mask screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/shell/shell_hooks.h"
#include "graphics/color_format.h"
#include "graphics/graph_table.h"
#include "graphics/mask_internal.h"

using platform::RECT;

namespace {

// Every function here reaches the mask handle table through this accessor into the shared graphics
// state.
MaskTable& Masks() { return GGraphics.Masks; }

// Caller bytes of a width x height rectangle into the mask screen at (x, y),
// cut to the draw area and the mask screen. Mode 0 copies every byte but
// `skip`, mode 2 every byte.
void CopyBytesToScreen(int x, int y, int width, int height, const uint8_t* bytes, int pitch, bool skipOne,
                       uint8_t skip) {
    // Nothing is written without a mask screen buffer or source bytes. The rectangle is cut to the
    // draw area and to the mask screen, so the loops stay inside the buffer. Each source byte is
    // still found by its offset from (x, y): with x = -3 clipped to a left edge of 0, the first
    // byte read in each source row is byte 3.
    if (!GGraphics.Mask.Buffer || !bytes) return;
    RECT r{x, y, x + width, y + height};
    ClipRectTo(&r, GGraphics.Draw.DrawArea);
    ClipRectTo(&r, MaskScreenBounds());
    for (int Y = r.top; Y < r.bottom; ++Y) {
        const uint8_t* s = bytes + ptrdiff_t(Y - y) * pitch;
        uint8_t* d = GGraphics.Mask.Buffer + ptrdiff_t(Y) * GGraphics.Mask.Pitch;
        for (int X = r.left; X < r.right; ++X) {
            // Column X of the screen takes source column X - x. A byte equal to `skip` leaves the
            // screen byte as it was only when skipOne is set.
            uint8_t b = s[X - x];
            if (!skipOne || b != skip) d[X] = b;
        }
    }
}

// In C++, % keeps the sign of the dividend, so for a = -3 and m = 8 the raw remainder is -3 and
// this returns 5. Tiling therefore still lands on a valid row or column left of or above the
// origin. m must be positive.
int PositiveMod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}

// The product is taken in 64 bits and capped at 2^26 bytes, so the calloc size in CreateMaskHandle
// stays bounded and cannot overflow. Zero or negative sides are refused.
bool MaskSizeOk(int width, int height) { return width > 0 && height > 0 && (long long)width * height <= (1LL << 26); }

}  // namespace

// Makes a zero-filled width x height byte rectangle whose pitch equals its width, and records it
// in the first free slot counted from index 0. It returns the handle from Place, or -1 when the
// size is refused, the table is full or an allocation fails.
int CreateMaskHandle(int width, int height) {
    WaitWhileInactive();
    if (!MaskSizeOk(width, height)) return -1;
    MaskTable& t = Masks();
    int slot = t.FreeSlotFromZero();
    if (slot < 0) return -1;
    auto* r = static_cast<MaskRecord*>(std::calloc(1, sizeof(MaskRecord)));
    uint8_t* bytes = static_cast<uint8_t*>(std::calloc(size_t(width) * height, 1));
    // Either allocation may have succeeded on its own, so both are freed; free of a null pointer
    // does nothing.
    if (!r || !bytes) {
        std::free(r);
        std::free(bytes);
        return -1;
    }
    r->Bytes = bytes;
    r->Pitch = width;
    r->Width = width;
    r->Height = height;
    r->Used = 1;
    r->Ready = 1;
    r->CheckId = t.TakeCheckId();
    return t.Place(slot, r);
}

// Returns -1 when the handle does not look up. Otherwise the bytes are freed, the slot is vacated
// and only then is the record itself freed, so the table never holds a pointer to freed memory.
int ReleaseMaskHandle(int mask) {
    MaskRecord* r = Masks().Lookup(mask);
    if (!r) return -1;
    std::free(r->Bytes);
    Masks().Vacate(movra::HandleSlot(mask));
    std::free(r);
    return 0;
}

// Each occupied slot is turned back into its handle and released by the single-handle path, so
// every record is freed the same way. The result is always 0.
int ReleaseAllMaskHandles(void) {
    MaskTable& t = Masks();
    for (int i = 0; i < kMaskCapacity; ++i)
        if (t.slots[i]) ReleaseMaskHandle(t.HandleOf(i));
    return 0;
}

// Either output pointer may be null, and then that size is not written.
int QueryMaskSize(int* width, int* height, int mask) {
    MaskRecord* r = Masks().Lookup(mask);
    if (!r) return -1;
    if (width) *width = r->Width;
    if (height) *height = r->Height;
    return 0;
}

// The sizes must match the mask exactly, or the result is -1. A null byte pointer succeeds without
// changing anything. Source rows are read with a pitch of `width`.
int WriteMaskHandleData(int width, int height, const void* bytes, int mask) {
    MaskRecord* r = Masks().Lookup(mask);
    if (!r || width != r->Width || height != r->Height) return -1;
    WaitWhileInactive();
    if (!bytes) return 0;
    // The whole mask, whatever the current draw area.
    for (int y = 0; y < height; ++y)
        std::memcpy(r->Bytes + ptrdiff_t(y) * r->Pitch, static_cast<const uint8_t*>(bytes) + ptrdiff_t(y) * width,
                    size_t(width));
    return 0;
}

// Fills the mask from the bitmap window that starts at (x, y), taking the first byte of each
// bitmap pixel; for a 24-bit picture that is the first of its three bytes.
int BitmapToMaskData(void* bitmap, int x, int y, int mask) {
    MaskRecord* r = Masks().Lookup(mask);
    if (!r) return -1;
    int bw = 0, bh = 0, bpp = 0;
    void* bits = nullptr;
    if (!bitmap || GetDIBGraphBits(bitmap, &bw, &bh, &bits, &bpp) != 0 || !bits) return -1;
    // Formats below 8 bits still step one byte per pixel.
    int bytesPerPixel = std::max(1, bpp / 8);
    // Bitmap rows are padded to four bytes: a 10-pixel row at 24 bpp holds 30 bytes and is stepped
    // as 32.
    int rowBytes = ((bw * bpp / 8) + 3) & ~3;
    const uint8_t* src = static_cast<const uint8_t*>(bits);
    // Mask pixels beyond the bitmap stay 0 rather than reading past it.
    for (int j = 0; j < r->Height; ++j) {
        int sy = y + j;
        for (int i = 0; i < r->Width; ++i) {
            int sx = x + i;
            uint8_t v = 0;
            if (sx >= 0 && sy >= 0 && sx < bw && sy < bh)
                v = src[ptrdiff_t(sy) * rowBytes + ptrdiff_t(sx) * bytesPerPixel];
            r->Bytes[ptrdiff_t(j) * r->Pitch + i] = v;
        }
    }
    return 0;
}

namespace {
// Loads the file as a 24-bit graph and reports its size through width and height; the caller must
// delete the returned bitmap. A null name, a failed load or unreadable bits all give null, and no
// bitmap is left behind.
void* LoadMaskBitmap(const char* fileName, int* width, int* height) {
    ColorFormat f24{};
    SetColorFormat24Bit(&f24);
    void* bitmap = fileName ? CreateDIBGraphFromFile(fileName, 0, &f24) : nullptr;
    if (!bitmap) return nullptr;
    void* bits = nullptr;
    int bpp = 0;
    if (GetDIBGraphBits(bitmap, width, height, &bits, &bpp) != 0) {
        DeleteDIBGraph(bitmap);
        return nullptr;
    }
    return bitmap;
}
}  // namespace

// The mask takes the picture's size. The bitmap is deleted whether or not a handle was made, and
// -1 comes back when either step fails.
int LoadMaskHandleFromFile(const char* fileName) {
    WaitWhileInactive();
    int w = 0, h = 0;
    void* bitmap = LoadMaskBitmap(fileName, &w, &h);
    if (!bitmap) return -1;
    int mask = CreateMaskHandle(w, h);
    if (mask != -1) BitmapToMaskData(bitmap, 0, 0, mask);
    DeleteDIBGraph(bitmap);
    return mask;
}

// Cuts the picture into xNum x yNum cells of width x height and fills count masks, taken row by
// row. With xNum = 4, width 32 and height 16, cell 5 comes from (32, 16). Returns 0, or -1 with no
// handle left allocated.
int LoadDividedMaskHandles(const char* fileName, int count, int xNum, int yNum, int width, int height, int* masks) {
    WaitWhileInactive();
    if (!masks || count < 0 || xNum <= 0 || yNum <= 0 || count > xNum * yNum) return -1;
    int w = 0, h = 0;
    void* bitmap = LoadMaskBitmap(fileName, &w, &h);
    if (!bitmap) return -1;
    // The outputs are zeroed before the size check, so a picture that is too small still leaves
    // zeros in masks.
    for (int i = 0; i < count; ++i) masks[i] = 0;
    // The products are taken in 64 bits so that large cell counts cannot wrap into a passing
    // check.
    if ((long long)xNum * width > w || (long long)yNum * height > h) {
        DeleteDIBGraph(bitmap);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        int m = CreateMaskHandle(width, height);
        if (m == -1) {
            // The handles made so far are released so a failed call leaves no mask behind; masks[]
            // still holds their old values.
            for (int k = 0; k < i; ++k) ReleaseMaskHandle(masks[k]);
            DeleteDIBGraph(bitmap);
            return -1;
        }
        masks[i] = m;
        BitmapToMaskData(bitmap, (i % xNum) * width, (i / xNum) * height, m);
    }
    DeleteDIBGraph(bitmap);
    return 0;
}

// Mode 0 skips 0xFF bytes, mode 1 skips 0 bytes and mode 2 copies every byte. Any other mode
// copies nothing and still returns 0, as does a missing mask surface.
int StampMaskOnScreen(int x, int y, int mask, int mode) {
    MaskRecord* r = Masks().Lookup(mask);
    if (!r) return -1;
    if (!GGraphics.Mask.Surface) return 0;
    if (mode == 0)
        CopyBytesToScreen(x, y, r->Width, r->Height, r->Bytes, r->Pitch, true, 0xFF);
    else if (mode == 1)
        CopyBytesToScreen(x, y, r->Width, r->Height, r->Bytes, r->Pitch, true, 0);
    else if (mode == 2)
        CopyBytesToScreen(x, y, r->Width, r->Height, r->Bytes, r->Pitch, false, 0);
    return 0;
}

// The caller's rows have a pitch of `width`. Here mode 0 skips 0 bytes, unlike mode 0 of
// StampMaskOnScreen, and mode 2 copies all bytes; other modes do nothing. The result is -1 only
// when there is no mask surface.
int StampBytesOnMaskScreen(int x, int y, int width, int height, const void* bytes, int mode) {
    if (!GGraphics.Mask.Surface) return -1;
    if (!bytes) return 0;
    WaitWhileInactive();
    if (width <= 0 || height <= 0) return 0;
    auto* b = static_cast<const uint8_t*>(bytes);
    if (mode == 2)
        CopyBytesToScreen(x, y, width, height, b, width, false, 0);
    else if (mode == 0)
        CopyBytesToScreen(x, y, width, height, b, width, true, 0);
    return 0;
}

int TileMaskOnScreen(int x1, int y1, int x2, int y2, int mask) {
    MaskRecord* r = Masks().Lookup(mask);
    if (!r) return -1;
    // An empty rectangle or a missing screen is not an error and returns 0.
    if (!GGraphics.Mask.Surface || !GGraphics.Mask.Buffer || x1 == x2 || y1 == y2) return 0;
    WaitWhileInactive();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    RECT c{x1, y1, x2, y2};
    ClipRectTo(&c, GGraphics.Draw.DrawArea);
    ClipRectTo(&c, MaskScreenBounds());
    for (int Y = c.top; Y < c.bottom; ++Y) {
        // The tile phase is anchored at the ordered corner (x1, y1), not at the clipped edge. With
        // x1 = 10 and a width of 8, screen column 13 reads tile column 3 even when the draw area
        // starts at 12.
        const uint8_t* src = r->Bytes + ptrdiff_t(PositiveMod(Y - y1, r->Height)) * r->Pitch;
        uint8_t* d = GGraphics.Mask.Buffer + ptrdiff_t(Y) * GGraphics.Mask.Pitch;
        for (int X = c.left; X < c.right; ++X) d[X] = src[PositiveMod(X - x1, r->Width)];
    }
    return 0;
}

// Tiles caller bytes through a temporary handle. The sizes must pass the same limit as any mask,
// and -1 comes back only when that handle cannot be made.
int TileBytesOnMaskScreen(int x1, int y1, int x2, int y2, int width, int height, const void* bytes) {
    WaitWhileInactive();
    int m = CreateMaskHandle(width, height);
    if (m == -1) return -1;
    WriteMaskHandleData(width, height, bytes, m);
    TileMaskOnScreen(x1, y1, x2, y2, m);
    ReleaseMaskHandle(m);
    return 0;
}

// Reads the mask screen back into a mask. The rectangle is cut only to the mask screen, not to the
// draw area, and its corners are not reordered. The cut size must equal the mask's size exactly,
// so reversed corners or a partly offscreen rectangle give -1.
int CopyScreenRectToMaskHandle(int x1, int y1, int x2, int y2, int mask) {
    MaskRecord* r = Masks().Lookup(mask);
    if (!r) return -1;
    if (!GGraphics.Mask.Surface || !GGraphics.Mask.Buffer) return 0;
    RECT c{x1, y1, x2, y2};
    ClipRectTo(&c, MaskScreenBounds());
    int w = c.right - c.left, h = c.bottom - c.top;
    if (w <= 0 || h <= 0 || w != r->Width || h != r->Height) return -1;
    for (int j = 0; j < h; ++j)
        std::memcpy(r->Bytes + ptrdiff_t(j) * r->Pitch,
                    GGraphics.Mask.Buffer + ptrdiff_t(c.top + j) * GGraphics.Mask.Pitch + c.left, size_t(w));
    return 0;
}

// Writes straight into caller pixels. The tile is indexed by the absolute coordinates (x + i, y +
// j) with a pitch of tileWidth, so neighbouring calls join seamlessly. Each mask byte is widened
// by repetition: 0xAB becomes 0xABAB at 16 bits and 0x00ABABAB at 32 bits.
int TileMaskPattern(int x, int y, int width, int rows, void* pixels, int pitch, int bitsPerPixel, int tileWidth,
                    int tileHeight, const void* tileBytes) {
    if (!pixels || !tileBytes || tileWidth <= 0 || tileHeight <= 0 || width <= 0 || rows <= 0) return 0;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) return 0;
    auto* tile = static_cast<const uint8_t*>(tileBytes);
    int bytes = bitsPerPixel / 8;
    for (int j = 0; j < rows; ++j) {
        const uint8_t* trow = tile + ptrdiff_t(PositiveMod(y + j, tileHeight)) * tileWidth;
        uint8_t* d = static_cast<uint8_t*>(pixels) + ptrdiff_t(y + j) * pitch + ptrdiff_t(x) * bytes;
        int tx = PositiveMod(x, tileWidth);
        // tx wraps back to 0 at tileWidth instead of taking a modulo for every pixel.
        for (int i = 0; i < width; ++i, tx = tx + 1 == tileWidth ? 0 : tx + 1) {
            uint32_t b = trow[tx];
            if (bytes == 1)
                d[i] = uint8_t(b);
            else if (bytes == 2) {
                uint16_t v = uint16_t(b * 0x101);
                std::memcpy(d + i * 2, &v, 2);
            } else {
                uint32_t v = b * 0x10101;
                std::memcpy(d + i * 4, &v, 4);
            }
        }
    }
    return 0;
}
