/*
 * Builds the reference side of the pictures test. PilDecode decodes every file in one Python run
 * and reads each result back as an Rgba, and ScreenPicture turns that into screen pixel values.
 * Crop cuts rectangles out of images, and Background gives the seeded noise a screen starts from.
 * ModelSettings and RunModel translate a sheet's draw into a call to the matching model drawer.
 * SavedRgb maps a screen value to the RGB a saved screen holds, for comparison.
 */
#include "pictures_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "frame_fixture.h"

namespace pictures {

std::vector<Rgba> PilDecode(const std::vector<std::string>& files) {
    // MOVRA_SOURCE_DIR is pasted between string literals, so it must expand to one; each file then
    // adds its quoted path and the output name pilN.rgba, N being its index.
    std::string command = "/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/images/reference_decode.py";
    // The outputs go to the working directory (each test has its own).
    for (size_t i = 0; i < files.size(); ++i) command += " '" + files[i] + "' pil" + std::to_string(i) + ".rgba";
    std::vector<Rgba> out(files.size());
    // If the script fails, every entry comes back with ok false.
    if (std::system(command.c_str()) != 0) return out;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = "pil" + std::to_string(i) + ".rgba";
        std::ifstream in(name, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(name.c_str());
        // A dump is a text line "w h" followed by raw RGBA bytes; a missing file reads as empty,
        // finds no newline and stays not ok.
        const auto eol = std::find(data.begin(), data.end(), '\n');
        if (eol == data.end()) continue;
        std::istringstream head(std::string(data.begin(), eol));
        Rgba& r = out[i];
        if (!(head >> r.w >> r.h)) continue;
        r.px.assign(eol + 1, data.end());
        // ok only when the bytes match the header, e.g. a 3x2 picture needs 24 bytes after the
        // newline.
        r.ok = r.px.size() == (size_t)r.w * r.h * 4;
    }
    return out;
}

model::Image ScreenPicture(const Rgba& pic, int bits, const ColorFormat& fmt, bool alpha) {
    model::Image im;
    im.w = pic.w, im.h = pic.h, im.bpp = bits / 8;
    im.px.resize((size_t)im.w * im.h * im.bpp);
    if (alpha) im.alpha.resize((size_t)im.w * im.h);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const uint8_t* p = &pic.px[((size_t)y * im.w + x) * 4];
            // R, G and B are packed as 0x00RRGGBB for ScreenValue; the fourth byte goes only to
            // the separate alpha plane.
            im.Set(x, y, fixture::ScreenValue(bits, fmt, (uint32_t)p[0] << 16 | p[1] << 8 | p[2]));
            if (alpha) im.alpha[(size_t)y * im.w + x] = p[3];
        }
    return im;
}

model::Image Crop(const model::Image& im, int x, int y, int w, int h) {
    model::Image out;
    out.w = w, out.h = h, out.bpp = im.bpp;
    out.px.resize((size_t)w * h * im.bpp);
    if (!im.alpha.empty()) out.alpha.resize((size_t)w * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // The rectangle is not checked: x..x+w-1 and y..y+h-1 must lie inside im.
            out.Set(i, j, im.Get(x + i, y + j));
            if (!im.alpha.empty()) out.alpha[(size_t)j * w + i] = (uint8_t)im.A(x + i, y + j);
        }
    return out;
}

model::Image Background(int bits) {
    model::Image im;
    im.w = 640, im.h = 480, im.bpp = bits / 8;
    im.px.resize((size_t)im.w * im.h * im.bpp);
    // The seed depends only on bits, so a depth's background is the same on every run; the mask
    // keeps each value within 24, 16 or 8 bits.
    std::mt19937 rng(640 + bits);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) im.Set(x, y, rng() & (bits >= 24 ? 0xFFFFFFu : bits == 16 ? 0xFFFFu : 0xFFu));
    return im;
}

uint32_t SavedRgb(const ColorFormat& fmt, int bits, uint32_t v) {
    if (bits >= 24) return v & 0xFFFFFF;
    const uint32_t mask[3] = {fmt.RedMask, fmt.GreenMask, fmt.BlueMask};
    const int shift[3] = {fmt.RedShift, fmt.GreenShift, fmt.BlueShift};
    const int width[3] = {fmt.RedWidth, fmt.GreenWidth, fmt.BlueWidth};
    uint32_t rgb = 0;
    // Each channel is moved to the top of its byte, e.g. 565 green 0x3F becomes 0x3F << 2 = 0xFC,
    // then placed at bit 16, 8 or 0 for red, green and blue.
    for (int c = 0; c < 3; ++c) rgb |= (((v & mask[c]) >> shift[c]) << (8 - width[c])) << (16 - 8 * c);
    return rgb;
}

model::Settings ModelSettings(const Sheet& s, const Draw& d, int bits, const ColorFormat& fmt, uint32_t key,
                              bool alpha) {
    model::Settings ms;
    ms.drawer = d.kind == kPlain ? model::kGraph : d.kind == kExtend ? model::kExtend : model::kRota;
    ms.bits = bits;
    ms.fmt = fmt;
    ms.mode = s.mode;
    ms.param = s.param;
    const bool white = s.bright[0] == 255 && s.bright[1] == 255 && s.bright[2] == 255;
    // Full white becomes all ones; any other colour gets 0xFF on top, e.g. {128, 255, 64} gives
    // 0xFF80FF40.
    ms.bright = white ? 0xFFFFFFFFu : 0xFF000000u | s.bright[0] << 16 | s.bright[1] << 8 | s.bright[2];
    ms.trans = s.trans;
    ms.key = key;
    ms.alpha = alpha;
    return ms;
}

int RunModel(const model::Settings& ms, const Draw& d, model::Image& dst, const model::Image& pic, bool inset) {
    const model::Area area =
        inset ? model::Area{kInset[0], kInset[1], kInset[2], kInset[3]} : model::Area{0, 0, dst.w, dst.h};
    switch (d.kind) {
        case kPlain: return model::DrawGraph(ms, dst, pic, d.x1, d.y1, area);
        case kExtend: return model::DrawExtend(ms, dst, pic, d.x1, d.y1, d.x2, d.y2, area);
        case kRota: return model::DrawRota(ms, dst, pic, d.x1, d.y1, d.scale, d.angle, area);
    }
    // Reached only for a kind none of the cases names.
    return -2;
}

}  // namespace pictures
