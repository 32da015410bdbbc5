// Rows long enough for the vector code: the unscaled and stretched drawers at
// widths around every vector size (8 and 16 pixels a step, with tails of
// every length) and at every alignment of the target, in both loop sets,
// against the model. Graphs elsewhere are a few pixels wide, which only the
// tails would see.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "graphics/software/blit_loops.h"
#include "graphics/software/blit_memory.h"
#include "model.h"

using namespace movra::blit;

namespace {

// One colour depth under test: a label for failure messages, bits per pixel, and the channel
// layout that both the model and the drawers are given.
struct Depth {
    const char* name;
    int bits;
    ColorFormat fmt;
};
const Depth kDepths[] = {
    {"32", 32, model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF)},
    {"565", 16, model::FormatOf(16, 0xF800, 0x07E0, 0x001F)},
    {"555", 16, model::FormatOf(16, 0x7C00, 0x03E0, 0x001F)},
    {"444", 16, model::FormatOf(16, 0x0F00, 0x00F0, 0x000F)},
};
// Widths sit on and beside multiples of 8 and 16, so full vector steps appear with and without a
// tail. For example, 23 is one 16-step plus 7, or two 8-steps plus 7. DrawAllWidths picks one of
// these at random for each case, while DrawOverSeparateOldPixels walks them all.
const int kWidths[] = {7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 40, 47, 63, 64, 65, 67};
// Blend modes are passed unchanged to both the model and the drawer. The separate-old-pixel test
// uses only the first four.
const int kModes[] = {0, 1, 2, 3, 4, 8};
// The blend parameter is tried at both ends and at the middle, with 254 placed beside 255.
const int kParams[] = {1, 128, 254, 255};

// graph is the source, with its own alpha plane. target is the destination. old has the target's
// size and is read only as a separate old-pixel buffer. key is the colour scattered through graph.
struct Pictures {
    model::Image graph, target, old;
    uint32_t key;
};

// Random pixels (top bytes mostly 0 at 32 bits), alpha with many 0 and 255,
// and the key scattered through the graph, also with a top byte set.
Pictures Make(std::mt19937& rng, int bits, int gw, int gh, int tw, int th) {
    // Bytes per pixel: 32 bits gives 4, and 16 bits gives 2.
    const int bpp = bits / 8;
    auto fill = [&](model::Image& im, int w, int h, bool alpha) {
        im.w = w, im.h = h, im.bpp = bpp;
        im.px.resize((size_t)w * h * bpp);
        for (auto& b : im.px) b = (uint8_t)rng();
        // At 32 bits, rng() % 6 is non-zero five times in six, so most pixels lose their top byte
        // and a few keep a random one.
        if (bpp == 4)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (rng() % 6) im.Set(x, y, im.Get(x, y) & 0xFFFFFF);
        if (alpha) {
            im.alpha.resize((size_t)w * h);
            for (auto& a : im.alpha) {
                // Values of r: 0 gives alpha 0, 1 gives 255, and 2 or 3 give a random byte. That
                // makes roughly a quarter transparent, a quarter opaque and half anything.
                int r = rng() % 4;
                a = r == 0 ? 0 : r == 1 ? 255 : (uint8_t)rng();
            }
        }
    };
    Pictures p;
    fill(p.graph, gw, gh, true);
    fill(p.target, tw, th, false);
    fill(p.old, tw, th, false);
    // The key is the graph's first pixel. At 32 bits it is cut to 24 bits; at 16 bits the mask
    // keeps the whole pixel.
    p.key = p.graph.Get(0, 0) & (bpp == 4 ? 0xFFFFFFu : 0xFFFFu);
    // The loop writes the key gw*gh/5 times at random spots, and repeats are possible. A 33x2
    // graph gets 13 writes.
    for (int i = 0; i < gw * gh / 5; ++i) p.graph.Set(rng() % gw, rng() % gh, p.key);
    // This one key pixel carries a top byte that the key itself lacks.
    if (bpp == 4) p.graph.Set(rng() % gw, rng() % gh, p.key | 0x02000000);
    return p;
}

// Copies every setting except the drawer choice, because each caller picks the drawer by which
// function it calls.
DrawSetup SetupOf(const model::Settings& m) {
    DrawSetup s;
    s.bits = m.bits;
    s.format = m.fmt;
    s.blendMode = m.mode;
    s.blendParam = m.param;
    s.bright = m.bright;
    s.trans = m.trans;
    s.key = m.key;
    s.alpha = m.alpha;
    return s;
}

// std::dec follows the hex bright value so that trans and the geometry print in decimal.
std::string Where(const model::Settings& m, const char* depth, const std::string& geometry) {
    std::ostringstream o;
    o << "drawer " << m.drawer << " depth " << depth << " mode " << m.mode << " p " << m.param << " alpha " << m.alpha
      << " bright " << std::hex << m.bright << " trans " << std::dec << m.trans << " " << geometry;
    return o.str();
}

// Scans row by row and reports only the first mismatch. An empty string means the images agree,
// and callers test for that. It reads want at got's size, so both must have the same size.
std::string FirstDifference(const model::Image& got, const model::Image& want) {
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x)
            if (got.Get(x, y) != want.Get(x, y)) {
                std::ostringstream o;
                o << ": pixel " << x << "," << y << " got " << std::hex << got.Get(x, y) << " want " << want.Get(x, y);
                return o.str();
            }
    return "";
}

// Every setting at every width, the target's old pixels in the target itself
// (as when drawing straight into system memory).
int DrawAllWidths(uint32_t seed) {
    // A fixed seed makes a run repeat exactly. One generator supplies widths, pixels, offsets and
    // mirroring in loop order.
    std::mt19937 rng(seed);
    int failures = 0;
    // The loops give 2 drawers × 4 depths × 6 modes × 4 params × 2 × 2 × 2 = 1536 cases per call.
    for (model::Drawer drawer : {model::kGraph, model::kExtend})
        for (const Depth& d : kDepths)
            for (int mode : kModes)
                for (int p : kParams)
                    for (bool alpha : {false, true})
                        for (bool white : {true, false})
                            for (int trans : {0, 1}) {
                                const int w = kWidths[rng() % std::size(kWidths)], h = 2;
                                // Four target rows, with the graph drawn at y 1 or 0, so the
                                // untouched rows must still match. For the stretched drawer, x2
                                // can reach x+2w+8. With w=8 that is 7+24=31, which passes tw=28
                                // and cuts the row at the right edge.
                                const int bpp = d.bits / 8, tw = 2 * w + 12, th = 4;
                                Pictures pic = Make(rng, d.bits, w, h, tw, th);
                                model::Settings m;
                                m.drawer = drawer;
                                m.bits = d.bits;
                                m.fmt = d.fmt;
                                m.mode = mode;
                                m.param = p;
                                // Either full white or a random colour whose top byte is 0xFF.
                                m.bright = white ? 0xFFFFFFFFu : 0xFF000000u | (rng() & 0xFFFFFF);
                                m.trans = trans;
                                m.key = pic.key;
                                m.alpha = alpha;
                                // Both start as the same target. The drawer writes mine and the
                                // model writes want.
                                model::Image mine = pic.target, want = pic.target;
                                // The same buffer and pitch are given twice, so the drawer reads
                                // old pixels from the very buffer it writes.
                                MemTarget t{mine.px.data(), tw * bpp, mine.px.data(), tw * bpp};
                                // The alpha plane is passed only when alpha is on. Otherwise the
                                // drawer receives nullptr.
                                MemGraph g{
                                    pic.graph.px.data(), w * bpp, alpha ? pic.graph.alpha.data() : nullptr, w, w, h};
                                // The clip area covers the whole target, so the right edge is the
                                // only cut.
                                const model::Area area{0, 0, tw, th};
                                const Box box{0, 0, tw, th};
                                // Every alignment of the target's first pixel.
                                const int x = (int)(rng() % 8);
                                std::ostringstream geo;
                                int got, expect;
                                if (drawer == model::kGraph) {
                                    geo << w << " wide at " << x;
                                    got = DrawGraphMem(SetupOf(m), t, g, x, 1, box);
                                    expect = model::DrawGraph(m, want, pic.graph, x, 1, area);
                                } else {
                                    // Enlarged, shrunk or mirrored, cut by the right edge at times.
                                    const int x2 = x + 1 + (int)(rng() % (2 * w + 8));
                                    // About one case in three is mirrored, by passing x2 as the
                                    // left edge and x as the right.
                                    const bool mirror = rng() % 3 == 0;
                                    geo << w << " wide onto " << x << ".." << x2 << (mirror ? " mirrored" : "");
                                    got = mirror ? DrawExtendMem(SetupOf(m), t, g, x2, 0, x, 3, box)
                                                 : DrawExtendMem(SetupOf(m), t, g, x, 0, x2, 3, box);
                                    expect = mirror ? model::DrawExtend(m, want, pic.graph, x2, 0, x, 3, area)
                                                    : model::DrawExtend(m, want, pic.graph, x, 0, x2, 3, area);
                                }
                                // A mismatched return value is reported in place of pixels. Pixels
                                // are compared only when the results agree.
                                std::string diff =
                                    got != expect ? ": result " + std::to_string(got) : FirstDifference(mine, want);
                                // Every failure is counted, but only the first five are reported.
                                // The caller checks that the total is 0.
                                if (!diff.empty() && ++failures <= 5)
                                    ADD_FAILURE() << Where(m, d.name, geo.str()) << diff;
                            }
    return failures;
}

// The unscaled drawer reading old pixels from a buffer of their own (the
// work-surface copy of a target in video memory): each pixel follows the
// per-pixel model on the old value, and a pixel left alone keeps what the
// target held.
int DrawOverSeparateOldPixels(uint32_t seed) {
    std::mt19937 rng(seed);
    int failures = 0;
    for (const Depth& d : kDepths)
        for (int mode : {0, 1, 2, 3})
            for (int p : kParams)
                for (bool alpha : {false, true})
                    for (int trans : {0, 1})
                        for (int w : kWidths) {
                            // tw = w+9 fits the largest start x of 7 plus w pixels. Rows 1 and 2
                            // are drawn and row 0 stays as it was.
                            const int h = 2, bpp = d.bits / 8, tw = w + 9, th = 3;
                            Pictures pic = Make(rng, d.bits, w, h, tw, th);
                            model::Settings m;
                            m.drawer = model::kGraph;
                            m.bits = d.bits;
                            m.fmt = d.fmt;
                            m.mode = mode;
                            m.param = p;
                            m.trans = trans;
                            m.key = pic.key;
                            m.alpha = alpha;
                            // A random bright colour is set only for mode 0 without alpha. Other
                            // cases keep the Settings default.
                            if (mode == 0 && !alpha) m.bright = 0xFF000000u | (rng() & 0xFFFFFF);
                            model::Image mine = pic.target, want = pic.target;
                            // Writes go to mine, but old pixels are read from pic.old, a different
                            // buffer.
                            MemTarget t{mine.px.data(), tw * bpp, pic.old.px.data(), tw * bpp};
                            MemGraph g{pic.graph.px.data(), w * bpp, alpha ? pic.graph.alpha.data() : nullptr, w, w, h};
                            const int x = (int)(rng() % 8);
                            // The return value is not checked here; only pixels are compared.
                            DrawGraphMem(SetupOf(m), t, g, x, 1, Box{0, 0, tw, th});
                            for (int j = 0; j < h; ++j)
                                for (int i = 0; i < w; ++i) {
                                    // The old value comes from pic.old, not from the target,
                                    // matching what the drawer was given.
                                    auto v = model::Pixel(m, pic.graph.Get(i, j), pic.old.Get(x + i, 1 + j),
                                                          pic.graph.A(i, j));
                                    // An empty result means the pixel is left alone, so want keeps
                                    // the target's value there.
                                    if (v) want.Set(x + i, 1 + j, *v);
                                }
                            std::string diff = FirstDifference(mine, want);
                            if (!diff.empty() && ++failures <= 5)
                                ADD_FAILURE()
                                    << Where(m, d.name, std::to_string(w) + " wide at " + std::to_string(x)) << diff;
                        }
    return failures;
}

}  // namespace

// Runs the vector loops first and the base loops after ForceBaseLoops(true), with a different seed
// for each. EXPECT does not stop the test, so ForceBaseLoops(false) always runs and later tests
// get the default loops.
TEST(BlitRows, WideRowsMatchModelInBothLoopSets) {
    EXPECT_EQ(DrawAllWidths(11), 0);
    ForceBaseLoops(true);
    EXPECT_EQ(DrawAllWidths(12), 0);
    ForceBaseLoops(false);
}

// Uses the same two-pass pattern as above: vector loops, then base loops, then a reset to the
// default.
TEST(BlitRows, OldPixelsFromTheirOwnBufferInBothLoopSets) {
    EXPECT_EQ(DrawOverSeparateOldPixels(21), 0);
    ForceBaseLoops(true);
    EXPECT_EQ(DrawOverSeparateOldPixels(22), 0);
    ForceBaseLoops(false);
}
