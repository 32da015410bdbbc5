// Device-independent bitmaps: DIB sections of 16, 24 or 32 bits on memory
// device contexts, and the drawing of any DIB (1, 4, 8, 16, 24, 32 bits,
// bit fields, RLE8, RLE4, either row order) into a 24-bit section, mirrored
// left to right on request. The BMP reader and the DIB graph builders use it.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/display/dib_section.h"
#include "platform/display/display.h"

namespace platform::dib {

constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
using platform::SRCCOPY;  // the raster operation of the surfaces' device contexts

struct MemoryDC;
using HDC = MemoryDC*;

HDC CreateCompatibleDC(HDC dc);  // a memory context; the argument is ignored
bool DeleteDC(HDC dc);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);  // returns the previous one

// BI_RGB, DIB_RGB_COLORS, GetObjectA and DeleteObject come with the sections
// (platform/display/dib_section.h).
// A zero-filled section of 16, 24 or 32 bits, plain or with bit-field masks
// (read from offset 40 of the header); null for anything else or sides
// beyond 65535.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits);
// The section's own masks (plain formats report their implied masks).
bool GetDIBSectionMasks(HBITMAP bitmap, uint32_t* red, uint32_t* green, uint32_t* blue);

// Draws the whole DIB with its top-left at (x, y) of the 24-bit section
// selected into dc; rows beyond the section are clipped. Returns the number
// of rows drawn, 0 when nothing could be drawn. Uncompressed bits hold
// |height| rows of (bits x width + 31) / 32 x 4 bytes; compressed bits hold
// biSizeImage bytes. Pixels an RLE picture skips keep what the section had.
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int srcX, int srcY, unsigned startScan,
                      unsigned lines, const void* bits, const BITMAPINFO* info, uint32_t usage);
// The same with a source width of -width and source x of width - 1: the
// picture mirrored left to right. Other stretches are not supported (0).
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, uint32_t usage, uint32_t rop);

}  // namespace platform::dib
