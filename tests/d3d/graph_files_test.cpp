// Graphs loaded from picture files made by PIL (files/make_fixtures.py): a
// PNG with alpha and a BMP keyed on magenta, drawn on the default path plain,
// stretched, mirrored and rotated in modes none, alpha and add with bright
// colours, at 32 and 16 bits, over a background written through the lock,
// into the back buffer and into a render-target graph. The screen saved as a
// BMP and read back by PIL must match a model of the device's arithmetic
// rounded at each stage, and the software path where a draw keeps the
// graph's own size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "d3d_screen.h"
#include "graphics/graph_table.h"
#include "image_test_support.h"

namespace {

constexpr int W = 24, H = 16;            // the pictures' size
constexpr int kCellW = 56, kCellH = 40;  // one draw per cell, 4 pixels of margin
constexpr int kColumns = 11, kRows = 6;  // 2 graphs x 4 modes x 7 draws = 56 cells
constexpr int kAreaW = kColumns * kCellW, kAreaH = kRows * kCellH;

struct Mode {
    int mode, param, bright[3];  // bright as red, green, blue
};
const Mode kModes[] = {
    {0, 255, {255, 255, 255}}, {0, 255, {230, 200, 170}}, {1, 150, {200, 180, 220}}, {2, 180, {120, 200, 160}}};

enum DrawKind { kPlain, kStretch, kMirror, kMirrorBoth, kTurn180, kTurn90, kTurnedTwice, kDrawKinds };

// Draws a graph of W x H into the cell whose inner area starts at (ox, oy).
int DrawInCell(DrawKind d, int ox, int oy, int graph) {
    switch (d) {
        case kPlain: return DrawGraph(ox, oy, graph, 1);
        case kStretch: return DrawExtendGraph(ox, oy, ox + 2 * W, oy + 2 * H, graph, 1);
        case kMirror: return DrawExtendGraph(ox + W, oy, ox, oy + H, graph, 1);
        case kMirrorBoth: return DrawExtendGraph(ox + 2 * W, oy + 2 * H, ox, oy, graph, 1);
        case kTurn180: return DrawRotaGraph(ox + W / 2, oy + H / 2, 1.0, M_PI, graph, 1, 0);
        case kTurn90: return DrawRotaGraph(ox + H / 2, oy + W / 2, 1.0, M_PI / 2, graph, 1, 0);
        case kTurnedTwice: return DrawRotaGraph(ox + W, oy + H, 2.0, 0.0, graph, 1, 1);
        default: return -1;
    }
}

// Where the centre of pixel (px, py) falls in the graph, in texels, as the
// device places a quad: screen positions run half a pixel up and left of the
// graph's corners, pixel centres lie on whole positions. False outside.
bool TexelUnder(DrawKind d, int ox, int oy, int px, int py, int* gx, int* gy) {
    double u = 0, v = 0;
    const double x = px, y = py;
    auto extend = [&](double x1, double y1, double x2, double y2) {
        u = (x + 0.5 - x1) / ((x2 - x1) / W);
        v = (y + 0.5 - y1) / ((y2 - y1) / H);
    };
    auto rota = [&](double cx, double cy, double scale, int cosA, int sinA, double m) {
        const double rx = x - (cx - 0.5), ry = y - (cy - 0.5);
        const double dx = rx * cosA + ry * sinA, dy = -rx * sinA + ry * cosA;
        u = W / 2.0 + dx / (m * scale);
        v = H / 2.0 + dy / scale;
    };
    switch (d) {
        case kPlain: extend(ox, oy, ox + W, oy + H); break;
        case kStretch: extend(ox, oy, ox + 2 * W, oy + 2 * H); break;
        case kMirror: extend(ox + W, oy, ox, oy + H); break;
        case kMirrorBoth: extend(ox + 2 * W, oy + 2 * H, ox, oy); break;
        case kTurn180: rota(ox + W / 2, oy + H / 2, 1.0, -1, 0, 1.0); break;
        case kTurn90: rota(ox + H / 2, oy + W / 2, 1.0, 0, 1, 1.0); break;
        case kTurnedTwice: rota(ox + W, oy + H, 2.0, 1, 0, -1.0); break;
        default: return false;
    }
    if (!(u >= 0 && u < W && v >= 0 && v < H)) return false;
    *gx = int(std::floor(u)), *gy = int(std::floor(v));
    return true;
}

int Round(double v) { return int(std::floor(v + 0.5)); }

// One channel of the device's arithmetic on 0..255 values: the texel s
// times the bright b, then blended with alpha a (the texel's, 255 for
// graphs without alpha) times the parameter p (255 in mode 0) over d.
double Model(double s, double a, double d, int b, const Mode& m, bool alphaGraph) {
    const double S = Round(s * b / 255.0);
    const double A = Round(a * (m.mode == 0 ? 255 : m.param) / 255.0);
    if (m.mode == 2) return std::min(255, Round(d + S * A / 255.0));
    if (m.mode == 1 || alphaGraph) return Round((S * A + d * (255 - A)) / 255.0);
    return S;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // as PIL reads it
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

class GraphFiles : public d3dtest::D3DScreen {
protected:
    static std::string File(const char* name) { return std::string(MOVRA_SOURCE_DIR "/tests/d3d/files/") + name; }

    // The draw screen saved through the library and read by PIL; a graph
    // target read through its lock, each channel in the top bits of a byte
    // as the saved screen holds it.
    Picture Saved(int w, int h, int target, int bits) {
        Picture p;
        if (target != -2) {
            int pitch = 0;
            void* px = nullptr;
            if (LockGraphPixels(target, &pitch, &px) != 0) return p;
            p.w = w, p.h = h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* at =
                        static_cast<const uint8_t*>(px) + size_t(y) * size_t(pitch) + size_t(x) * size_t(bits / 8);
                    if (bits == 32) {
                        p.rgb.insert(p.rgb.end(), {at[2], at[1], at[0]});
                    } else {
                        const int v = at[0] | at[1] << 8;
                        p.rgb.insert(p.rgb.end(),
                                     {uint8_t((v >> 11) << 3), uint8_t(((v >> 5) & 63) << 2), uint8_t((v & 31) << 3)});
                    }
                }
            UnlockGraphPixels(target);
            return p;
        }
        const std::string path = imgtest::TempPath("saved_screen.bmp");
        if (SaveDrawScreenToBmp(0, 0, w, h, path.c_str()) != 0) return p;
        imgtest::Rgba r = imgtest::ReferenceDecode(path);
        std::remove(path.c_str());
        if (!r.ok) return p;
        p.w = r.width, p.h = r.height;
        for (size_t i = 0; i < r.bytes.size(); i += 4) p.rgb.insert(p.rgb.end(), &r.bytes[i], &r.bytes[i] + 3);
        return p;
    }

    // Random pixels written through the lock of `target` over the draw
    // area; the same seed gives the same background.
    void Background(int target, int bits, uint32_t seed) {
        std::mt19937 rng(seed);
        int pitch = 0;
        void* px = nullptr;
        ASSERT_EQ(LockGraphPixels(target, &pitch, &px), 0);
        for (int y = 0; y < kAreaH; ++y)
            for (int x = 0; x < kAreaW; ++x) {
                const uint32_t v = rng();
                uint8_t* at = static_cast<uint8_t*>(px) + size_t(y) * size_t(pitch) + size_t(x) * size_t(bits / 8);
                if (bits == 32) {
                    const uint32_t c = v & 0xFFFFFF;
                    std::memcpy(at, &c, 4);
                } else {
                    const uint16_t c = uint16_t(v);
                    std::memcpy(at, &c, 2);
                }
            }
        ASSERT_EQ(UnlockGraphPixels(target), 0);
    }

    // Every cell's draw: graph (alpha PNG first), mode and kind by cell
    // number; `ownSizeOnly` leaves out the draws that scale or turn.
    static void DrawCells(const int graphs[2], bool ownSizeOnly) {
        for (int cell = 0; cell < 2 * 4 * kDrawKinds; ++cell) {
            const DrawKind d = DrawKind(cell % kDrawKinds);
            const Mode& m = kModes[(cell / kDrawKinds) % 4];
            if (ownSizeOnly && d != kPlain && d != kMirror) continue;
            ChangeBlendMode(m.mode, m.param);
            ChangeBrightColor(m.bright[0], m.bright[1], m.bright[2]);
            const int ox = (cell % kColumns) * kCellW + 4, oy = (cell / kColumns) * kCellH + 4;
            ASSERT_EQ(DrawInCell(d, ox, oy, graphs[cell / (4 * kDrawKinds)]), 0) << "cell " << cell;
        }
        ChangeBlendMode(0, 255);
        ChangeBrightColor(255, 255, 255);
    }

    // The whole check at one depth into one target (-2 or a render-target
    // graph of the draw area's size).
    void Check(int bits, bool intoGraph) {
        Begin(bits);
        ChangeTransparentColor(255, 0, 255);
        const std::string png = File("sprite_alpha.png"), bmp = File("sprite_key.bmp");
        const std::vector<imgtest::Rgba> texels = imgtest::ReferenceDecode({png, bmp});
        ASSERT_TRUE(texels[0].ok && texels[1].ok);
        ASSERT_EQ(texels[0].width, W);
        const int gl[2] = {LoadFileIntoGraph(png.c_str()), LoadFileIntoGraph(bmp.c_str())};
        ChangeUse3DFlag(0);
        const int sw[2] = {LoadFileIntoGraph(png.c_str()), LoadFileIntoGraph(bmp.c_str())};
        ChangeUse3DFlag(1);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(gl[i], -1);
            ASSERT_NE(sw[i], -1);
            ASSERT_EQ(GetGraphRecord(gl[i])->BackEnd, 1);
            ASSERT_EQ(GetGraphRecord(sw[i])->BackEnd, 0);
        }
        int target = -2;
        if (intoGraph) {
            SetNewGraphDrawValidFlag(1);
            target = CreateBlankGraph(kAreaW, kAreaH);
            SetNewGraphDrawValidFlag(0);
            ASSERT_NE(target, -1);
            ASSERT_EQ(GetGraphRecord(target)->BackEnd, 1);
            ASSERT_EQ(ChangeDrawScreen(target), 0);
        }
        const uint32_t seed = 77u + uint32_t(bits);
        // The background alone, then the draws on the 3D path, then the
        // draws of the software graphs at their own size.
        Background(target, bits, seed);
        const Picture before = Saved(kAreaW, kAreaH, target, bits);
        DrawCells(gl, false);
        const Picture drawn = Saved(kAreaW, kAreaH, target, bits);
        // Software graphs draw into the screen, not into 3D graphs.
        Picture software;
        if (!intoGraph) {
            Background(target, bits, seed);
            DrawCells(sw, true);
            software = Saved(kAreaW, kAreaH, target, bits);
            ASSERT_EQ(software.w, kAreaW);
        }
        ASSERT_EQ(before.w, kAreaW);
        ASSERT_EQ(drawn.w, kAreaW);

        // The saved 16-bit screen holds each 5:6:5 channel in its top bits.
        const int widths[3] = {5, bits == 16 ? 6 : 8, 5};
        auto width = [&](int c) { return bits == 32 ? 8 : widths[c]; };
        auto steps = [&](uint8_t saved, int c) { return int(saved) >> (8 - width(c)); };
        auto to8 = [&](int value, int c) { return value * 255.0 / ((1 << width(c)) - 1); };
        // Texels as the graph's texture holds them: at 16 bits keyed graphs
        // in 5:6:5 and alpha graphs in 4:4:4:4, channels cut to their top bits.
        auto texel = [&](int graph, int gx, int gy, int c) {
            const uint8_t v = texels[size_t(graph)].bytes[(size_t(gy) * W + size_t(gx)) * 4 + size_t(c)];
            if (bits == 32) return double(v);
            const int keep = graph == 0 ? 4 : (c == 3 ? 8 : widths[c]);
            return (v >> (8 - keep)) * 255.0 / ((1 << keep) - 1);
        };

        int worstModel = 0, worstOutside = 0, worstOpaque = 0, worstBright = 0, worstBlended = 0, compared = 0;
        for (int cell = 0; cell < 2 * 4 * kDrawKinds; ++cell) {
            const int graph = cell / (4 * kDrawKinds);
            const DrawKind d = DrawKind(cell % kDrawKinds);
            const Mode& m = kModes[(cell / kDrawKinds) % 4];
            const int cx = (cell % kColumns) * kCellW, cy = (cell / kColumns) * kCellH;
            const bool ownSize = d == kPlain || d == kMirror;
            const bool opaque = m.mode == 0 && m.bright[0] == 255 && m.bright[1] == 255 && m.bright[2] == 255;
            for (int py = cy; py < cy + kCellH; ++py)
                for (int px = cx; px < cx + kCellW; ++px) {
                    int gx = 0, gy = 0;
                    const bool inside = TexelUnder(d, cx + 4, cy + 4, px, py, &gx, &gy);
                    const uint8_t* got = drawn.At(px, py);
                    const uint8_t* back = before.At(px, py);
                    if (!inside) {
                        for (int c = 0; c < 3; ++c) worstOutside = std::max(worstOutside, std::abs(got[c] - back[c]));
                        continue;
                    }
                    const bool keyed = graph == 1 && texels[1].bytes[(size_t(gy) * W + size_t(gx)) * 4] == 255 &&
                                       texels[1].bytes[(size_t(gy) * W + size_t(gx)) * 4 + 1] == 0 &&
                                       texels[1].bytes[(size_t(gy) * W + size_t(gx)) * 4 + 2] == 255;
                    const double a = graph == 0 ? texel(0, gx, gy, 3) : 255.0;
                    for (int c = 0; c < 3; ++c) {
                        const double d8 = to8(steps(back[c], c), c);
                        const double want =
                            keyed ? d8 : Model(texel(graph, gx, gy, c), a, d8, m.bright[c], m, graph == 0);
                        // In the target's steps, cut as the device cuts
                        // into narrower channels.
                        const int wantSteps = int(std::floor(want * ((1 << width(c)) - 1) / 255.0 + 1e-9));
                        const int off = std::abs(steps(got[c], c) - wantSteps);
                        worstModel = std::max(worstModel, off);
                        if (off > 1 && compared < 5) {
                            ++compared;
                            ADD_FAILURE() << "cell " << cell << " pixel " << px << "," << py << " channel " << c << ": "
                                          << steps(got[c], c) << " against " << wantSteps;
                        }
                    }
                    // The software path's graph at its own size; at 16 bits
                    // not the alpha graph, which it holds in 5:6:5 and an
                    // alpha plane, against the device's 4:4:4:4.
                    if (intoGraph || !ownSize || (bits == 16 && graph == 0)) continue;
                    const uint8_t* other = software.At(px, py);
                    const bool sameAlpha = graph == 1 || a == 255.0 || a == 0.0;
                    int& worst = opaque && sameAlpha ? worstOpaque : m.mode == 0 ? worstBright : worstBlended;
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(steps(got[c], c) - steps(other[c], c)));
                }
        }
        EXPECT_LE(worstModel, 1);
        EXPECT_EQ(worstOutside, 0);
        // The software path's >>8 steps differ by design: within 5 at 32
        // bits; at 16 bits one step for a bright colour alone and three
        // where the bright colour and the blend are both cut to the
        // channel's width.
        EXPECT_EQ(worstOpaque, 0);
        EXPECT_LE(worstBright, bits == 32 ? 5 : 1);
        EXPECT_LE(worstBlended, bits == 32 ? 5 : 3);
        if (intoGraph) ChangeDrawScreen(-2);
    }
};

TEST_F(GraphFiles, BackBufferAt32Bits) { Check(32, false); }
TEST_F(GraphFiles, BackBufferAt16Bits) { Check(16, false); }
TEST_F(GraphFiles, RenderTargetGraphAt32Bits) { Check(32, true); }
TEST_F(GraphFiles, RenderTargetGraphAt16Bits) { Check(16, true); }

}  // namespace
