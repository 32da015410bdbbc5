// Frames of the logo, title and option screens against the blitter tests'
// per-pixel model fed PIL's decoding of Resource/image, at 32 and 16 bits;
// and -draw1 giving the frames of -draw2 while Direct3D is absent.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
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
        const char* names[] = {"logo", "title", "black", "font_ascii2", "wall", "font", "status", "card", "cursol"};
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
    void Number(int value, int n, int x, int y, int dx, bool zeros) {
        int limit = 1;
        for (int i = 0; i < n; ++i) limit *= 10;
        value = value < 0 ? 0 : value > limit - 1 ? limit - 1 : value;
        std::string digits = std::to_string(value);
        if (zeros) digits = std::string(n - digits.size(), '0') + digits;
        int first = n - int(digits.size());
        for (size_t i = 0; i < digits.size(); ++i)
            Draw("font", digits[i] - '0', 12, 10, 20, x + (first + int(i)) * dx, y, 1);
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

// The play screen at rest mid-round (no popup, no flash, glint row 0),
// composed from the state the frame was drawn from; the message lines are
// boxes that must hold ink.
void CheckPlayAtRest(int bits, const char* commandLine) {
    GameRun run;
    std::vector<uint32_t> frame;
    PlayScene seen;
    int fps = 0;
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false);
        const PlayScene& s = Play;
        if (Game.scene == 2 && Game.subState == 3 && s.band == 255 && s.popup == 0 && s.currentTurn == 0 &&
            PlayScene::drawCounter >= 10 && s.players[0].settled && s.players[1].settled) {
            bool rest = true;
            for (int p = 0; p < kTableCells; ++p) rest = rest && s.slots[s.order[p]].flip == 0;
            if (rest) {
                int w = 0, h = 0;
                frame = hl::LastFrame(&w, &h);
                std::memcpy(static_cast<void*>(&seen), static_cast<const void*>(&s), sizeof seen);
                fps = Game.framesPerSecond;
                return false;
            }
        }
        if (Game.scene != 2 && Game.framesInScene >= 16 && Game.framesInScene % 2 == 0) hl::KeyByCode(kKeyZ, true);
        return Game.framesInScene < 3000;
    };
    ASSERT_EQ(run.Start(commandLine), 0);
    ASSERT_FALSE(frame.empty());

    Composer c(bits);
    c.Draw("wall", 0, 1, 640, 480, 0, 0, 0);
    c.Number(fps, 3, 605, 0, 11, false);
    int t = seen.timeLeft;
    c.Number((t / 3600) % 100, 2, 276, 10, 11, false);
    c.Draw("font", 10, 12, 10, 20, 298, 10, 1);
    c.Number((t / 60) % 60, 2, 309, 10, 11, true);
    c.Draw("font", 11, 12, 10, 20, 331, 10, 1);
    c.Number(((t % 60) * 100) / 60, 2, 342, 10, 11, true);
    c.Blend(1, 127);
    c.Draw("status", 0, 3, 150, 200, 0, 30, 1);
    c.Draw("status", 0, 3, 150, 200, 490, 160, 1);
    c.Blend(1, 255);
    c.Draw("status", 1, 3, 150, 200, 0, 30, 1);
    c.Draw("status", 2, 3, 150, 200, 490, 160, 1);
    const int origin[2][2] = {{33, 64}, {523, 194}};
    for (int i = 0; i < 2; ++i) {
        const PlayerState& p = seen.players[i];
        int x0 = origin[i][0], y0 = origin[i][1];
        c.Number(p.roundScoreShown, 5, x0, y0, 10, false);
        c.Number(p.matchScoreShown, 5, x0, y0 + 40, 10, false);
        c.Number(p.chainShown, 3, x0, y0 + 80, 10, false);
        c.Number(p.bestChain, 3, x0 + 52, y0 + 80, 10, false);
        c.Number(p.wins, 5, x0, y0 + 120, 10, false);
    }
    for (int p = 0; p < kTableCells; ++p) {
        int card = seen.order[p];
        if (seen.slots[card].onTable) c.Draw("card", card, 10, 64, 64, 152 + 67 * (p % 5), 30 + 67 * (p / 5), 1);
    }
    c.Blend(1, 170);
    c.Draw("black", 0, 1, 640, 90, 0, 372, 1);
    c.Blend(1, 255);
    for (int i = 0; i < 2; ++i)
        c.Draw("cursol", i, 2, 64, 64, 152 + seen.players[i].cursorX, 30 + seen.players[i].cursorY, 1);
    c.Draw("card", seen.currentCard, 10, 64, 64, 53, 385, 1);

    // Outside the text boxes the frame is the composition; each box has ink.
    int lines = 0;
    for (int i = 0; i < kMessageLines; ++i) lines += seen.messageLines[i][0] != 0;
    ASSERT_GT(lines, 0);
    auto inBox = [&](int x, int y) { return x >= 130 && y >= 375 && y < 375 + 22 * lines; };
    model::Image without = c.screen;
    std::vector<uint32_t> masked = frame;
    std::vector<int> ink(lines, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!inBox(x, y)) continue;
            uint32_t f = frame[size_t(y) * 640 + x];
            uint32_t m = without.Get(x, y);
            uint32_t f16 = (f >> 19 & 0x1F) << 11 | (f >> 10 & 0x3F) << 5 | (f >> 3 & 0x1F);
            if ((bits == 16 ? f16 : f & 0xFFFFFF) != (m & 0xFFFFFF)) ++ink[(y - 375) / 22];
            masked[size_t(y) * 640 + x] = bits == 16 ? ((m >> 11 & 0x1F) << 19 | (m >> 5 & 0x3F) << 10 | (m & 0x1F) << 3)
                                                     : m;
        }
    EXPECT_EQ(c.Compare(masked), "") << "play screen at rest";
    for (int i = 0; i < lines; ++i) EXPECT_GT(ink[i], 20) << "message line " << i;
}

TEST(SceneFramesTest, PlayScreenAtRestAt32Bits) { CheckPlayAtRest(32, "-draw2"); }

TEST(SceneFramesTest, PlayScreenAtRestAt16Bits) { CheckPlayAtRest(16, "-draw2 -dpth1"); }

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
