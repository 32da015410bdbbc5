#include "screen_model.h"

#include <cstdlib>
#include <sstream>

namespace imgtest {

// A channel of n bits made m bits wide: narrowed by dropping low bits,
// widened so that a full value stays full.
static uint32_t Rescale(uint32_t c, int n, int m) {
    if (m < n) return c >> (n - m);
    if (m > n) return (c << (m - n)) + c * ((1u << (m - n)) - 1) / ((1u << n) - 1);
    return c;
}

SourcePixel PicturePixel(const Rgba& ref, const PictureRule& rule, int x, int y) {
    const uint8_t* px = &ref.bytes[(size_t(y) * ref.width + x) * 4];
    SourcePixel p{};
    for (int i = 0; i < 3; ++i) {
        // PIL widens a narrow channel so that its top bits are the stored value.
        const int stored = px[i] >> (8 - rule.bits[i]);
        // The 24-bit DIB rows widen a narrow channel by repeating its top bits.
        const int widened = stored << (8 - rule.bits[i]);
        p.c[i] = rule.dibRows ? widened | widened >> rule.bits[i] : stored;
        p.bits[i] = rule.dibRows ? 8 : rule.bits[i];
    }
    // A narrow alpha channel is widened to the 8-bit alpha plane.
    const int alpha = int(Rescale(uint32_t(px[3] >> (8 - rule.alphaBits)), rule.alphaBits, 8));
    p.alpha = rule.alpha == AlphaFrom::Channel ? alpha : rule.alpha == AlphaFrom::GreyLevel ? px[0] : -1;
    return p;
}

ScreenModel::ScreenModel(const Layout& layout, int width, int height)
    : layout_(layout), width_(width), height_(height), pixels_(size_t(width) * height, 0) {}

void ScreenModel::Set(int x, int y, int r, int g, int b) {
    Draw(x, y, SourcePixel{{r, g, b}, {8, 8, 8}, -1}, false, 0);
}

// The palette entry nearest to a colour: least squared distance, the
// lowest index among equals.
uint32_t ScreenModel::Nearest(uint32_t rgb) const {
    uint32_t best = 0, bestDistance = 0xFFFFFF;
    for (size_t i = 0; i < palette_.size(); ++i) {
        uint32_t d = 0;
        for (int c = 0; c < 3; ++c) {
            const int e = int(palette_[i] >> (16 - 8 * c) & 0xFF) - int(rgb >> (16 - 8 * c) & 0xFF);
            d += uint32_t(e * e);
        }
        if (d < bestDistance) best = uint32_t(i), bestDistance = d;
    }
    return best;
}

uint32_t ScreenModel::Convert(const SourcePixel& p) const {
    uint32_t v = 0;
    if (layout_.bits == 8) {
        for (int i = 0; i < 3; ++i) v |= Rescale(uint32_t(p.c[i]), p.bits[i], 8) << (16 - 8 * i);
        return Nearest(v);
    }
    for (int i = 0; i < 3; ++i) v |= Rescale(uint32_t(p.c[i]), p.bits[i], layout_.width[i]) << layout_.shift[i];
    return v;
}

uint32_t ScreenModel::ToRgb(uint32_t value) const {
    if (layout_.bits == 8) return value < palette_.size() ? palette_[value] : 0;
    uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) {
        // A narrow channel's bits go to the top of its byte.
        const uint32_t c = (value >> layout_.shift[i]) & ((1u << layout_.width[i]) - 1);
        rgb |= (c << (8 - layout_.width[i])) << (16 - 8 * i);
    }
    return rgb;
}

uint32_t ScreenModel::KeyFor(const SourcePixel& corner) const {
    // Graphs of an 8-bit screen are keyed by palette index 0 whatever their colour.
    if (layout_.bits == 8) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t byte = (uint32_t(corner.c[i]) << (8 - corner.bits[i])) & 0xFF;
        v |= (byte >> (8 - layout_.width[i])) << layout_.shift[i];
    }
    return v;
}

void ScreenModel::Draw(int x, int y, const SourcePixel& p, bool trans, uint32_t key) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint32_t& d = pixels_[size_t(y) * width_ + x];
    const uint32_t s = Convert(p);
    if (trans && s == key) return;
    if (p.alpha < 0 || p.alpha == 255 || layout_.bits == 8) {
        d = s;
        return;
    }
    if (p.alpha == 0) return;
    // Each channel moves towards the source by alpha / 256 in place; the
    // lower channels of the old pixel take part in the carry.
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t m = ((1u << layout_.width[i]) - 1) << layout_.shift[i];
        out |= (((((s & m) - (d & m)) * uint32_t(p.alpha)) >> 8) + d) & m;
    }
    d = out;
}

std::string ScreenModel::CompareShot(const Rgba& shot, int tolerance) const {
    if (!shot.ok) return "the saved screen could not be read";
    if (shot.width != width_ || shot.height != height_) return "the saved screen has another size";
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const uint32_t rgb = ToRgb(pixels_[size_t(y) * width_ + x]);
            const uint8_t* got = &shot.bytes[(size_t(y) * width_ + x) * 4];
            for (int i = 0; i < 3; ++i) {
                const int want = int(rgb >> (16 - 8 * i) & 0xFF);
                if (std::abs(want - got[i]) > tolerance) {
                    std::ostringstream why;
                    why << "screen pixel " << x << "," << y << " channel " << i << ": " << int(got[i]) << " against "
                        << want;
                    return why.str();
                }
            }
        }
    return "";
}

}  // namespace imgtest
