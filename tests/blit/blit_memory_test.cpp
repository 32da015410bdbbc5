// Every combination of drawer x depth/layout x blend mode x parameter class x
// alpha x bright colour x trans flag, drawn over plain memory on small random
// graphs with random placement and clipping, compared with the model.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "graphics/software/blit_loops.h"
#include "graphics/software/blit_memory.h"
#include "model.h"

using namespace movra::blit;

namespace {

// One screen depth under test: the name only labels failure messages, and the bits give bytes per
// pixel as bits / 8, so 24 bits gives 3.
struct Depth {
    const char* name;
    int bits;
    ColorFormat fmt;
};

const Depth kDepths[] = {
    {"8", 8, model::FormatOf(8, 0xFF, 0xFF, 0xFF)},           {"565", 16, model::FormatOf(16, 0xF800, 0x07E0, 0x001F)},
    {"555", 16, model::FormatOf(16, 0x7C00, 0x03E0, 0x001F)}, {"444", 16, model::FormatOf(16, 0x0F00, 0x00F0, 0x000F)},
    {"655", 16, model::FormatOf(16, 0xFC00, 0x03E0, 0x001F)}, {"24", 24, model::FormatOf(24, 0xFF0000, 0xFF00, 0xFF)},
    {"32", 32, model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF)},
};
const int kModes[] = {0, 1, 2, 3, 4, 5, 7, 8, -1};
const int kParamClass[] = {0, 1, 128, 254, 255, -1};                  // -1: random
const uint32_t kBrights[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFF000000u};  // last: random colour
const int kTrans[] = {0, 1, 2};

// One combination handed to Runner::Try. A param of -1 and a bright of 0xFF000000 are classes, not
// values: Try draws the real value anew on each trial.
struct Case {
    model::Drawer drawer;
    Depth depth;
    int mode, param;
    uint32_t bright;
    int trans;
    bool alpha;
};

std::string Describe(const Case& c, const std::string& geometry) {
    std::ostringstream o;
    o << "drawer " << c.drawer << " depth " << c.depth.name << " mode " << c.mode << " p " << c.param << " bright "
      << std::hex << c.bright << std::dec << " trans " << c.trans << " alpha " << c.alpha << " " << geometry;
    return o.str();
}

model::Image RandomImage(std::mt19937& rng, int w, int h, int bpp, bool alpha) {
    model::Image im;
    im.w = w;
    im.h = h;
    im.bpp = bpp;
    im.px.resize((size_t)w * h * bpp);
    for (auto& b : im.px) b = (uint8_t)rng();
    if (alpha) {
        im.alpha.resize((size_t)w * h);
        for (auto& a : im.alpha) {
            // A quarter of the alpha values are 0, a quarter 255 and half random, so fully
            // transparent, fully opaque and partial pixels all occur on small graphs.
            int r = rng() % 4;
            a = r == 0 ? 0 : r == 1 ? 255 : (uint8_t)rng();
        }
    }
    return im;
}

// Mostly zero top bytes at 32 bits (a few kept, which never match the key).
void TameTopBytes(std::mt19937& rng, model::Image& im) {
    // Only 4-byte pixels have a top byte; four trials in five (rng() % 5 nonzero) clear it, so the
    // pixel keeps only its low 24 bits.
    if (im.bpp != 4) return;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x)
            if (rng() % 5) im.Set(x, y, im.Get(x, y) & 0xFFFFFF);
}

class Runner {
public:
    explicit Runner(uint32_t seed) : rng_(seed) {}

    // Returns an empty string when the drawer matches the model.
    std::string Try(const Case& c) {
        const int bpp = c.depth.bits / 8;
        const int gw = 1 + rng_() % 6, gh = 1 + rng_() % 6;
        model::Image g = RandomImage(rng_, gw, gh, bpp, c.alpha);
        TameTopBytes(rng_, g);
        // The key is masked to the pixel's channel bits: 0xFFFFFF at 24 and 32 bits, and (1u <<
        // bits) - 1 otherwise, for example 0xFFFF at 16 bits.
        const uint32_t pixmask = c.depth.bits == 32   ? 0xFFFFFFu
                                 : c.depth.bits == 24 ? 0xFFFFFF
                                                      : (1u << c.depth.bits) - 1;
        // The key is copied from a pixel already in the graph and written to three more random
        // places, which may coincide, so keyed pixels occur on every graph.
        uint32_t key = g.Get(rng_() % gw, rng_() % gh) & pixmask;
        for (int i = 0; i < 3; ++i) g.Set(rng_() % gw, rng_() % gh, key);
        // At 32 bits, one pixel differs from the key only in its top byte, so the drawer and the
        // model must agree on whether that byte counts in the key test.
        if (bpp == 4) g.Set(rng_() % gw, rng_() % gh, key | 0x01000000);
        // At 8 bits, index 0 is placed in the graph, the value the index copy can leave out.
        if (bpp == 1) g.Set(rng_() % gw, rng_() % gh, 0);

        model::Image dst = RandomImage(rng_, 15, 12, bpp, false);
        TameTopBytes(rng_, dst);
        model::Area area{0, 0, 15, 12};
        // Half the trials clip to a smaller area. With l in 0..5, r = l + 1 + rng % (15 - l) stays
        // in l+1..15; for example l = 5 gives r in 6..15. The area is never empty and never wider
        // than the target.
        if (rng_() % 2) {
            area.l = rng_() % 6;
            area.t = rng_() % 5;
            area.r = area.l + 1 + rng_() % (15 - area.l);
            area.b = area.t + 1 + rng_() % (12 - area.t);
        }
        model::Settings ms;
        ms.drawer = c.drawer;
        ms.bits = c.depth.bits;
        ms.fmt = c.depth.fmt;
        ms.mode = c.mode;
        // The class value -1 becomes a random 0..255, and the random-bright class keeps 0xFF in
        // the top byte with random RGB. The DrawSetup below copies these resolved values, so both
        // sides get the same input.
        ms.param = c.param < 0 ? (int)(rng_() % 256) : c.param;
        ms.bright = c.bright == 0xFF000000u ? 0xFF000000u | (rng_() & 0xFFFFFF) : c.bright;
        ms.trans = c.trans;
        ms.key = key;
        ms.alpha = c.alpha;

        DrawSetup s;
        s.bits = ms.bits;
        s.format = ms.fmt;
        s.blendMode = ms.mode;
        s.blendParam = ms.param;
        s.bright = ms.bright;
        s.trans = ms.trans;
        s.key = key;
        s.alpha = c.alpha;

        // mine and want start as copies of dst, and dst stays untouched so a mismatch can report
        // the pixel's old value.
        model::Image mine = dst, want = dst;
        // Both pointer and pitch pairs refer to mine's pixels, 15 * bpp bytes a row.
        MemTarget t{mine.px.data(), 15 * bpp, mine.px.data(), 15 * bpp};
        MemGraph mg{g.px.data(), gw * bpp, c.alpha ? g.alpha.data() : nullptr, gw, gw, gh};
        Box box{area.l, area.t, area.r, area.b};
        std::ostringstream geo;
        int got = 0, expect = 0;
        if (c.drawer == model::kGraph) {
            // x ranges over -7..16 and y over -7..12, so the graph can hang off any edge of the
            // 15x12 target or miss it entirely.
            int x = (int)(rng_() % 24) - 7, y = (int)(rng_() % 20) - 7;
            geo << "graph " << gw << "x" << gh << " at " << x << "," << y;
            got = DrawGraphMem(s, t, mg, x, y, box);
            expect = model::DrawGraph(ms, want, g, x, y, area);
        } else if (c.drawer == model::kExtend) {
            int x1 = (int)(rng_() % 26) - 6, y1 = (int)(rng_() % 22) - 6;
            int x2 = (int)(rng_() % 26) - 6, y2 = (int)(rng_() % 22) - 6;
            // In one trial out of six the corners span exactly gw x gh. Otherwise x2 may lie left
            // of x1 or equal it, giving mirrored or empty stretches.
            if (rng_() % 6 == 0) x2 = x1 + gw, y2 = y1 + gh;
            geo << "extend " << gw << "x" << gh << " to " << x1 << "," << y1 << "," << x2 << "," << y2;
            got = DrawExtendMem(s, t, mg, x1, y1, x2, y2, box);
            expect = model::DrawExtend(ms, want, g, x1, y1, x2, y2, area);
        } else {
            // The scales include 0 and a negative value, and the angles include values beyond a
            // full turn.
            static const double kScales[] = {0, 0.5, 1, 1.7, 2, 3, -1, 0.25};
            static const double kAngles[] = {0, M_PI / 2, M_PI, 3 * M_PI / 2, 0.3, -1.1, 2.5, 7.0};
            int x = (int)(rng_() % 20) - 3, y = (int)(rng_() % 16) - 3;
            double sc = kScales[rng_() % 8], an = kAngles[rng_() % 8];
            geo << "rota " << gw << "x" << gh << " at " << x << "," << y << " scale " << sc << " angle " << an;
            got = DrawRotaMem(s, t, mg, x, y, sc, an, box);
            expect = model::DrawRota(ms, want, g, x, y, sc, an, area);
        }
        geo << " area " << area.l << "," << area.t << "," << area.r << "," << area.b << " p " << ms.param << " bright "
            << std::hex << ms.bright << " key " << key << std::dec;
        // The return codes are compared first. The pixel scan then reports only the first
        // difference in row order.
        if (got != expect) return Describe(c, geo.str()) + ": result " + std::to_string(got);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 15; ++x)
                if (mine.Get(x, y) != want.Get(x, y)) {
                    std::ostringstream o;
                    o << ": pixel " << x << "," << y << " got " << std::hex << mine.Get(x, y) << " want "
                      << want.Get(x, y) << " was " << dst.Get(x, y);
                    return Describe(c, geo.str()) + o.str();
                }
        return "";
    }

private:
    std::mt19937 rng_;
};

// A single Runner serves every combination, so its random stream carries on from trial to trial.
// There are 7 x 9 x 6 x 2 x 3 x 3 = 6804 combinations; at 4 trials that makes 27216 draws per
// drawer.
void RunAll(model::Drawer drawer, uint32_t seed, int trials) {
    Runner run(seed);
    int failures = 0;
    for (const Depth& d : kDepths)
        for (int mode : kModes)
            for (int p : kParamClass)
                for (bool alpha : {false, true})
                    for (uint32_t bright : kBrights)
                        for (int trans : kTrans)
                            for (int i = 0; i < trials; ++i) {
                                Case c{drawer, d, mode, p, bright, trans, alpha};
                                std::string err = run.Try(c);
                                // Only the first five failures are printed; the count still
                                // includes all of them.
                                if (!err.empty() && ++failures <= 5) ADD_FAILURE() << err;
                            }
    EXPECT_EQ(failures, 0);
}

}  // namespace

// Each drawer has its own fixed seed, so a failure repeats exactly on the next run.
TEST(BlitMemory, UnscaledDrawMatchesModelInEveryCombination) { RunAll(model::kGraph, 1, 4); }
TEST(BlitMemory, StretchedDrawMatchesModelInEveryCombination) { RunAll(model::kExtend, 2, 4); }
TEST(BlitMemory, RotatedDrawMatchesModelInEveryCombination) { RunAll(model::kRota, 3, 4); }

// The loops built for any processor give the same pixels as the vector ones.
TEST(BlitMemory, BaseLoopSetMatchesModelToo) {
    // RunAll only records failures and never returns early, so the switch back to false at the end
    // is always reached. Each combination runs one trial here instead of four.
    ForceBaseLoops(true);
    RunAll(model::kGraph, 4, 1);
    RunAll(model::kExtend, 5, 1);
    RunAll(model::kRota, 6, 1);
    ForceBaseLoops(false);
}
