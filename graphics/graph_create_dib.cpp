// Pictures turned into DIB sections (GDI bitmaps) in a requested colour
// format instead of graphs: window backgrounds and regions, and the image
// parts of an 8-bit screen use them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/graph_table.h"
#include "graphics/image_load.h"
#include "graphics/pixel_convert.h"
#include "platform/display/dib.h"
#include "platform/display/display.h"
#include "platform/window/window.h"

namespace dib = platform::dib;

namespace {

// A BITMAPINFOHEADER followed by three colour masks, which is the layout a BI_BITFIELDS section
// reads.
struct SectionHeader {
    BITMAPINFOHEADER header;
    uint32_t masks[3];
};

// The section's header for a DIB of `dibBits` bits and a target format
// (rewritten to 24 bits where a 24-bit section is made in its place).
SectionHeader SectionFor(int width, int height, int dibBits, ColorFormat* target, bool sixteenBitRule) {
    // Defaults to a 40-byte header, a negative height (top-down rows), 24 bits and BI_RGB. It is
    // returned unchanged when there is no target format.
    SectionHeader s{};
    s.header = BITMAPINFOHEADER{40, width, -height, 1, 24, dib::BI_RGB, 0, 0, 0, 0, 0};
    if (!target) return s;
    const bool dither = GetDitherFlag() != 0;
    const bool dib16Off = GGraphics.DIB24BitFlag != 0;
    // Under the 16-bit rule (CreateDIBGraph passes true, CreateDIBGraphFromBitmapInfo passes
    // false), a 16-bit target becomes 24-bit when DIB24BitFlag or dithering is set, and the header
    // stays 24-bit.
    if (target->BitsPerPixel == 16 && sixteenBitRule && (dib16Off || dither)) {
        SetColorFormat24Bit(target);
    } else if (target->BitsPerPixel == 16 || (target->BitsPerPixel > 24 && dibBits != 24)) {
        s.header.biCompression = dib::BI_BITFIELDS;
        s.header.biBitCount = target->BitsPerPixel;
        s.masks[0] = target->RedMask, s.masks[1] = target->GreenMask, s.masks[2] = target->BlueMask;
    } else {
        // A 32-bit target is rewritten to 24 bits, so the caller's format describes the section
        // actually made.
        if (target->BitsPerPixel == 32) SetColorFormat24Bit(target);
        s.header.biBitCount = target->BitsPerPixel;
    }
    return s;
}

// Draws the DIB into the section: 24-bit sections through the DIB drawing,
// other depths through the pixel-format converter from the 24-bit form.
bool FillSection(dib::HBITMAP section, void* sectionBits, const BITMAPINFO* info, const void* bits, int mirror) {
    dib::BITMAP object{};
    dib::GetObjectA(section, sizeof object, &object);
    // The width comes from the header. The height comes from the section object, which is positive
    // even when the header's biHeight is negative.
    const int width = info->bmiHeader.biWidth, height = object.bmHeight;
    if (object.bmBitsPixel == 24) {
        dib::HDC dc = dib::CreateCompatibleDC(nullptr);
        if (!dc) return false;
        dib::HBITMAP old = dib::SelectObject(dc, section);
        // Mirroring reads the source from column width - 1 with a negative width, which flips each
        // row horizontally.
        if (mirror)
            dib::StretchDIBits(dc, 0, 0, width, height, width - 1, 0, -width, height, bits, info, dib::DIB_RGB_COLORS,
                               dib::SRCCOPY);
        else
            dib::SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, unsigned(height), bits, info, dib::DIB_RGB_COLORS);
        dib::SelectObject(dc, old);
        dib::DeleteDC(dc);
        return true;
    }
    GraphImage image{};
    // A result of -1 fails. A result of 1 means the image owns pixels that are freed after the
    // conversion.
    const int r = BitmapInfoToGraphImage(info, const_cast<void*>(bits), &image, 0);
    if (r == -1) return false;
    ColorFormat dest{};
    uint32_t red = 0, green = 0, blue = 0;
    // The destination format is rebuilt from the section's own masks and depth, not from the
    // target passed in.
    dib::GetDIBSectionMasks(section, &red, &green, &blue);
    ColorFormatFromMasks(&dest, object.bmBitsPixel, red, green, blue, 0);
    platform::RECT all{0, 0, image.width, image.height};
    ConvertPixelFormatBlt(sectionBits, object.bmWidthBytes, &dest, image.pixels, image.pitch, &image.format, nullptr, 0,
                          nullptr, 0, 0, &all, mirror ? 1 : 0, 0, 0, 0, 0);
    if (r == 1) FreeGraphImage(&image);
    return true;
}

dib::HBITMAP MakeSection(const BITMAPINFO* info, const void* bits, int mirror, ColorFormat* target, bool sixteenBitRule,
                         const char* failure) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative biHeight marks top-down rows, so its absolute value is the height.
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The header lives only until CreateDIBSection returns. It is freed whether or not a section
    // was made.
    auto* header = static_cast<SectionHeader*>(std::malloc(sizeof(SectionHeader)));
    if (!header) {
        WriteAppLog("メモリの確保に失敗しました in CreateDIBGraph \n");
        return nullptr;
    }
    *header = SectionFor(h.biWidth, height, h.biBitCount, target, sixteenBitRule);
    dib::HDC dc = dib::CreateCompatibleDC(nullptr);
    void* sectionBits = nullptr;
    dib::HBITMAP section =
        dc ? dib::CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(header), dib::DIB_RGB_COLORS, &sectionBits)
           : nullptr;
    if (dc) dib::DeleteDC(dc);
    std::free(header);
    if (!section) {
        WriteAppLog(failure);
        return nullptr;
    }
    // A section that was made but has no pixel pointer ends the program.
    if (!sectionBits) FatalErrorExit("ＤＩＢの作成に失敗しました2\n");
    // A failed fill deletes the section, so the caller gets null and owns nothing.
    if (!FillSection(section, sectionBits, info, bits, mirror)) {
        dib::DeleteObject(section);
        return nullptr;
    }
    return section;
}

}  // namespace

void* CreateDIBGraph(const char* fileName, const void* data, int size, int fromMemory, int mirror,
                     ColorFormat* target) {
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    // Returns null when loading fails. The loader's header and pixels are freed whether or not the
    // section was made.
    if (LoadImageWithConversion(fileName, data, size, fromMemory, 1, 0, nullptr, &info, &bits) != 0) return nullptr;
    dib::HBITMAP section = MakeSection(info, bits, mirror, target, true, "ＤＩＢの作成に失敗しました3\n");
    std::free(info);
    std::free(bits);
    return section;
}

void* CreateDIBGraphFromFile(const char* fileName, int mirror, ColorFormat* target) {
    return CreateDIBGraph(fileName, nullptr, 0, 0, mirror, target);
}

void* CreateDIBGraphFromBitmapInfo(const BITMAPINFO* info, const void* bits, int mirror, ColorFormat* target) {
    if (!info || !bits) return nullptr;
    return MakeSection(info, bits, mirror, target, false, "ＤＩＢの作成に失敗しました5\n");
}

int CreateDIBGraphPairFromFile(const char* fileName, void** bitmap, void** alphaBitmap, int mirror,
                               ColorFormat* target) {
    if (!fileName || !bitmap) return -1;
    char alphaName[256];
    // The alpha file name is formed only when an alpha output is given. If naming fails, no alpha
    // is loaded.
    bool alphaWanted = alphaBitmap && AlphaFileNameFirstDot(fileName, alphaName, sizeof alphaName) == 0;
    if (alphaBitmap) *alphaBitmap = nullptr;
    *bitmap = CreateDIBGraphFromFile(fileName, mirror, target);
    if (!*bitmap) return -1;
    // A failed alpha load leaves *alphaBitmap null, yet the call still returns 0.
    if (alphaWanted) *alphaBitmap = CreateDIBGraphFromFile(alphaName, mirror, target);
    return 0;
}

int CreateDIBGraphWithAlpha(const char* fileName, const void* data, int size, const void* alphaData, int alphaSize,
                            int mode, void** bitmap, void** alphaBitmap, int mirror, ColorFormat* target) {
    // Mode 0 loads from files and mode 1 from memory. Any other mode returns 0 and writes nothing.
    if (mode == 0) return CreateDIBGraphPairFromFile(fileName, bitmap, alphaBitmap, mirror, target);
    if (mode != 1) return 0;
    if (!bitmap) return -1;
    *bitmap = CreateDIBGraph(nullptr, data, size, 1, mirror, target);
    if (!*bitmap) return -1;
    // The alpha picture is decoded only when alpha data is given with a nonzero size.
    if (alphaBitmap && alphaData && alphaSize)
        *alphaBitmap = CreateDIBGraph(nullptr, alphaData, alphaSize, 1, mirror, target);
    return 0;
}

int GetDIBGraphBits(void* bitmap, int* width, int* height, void** bits, int* bitsPerPixel) {
    dib::BITMAP object{};
    // Fails when the handle is null or GetObjectA returns 0.
    if (!bitmap || !dib::GetObjectA(static_cast<dib::HBITMAP>(bitmap), sizeof object, &object)) return -1;
    if (width) *width = object.bmWidth;
    if (height) *height = object.bmHeight;
    if (bits) *bits = object.bmBits;
    if (bitsPerPixel) *bitsPerPixel = object.bmBitsPixel;
    return 0;
}

int PaintDIBGraphToWindow(void* bitmap, platform::HWND window, int x, int y) {
    dib::BITMAP object{};
    // A bitmap without bmBits (not a DIB section) fails.
    if (!bitmap || !dib::GetObjectA(static_cast<dib::HBITMAP>(bitmap), sizeof object, &object) || !object.bmBits)
        return -1;
    ColorFormat source{};
    // 24-bit sections have a fixed layout. Other depths take their format from the section's
    // masks.
    if (object.bmBitsPixel == 24) {
        SetColorFormat24Bit(&source);
    } else {
        uint32_t red = 0, green = 0, blue = 0;
        dib::GetDIBSectionMasks(static_cast<dib::HBITMAP>(bitmap), &red, &green, &blue);
        ColorFormatFromMasks(&source, object.bmBitsPixel, red, green, blue, 0);
    }
    // The window's context draws on the screen surface at the client area's place.
    platform::POINT origin{0, 0};
    // A null window leaves the origin at (0, 0).
    if (window) platform::ClientToScreen(window, &origin);
    platform::HDC dc = platform::GetDC(window);
    platform::Surface* screen = platform::SurfaceOfDC(dc);
    if (!screen) {
        platform::ReleaseDC(window, dc);
        return -1;
    }
    platform::SurfaceDesc desc{};
    desc.size = sizeof desc;
    int result = -1;
    // If the lock fails, result stays -1 and nothing is drawn.
    if (screen->Lock(nullptr, &desc, platform::DDLOCK_WAIT, nullptr) == platform::DD_OK) {
        ColorFormat dest{};
        ColorFormatFromPixelFormat(&desc.pixelFormat, &dest);
        // Clip the picture to the surface; the copy walks only what shows.
        const int64_t left = int64_t(origin.x) + x, top = int64_t(origin.y) + y;
        const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
        const int64_t x1 = std::min<int64_t>(left + object.bmWidth, desc.width);
        const int64_t y1 = std::min<int64_t>(top + object.bmHeight, desc.height);
        result = 0;
        // A picture entirely off the surface returns 0 with nothing copied.
        if (x0 < x1 && y0 < y1) {
            platform::RECT part{int(x0 - left), int(y0 - top), int(x1 - left), int(y1 - top)};
            ConvertPixelFormatBlt(desc.surface, desc.pitch, &dest, object.bmBits, object.bmWidthBytes, &source, nullptr,
                                  0, nullptr, int(x0), int(y0), &part, 0, 0, 0, 0, 0);
        }
        screen->Unlock(nullptr);
    }
    platform::ReleaseDC(window, dc);
    return result;
}

int DeleteDIBGraph(void* bitmap) {
    if (!bitmap) return -1;
    // The result of DeleteObject is not checked; any non-null handle returns 0.
    dib::DeleteObject(static_cast<dib::HBITMAP>(bitmap));
    return 0;
}
