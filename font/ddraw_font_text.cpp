// The DirectDraw half's string slot: strings go straight into the target,
// or, when they must be blended or carry coverage, into the font's
// screen-sized drawing part first and from there through the blitter, so
// that the blend mode and the coverage apply to the whole string.
#include <algorithm>

#include "font/font_internal.h"
#include "font/graphics_link.h"

using namespace movra::font;

int G_DDraw_DrawFontText(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
    FontHandleRecord* f = GetFontHandleRecord(font);
    if (!f) return -1;
    // Fonts whose glyphs live in a texture are handed to the Direct3D drawer.
    if (f->TextureCache) return link::DrawFontTextDirect3D(x, y, text, color, font, edgeColor, vertical);
    if (link::SoftwareTargetOff()) return -1;
    link::FlushAndEndScene();
    void* surface = link::TextTargetSurface();
    // A disabled target counts as success (0), but a missing software target fails (-1).
    if (link::DrawingDisabled()) return 0;

    const int bits = link::ScreenBits();
    const int blend = link::BlendMode();
    const bool coverage = (f->FontType & 2) != 0;
    int areaL, areaT, areaR, areaB;
    link::GetDrawArea(&areaL, &areaT, &areaR, &areaB);

    // Without blending (or on an 8-bit screen) and without coverage, glyphs go straight into the
    // target. The clip and position are moved by the target place.
    if ((blend == 0 || bits == 8) && !coverage) {
        int placeL = 0, placeT = 0;
        link::TargetPlace(&placeL, &placeT);
        FontClip clip{areaL + placeL, areaT + placeT, areaR + placeL, areaB + placeT};
        int r = FontCacheStringDraw(1, x + placeL, y + placeT, text, color, surface, nullptr, 0, &clip, bits, 1, font,
                                    edgeColor, -1, vertical, nullptr);
        return r == -1 ? -1 : 0;
    }

    if (PrepareFontCacheSurfaces(font) != 0) return -1;
    void* part = nullptr;
    uint8_t* alpha = nullptr;
    int alphaPitch = 0;
    if (!link::DrawingPartPixels(f->DrawingPart, &part, &alpha, &alphaPitch)) return -1;

    // A key colour that differs from both colours of the text.
    uint32_t key = 0;
    // A colour key is used for blend mode 1 or coverage fonts. The part is filled with the key, so
    // the pixels the string does not cover drop out when the part is drawn.
    const bool keyed = blend == 1 || coverage;
    if (keyed && bits != 8) {
        // The key is the complement of the text and edge colours plus 100, masked to the screen's
        // colour bits.
        uint32_t t = ~uint32_t(color + edgeColor + 100);
        const ColorFormat* fmt = link::ScreenFormat();
        int rgb = link::RgbToScreenColor(int(t >> 16 & 0xFF), int(t >> 8 & 0xFF), int(t & 0xFF));
        key = uint32_t(rgb) & (fmt->RedMask | fmt->GreenMask | fmt->BlueMask);
    }
    link::SetDrawingPartColorKey(f->DrawingPart, key);
    uint32_t fill =
        bits == 8 ? 0 : uint32_t(link::RgbToScreenColor(int(key >> 16 & 0xFF), int(key >> 8 & 0xFF), int(key & 0xFF)));

    int size[2] = {0, 0};
    // The first pass only measures the string into size, so that just that rectangle of the part
    // is filled and drawn.
    FontCacheStringDraw(0, 0, 0, text, 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, vertical, size);
    int screenW = 0, screenH = 0;
    link::ScreenSize(&screenW, &screenH);
    // The part is screen-sized, so the string's rectangle is cut to the screen size.
    FontClip r{0, 0, std::min(size[0], screenW), std::min(size[1], screenH)};
    link::FillDrawingPart(f->DrawingPart, r.left, r.top, r.right, r.bottom, fill);
    if (FontCacheStringDraw(1, 0, 0, text, color, part, alpha, alphaPitch, &r, bits, 1, font, edgeColor, -1, vertical,
                            nullptr) == -1)
        return -1;

    uint32_t bright = link::BrightColor();
    // Bright is set to white while the part is drawn, so its pixels are not tinted a second time,
    // and it is restored afterwards.
    link::SetBrightColor(0xFFFFFFFFu);
    // The draw area is narrowed to the string's rectangle, kept inside the current area, and then
    // put back.
    link::SetDrawArea(std::clamp(x, areaL, areaR), std::clamp(y, areaT, areaB), std::clamp(x + r.right, areaL, areaR),
                      std::clamp(y + r.bottom, areaT, areaB));
    link::DrawDrawingPart(x, y, f->DrawingPart, keyed ? 1 : 0);
    link::SetDrawArea(areaL, areaT, areaR, areaB);
    link::SetBrightColor(bright);
    return 0;
}
