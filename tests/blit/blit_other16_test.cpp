// A 16-bit screen in 4:4:4, a layout the drawers treat apart from 5:6:5 and
// 5:5:5: its colour conversions, what a viewer is shown and what a saved BMP
// holds, and the three public drawing calls in every blend mode, with and
// without alpha channel and bright colour, compared with the model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "graph_pixels.h"
#include "support/screen_fixture.h"

namespace pf = platform;

namespace {

constexpr int kW = 320, kH = 240;

class Other16 : public screentest::Screen {
protected:
    // Full screen, or in a window on a 16-bit desktop of that layout.
    void StartIn444(bool windowed = false) {
        if (started_) ShutDownLibrary(), started_ = false;
        pf::SetDisplay444(true);
        Start(windowed, windowed ? 16 : 32, kW, kH, 16);
        ASSERT_EQ(GetScreenColorBits(), 16);
        ASSERT_EQ(ChangeDrawScreen(-2), 0);
    }
    void TearDown() override {
        Screen::TearDown();
        SetUseVideoMemoryBackBuffer(1);  // a setting that outlives the library
    }
};

// Where the back buffer lies: in video memory (old pixels read back through
// the first work surface, graphs in video memory read through the second),
// or in system memory, where the graphs are made too.
class Other16Draws : public Other16, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Other16::SetUp();
        ChangeUse3DFlag(0);  // the model is the software path's arithmetic
    }
};

}  // namespace

TEST_F(Other16, ScreenFormatColoursPresentingAndSavedPicturesFollowTheLayout) {
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "window" : "full screen");
        StartIn444(windowed);
        const ColorFormat f = *GetScreenColorFormat();
        EXPECT_EQ(f.RedMask, 0x0F00u);
        EXPECT_EQ(f.GreenMask, 0x00F0u);
        EXPECT_EQ(f.BlueMask, 0x000Fu);
        EXPECT_EQ(f.RedWidth, 4);
        EXPECT_EQ(f.RedShift, 8);
        EXPECT_EQ(f.GreenShift, 4);

        // Colour to pixel keeps each channel's top four bits; pixel to colour
        // scales a 4-bit value v to v * 255 / 15.
        struct ColourCase {
            int r, g, b;
            int pixel;
            int back[3];
        };
        const ColourCase cases[] = {
            {255, 255, 255, 0x0FFF, {255, 255, 255}}, {255, 0, 0, 0x0F00, {255, 0, 0}},
            {0x12, 0x34, 0x56, 0x0135, {17, 51, 85}}, {0x0F, 0x80, 0xEF, 0x008E, {0, 136, 238}},
            {256, 0, 16, 0x0001, {0, 0, 17}},
        };
        for (const ColourCase& c : cases) {
            EXPECT_EQ(RgbToScreenColor(c.r, c.g, c.b), c.pixel) << c.r << "," << c.g << "," << c.b;
            int r = -1, g = -1, b = -1;
            EXPECT_EQ(ScreenColorToRgb(c.pixel, &r, &g, &b), 0);
            EXPECT_EQ(r, c.back[0]);
            EXPECT_EQ(g, c.back[1]);
            EXPECT_EQ(b, c.back[2]);
        }

        // Raw pixels (the top four bits are no channel) and what a viewer shows:
        // each nibble repeated, n * 17.
        struct Probe {
            int x, y;
            uint32_t raw, shown;
            uint8_t bmp[3];  // blue, green, red bytes in a saved picture: n << 4
        };
        const Probe probes[] = {{0, 0, 0x0F00, 0xFF0000, {0, 0, 0xF0}},
                                {kW - 1, kH - 1, 0x0123, 0x112233, {0x30, 0x20, 0x10}},
                                {5, 7, 0xF0A5, 0x00AA55, {0x50, 0xA0, 0x00}},
                                {6, 7, 0x0FFF, 0xFFFFFF, {0xF0, 0xF0, 0xF0}}};
        for (const Probe& p : probes) screentest::PutPixel(-2, p.x, p.y, p.raw);
        // The saved picture: 24 bits, rows bottom-up, padded to 4 bytes.
        ASSERT_EQ(SaveDrawScreenToBmp(0, 0, kW, kH, "other16.bmp"), 0);
        std::ifstream in("other16.bmp", std::ios::binary);
        std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bmp.size(), 54u + (size_t)kW * 3 * kH);
        const auto u8 = [&](size_t i) { return (uint8_t)bmp[i]; };
        const uint32_t offset = u8(10) | u8(11) << 8 | u8(12) << 16 | (uint32_t)u8(13) << 24;
        EXPECT_EQ(u8(28), 24);
        for (const Probe& p : probes) {
            const size_t at = offset + (size_t)(kH - 1 - p.y) * ((kW * 3 + 3) / 4 * 4) + (size_t)p.x * 3;
            EXPECT_EQ(u8(at), p.bmp[0]) << p.x << "," << p.y;
            EXPECT_EQ(u8(at + 1), p.bmp[1]) << p.x << "," << p.y;
            EXPECT_EQ(u8(at + 2), p.bmp[2]) << p.x << "," << p.y;
        }

        const int before = pf::headless::FrameCount();
        ASSERT_EQ(PresentScreen(), 0);
        EXPECT_GT(pf::headless::FrameCount(), before);
        int w = 0, h = 0;
        std::vector<uint32_t> frame = pf::headless::LastFrame(&w, &h);
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
        for (const Probe& p : probes) EXPECT_EQ(frame[(size_t)p.y * kW + p.x], p.shown) << p.x << "," << p.y;
    }
}

TEST_P(Other16Draws, PublicDrawsMatchTheModelInEveryBlendMode) {
    StartIn444();
    if (GetParam()) {
        ASSERT_EQ(SetUseVideoMemoryBackBuffer(0), 0);
        ASSERT_EQ(IsBackBufferInSystemMemory(), 1);
        ASSERT_EQ(GetScreenColorFormat()->RedMask, 0x0F00u);
    }
    const ColorFormat fmt = *GetScreenColorFormat();
    std::mt19937 rng(444);
    ASSERT_EQ(ChangeTransparentColor(255, 0, 255), 0);
    const uint32_t key = (uint32_t)RgbToScreenColor(255, 0, 255);

    // One picture, drawn from graphs with and without an alpha channel, in
    // system and in video memory. A few pixels carry bits above the
    // channels: the key is compared on the whole 16-bit value.
    model::Image pic;
    pic.w = 23, pic.h = 17, pic.bpp = 2;
    pic.px.resize((size_t)pic.w * pic.h * 2);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const int r = rng() % 8;
            pic.Set(x, y, r == 0 ? key : r == 1 ? (key | 0x3000) : rng() & 0x0FFF);
        }
    model::Image withAlpha = pic;
    withAlpha.alpha.resize((size_t)pic.w * pic.h);
    for (auto& a : withAlpha.alpha) {
        const int r = rng() % 4;
        a = r == 0 ? 0 : r == 1 ? 255 : (uint8_t)rng();
    }
    int graphs[2][2];
    for (int alpha = 0; alpha < 2; ++alpha)
        for (int vid = 0; vid < 2; ++vid) {
            SetNewGraphVideoMemFlag(vid);
            SetNewGraphAlphaChFlag(alpha);
            graphs[alpha][vid] = CreateBlankGraph(pic.w, pic.h);
            ASSERT_GT(graphs[alpha][vid], 0);
            graphpixels::Write(graphs[alpha][vid], alpha ? withAlpha : pic);
        }
    SetNewGraphAlphaChFlag(0);
    SetNewGraphVideoMemFlag(0);

    model::Image back;
    back.w = kW, back.h = kH, back.bpp = 2;
    back.px.resize((size_t)kW * kH * 2);
    for (auto& b : back.px) b = (uint8_t)rng();

    struct Blend {
        int mode, param;
    };
    const Blend blends[] = {{0, 255}, {1, 0},   {1, 128}, {1, 255}, {2, 200}, {2, 255},
                            {3, 77},  {3, 255}, {4, 0},   {5, 128}, {8, 0}};
    const uint32_t brights[] = {0xFFFFFFFFu, 0xFF80C040u};
    const model::Area all{0, 0, kW, kH};
    int failures = 0, drawn = 0;
    for (const Blend& b : blends)
        for (uint32_t bright : brights)
            for (int alpha = 0; alpha < 2; ++alpha)
                for (int trans : {0, 1, 2})
                    for (int vid = 0; vid < 2; ++vid)
                        for (int kind = 0; kind < 5; ++kind) {
                            graphpixels::Write(-2, back);
                            ChangeBlendMode(b.mode, b.param);
                            ChangeBrightColor((bright >> 16) & 255, (bright >> 8) & 255, bright & 255);
                            const int g = graphs[alpha][vid];
                            const model::Image& src = alpha ? withAlpha : pic;
                            model::Settings ms;
                            ms.bits = 16, ms.fmt = fmt, ms.mode = b.mode, ms.param = b.param;
                            ms.bright = bright, ms.trans = trans, ms.key = key, ms.alpha = alpha != 0;
                            model::Image want = back;
                            int got = 0, expect = 0;
                            switch (kind) {
                                case 0:
                                    ms.drawer = model::kGraph;
                                    got = DrawGraph(-5, kH - 10, g, trans);
                                    expect = model::DrawGraph(ms, want, src, -5, kH - 10, all);
                                    break;
                                case 1:  // mirrored left to right, enlarged
                                    ms.drawer = model::kExtend;
                                    got = DrawExtendGraph(300, 10, 7, 200, g, trans);
                                    expect = model::DrawExtend(ms, want, src, 300, 10, 7, 200, all);
                                    break;
                                case 2:  // cut by the right and bottom edges
                                    ms.drawer = model::kExtend;
                                    got = DrawExtendGraph(kW - 10, kH - 8, kW + 40, kH + 30, g, trans);
                                    expect = model::DrawExtend(ms, want, src, kW - 10, kH - 8, kW + 40, kH + 30, all);
                                    break;
                                case 3:
                                    ms.drawer = model::kRota;
                                    got = DrawRotaGraph(160, 120, 2.5, 0.7, g, trans, 0);
                                    expect = model::DrawRota(ms, want, src, 160, 120, 2.5, 0.7, all);
                                    break;
                                default:  // scale below one, half a turn, cut by the top left
                                    ms.drawer = model::kRota;
                                    got = DrawRotaGraph(3, 2, 0.6, M_PI, g, trans, 0);
                                    expect = model::DrawRota(ms, want, src, 3, 2, 0.6, M_PI, all);
                                    break;
                            }
                            model::Image mine = graphpixels::Read(-2, kW, kH, 2);
                            drawn += mine.px != back.px;
                            std::ostringstream why;
                            why << "mode " << b.mode << " p " << b.param << " bright " << std::hex << bright << std::dec
                                << " alpha " << alpha << " trans " << trans << " video " << vid << " kind " << kind;
                            EXPECT_EQ(got, expect) << why.str();
                            if (mine.px != want.px && ++failures <= 3) {
                                for (int i = 0; i < kW * kH; ++i)
                                    if (mine.Get(i % kW, i / kW) != want.Get(i % kW, i / kW)) {
                                        ADD_FAILURE()
                                            << why.str() << ": pixel " << i % kW << "," << i / kW << " got " << std::hex
                                            << mine.Get(i % kW, i / kW) << " want " << want.Get(i % kW, i / kW)
                                            << " was " << back.Get(i % kW, i / kW);
                                        break;
                                    }
                            }
                        }
    EXPECT_EQ(failures, 0);
    // Only modes without loops and a parameter of 0 leave the screen alone.
    EXPECT_GT(drawn, 11 * 2 * 2 * 3 * 2 * 5 / 2);
}

INSTANTIATE_TEST_SUITE_P(BackBuffer, Other16Draws, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "SystemMemory" : "VideoMemory"); });
