// What the screen should show after graphs are drawn on it, worked out
// from the drawing arithmetic on pictures decoded by PIL, and the check of a
// screen saved as a BMP file (also decoded by PIL) against it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image_test_support.h"

namespace imgtest {

// Red, green and blue places of a screen pixel; an 8-bit screen's pixels
// are palette indices instead.
struct Layout {
    int bits;
    int shift[3];
    int width[3];
};
constexpr Layout kScreen32{32, {16, 8, 0}, {8, 8, 8}};
constexpr Layout kScreen565{16, {11, 5, 0}, {5, 6, 5}};
constexpr Layout kScreen8{8, {0, 0, 0}, {8, 8, 8}};

// How a picture's channels reach its graph: the reader's channel widths
// (5 for 5:5:5 pixels, 3:3:2 for the smallest, 8 for most), whether the picture went through
// 24-bit DIB rows (which widen a narrow channel to 8 bits), and where the
// alpha comes from.
enum class AlphaFrom { None, Channel, GreyLevel };
struct PictureRule {
    int bits[3] = {8, 8, 8};
    bool dibRows = false;
    AlphaFrom alpha = AlphaFrom::None;
    int alphaBits = 8;  // of an alpha channel
};

// One pixel of a picture as its graph holds it before conversion to the
// screen: channel values at their own widths, and alpha (-1 for none).
struct SourcePixel {
    int c[3];
    int bits[3];
    int alpha;
};

SourcePixel PicturePixel(const Rgba& ref, const PictureRule& rule, int x, int y);

class ScreenModel {
public:
    ScreenModel(const Layout& layout, int width, int height);
    // The 256 palette entries (red, green, blue) of an 8-bit screen.
    void SetPalette(const std::vector<uint32_t>& rgb) { palette_ = rgb; }
    // A pixel written as it is (an opaque background).
    void Set(int x, int y, int r, int g, int b);
    // The source pixel converted to the screen's widths.
    uint32_t Convert(const SourcePixel& p) const;
    // The transparent colour of a graph whose picture has `corner` at (0, 0):
    // its bytes as the picture reads them, then the screen colour of them
    // (on an 8-bit screen always palette index 0).
    uint32_t KeyFor(const SourcePixel& corner) const;
    // One source pixel drawn at (x, y) with blend mode 0 and no bright colour
    // (at 8 bits a plain copy whatever the alpha).
    void Draw(int x, int y, const SourcePixel& p, bool trans, uint32_t key);
    // Empty when the saved screen (decoded) shows the model over the
    // rectangle (0, 0, width, height); otherwise the first difference.
    std::string CompareShot(const Rgba& shot, int tolerance = 0) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    uint32_t Nearest(uint32_t rgb) const;
    uint32_t ToRgb(uint32_t value) const;

    Layout layout_;
    int width_, height_;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> palette_;  // 0x00RRGGBB
};

}  // namespace imgtest
