// The game's pictures end to end: a PNG with an alpha channel and a BMP keyed
// by magenta, both written by PIL, are loaded with LoadFileIntoGraph and drawn
// through the public calls (plain, stretched, mirrored, rotated, clipped by
// the screen and by the draw area) onto the headless screen in every blend
// mode, parameter class, bright colour and trans flag; each screen is saved
// with SaveDrawScreenToBmp, read back by PIL and compared pixel by pixel with
// the reference model fed PIL's own decoding of the two files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "frame_fixture.h"
#include "graph_pixels.h"
#include "graphics/draw_state.h"
#include "pictures_support.h"
#include "support/screen_fixture.h"

namespace {

using pictures::Draw;
using pictures::Sheet;

// The display's 16-bit layout (other depths ignore it).
enum Sixteen { k565, k555, k444 };

struct Layout {
    const char* name;
    int bits;
    Sixteen sixteen;
    bool window = false;  // in a window, drawing straight onto the front buffer
    bool graph = false;   // onto a screen-sized graph in system memory (old pixels read in place)
};

class BlitPictures : public screentest::SoftwareScreen, public ::testing::WithParamInterface<Layout> {
protected:
    void TearDown() override {
        platform::SetDisplay555(false);  // also leaves 4:4:4: the next test starts at 5:6:5
        screentest::Screen::TearDown();
    }

    // Starts the screen, has PIL write and decode the pictures and loads
    // them, in video and in system memory, keyed by magenta.
    void Load(const Layout& lay) {
        if (lay.sixteen == k444)
            platform::SetDisplay444(true);
        else
            platform::SetDisplay555(lay.sixteen == k555);
        // The first set-up refuses 24 bits; a program asks for them afterwards.
        Start(lay.window, lay.bits, 640, 480, lay.bits == 24 ? 32 : lay.bits);
        if (lay.bits == 24) RequestScreenMode(640, 480, 24, -1);
        ASSERT_EQ(GetScreenBitsPerPixel(), lay.bits);
        screen_ = lay.window ? -4 : -2;
        if (lay.graph) {
            SetNewGraphDrawValidFlag(1);
            SetNewGraphVideoMemFlag(0);
            screen_ = CreateBlankGraph(640, 480);
            SetNewGraphDrawValidFlag(0);
            ASSERT_GT(screen_, 0);
        }
        ASSERT_EQ(ChangeDrawScreen(screen_), 0);
        ASSERT_EQ(GetDrawState()->TargetInVideoMemory != 0, !lay.graph);
        // In a window the drawers add the client area's place on the desktop.
        if (lay.window) {
            ASSERT_GT(GetDrawState()->TargetPlace.left * GetDrawState()->TargetPlace.top, 0);
        }
        fmt_ = *GetScreenColorFormat();
        if (lay.bits == 16) {
            const uint32_t red[] = {0xF800, 0x7C00, 0x0F00};  // 5:6:5, 5:5:5, 4:4:4
            ASSERT_EQ(fmt_.RedMask, red[lay.sixteen]);
        }
        bits_ = lay.bits;
        ASSERT_EQ(std::system(("/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/blit/make_pictures.py " + dir_).c_str()),
                  0);
        const std::vector<pictures::Rgba> pil = pictures::PilDecode({"sprite.png", "card.bmp"});
        ASSERT_TRUE(pil[0].ok && pil[1].ok);
        pics_.resize(3);
        pics_[0] = pictures::ScreenPicture(pil[0], bits_, fmt_, true);
        pics_[1] = pictures::ScreenPicture(pil[1], bits_, fmt_, false);
        // An 8-bit screen keeps no transparent colour: graphs are keyed by
        // black, palette index 0.
        key_ = bits_ == 8 ? 0 : fixture::ScreenValue(bits_, fmt_, 0xFF00FF);
        palette_.assign(256, 0);
        for (int i = 0; bits_ == 8 && i < 256; ++i) {
            int r = 0, g = 0, b = 0;
            ASSERT_EQ(GetPaletteEntry(i, &r, &g, &b), 0);
            palette_[i] = (uint32_t)r << 16 | g << 8 | b;
        }
        ASSERT_EQ(ChangeTransparentColor(255, 0, 255), 0);
        const int* piece = pictures::kPiece;
        for (int mem = 0; mem < 2; ++mem) {
            SetNewGraphVideoMemFlag(mem == 0 ? 1 : 0);
            graphs_[mem].resize(3);
            graphs_[mem][0] = LoadFileIntoGraph("sprite.png");
            graphs_[mem][1] = LoadFileIntoGraph("card.bmp");
            graphs_[mem][2] = DeriveGraph(piece[0], piece[1], piece[2], piece[3], graphs_[mem][0]);
            for (int g : graphs_[mem]) ASSERT_GT(g, 0);
        }
        // At 8 bits the pictures become palette indices by the loader's own
        // choice; the drawers only copy them, so the model takes them from the graph.
        if (bits_ == 8)
            for (int p = 0; p < 2; ++p) pics_[p] = graphpixels::Read(graphs_[0][p], pics_[p].w, pics_[p].h, 1);
        pics_[2] = pictures::Crop(pics_[0], piece[0], piece[1], piece[2], piece[3]);
    }

    // Draws each sheet on the noise background, saves the screen and has
    // PIL read it back, in batches, comparing with the model's screen.
    // `drawsOf` gives each sheet its draws (by default the one sheet of draws).
    void CheckSheets(const std::vector<Sheet>& sheets,
                     const std::function<std::vector<Draw>(size_t)>& drawsOf = nullptr) {
        const model::Image back = pictures::Background(bits_);
        const size_t batch = 30;
        for (size_t first = 0; first < sheets.size(); first += batch) {
            std::vector<std::string> files;
            std::vector<model::Image> wants;
            for (size_t n = first; n < std::min(sheets.size(), first + batch); ++n) {
                const Sheet& sh = sheets[n];
                SCOPED_TRACE(sh.Name());
                graphpixels::Write(screen_, back);
                pictures::Apply(sh);
                model::Image want = back;
                const std::vector<Draw> draws = drawsOf ? drawsOf(n) : pictures::SheetDraws();
                for (size_t d = 0; d < draws.size(); ++d) {
                    const Draw& dr = draws[d];
                    model::Settings ms =
                        pictures::ModelSettings(sh, dr, bits_, fmt_, key_, !pics_[dr.picture].alpha.empty());
                    const int got = pictures::RunDraw(dr, graphs_[sh.memory][dr.picture], sh.trans);
                    const int expect = pictures::RunModel(ms, dr, want, pics_[dr.picture], sh.inset);
                    EXPECT_EQ(got, expect) << "draw " << d;
                }
                // Guards the table itself: a sheet that should draw changes much.
                // At 24 bits only the plain copy of the card draws (in blend mode 0:
                // mode 1 at full weight reaches the plain copy only from 16- and 32-bit loops).
                const bool white = sh.bright[0] == 255 && sh.bright[1] == 255 && sh.bright[2] == 255;
                const bool drawsNothing = bits_ == 24 ? !(white && sh.mode == 0)
                                                      : bits_ != 8 && ((sh.mode == 1 && sh.param == 0) ||
                                                                       sh.mode == 6 || (sh.mode == 8 && bits_ == 32));
                size_t changed = 0;
                for (size_t i = 0; i < want.px.size(); i += want.bpp)
                    changed += std::memcmp(&want.px[i], &back.px[i], want.bpp) != 0;
                EXPECT_EQ(changed > 1000, !drawsNothing) << changed;
                ASSERT_EQ(ChangeDrawArea(0, 0, 640, 480), 0);
                const std::string file = "sheet" + std::to_string(n) + ".bmp";
                ASSERT_EQ(SaveDrawScreenToBmp(0, 0, 640, 480, file.c_str()), 0);
                if (bits_ == 24) {
                    // A 24-bit screen is not saved; its pixels are read through the lock.
                    EXPECT_FALSE(std::ifstream(file).good());
                    EXPECT_EQ(CompareSaved(LockedScreen(), want), "") << "locked " << sh.Name();
                    continue;
                }
                files.push_back(file);
                wants.push_back(std::move(want));
            }
            const std::vector<pictures::Rgba> saved = pictures::PilDecode(files);
            for (size_t i = 0; i < files.size(); ++i) {
                EXPECT_EQ(CompareSaved(saved[i], wants[i]), "") << GetParam().name << " " << sheets[first + i].Name();
                std::remove(files[i].c_str());
            }
        }
    }

    pictures::Rgba LockedScreen() const {
        const model::Image now = graphpixels::Read(screen_, 640, 480, bits_ / 8);
        pictures::Rgba r;
        r.ok = true, r.w = now.w, r.h = now.h;
        for (int i = 0; i < now.w * now.h; ++i) {
            const uint32_t v = now.Get(i % now.w, i / now.w);
            r.px.insert(r.px.end(), {(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v, 255});
        }
        return r;
    }

    // PIL's RGB of a saved screen against the model's screen values; at 8
    // bits a screen value is a palette index and the file holds its colour.
    std::string CompareSaved(const pictures::Rgba& saved, const model::Image& want) const {
        if (!saved.ok) return "PIL could not read the saved screen";
        if (saved.w != want.w || saved.h != want.h) return "saved screen has another size";
        std::ostringstream why;
        int bad = 0;
        for (int y = 0; y < want.h; ++y)
            for (int x = 0; x < want.w; ++x) {
                const uint32_t v = want.Get(x, y);
                const uint32_t rgb = bits_ == 8 ? palette_[v] : pictures::SavedRgb(fmt_, bits_, v);
                const uint8_t* p = &saved.px[((size_t)y * saved.w + x) * 4];
                const uint32_t got = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
                if (got != rgb && ++bad <= 4)
                    why << " (" << x << "," << y << ") saved " << std::hex << got << " model " << rgb << std::dec;
            }
        if (bad) why << " - " << bad << " pixels differ";
        return why.str();
    }

    ColorFormat fmt_{};
    int bits_ = 0;
    int screen_ = -2;
    uint32_t key_ = 0;
    std::vector<uint32_t> palette_;
    std::vector<model::Image> pics_;
    std::vector<int> graphs_[2];  // video memory, system memory
};

}  // namespace

TEST_P(BlitPictures, LoadedPicturesDrawAsTheModelSaysInEveryBlend) {
    Load(GetParam());
    CheckSheets(pictures::Sheets());
}

// Surfaces lost while the program runs (another program took the display):
// blended draws give -1 and the program goes on; once the graphs are restored
// from their files the pictures draw as before.
TEST_P(BlitPictures, LostSurfacesDropDrawsUntilRestored) {
    Load(GetParam());
    platform::LoseAllSurfaces();
    int dropped = 0;
    for (const Sheet& sh : {Sheet{0, 255, {255, 255, 255}, 1, 0, false}, Sheet{1, 128, {200, 255, 255}, 1, 0, false},
                            Sheet{2, 200, {255, 255, 255}, 0, 1, true}}) {
        pictures::Apply(sh);
        for (const Draw& dr : pictures::SheetDraws()) {
            const int r = pictures::RunDraw(dr, graphs_[sh.memory][dr.picture], sh.trans);
            EXPECT_TRUE(r == 0 || r == -1) << sh.Name() << " gave " << r;
            dropped += r == -1;
        }
    }
    EXPECT_GT(dropped, 20);
    RestoreAllGraphHandles();
    MarkGraphsLostAndRestore();
    const std::vector<Sheet> all = pictures::Sheets();
    CheckSheets({all[0], all[7], all[40], all[77], all[111], all[150]});
}

// The game's own pictures from Resource/image, each drawn cut by the screen's
// corner, stretched mirrored and rotated, in three blends.
TEST_P(BlitPictures, GameResourcePicturesDrawAsTheModelSays) {
    Load(GetParam());
    const std::string dir = MOVRA_SOURCE_DIR "/Resource/image/";
    const char* names[] = {"black", "card",    "cardback", "cursol", "font",  "font_ascii2", "light",
                           "logo",  "message", "ok",       "status", "title", "wall"};
    std::vector<std::string> files;
    for (const char* n : names) files.push_back(dir + n + ".bmp");
    const std::vector<pictures::Rgba> pil = pictures::PilDecode(files);
    pics_.clear();
    for (int mem = 0; mem < 2; ++mem) {
        graphs_[mem].clear();
        SetNewGraphVideoMemFlag(mem == 0 ? 1 : 0);
        for (const std::string& f : files) {
            graphs_[mem].push_back(LoadFileIntoGraph(f.c_str()));
            ASSERT_GT(graphs_[mem].back(), 0) << f;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(pil[i].ok) << files[i];
        pics_.push_back(bits_ == 8 ? graphpixels::Read(graphs_[0][i], pil[i].w, pil[i].h, 1)
                                   : pictures::ScreenPicture(pil[i], bits_, fmt_, false));
    }
    const Sheet kinds[] = {{0, 255, {255, 255, 255}, 1, 0, false},
                           {1, 150, {255, 200, 120}, 1, 1, true},
                           {2, 220, {255, 255, 255}, 0, 0, false}};
    std::vector<Sheet> sheets;
    for (size_t i = 0; i < files.size(); ++i)
        for (const Sheet& k : kinds) sheets.push_back(k);
    CheckSheets(sheets, [&](size_t n) {
        const int p = (int)(n / 3);
        return std::vector<Draw>{{pictures::kPlain, p, -7, -5, 0, 0, 0, 0},
                                 {pictures::kExtend, p, 600, 470, 30, 20, 0, 0},
                                 {pictures::kRota, p, 320, 240, 0, 0, 0.8, 0.35}};
    });
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlitPictures,
                         ::testing::Values(Layout{"32", 32, k565}, Layout{"565", 16, k565}, Layout{"555", 16, k555},
                                           Layout{"444", 16, k444}, Layout{"8", 8, k565}, Layout{"24", 24, k565},
                                           Layout{"Window32", 32, k565, true}, Layout{"Graph32", 32, k565, false, true},
                                           Layout{"Graph565", 16, k565, false, true},
                                           Layout{"Graph444", 16, k444, false, true}),
                         [](const ::testing::TestParamInfo<Layout>& i) { return std::string("Bits") + i.param.name; });
