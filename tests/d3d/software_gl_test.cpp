// Where GL is a software rasteriser (llvmpipe here) and MOVRA_SOFTWARE_GL is
// not 1, the default path offers no 3D device: start-up logs the missing
// device at every screen-mode change without making another context, the
// program draws through the software half with its surfaces in system
// memory, and its frames equal those of -draw2. Run in a child of this
// program without the variable the test environment sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/screen_state.h"
#include "platform/host/headless.h"
#include "platform/host/host_gl.h"
#include "support/child_run.h"
#include "support/screen_fixture.h"

namespace {

namespace pf = platform;

const char kNoDevice[] = "現在の画面モードで使用できる描画デバイスが見つかりませんでした";
const char kNo3D[] = "３Ｄグラフィック描画機能は使用しません";

int Count(const std::string& text, const char* what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SoftwareGlChild : public screentest::Screen {
protected:
    // A 48 x 32 graph of random pixels, with or without an alpha channel.
    static int RandomGraph(std::mt19937& rng, bool alpha) {
        std::vector<uint32_t> px(48 * 32);
        for (uint32_t& v : px) v = rng();
        GraphImage image{};
        ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0);
        image.width = 48, image.height = 32, image.pitch = 48 * 4;
        image.pixels = px.data();
        return BuildGraphFromGraphImage(&image, 1);
    }
    // Marks both work surfaces; false when a draw has copied into one since.
    static bool WorkSurfacesUntouched(bool mark) {
        bool same = true;
        for (pf::Surface* s : {GScreen.WorkSurface1, GScreen.WorkSurface2}) {
            uint8_t* p = s->MutablePixels();
            const size_t bytes = size_t(s->Pitch()) * size_t(s->Height());
            if (mark)
                std::memset(p, 0x5A, bytes);
            else
                for (size_t i = 0; i < bytes && same; ++i) same = p[i] == 0x5A;
        }
        return same;
    }
    // One frame of everything whose blending reads old pixels: a random
    // background, then outlines and fills that write some pixels twice, a
    // free quad, graphs, a string, each half transparent. With the target in
    // system memory none of it copies the target into a work surface first.
    static std::vector<uint8_t> Frame() {
        std::mt19937 rng(11);
        EXPECT_EQ(ChangeDrawScreen(-2), 0);
        WorkSurfacesUntouched(true);
        int pitch = 0;
        void* bits = nullptr;
        EXPECT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t v = rng();
                std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &v, 4);
            }
        UnlockGraphPixels(-2);
        const int graph = RandomGraph(rng, true), plain = RandomGraph(rng, false);
        EXPECT_NE(graph, -1);
        EXPECT_NE(plain, -1);
        ChangeBlendMode(1, 128);
        DrawCircle(100, 100, 60, 0xFF8040, 0);
        DrawOval(300, 100, 80, 40, 0x40FF80, 0);
        DrawTriangleShape(400, 300, 600, 320, 450, 460, 0x8040FF, 1);
        DrawLine(10, 400, 630, 200, 0xFFFFFF);
        DrawBoxShape(20, 200, 200, 300, 0x00FF00, 1);
        DrawModiGraph(200, 250, 380, 230, 400, 400, 180, 380, plain, 1);
        DrawGraph(500, 50, graph, 1);
        DrawStringAt(40, 440, "描画デバイス draw", 0xFFFF00, 0);
        ChangeBlendMode(0, 0);
        EXPECT_TRUE(WorkSurfacesUntouched(false));
        std::vector<uint8_t> out(size_t(640) * 480 * 4);
        EXPECT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
        for (int y = 0; y < 480; ++y)
            std::memcpy(&out[size_t(y) * 640 * 4], static_cast<uint8_t*>(bits) + y * pitch, 640 * 4);
        UnlockGraphPixels(-2);
        return out;
    }
};

TEST_F(SoftwareGlChild, DISABLED_DrawsInSoftwareAsDraw2Does) {
    ASSERT_FALSE(pf::SoftwareGlAsHardware());
    Start(true, 32, 640, 480, 32);
    EXPECT_EQ(pf::HostGlOffer(), pf::GlOffer::Software);
    EXPECT_EQ(CanUseDirect3D(), 0);
    // The context that told the renderer is gone.
    EXPECT_EQ(pf::headless::GlContextsMade(), 1);
    EXPECT_STREQ(pf::CurrentHostGl().Renderer(), "");
    // Without Direct3D no texture format is offered, so no font caches
    // its glyphs in a texture.
    const int font = CreateFontToHandle(nullptr, 16, 1, 2, 1, -1, 0);
    ASSERT_NE(font, -1);
    EXPECT_EQ(QueryFontHandleTextureCache(font), 0);
    std::string log = screentest::ReadFile("AppLog.txt");
    EXPECT_EQ(Count(log, kNoDevice), 1);
    EXPECT_EQ(Count(log, kNo3D), 1);
    // The back buffer, made for a 3D device, lives where software draws.
    EXPECT_EQ(Count(log, "BaskBuffer : SYSTEMMEMORY"), 1);
    // A screen-mode change asks again and hears the same answer, from no new
    // context.
    ASSERT_EQ(RequestScreenMode(800, 600, 32, 0), 0);
    log = screentest::ReadFile("AppLog.txt");
    EXPECT_EQ(Count(log, kNoDevice), 2);
    EXPECT_EQ(Count(log, kNo3D), 2);
    EXPECT_EQ(pf::headless::GlContextsMade(), 1);
    ASSERT_EQ(RequestScreenMode(640, 480, 32, 0), 0);
    const std::vector<uint8_t> fallback = Frame();
    ShutDownLibrary();
    started_ = false;

    // The same frame on -draw2.
    ChangeUse3DFlag(0);
    SetNewGraphVideoMemFlag(1);
    SetUseVideoMemoryBackBuffer(0);
    Start(true, 32, 640, 480, 32);
    const std::vector<uint8_t> draw2 = Frame();
    SetUseVideoMemoryBackBuffer(1);
    ASSERT_EQ(fallback.size(), draw2.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < fallback.size(); i += 4)
        if ((fallback[i] != draw2[i] || fallback[i + 1] != draw2[i + 1] || fallback[i + 2] != draw2[i + 2]) &&
            differ++ == 0)
            first = i / 4;
    EXPECT_EQ(differ, 0u) << "first at " << first % 640 << "," << first / 640;
}

TEST(SoftwareGl, DefaultPathDrawsInSoftwareWithItsReason) {
    const std::string out = RunSelfInChild("SoftwareGlChild.*", "MOVRA_SOFTWARE_GL=0");
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    // One line on stderr names the renderer and the variable.
    const std::string line = "movra: GL renderer \"llvmpipe";
    const size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
    const std::string rest = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(rest.find("software rasteriser"), std::string::npos) << rest;
    EXPECT_NE(rest.find("MOVRA_SOFTWARE_GL=1"), std::string::npos) << rest;
}

}  // namespace
