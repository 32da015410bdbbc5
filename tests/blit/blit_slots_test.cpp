// The drawers behind the back-end table, driven through the public drawing
// calls on the headless screen: graphs in system and video memory drawn
// plain, stretched (mirrored, clipped) and rotated with each blend mode,
// bright colour and transparency, compared pixel by pixel with the model.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "frame_fixture.h"
#include "graph_pixels.h"
#include "support/screen_fixture.h"

namespace {

// Adds nothing of its own. Start, started_ and the headless screen come from SoftwareScreen.
class BlitSlots : public screentest::SoftwareScreen {};

}  // namespace

TEST_F(BlitSlots, PublicDrawsMatchTheModel) {
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        // Shuts down any earlier start, so each depth begins in a fresh library.
        if (started_) ShutDownLibrary(), started_ = false;
        Start(false, bits, 640, 480, bits);
        // Handle -2 is the draw screen. graphpixels::Write and Read use it later to set and fetch
        // the back buffer.
        ASSERT_EQ(ChangeDrawScreen(-2), 0);
        // The model is given the screen's own channel layout, so both sides pack colours the same
        // way.
        const ColorFormat fmt = *GetScreenColorFormat();
        const int bpp = bits / 8;
        std::mt19937 rng(bits);
        const uint32_t keyRgb = 0xFF00FF;
        // This is magenta in the screen's encoding, and it matches the ChangeTransparentColor call
        // just below.
        const uint32_t key = fixture::ScreenValue(bits, fmt, keyRgb);
        ASSERT_EQ(ChangeTransparentColor(255, 0, 255), 0);

        model::Image pic;
        pic.w = 23, pic.h = 17, pic.bpp = bpp;
        pic.px.resize((size_t)pic.w * pic.h * bpp);
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) pic.Set(x, y, rng() % 4 ? fixture::ScreenValue(bits, fmt, rng()) : key);
        int graphs[2];
        // The same picture goes into a system-memory graph (vid 0) and a video-memory graph (vid
        // 1).
        for (int vid = 0; vid < 2; ++vid) {
            SetNewGraphVideoMemFlag(vid);
            graphs[vid] = CreateBlankGraph(pic.w, pic.h);
            ASSERT_GT(graphs[vid], 0);
            graphpixels::Write(graphs[vid], pic);
        }

        model::Image back;
        back.w = 640, back.h = 480, back.bpp = bpp;
        back.px.resize((size_t)640 * 480 * bpp);
        for (auto& b : back.px) b = (uint8_t)rng();
        if (bpp == 4)
            for (int i = 0; i < 640 * 480; ++i) back.Set(i % 640, i / 640, back.Get(i % 640, i / 640) & 0xFFFFFF);

        struct Blend {
            int mode, param;
        };
        const Blend blends[] = {{0, 255}, {1, 128}, {1, 255}, {2, 200}, {3, 77}, {4, 0}};
        const uint32_t brights[] = {0xFFFFFFFFu, 0xFF80C040u};
        int failures = 0;
        for (const Blend& b : blends)
            for (uint32_t bright : brights)
                for (int trans : {0, 1})
                    for (int vid : {0, 1})
                        for (int kind = 0; kind < 4; ++kind) {
                            // The back buffer is rewritten for every case, so each draw starts
                            // from the same screen that want copies.
                            graphpixels::Write(-2, back);
                            ChangeBlendMode(b.mode, b.param);
                            // Splits bright into its red, green and blue bytes for the public
                            // call.
                            ChangeBrightColor((bright >> 16) & 255, (bright >> 8) & 255, bright & 255);
                            model::Settings ms;
                            ms.bits = bits, ms.fmt = fmt, ms.mode = b.mode, ms.param = b.param;
                            ms.bright = bright, ms.trans = trans, ms.key = key;
                            model::Image want = back;
                            const model::Area all{0, 0, 640, 480};
                            int got = 0, expect = 0;
                            if (kind == 0) {
                                ms.drawer = model::kGraph;
                                // The 23x17 graph spans x -5..18 and y 470..487, so it is clipped
                                // on the left and at the bottom.
                                got = DrawGraph(-5, 470, graphs[vid], trans);
                                expect = model::DrawGraph(ms, want, pic, -5, 470, all);
                            } else if (kind == 1) {
                                ms.drawer = model::kExtend;
                                // Left 300 and right 7 mirror the graph horizontally, stretching
                                // it to 293 wide and 240 tall.
                                got = DrawExtendGraph(300, 10, 7, 250, graphs[vid], trans);
                                expect = model::DrawExtend(ms, want, pic, 300, 10, 7, 250, all);
                            } else if (kind == 2) {
                                ms.drawer = model::kExtend;
                                // The target box runs to 700,500, past 640x480, so it is cut on
                                // the right and at the bottom.
                                got = DrawExtendGraph(630, 400, 700, 500, graphs[vid], trans);
                                expect = model::DrawExtend(ms, want, pic, 630, 400, 700, 500, all);
                            } else {
                                ms.drawer = model::kRota;
                                got = DrawRotaGraph(320, 240, 2.5, 0.7, graphs[vid], trans, 0);
                                expect = model::DrawRota(ms, want, pic, 320, 240, 2.5, 0.7, all);
                            }
                            model::Image mine = graphpixels::Read(-2, 640, 480, bpp);
                            std::ostringstream why;
                            why << "mode " << b.mode << " p " << b.param << " bright " << std::hex << bright << std::dec
                                << " trans " << trans << " video " << vid << " kind " << kind;
                            EXPECT_EQ(got, expect) << why.str();
                            // Whole buffers are compared first. The first differing pixel is then
                            // looked up only for the first three failing cases.
                            if (mine.px != want.px && ++failures <= 3) {
                                for (int i = 0; i < 640 * 480; ++i)
                                    if (mine.Get(i % 640, i / 640) != want.Get(i % 640, i / 640)) {
                                        ADD_FAILURE() << why.str() << ": pixel " << i % 640 << "," << i / 640 << " got "
                                                      << std::hex << mine.Get(i % 640, i / 640) << " want "
                                                      << want.Get(i % 640, i / 640);
                                        break;
                                    }
                            }
                        }
        EXPECT_EQ(failures, 0);
    }
}
