// The sdl host where GL is a software rasteriser (llvmpipe under Xvfb, the
// variable MOVRA_SOFTWARE_GL not set): frames go into the window's own
// surface without any renderer, at their own size in a window, letter-boxed
// with black bands in a full screen of another shape. Run under Xvfb in a
// child of this program.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "movra.h"
#include "platform/host/host.h"
#include "platform/host/host_gl.h"

namespace {

// The library's shown window: the one captioned as asked.
SDL_Window* ShownWindow(const char* caption) {
    for (uint32_t id = 1; id < 16; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            if (std::strcmp(SDL_GetWindowTitle(w), caption) == 0) return w;
    return nullptr;
}

// The back buffer: the left half one colour, the right half another, and a
// diagonal of single pixels that only a copy at the frame's own size keeps.
void DrawHalves(uint32_t left, uint32_t right) {
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t v = x < 320 ? left : right;
            if (x == y) v = 0x00FF00 + uint32_t(x & 0xFF);
            std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &v, 4);
        }
    ASSERT_EQ(UnlockGraphPixels(-2), 0);
}

uint32_t At(SDL_Surface* s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    return v & 0xFFFFFF;
}

// Run by SdlShow.WindowSurfaceUnderXvfb on a 1280x720 desktop.
TEST(SdlShowChild, DISABLED_FramesGoIntoTheWindowSurface) {
    ASSERT_STREQ(platform::HostName(), "sdl");
    ASSERT_FALSE(platform::SoftwareGlAsHardware());
    SetWindowCaption("show");
    ChangeWindowMode(1);
    RequestScreenMode(640, 480, 32, 0);
    ASSERT_EQ(StartUpLibrary(), 0);
    EXPECT_EQ(platform::HostGlOffer(), platform::GlOffer::Software);
    SDL_Window* window = ShownWindow("show");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SDL_GetRenderer(window), nullptr);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    DrawHalves(0xC02010, 0x1030D0);
    ASSERT_EQ(PresentScreen(), 0);
    PumpMessages();
    SDL_Surface* s = SDL_GetWindowSurface(window);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    ASSERT_EQ(s->w, 640);
    ASSERT_EQ(s->h, 480);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            const uint32_t want = x == y ? 0x00FF00 + uint32_t(x & 0xFF) : x < 320 ? 0xC02010 : 0x1030D0;
            ASSERT_EQ(At(s, x, y), want) << x << "," << y;
        }

    // Full screen on the wider desktop: 960 x 720 in the middle.
    ASSERT_EQ(ChangeWindowMode(0), 0);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    for (int i = 0; i < 20; ++i) {  // a flip chain: each frame drawn anew
        DrawHalves(0x20C040, 0xE0E0E0);
        ASSERT_EQ(PresentScreen(), 0);
        PumpMessages();
        SDL_Delay(10);
    }
    s = SDL_GetWindowSurface(window);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 1280);
    ASSERT_EQ(s->h, 720);
    for (int y : {5, 360, 715}) {
        EXPECT_EQ(At(s, 10, y), 0u) << y;
        EXPECT_EQ(At(s, 150, y), 0u) << y;
        EXPECT_EQ(At(s, 1130, y), 0u) << y;
        EXPECT_EQ(At(s, 1270, y), 0u) << y;
        EXPECT_EQ(At(s, 400, y), 0x20C040u) << y;
        EXPECT_EQ(At(s, 900, y), 0xE0E0E0u) << y;
    }
    EXPECT_EQ(SDL_GetRenderer(window), nullptr);
    ShutDownLibrary();
}

TEST(SdlShow, WindowSurfaceUnderXvfb) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0) << "xvfb-run missing: install the Debian package xvfb";
    char tmpl[] = "/tmp/movra-sdlshow-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string cmd = "cd " + dir +
                            " && MOVRA_HOST=sdl MOVRA_SOFTWARE_GL=0 SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a -s "
                            "'-screen 0 1280x720x24' " +
                            self + " --gtest_also_run_disabled_tests --gtest_filter='SdlShowChild.*' > child.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(dir + "/child.txt");
    std::stringstream out;
    out << in.rdbuf();
    EXPECT_EQ(rc, 0) << out.str();
    EXPECT_NE(out.str().find("[  PASSED  ] 1 test"), std::string::npos) << out.str();
    EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
