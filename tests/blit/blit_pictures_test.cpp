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
#include <random>
#include <sstream>

#include "frame_fixture.h"
#include "graphics/screen_fixture.h"
#include "pictures_support.h"

namespace {

using pictures::Draw;
using pictures::Sheet;

struct Layout {
    const char* name;
    int bits;
    bool rgb555;
};

class BlitPictures : public screentest::Screen, public ::testing::WithParamInterface<Layout> {
protected:
    void TearDown() override {
        platform::SetDisplay555(false);
        screentest::Screen::TearDown();
    }
};

// PIL's RGB of a saved screen against the model's screen values.
// At 8 bits a screen value is a palette index and the file holds its colour.
std::string CompareSaved(const pictures::Rgba& saved, const model::Image& want, const ColorFormat& fmt,
                         const std::vector<uint32_t>& palette) {
    if (!saved.ok) return "PIL could not read the saved screen";
    if (saved.w != want.w || saved.h != want.h) return "saved screen has another size";
    std::ostringstream why;
    int bad = 0;
    for (int y = 0; y < want.h; ++y)
        for (int x = 0; x < want.w; ++x) {
            const uint32_t v = want.Get(x, y);
            const uint32_t rgb = want.bpp == 1 ? palette[v] : pictures::SavedRgb(fmt, want.bpp * 8, v);
            const uint8_t* p = &saved.px[((size_t)y * saved.w + x) * 4];
            const uint32_t got = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
            if (got != rgb && ++bad <= 4)
                why << " (" << x << "," << y << ") saved " << std::hex << got << " model " << rgb << std::dec;
        }
    if (bad) why << " - " << bad << " pixels differ";
    return why.str();
}

}  // namespace

TEST_P(BlitPictures, LoadedPicturesDrawAsTheModelSaysInEveryBlend) {
    const Layout lay = GetParam();
    platform::SetDisplay555(lay.rgb555);
    Start(false, lay.bits, 640, 480, lay.bits);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    const ColorFormat fmt = *GetScreenColorFormat();
    const int bits = lay.bits;

    ASSERT_EQ(std::system(("/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/blit/make_pictures.py " + dir_).c_str()), 0);
    const std::vector<pictures::Rgba> pil = pictures::PilDecode({"sprite.png", "card.bmp"});
    ASSERT_TRUE(pil[0].ok && pil[1].ok);
    model::Image pics[3] = {pictures::ScreenPicture(pil[0], bits, fmt, true),
                            pictures::ScreenPicture(pil[1], bits, fmt, false), {}};
    // An 8-bit screen keeps no transparent colour: graphs are keyed by black,
    // palette index 0.
    const uint32_t key = bits == 8 ? 0 : fixture::ScreenValue(bits, fmt, 0xFF00FF);
    std::vector<uint32_t> palette(256);
    for (int i = 0; bits == 8 && i < 256; ++i) {
        int r = 0, g = 0, b = 0;
        ASSERT_EQ(GetPaletteEntry(i, &r, &g, &b), 0);
        palette[i] = (uint32_t)r << 16 | g << 8 | b;
    }

    // Both pictures in video and in system memory, keyed by magenta.
    ASSERT_EQ(ChangeTransparentColor(255, 0, 255), 0);
    int graphs[2][3];
    const int* piece = pictures::kPiece;
    for (int mem = 0; mem < 2; ++mem) {
        SetNewGraphVideoMemFlag(mem == 0 ? 1 : 0);
        graphs[mem][0] = LoadFileIntoGraph("sprite.png");
        graphs[mem][1] = LoadFileIntoGraph("card.bmp");
        graphs[mem][2] = DeriveGraph(piece[0], piece[1], piece[2], piece[3], graphs[mem][0]);
        for (int g : graphs[mem]) ASSERT_GT(g, 0);
    }
    // At 8 bits the pictures become palette indices by the loader's own
    // choice; the drawers only copy them, so the model takes them from the graph.
    if (bits == 8)
        for (int p = 0; p < 2; ++p) pics[p] = pictures::ReadPixels(graphs[0][p], pics[p].w, pics[p].h, 1);
    pics[2] = pictures::Crop(pics[0], piece[0], piece[1], piece[2], piece[3]);

    const model::Image back = pictures::Background(bits);
    const std::vector<Sheet> sheets = pictures::Sheets();
    const std::vector<Draw>& draws = pictures::SheetDraws();
    const size_t batch = 30;
    for (size_t first = 0; first < sheets.size(); first += batch) {
        std::vector<std::string> files;
        std::vector<model::Image> wants;
        std::vector<std::string> names;
        for (size_t n = first; n < std::min(sheets.size(), first + batch); ++n) {
            const Sheet& sh = sheets[n];
            SCOPED_TRACE(sh.Name());
            pictures::WriteScreen(back);
            pictures::Apply(sh);
            model::Image want = back;
            for (size_t d = 0; d < draws.size(); ++d) {
                const Draw& dr = draws[d];
                model::Settings ms = pictures::ModelSettings(sh, dr, bits, fmt, key);
                const int got = pictures::RunDraw(dr, graphs[sh.memory][dr.picture], sh.trans);
                const int expect = pictures::RunModel(ms, dr, want, pics[dr.picture], sh.inset);
                EXPECT_EQ(got, expect) << "draw " << d;
            }
            // Guards the table itself: a sheet that should draw changes much.
            const bool drawsNothing = bits != 8 && ((sh.mode == 1 && sh.param == 0) || sh.mode == 6 ||
                                                    (sh.mode == 8 && bits == 32));
            size_t changed = 0;
            for (size_t i = 0; i < want.px.size(); i += want.bpp) changed += std::memcmp(&want.px[i], &back.px[i], want.bpp) != 0;
            EXPECT_EQ(changed > 2000, !drawsNothing) << changed;
            ASSERT_EQ(ChangeDrawArea(0, 0, 640, 480), 0);
            const std::string file = "sheet" + std::to_string(n) + ".bmp";
            ASSERT_EQ(SaveDrawScreenToBmp(0, 0, 640, 480, file.c_str()), 0);
            files.push_back(file);
            wants.push_back(std::move(want));
            names.push_back(sh.Name());
        }
        const std::vector<pictures::Rgba> saved = pictures::PilDecode(files);
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(CompareSaved(saved[i], wants[i], fmt, palette), "") << lay.name << " " << names[i];
            std::remove(files[i].c_str());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlitPictures,
                         ::testing::Values(Layout{"32", 32, false}, Layout{"565", 16, false},
                                           Layout{"555", 16, true}, Layout{"8", 8, false}),
                         [](const ::testing::TestParamInfo<Layout>& i) { return std::string("Bits") + i.param.name; });
