// One play-screen frame (PlayScene::Draw and the present) on the software
// path, headless, 640 x 480 at 32 and 16 bits: at rest mid-round with four
// log lines; every card at rest, main-matched and flashing under the largest
// popup (T = 7); every card mid-turn under the same popup. Beside each, the
// same pictures drawn through SDL2's surface blits (SDL_BlitSurface,
// SDL_BlitScaled with colour key and alpha modulation) without the text,
// which SDL2 does not draw. The counter "of_budget" is the frame's time over
// the 16.7 ms budget of one frame at 60 Hz (goal: at most 0.05).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_resources.h"
#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "movra.h"

namespace {

// Benchmarks one play-screen frame two ways over the product of depths 32 and 16 with the three
// cases. BM_GameFrame restarts the library at the run's depth through StartGameScreen, poses the
// shared Play scene with SetUpCase and times Draw plus PresentScreen. BM_SdlGameFrame poses the
// same scene but only reads its card order and current card to lay out blits onto an off-screen
// surface built by SdlPictures. The environment is set in this static initializer, so it holds
// before any benchmark starts the library.
const bool kHeadless = [] {
    setenv("MOVRA_HOST", "headless", 1);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    return true;
}();

enum Case { kAtRest = 0, kAllFlashing = 1, kAllTurning = 2 };

// Forces full band, panel and brightness and puts every table cell on the table; a flip of 64
// holds each card mid-turn, and only the flashing case sets mainMatch, the others keeping the
// dealt value. The message lines are cleared first, so each call leaves exactly the four added
// lines.
void SetUpCase(PlayScene& s, int which) {
    s.Deal();
    s.band = 255;
    s.panelAlpha = 255;
    s.brightness = 255;
    s.currentTurn = 0;
    s.currentFaceUp = 1;
    for (int p = 0; p < kTableCells; ++p) {
        CardSlot& slot = s.slots[s.order[p]];
        slot.onTable = 1;
        slot.flip = which == kAllTurning ? 64 : 0;
        slot.mainMatch = which == kAllFlashing ? 1 : slot.mainMatch;
    }
    s.players[0].roundScoreShown = 12345;
    s.players[1].matchScoreShown = 999;
    s.popup = which == kAtRest ? 0 : 4;
    s.popupTimer = which == kAtRest ? 0 : 7;
    std::memset(s.messageLines, 0, sizeof s.messageLines);
    for (int i = 0; i < 4; ++i) s.AddMessage("次は「ひまわり」の「り」");
}

// The first call allows a double start and changes to the source directory for the relative
// resource paths; later calls shut the library down first, so each run starts it afresh at its own
// depth. Settings are applied before StartUpLibrary, and any failure aborts.
void StartGameScreen(int bits) {
    static bool started = false;
    if (!started) {
        SetDoubleStartAllowed(1);
        if (chdir(MOVRA_SOURCE_DIR) != 0) std::abort();
    } else {
        ShutDownLibrary();
    }
    Game = GameState();
    Game.drawingPath = 0;
    Game.windowed = 1;
    Game.colorDepth = bits;
    Game.ApplyStartSettings();
    if (StartUpLibrary() != 0) std::abort();
    started = true;
    // With no wait for the vertical blank, the present's time is the copy's and not the display's.
    SetPresentWaitVBlank(0);
    Game.Initialize();
    ChangeDrawScreen(-2);
}

// The iteration-invariant rate divides 1/60 by the time of one iteration, and the invert flips it
// to that time over 1/60 s: a 0.5 ms frame gives 0.0005 / 0.01667 = 0.03.
void SetBudgetCounter(benchmark::State& state) {
    state.counters["of_budget"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GameFrame(benchmark::State& state) {
    StartGameScreen(int(state.range(0)));
    int which = int(state.range(1));
    SetUpCase(Play, which);
    for (auto _ : state) {
        // The flash shows on the first nine draws of every 256.
        PlayScene::drawCounter = which == kAllFlashing ? 0 : 100;
        Play.Draw();
        PresentScreen();
    }
    SetBudgetCounter(state);
}
BENCHMARK(BM_GameFrame)->ArgsProduct({{32, 16}, {kAtRest, kAllFlashing, kAllTurning}})->Unit(benchmark::kMicrosecond);

// The pictures as SDL surfaces in the screen's format, magenta keyed.
struct SdlPictures {
    SDL_Surface* screen = nullptr;
    SDL_Surface *wall, *status, *card, *cardback, *light, *black, *cursol, *message, *font;
    // 16 bits uses RGB565 and otherwise RGB888; each bitmap is converted to the screen's format
    // once here, so the timed blits need no conversion. A missing file aborts.
    explicit SdlPictures(int bits) {
        uint32_t format = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        screen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, bits, format);
        auto load = [&](const char* name) {
            std::string path = std::string(MOVRA_SOURCE_DIR) + "/Resource/image/" + name + ".bmp";
            SDL_Surface* raw = SDL_LoadBMP(path.c_str());
            if (!raw) std::abort();
            SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, format, 0);
            SDL_FreeSurface(raw);
            SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, 255, 0, 255));
            return s;
        };
        wall = load("wall"), status = load("status"), card = load("card"), cardback = load("cardback");
        light = load("light"), black = load("black"), cursol = load("cursol"), message = load("message");
        font = load("font");
    }
    ~SdlPictures() {
        for (SDL_Surface* s : {screen, wall, status, card, cardback, light, black, cursol, message, font})
            SDL_FreeSurface(s);
    }
};

void Blit(SDL_Surface* from, int cell, int columns, int w, int h, SDL_Surface* to, int x, int y, int alpha,
          SDL_BlendMode mode = SDL_BLENDMODE_BLEND) {
    // The cell picks a tile of the sheet: cell 13 in 10 columns of 64 x 64 starts at (192, 64).
    SDL_Rect src{(cell % columns) * w, (cell / columns) * h, w, h}, dst{x, y, w, h};
    SDL_SetSurfaceAlphaMod(from, uint8_t(alpha));
    // At alpha 255 a surface with no alpha channel blends to the same pixels as a plain copy, so
    // blending is turned off; the colour key still applies and other modes are kept.
    SDL_SetSurfaceBlendMode(from, alpha == 255 && mode == SDL_BLENDMODE_BLEND ? SDL_BLENDMODE_NONE : mode);
    SDL_BlitSurface(from, &src, to, &dst);
}

void Stretch(SDL_Surface* from, int cell, int columns, int w, int h, SDL_Surface* to, int x1, int y1, int x2, int y2,
             int alpha) {
    SDL_Rect src{(cell % columns) * w, (cell / columns) * h, w, h}, dst{x1, y1, x2 - x1, y2 - y1};
    SDL_SetSurfaceAlphaMod(from, uint8_t(alpha));
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_BLEND);
    SDL_BlitScaled(from, &src, to, &dst);
}

void BM_SdlGameFrame(benchmark::State& state) {
    SdlPictures p(int(state.range(0)));
    int which = int(state.range(1));
    SetUpCase(Play, which);
    const PlayScene& s = Play;
    SDL_Surface* out = p.screen;
    for (auto _ : state) {
        SDL_FillRect(out, nullptr, 0);
        Blit(p.wall, 0, 1, 640, 480, out, 0, 0, 255);
        // 47 glyph blits along y 10, at x = 276 + (d * 7) % 300; d = 46 gives 298.
        for (int d = 0; d < 3 + 6 + 2 * 19; ++d) Blit(p.font, d % 10, 12, 10, 20, out, 276 + d * 7 % 300, 10, 255);
        Blit(p.status, 0, 3, 150, 200, out, 0, 30, 127), Blit(p.status, 0, 3, 150, 200, out, 490, 160, 127);
        Blit(p.status, 1, 3, 150, 200, out, 0, 30, 255), Blit(p.status, 2, 3, 150, 200, out, 490, 160, 255);
        for (int cell = 0; cell < kTableCells; ++cell) {
            // Five columns at a 67-pixel pitch: cell 7 lands at (286, 97).
            int x = 152 + 67 * (cell % 5), y = 30 + 67 * (cell / 5);
            int c = s.order[cell];
            if (which == kAllTurning)
                Stretch(p.card, c, 10, 64, 64, out, x + 16, y, x + 48, y + 64, 255);
            else
                Blit(p.card, c, 10, 64, 64, out, x, y, 255);
            if (which == kAllFlashing) Blit(p.light, 0, 9, 64, 64, out, x, y, 255, SDL_BLENDMODE_ADD);
        }
        Blit(p.black, 0, 1, 640, 90, out, 0, 372, 170);
        Blit(p.cursol, 0, 2, 64, 64, out, 152, 30, 255), Blit(p.cursol, 1, 2, 64, 64, out, 420, 298, 255);
        Blit(p.card, s.currentCard, 10, 64, 64, out, 53, 385, 255);
        if (which != kAtRest) {
            // With T = 7, D is 722, W = 2 * (722 * 640 / 512) = 1804 and H = 2 * (722 * 120 / 512)
            // = 338, so x1 = -582 and y1 = 31: the popup overflows the screen and SDL clips it.
            int D = 736 - 2 * 7, W = 2 * (D * 640 / 512), H = 2 * (D * 120 / 512);
            int x1 = (640 - W) / 2, y1 = (400 - H) / 2;
            Stretch(p.message, 3, 1, 640, 120, out, x1, y1, x1 + W, y1 + H, 249);
        }
        // Keeps the compiler from dropping the writes to the surface, which nothing else reads.
        benchmark::ClobberMemory();
    }
    SetBudgetCounter(state);
}
BENCHMARK(BM_SdlGameFrame)
    ->ArgsProduct({{32, 16}, {kAtRest, kAllFlashing, kAllTurning}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
