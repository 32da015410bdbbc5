// Frames of the logo, title and option screens against the blitter tests'
// per-pixel model fed PIL's decoding of Resource/image, at 32 and 16 bits;
// and -draw1 giving the frames of -draw2 while Direct3D is absent.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game_run.h"
#include "image_test_support.h"
#include "model.h"
#include "platform/host/headless.h"

namespace hl = platform::headless;

namespace {

struct Frames {
    std::vector<uint32_t> logo, title, option;
};

// Logo at full brightness, the title at full brightness, then (after one
// decide press) the option screen once its fade has ended.
Frames Capture(const char* commandLine, std::string* log = nullptr) {
    GameRun run;
    Frames f;
    bool pressed = false;
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false);
        int w = 0, h = 0;
        if (Game.scene == 0 && Game.framesInScene == 100) f.logo = hl::LastFrame(&w, &h);
        if (Game.scene == 1 && Game.framesInScene == 100) {
            f.title = hl::LastFrame(&w, &h);
            hl::KeyByCode(kKeyZ, true);
            pressed = true;
        }
        if (Game.scene == 3 && Game.framesInScene == 20) {
            f.option = hl::LastFrame(&w, &h);
            return false;
        }
        return Game.framesInScene < 400;
    };
    EXPECT_EQ(run.Start(commandLine), 0);
    EXPECT_TRUE(pressed);
    if (log) {
        std::ifstream in(run.folder + "/AppLog.txt", std::ios::binary);
        log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return f;
}

// A picture's cell in the screen's format (16 bits: 5-6-5, channels cut).
model::Image Cell(const imgtest::Rgba& pic, int cell, int columns, int w, int h, int bits) {
    model::Image im;
    im.w = w, im.h = h, im.bpp = bits / 8;
    im.px.assign(size_t(w) * h * im.bpp, 0);
    int x0 = (cell % columns) * w, y0 = (cell / columns) * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pic.bytes[(size_t((y0 + y) * pic.width + x0 + x)) * 4];
            uint32_t v = bits == 32 ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                                    : (uint32_t(p[0] >> 3) << 11 | uint32_t(p[1] >> 2) << 5 | uint32_t(p[2] >> 3));
            im.Set(x, y, v);
        }
    return im;
}

struct Composer {
    int bits;
    model::Image screen;
    std::map<std::string, imgtest::Rgba> pictures;
    model::Settings settings;

    explicit Composer(int bits_) : bits(bits_) {
        screen.w = 640, screen.h = 480, screen.bpp = bits / 8;
        screen.px.assign(size_t(640) * 480 * screen.bpp, 0);
        const char* names[] = {"logo", "title", "black", "font_ascii2"};
        std::vector<std::string> files;
        for (const char* n : names) files.push_back(std::string(MOVRA_SOURCE_DIR) + "/Resource/image/" + n + ".bmp");
        std::vector<imgtest::Rgba> decoded = imgtest::ReferenceDecode(files);
        for (size_t i = 0; i < files.size(); ++i) pictures[names[i]] = decoded[i];
        settings.bits = bits;
        settings.fmt = bits == 16 ? model::FormatOf(16, 0xF800, 0x07E0, 0x001F) : model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF);
        settings.key = bits == 16 ? 0xF81F : 0xFF00FF;
    }
    void Blend(int mode, int param) { settings.mode = mode, settings.param = param; }
    void Draw(const char* name, int cell, int columns, int w, int h, int x, int y, int trans) {
        settings.drawer = model::kGraph;
        settings.trans = trans;
        model::DrawGraph(settings, screen, Cell(pictures[name], cell, columns, w, h, bits), x, y, {0, 0, 640, 480});
    }
    void Extend(const char* name, int w, int h, int x1, int y1, int x2, int y2, int trans) {
        settings.drawer = model::kExtend;
        settings.trans = trans;
        model::DrawExtend(settings, screen, Cell(pictures[name], 0, 1, w, h, bits), x1, y1, x2, y2, {0, 0, 640, 480});
    }
    void Text(const char* text, int x, int y, int dx) {
        for (const char* p = text; *p; ++p, x += dx)
            if (*p != ' ') Draw("font_ascii2", *p - 32, 16, 21, 21, x, y, 1);
    }
    // Differences from a frame (0x00RRGGBB), in the screen's own channels.
    std::string Compare(const std::vector<uint32_t>& frame) const {
        if (frame.size() != size_t(640) * 480) return "frame missing";
        int bad = 0;
        std::string first;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                uint32_t f = frame[size_t(y) * 640 + x], m = screen.Get(x, y);
                if (bits == 16) f = (f >> 19 & 0x1F) << 11 | (f >> 10 & 0x3F) << 5 | (f >> 3 & 0x1F);
                if ((f & 0xFFFFFF) != (m & 0xFFFFFF) && bad++ == 0)
                    first = "at " + std::to_string(x) + "," + std::to_string(y) + " frame " + std::to_string(f) +
                            " model " + std::to_string(m);
            }
        return bad ? std::to_string(bad) + " pixels differ, first " + first : "";
    }
};

void CheckScenes(int bits, const char* commandLine) {
    Frames f = Capture(commandLine);

    Composer logo(bits);
    logo.Draw("logo", 0, 1, 300, 70, 170, 205, 0);
    EXPECT_EQ(logo.Compare(f.logo), "") << "logo";

    Composer title(bits);
    title.Draw("title", 0, 1, 640, 480, 0, 0, 0);
    EXPECT_EQ(title.Compare(f.title), "") << "title";

    // The option screen: WIN 2, TIME 2, keyboard for player 1; row 0 chosen.
    Composer option(bits);
    option.Draw("title", 0, 1, 640, 480, 0, 0, 0);
    option.Blend(1, 127);
    option.Extend("black", 640, 90, 0, 320, 640, 460, 1);
    option.Blend(0, 0);
    option.Text("OPTION", 50, 330, 20);
    option.Text("   WIN:2", 80, 370, 20);
    option.Blend(1, 127);
    option.Text("  TIME:", 80, 400, 20);
    option.Text("2'00", 220, 400, 20);
    option.Blend(0, 0);
    option.Blend(1, 127);
    option.Text("DEVICE:", 80, 430, 20);
    option.Text("1P(KEY)  2P(PAD1)", 220, 430, 20);
    EXPECT_EQ(option.Compare(f.option), "") << "option";
}

}  // namespace

TEST(SceneFramesTest, LogoTitleAndOptionAt32Bits) { CheckScenes(32, "-draw2"); }

TEST(SceneFramesTest, LogoTitleAndOptionAt16Bits) { CheckScenes(16, "-draw2 -dpth1"); }

TEST(SceneFramesTest, Draw1GivesTheFramesOfDraw2WithoutDirect3D) {
    std::string logA, logB;
    Frames a = Capture("-draw1 -disp2 -errlg", &logA);
    Game = GameState();
    Frames b = Capture("-draw2 -disp2 -errlg", &logB);
    EXPECT_NE(logA.find("３Ｄグラフィック描画機能は使用しません"), std::string::npos);
    EXPECT_NE(logB.find("BaskBuffer : SYSTEMMEMORY"), std::string::npos);
    ASSERT_FALSE(a.option.empty());
    EXPECT_TRUE(a.logo == b.logo);
    EXPECT_TRUE(a.title == b.title);
    EXPECT_TRUE(a.option == b.option);
}
