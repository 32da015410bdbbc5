// Colour formats and colour conversions between 8-bit channels and pixel
// values; at 8 bits per pixel a colour is the nearest kept palette entry.
#include "graphics/color_format.h"

#include "graphics/screen_state.h"
#include "platform/display/display.h"

namespace {

// The shift is the position of the lowest set bit, and the width is the run of set bits from it:
// 0xF800 gives shift 11, width 5. A zero mask gives 0 and 0, a case the lowest-bit search could
// not end on.
void FillChannel(uint32_t mask, uint8_t* width, uint8_t* shift) {
    if (mask == 0) {
        *width = 0;
        *shift = 0;
        return;
    }
    int s = 0;
    while (!(mask & (1u << s))) ++s;
    int w = 0;
    while (s + w < 32 && (mask & (1u << (s + w)))) ++w;
    *width = uint8_t(w);
    *shift = uint8_t(s);
}

// ((value & mask) >> shift) scaled to 0..255; a zero width reads as 0.
int ChannelTo8(uint32_t value, uint32_t mask, int shift, int width) {
    if (width <= 0) return 0;
    // The value is scaled by 255 over the width's maximum: a 5-bit 16 gives 16*255/31 = 131, and
    // 31 gives 255. The 64-bit product cannot overflow.
    uint32_t max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
    return int(uint64_t((value & mask) >> shift) * 255u / max);
}

uint32_t PackChannel(int v, int width, int shift) {
    if (width <= 0) return 0;
    // The low 8 bits of v are shifted down or up to the width, then moved to the channel's shift:
    // 255 at width 5, shift 11 becomes 31 << 11 = 0xF800. Widths above 8 leave the new low bits
    // zero.
    uint32_t c = uint32_t(v) & 0xFF;
    c = width >= 8 ? c << (width - 8) : c >> (8 - width);
    return c << shift;
}

}  // namespace

int ColorFormatFromMasks(ColorFormat* out, int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                         uint32_t alphaMask) {
    if (!out) return -1;
    out->BitsPerPixel = uint8_t(bits);
    // Bytes per pixel is the whole-byte part of the bit count: 24 gives 3, and 15 gives 1.
    out->BytesPerPixel = uint8_t((bits & 0xFF) / 8);
    out->RedMask = redMask;
    out->GreenMask = greenMask;
    out->BlueMask = blueMask;
    out->AlphaMask = alphaMask;
    FillChannel(redMask, &out->RedWidth, &out->RedShift);
    FillChannel(greenMask, &out->GreenWidth, &out->GreenShift);
    FillChannel(blueMask, &out->BlueWidth, &out->BlueShift);
    FillChannel(alphaMask, &out->AlphaWidth, &out->AlphaShift);
    return 0;
}

int ColorFormatFromPixelFormat(const platform::PixelFormat* pf, ColorFormat* out) {
    // Without a DirectDrawObject on GScreen it refuses with -1.
    if (!GScreen.DirectDrawObject || !pf || !out) return -1;
    return ColorFormatFromMasks(out, int(pf->rgbBitCount & 0xFF), pf->redMask, pf->greenMask, pf->blueMask,
                                pf->alphaMask);
}

int SetColorFormat24Bit(ColorFormat* out) {
    if (!out) return -1;
    return ColorFormatFromMasks(out, 24, 0xFF0000, 0xFF00, 0xFF, 0);
}

int SetColorFormat8Bit(ColorFormat* out) {
    if (!out) return -1;
    *out = ColorFormat{8, 1, 8, 8, 8, 8, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    return 0;
}

int IsSameColorFormat(const ColorFormat* a, const ColorFormat* b) {
    if (!a || !b) return 0;
    // Only the bit count and the four masks are compared; ColorFormatFromMasks derives the widths
    // and shifts from the masks.
    return a->BitsPerPixel == b->BitsPerPixel && a->RedMask == b->RedMask && a->GreenMask == b->GreenMask &&
           a->BlueMask == b->BlueMask && a->AlphaMask == b->AlphaMask;
}

int NearestPaletteIndex(int r, int g, int b) {
    // Channels are taken uncut; far outside 0..255 no entry can come within the
    // starting distance 0xFFFFFF, so clamping them keeps every result and
    // keeps the squares from overflowing.
    auto clamp = [](int v) { return v < -100000 ? -100000 : v > 100000 ? 100000 : v; };
    r = clamp(r);
    g = clamp(g);
    b = clamp(b);
    // Strict < keeps the lowest index on equal distances. If no entry is closer than 0xFFFFFF, 0
    // is returned.
    int64_t best = 0xFFFFFF;
    int index = 0;
    for (int i = 0; i < 256; ++i) {
        const platform::PaletteEntry& e = GScreen.PaletteEntries[i];
        int64_t dr = int64_t(e.red) - r, dg = int64_t(e.green) - g, db = int64_t(e.blue) - b;
        int64_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

uint32_t PackFormatColor(const ColorFormat* f, int r, int g, int b, int a) {
    if (!f) return 0;
    uint32_t v = PackChannel(r, f->RedWidth, f->RedShift) + PackChannel(g, f->GreenWidth, f->GreenShift) +
                 PackChannel(b, f->BlueWidth, f->BlueShift);
    // Alpha is packed only when the format has an alpha channel.
    if (f->AlphaWidth) v += PackChannel(a, f->AlphaWidth, f->AlphaShift);
    return v;
}

uint32_t RgbaToFormatColor(const ColorFormat* format, int r, int g, int b, int a) {
    // At 8 bits per pixel the format is ignored and the nearest palette index is returned.
    if (GScreen.ScreenBits == 8) return uint32_t(NearestPaletteIndex(r, g, b));
    return PackFormatColor(format, r, g, b, a);
}

int RgbToScreenColor(int r, int g, int b) {
    if (GScreen.ScreenBits == 8) return NearestPaletteIndex(r, g, b);
    // A copy with alpha width 0 drops alpha without changing the screen's own format.
    ColorFormat f = GScreen.ScreenColorFormat;
    f.AlphaWidth = 0;
    return int(PackFormatColor(&f, r, g, b, 0));
}

int ScreenColorToRgb(int value, int* r, int* g, int* b) {
    if (GScreen.ScreenBits == 8) {
        // Only 0 to 255 name a palette entry; other values give -1 and leave the outputs
        // untouched.
        if (value < 0 || value > 255) return -1;
        const platform::PaletteEntry& e = GScreen.PaletteEntries[value];
        if (r) *r = e.red;
        if (g) *g = e.green;
        if (b) *b = e.blue;
        return 0;
    }
    const ColorFormat& f = GScreen.ScreenColorFormat;
    uint32_t v = uint32_t(value);
    if (r) *r = ChannelTo8(v, f.RedMask, f.RedShift, f.RedWidth);
    if (g) *g = ChannelTo8(v, f.GreenMask, f.GreenShift, f.GreenWidth);
    if (b) *b = ChannelTo8(v, f.BlueMask, f.BlueShift, f.BlueWidth);
    return 0;
}

int FormatColorToRgba(const ColorFormat* f, uint32_t value, int* r, int* g, int* b, int* a) {
    if (!f) return -1;
    if (r) *r = ChannelTo8(value, f->RedMask, f->RedShift, f->RedWidth);
    if (g) *g = ChannelTo8(value, f->GreenMask, f->GreenShift, f->GreenWidth);
    if (b) *b = ChannelTo8(value, f->BlueMask, f->BlueShift, f->BlueWidth);
    // A format without alpha reports alpha 0.
    if (a) *a = f->AlphaWidth ? ChannelTo8(value, f->AlphaMask, f->AlphaShift, f->AlphaWidth) : 0;
    return 0;
}

// Each channel is taken out with its source mask and shift, widened or narrowed by the width
// difference, and placed at the destination shift. A 5-bit 31 widened to 8 bits is therefore 248,
// not 255.
uint32_t ConvertFormatColor(const ColorFormat* dest, const ColorFormat* source, uint32_t value) {
    if (!dest || !source) return 0;
    const uint32_t sm[4] = {source->RedMask, source->GreenMask, source->BlueMask, source->AlphaMask};
    const int ss[4] = {source->RedShift, source->GreenShift, source->BlueShift, source->AlphaShift};
    const int sw[4] = {source->RedWidth, source->GreenWidth, source->BlueWidth, source->AlphaWidth};
    const int ds[4] = {dest->RedShift, dest->GreenShift, dest->BlueShift, dest->AlphaShift};
    const int dw[4] = {dest->RedWidth, dest->GreenWidth, dest->BlueWidth, dest->AlphaWidth};
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t c = (value & sm[k]) >> ss[k];
        if (k == 3 && sw[3] == 0) {
            // A source without alpha gives the destination's full alpha: its mask moved down to
            // bit 0.
            c = dest->AlphaShift < 32 ? dest->AlphaMask >> dest->AlphaShift : 0;
        } else if (sw[k] < dw[k]) {
            c = (dw[k] - sw[k]) >= 32 ? 0 : c << (dw[k] - sw[k]);
        } else if (sw[k] > dw[k]) {
            c = (sw[k] - dw[k]) >= 32 ? 0 : c >> (sw[k] - dw[k]);
        }
        if (dw[k] == 0) continue;  // the destination has no such channel
        out |= c << ds[k];
    }
    return out;
}
