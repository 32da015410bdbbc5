// Frames of the logo, title, option and play screens against the blitter
// tests' per-pixel model fed PIL's decoding of Resource/image, at 32 and 16
// bits: the play screen at rest and in motion (popups zooming, cards and the
// current card mid-turn, fades, ready marks); and -draw1 (the 3D device)
// giving the opaque frames of -draw2 (software).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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
#include "play_bot.h"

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
model::Image MakeCell(const imgtest::Rgba& pic, int cell, int columns, int w, int h, int bits) {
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

// PIL's decoding of the pictures, once per process.
const std::map<std::string, imgtest::Rgba>& Pictures() {
    static std::map<std::string, imgtest::Rgba> pictures;
    if (pictures.empty()) {
        const char* names[] = {"logo", "title",  "black",    "font_ascii2", "wall",    "font", "status",
                               "card", "cursol", "cardback", "light",       "message", "ok"};
        std::vector<std::string> files;
        for (const char* n : names) files.push_back(std::string(MOVRA_SOURCE_DIR) + "/Resource/image/" + n + ".bmp");
        std::vector<imgtest::Rgba> decoded = imgtest::ReferenceDecode(files);
        for (size_t i = 0; i < files.size(); ++i) pictures[names[i]] = decoded[i];
    }
    return pictures;
}

// Cells made once per process.
const model::Image& Cell(const char* name, int cell, int columns, int w, int h, int bits) {
    static std::map<std::string, model::Image> cells;
    std::string key = std::string(name) + "/" + std::to_string(cell) + "/" + std::to_string(bits);
    auto it = cells.find(key);
    if (it == cells.end()) it = cells.emplace(key, MakeCell(Pictures().at(name), cell, columns, w, h, bits)).first;
    return it->second;
}

struct Composer {
    int bits;
    model::Image screen;
    model::Settings settings;

    explicit Composer(int bits_) : bits(bits_) {
        screen.w = 640, screen.h = 480, screen.bpp = bits / 8;
        screen.px.assign(size_t(640) * 480 * screen.bpp, 0);
        settings.bits = bits;
        settings.fmt =
            bits == 16 ? model::FormatOf(16, 0xF800, 0x07E0, 0x001F) : model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF);
        settings.key = bits == 16 ? 0xF81F : 0xFF00FF;
    }
    void Blend(int mode, int param) { settings.mode = mode, settings.param = param; }
    void Draw(const char* name, int cell, int columns, int w, int h, int x, int y, int trans) {
        settings.drawer = model::kGraph;
        settings.trans = trans;
        model::DrawGraph(settings, screen, Cell(name, cell, columns, w, h, bits), x, y, {0, 0, 640, 480});
    }
    void Number(int value, int n, int x, int y, int dx, bool zeros, int glint = 0) {
        int limit = 1;
        for (int i = 0; i < n; ++i) limit *= 10;
        value = value < 0 ? 0 : value > limit - 1 ? limit - 1 : value;
        std::string digits = std::to_string(value);
        if (zeros) digits = std::string(n - digits.size(), '0') + digits;
        int first = n - int(digits.size());
        for (size_t i = 0; i < digits.size(); ++i)
            Draw("font", 12 * glint + digits[i] - '0', 12, 10, 20, x + (first + int(i)) * dx, y, 1);
    }
    void Extend(const char* name, int w, int h, int x1, int y1, int x2, int y2, int trans, int cell = 0,
                int columns = 1) {
        settings.drawer = model::kExtend;
        settings.trans = trans;
        model::DrawExtend(settings, screen, Cell(name, cell, columns, w, h, bits), x1, y1, x2, y2, {0, 0, 640, 480});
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

// One 64 x 64 card in any phase of its turn: the near side at rest, the far
// side from 256 on, nothing at 128, else the side narrowed about its centre.
void ComposeCard(Composer& c, int x, int y, int face, int flip, int faceUp) {
    auto side = [&](bool nearSide, int x1, int x2) {
        bool showFace = nearSide == (faceUp == 1);
        if (x1 == x && x2 == x + 64)
            showFace ? c.Draw("card", face, 10, 64, 64, x, y, 1) : c.Draw("cardback", 0, 1, 64, 64, x, y, 1);
        else
            showFace ? c.Extend("card", 64, 64, x1, y, x2, y + 64, 1, face, 10)
                     : c.Extend("cardback", 64, 64, x1, y, x2, y + 64, 1);
    };
    if (flip <= 0) return side(true, x, x + 64);
    if (flip >= 256) return side(false, x, x + 64);
    if (flip == 128) return;
    int w = flip > 128 ? (flip - 128) * 64 / 128 : (128 - flip) * 64 / 128;
    side(flip < 128, x + (64 - w) / 2, x + (64 - w) / 2 + w);
}

// The play screen of a saved state, in the drawing's order and geometry;
// the message lines are left out (the caller checks them as boxes of ink).
// Returns the number of message lines drawn.
int ComposePlay(Composer& c, const PlayScene& s, int counter, int fps) {
    int g = counter < 8 ? (counter / 2) % 4 : 0, f = counter < 10 ? counter : 0;
    c.Blend(0, 0);
    // The match's end darkens everything drawn.
    int b = s.brightness;
    c.settings.bright = b == 255 ? 0xFFFFFFFFu : 0xFF000000u | uint32_t(b) * 0x010101u;
    c.Draw("wall", 0, 1, 640, 480, 0, 0, 0);
    c.Number(fps, 3, 605, 0, 11, false, g);
    int t = s.timeLeft;
    c.Number((t / 3600) % 100, 2, 276, 10, 11, false, g);
    c.Draw("font", 12 * g + 10, 12, 10, 20, 298, 10, 1);
    c.Number((t / 60) % 60, 2, 309, 10, 11, true, g);
    c.Draw("font", 12 * g + 11, 12, 10, 20, 331, 10, 1);
    c.Number(((t % 60) * 100) / 60, 2, 342, 10, 11, true, g);
    c.Blend(1, s.panelAlpha / 2);
    c.Draw("status", 0, 3, 150, 200, 0, 30, 1);
    c.Draw("status", 0, 3, 150, 200, 490, 160, 1);
    c.Blend(1, s.panelAlpha);
    c.Draw("status", 1, 3, 150, 200, 0, 30, 1);
    c.Draw("status", 2, 3, 150, 200, 490, 160, 1);
    const int origin[2][2] = {{33, 64}, {523, 194}};
    for (int i = 0; i < 2; ++i) {
        const PlayerState& p = s.players[i];
        int x0 = origin[i][0], y0 = origin[i][1];
        c.Number(p.roundScoreShown, 5, x0, y0, 10, false, g);
        c.Number(p.matchScoreShown, 5, x0, y0 + 40, 10, false, g);
        c.Number(p.chainShown, 3, x0, y0 + 80, 10, false, g);
        c.Number(p.bestChain, 3, x0 + 52, y0 + 80, 10, false, g);
        c.Number(p.wins, 5, x0, y0 + 120, 10, false, g);
        if (p.ready) c.Draw("ok", 0, 1, 80, 40, x0 - 28, y0 + 126, 1);
    }
    for (int p = 0; p < kTableCells; ++p) {
        const CardSlot& slot = s.slots[s.order[p]];
        ComposeCard(c, 152 + 67 * (p % 5), 30 + 67 * (p / 5), s.order[p], slot.flip, slot.onTable);
    }
    if (f > 0) {
        c.Blend(2, 255);
        for (int p = 0; p < kTableCells; ++p) {
            const CardSlot& slot = s.slots[s.order[p]];
            if (slot.mainMatch && slot.onTable && slot.flip == 0)
                c.Draw("light", f - 1, 9, 64, 64, 152 + 67 * (p % 5), 30 + 67 * (p / 5), 1);
        }
    }
    c.Blend(1, 2 * s.band / 3);
    c.Draw("black", 0, 1, 640, 90, 0, 372, 1);
    c.Blend(1, s.band);
    for (int i = 0; i < 2; ++i)
        c.Draw("cursol", i, 2, 64, 64, 152 + s.players[i].cursorX, 30 + s.players[i].cursorY, 1);
    ComposeCard(c, 53, 385, s.currentTurn <= 128 ? s.currentCard : s.previousCard, s.currentTurn, s.currentFaceUp);
    int lines = 0;
    if (s.band == 255)
        for (int i = 0; i < kMessageLines; ++i) lines += s.messageLines[i][0] != 0;
    int T = s.popupTimer;
    if (s.popup >= 1 && s.popup <= 6 && T > 0) {
        // Opaque around 256 (the front end takes 256 as 255), zooming from
        // nothing at 512 to the natural size at 256 and on past it.
        c.Blend(1, std::min(255, 256 - std::abs(T - 256)));
        int D = T >= 224 ? 512 - T : 736 - 2 * T;
        int W = 2 * (D * 640 / 512), H = 2 * (D * 120 / 512);
        int x1 = (640 - W) / 2, y1 = (400 - H) / 2;
        c.Extend("message", 640, 120, x1, y1, x1 + W, y1 + H, 1, s.popup - 1, 1);
    }
    c.Blend(0, 0);
    return lines;
}

// A frame against the composition of its state: equal outside the message
// lines, and each line's box holds ink.
void CheckPlayFrame(int bits, const std::vector<uint32_t>& frame, const PlayScene& s, int counter, int fps,
                    const std::string& what) {
    Composer c(bits);
    int lines = ComposePlay(c, s, counter, fps);
    auto inBox = [&](int x, int y) { return x >= 130 && y >= 375 && y < 375 + 22 * lines; };
    std::vector<uint32_t> masked = frame;
    std::vector<int> ink(lines, 0);
    for (int y = 375; y < 375 + 22 * lines; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!inBox(x, y)) continue;
            uint32_t f = frame[size_t(y) * 640 + x];
            uint32_t m = c.screen.Get(x, y);
            uint32_t f16 = (f >> 19 & 0x1F) << 11 | (f >> 10 & 0x3F) << 5 | (f >> 3 & 0x1F);
            if ((bits == 16 ? f16 : f & 0xFFFFFF) != (m & 0xFFFFFF)) ++ink[(y - 375) / 22];
            masked[size_t(y) * 640 + x] =
                bits == 16 ? ((m >> 11 & 0x1F) << 19 | (m >> 5 & 0x3F) << 10 | (m & 0x1F) << 3) : m;
        }
    EXPECT_EQ(c.Compare(masked), "") << what;
    for (int i = 0; i < lines; ++i) EXPECT_GT(ink[i], 20) << what << ", message line " << i;
}

// A frame and the state it was drawn from.
struct PlayFrame {
    std::vector<uint32_t> frame;
    PlayScene state;
    int counter = 0, fps = 0, framesInScene = 0;
};

PlayFrame Keep(const PlayScene& s) {
    PlayFrame f;
    int w = 0, h = 0;
    f.frame = hl::LastFrame(&w, &h);
    std::memcpy(static_cast<void*>(&f.state), static_cast<const void*>(&s), sizeof s);
    f.counter = PlayScene::drawCounter;
    f.fps = Game.framesPerSecond;
    f.framesInScene = Game.framesInScene;
    return f;
}

// The play screen at rest mid-round (no popup, no flash, glint row 0),
// composed from the state the frame was drawn from; the message lines are
// boxes that must hold ink.
void CheckPlayAtRest(int bits, const char* commandLine) {
    GameRun run;
    PlayFrame kept;
    run.onFrame = [&](int) {
        hl::KeyByCode(kKeyZ, false);
        const PlayScene& s = Play;
        if (Game.scene == 2 && Game.subState == 3 && s.band == 255 && s.popup == 0 && s.currentTurn == 0 &&
            PlayScene::drawCounter >= 10 && s.players[0].settled && s.players[1].settled) {
            bool rest = true;
            for (int p = 0; p < kTableCells; ++p) rest = rest && s.slots[s.order[p]].flip == 0;
            if (rest) {
                kept = Keep(s);
                return false;
            }
        }
        if (Game.scene != 2 && Game.framesInScene >= 16 && Game.framesInScene % 2 == 0) hl::KeyByCode(kKeyZ, true);
        return Game.framesInScene < 3000;
    };
    ASSERT_EQ(run.Start(commandLine), 0);
    ASSERT_FALSE(kept.frame.empty());
    int lines = 0;
    for (int i = 0; i < kMessageLines; ++i) lines += kept.state.messageLines[i][0] != 0;
    ASSERT_GT(lines, 0);
    CheckPlayFrame(bits, kept.frame, kept.state, kept.counter, kept.fps, "play screen at rest");
}

// WIN 1 on a fixed seed; player 1 takes followers until none is left and
// both confirm the result. Every frame in which something moves (the panels
// fading in, popups 1, 4 and 5 zooming, dealt, taken and cleared cards
// turning, the band fading in, the current card turning, the ready marks,
// the screen darkening at the end)
// is compared with the composition of its state, every `step`-th of them.
void CheckPlayInMotion(int bits, const char* commandLine, int step) {
    setenv("MOVRA_RANDOM_SEED", "20240607", 1);
    GameRun run;
    platform::HostPad pad;
    pad.name = "test pad";
    pad.axes = 2;
    pad.buttons = 8;
    Inputs in;
    in.pad = hl::PlugPad(pad);
    int n = 0, checked = 0, moving = 0;
    bool sawTurn = false, sawPopup[7] = {}, sawReady = false, sawHalfTurnedCurrent = false, sawDark = false,
         played = false;
    run.onFrame = [&](int) {
        if (Game.framesInScene == 0) return true;
        ++n;
        in.key = in.button = kNone;
        const PlayScene& s = Play;
        bool even = n % 2 == 0;
        if (played && Game.scene != 2) return false;  // the title after the match
        if (Game.scene == 0 || Game.scene == 1) {
            if (even) in.key = kDecide;
        } else if (Game.scene == 3 && Game.framesInScene >= 16 && even && !Options.decided) {
            in.key = Play.WIN == 2 ? kLeft : kDecide;
        } else if (Game.scene == 2) {
            played = true;
            bool motion = s.brightness < 255 || s.panelAlpha < 255 || s.band < 255 || s.currentTurn != 0 ||
                          s.popupTimer > 0 || s.players[0].ready || s.players[1].ready;
            for (int p = 0; p < kTableCells; ++p) {
                int flip = s.slots[s.order[p]].flip;
                motion = motion || flip != 0;
                sawTurn = sawTurn || (flip > 0 && flip < 256 && flip != 128);
            }
            if (motion && moving++ % step == 0) {
                int w = 0, h = 0;
                CheckPlayFrame(bits, hl::LastFrame(&w, &h), s, PlayScene::drawCounter, Game.framesPerSecond,
                               "sub-state " + std::to_string(Game.subState) + ", frame " +
                                   std::to_string(Game.framesInScene) + " of the play scene");
                ++checked;
                if (s.popupTimer > 0) sawPopup[s.popup] = true;
                sawReady = sawReady || s.players[0].ready || s.players[1].ready;
                sawDark = sawDark || (s.brightness > 0 && s.brightness < 200);
                sawHalfTurnedCurrent = sawHalfTurnedCurrent || (s.currentTurn > 0 && s.currentTurn < 256);
            }
            if (::testing::Test::HasFailure()) return false;
            if (Game.subState == 3 && s.band == 255 && s.players[0].settled && BoardAtRest(s) && even) {
                int cell = FindCell(s, 0, true);
                if (cell >= 0)
                    in.key = 5 * s.players[0].row + s.players[0].column == cell ? kDecide : MoveToward(s, 0, cell);
            }
            if (Game.subState == 1) (even ? in.key : in.button) = kDecide;
        }
        in.Apply();
        return n < 20000;
    };
    ASSERT_EQ(run.Start(commandLine), 0);
    hl::UnplugPad(in.pad);
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(sawTurn);
    EXPECT_TRUE(sawHalfTurnedCurrent);
    EXPECT_TRUE(sawReady);
    EXPECT_TRUE(sawDark);
    EXPECT_TRUE(sawPopup[1] && sawPopup[4] && sawPopup[5]);
}

TEST(SceneFramesTest, PlayFramesInMotionAt32Bits) { CheckPlayInMotion(32, "-draw2", 3); }

TEST(SceneFramesTest, PlayFramesInMotionAt16Bits) { CheckPlayInMotion(16, "-draw2 -dpth1", 7); }

TEST(SceneFramesTest, PlayScreenAtRestAt32Bits) { CheckPlayAtRest(32, "-draw2"); }

TEST(SceneFramesTest, PlayScreenAtRestAt16Bits) { CheckPlayAtRest(16, "-draw2 -dpth1"); }

TEST(SceneFramesTest, LogoTitleAndOptionAt32Bits) { CheckScenes(32, "-draw2"); }

TEST(SceneFramesTest, LogoTitleAndOptionAt16Bits) { CheckScenes(16, "-draw2 -dpth1"); }

// -draw1 draws with the 3D device, -draw2 in software. Frames drawn at the
// graphs' own size, opaque and at full brightness are the same pixels; the
// option screen is not compared: its panel is a stretched graph blended at
// 127, which the two paths sample and round differently by design.
void CheckDraw1GivesTheOpaqueFramesOfDraw2(const std::string& depth) {
    std::string logA, logB;
    // As in a fresh process: a -draw2 run before, in this one, turned the
    // device off and put the back buffer in system memory, and those
    // switches outlive the library's shutdown.
    ChangeUse3DFlag(1);
    SetUseVideoMemoryBackBuffer(1);
    Frames a = Capture(("-draw1 -disp2 -errlg" + depth).c_str(), &logA);
    Game = GameState();
    Frames b = Capture(("-draw2 -disp2 -errlg" + depth).c_str(), &logB);
    Game = GameState();
    EXPECT_NE(logA.find("３Ｄグラフィック描画機能を使用します"), std::string::npos);
    EXPECT_NE(logB.find("３Ｄグラフィック描画機能は使用しません"), std::string::npos);
    EXPECT_NE(logB.find("BaskBuffer : SYSTEMMEMORY"), std::string::npos);
    ASSERT_FALSE(a.option.empty());
    ASSERT_FALSE(a.logo.empty());
    EXPECT_TRUE(a.logo == b.logo);
    EXPECT_TRUE(a.title == b.title);
}

TEST(SceneFramesTest, Draw1GivesTheOpaqueFramesOfDraw2) { CheckDraw1GivesTheOpaqueFramesOfDraw2(""); }

TEST(SceneFramesTest, Draw1GivesTheOpaqueFramesOfDraw2At16Bits) { CheckDraw1GivesTheOpaqueFramesOfDraw2(" -dpth1"); }
