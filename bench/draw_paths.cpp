// The library's drawing paths side by side at 640 x 480 x 32, headless:
//   Software  the software path, as -draw2 starts it (no 3D, back buffer in
//             system memory);
//   Gl        the 3D path on GL, forced (MOVRA_SOFTWARE_GL=1) where GL is a
//             software rasteriser, LP_NUM_THREADS=2;
//   Default   what a program gets by default (as -draw1 starts it, the
//             variable unset): on a machine without a GPU the software path;
//   Sdl       SDL2's renderer on its opengl driver over the same GL, offscreen,
//             with batching, and SDL2's surface blit for the 1 x 1 floor.
// Each path runs in a process of its own (forked before any GL context is
// made), since the device is chosen once at start-up.
//
// Per call: one call per iteration at changing places; on the GL paths the
// frame is ended into memory (PresentScreen, SDL_RenderReadPixels) every
// `kCalls` calls inside the timing, so deferred GL work is counted. Frames:
// cleared, drawn and ended into memory. Times are wall times, medians of the
// repetitions. The table at the end prints each ratio with its goal.
// Run: taskset -c 0,1 ./bench_draw_paths --benchmark_repetitions=3
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/game_resources.h"
#include "game/game_scenes.h"
#include "game/game_state.h"
#include "game/play_scene.h"
#include "graphics/color_format.h"
#include "graphics/draw_state.h"
#include "movra.h"
#include "platform/d3d/d3d.h"

namespace {

// gPath chooses how the library starts (drawingPath) and whether per-call benchmarks end frames.
enum Path { kSoftware, kGl, kDefault, kSdl };
// The parent never changes it. Each forked child sets its own value before anything starts the
// library.
Path gPath = kSoftware;

constexpr int kFrameCalls = 1000;  // calls between two frame ends on the GL paths
// The counts per frame for MixedFrame and SdlFrameMixed, so both draw the same shapes.
constexpr int kSide = 64, kSprites = 200, kDots = 1000, kLines = 1000, kBoxes = 100;

// 40 characters, mixed widths.
const char kText[] = "ヌマロキペ！Score1234ことばをつなげよう。Turn 12 OK";

// 4096 places with a fixed seed, read as i & 4095 so the index wraps. x stays below 560 and y
// below 400, so a 64-pixel sprite at the farthest place ends at 559 + 64 = 623 and 399 + 64 = 463,
// inside the screen. x2 and y2 may be any pixel.
struct Places {
    std::vector<int> x, y, x2, y2;
    Places() {
        std::mt19937 rng(7);
        for (int i = 0; i < 4096; ++i) {
            x.push_back(int(rng() % 560));
            y.push_back(int(rng() % 400));
            x2.push_back(int(rng() % 640));
            y2.push_back(int(rng() % 480));
        }
    }
};
// Shared by the library's cases and SDL's, so both draw at the same places.
const Places& At() {
    static Places p;
    return p;
}

// Opaque ARGB pixels in 8 x 8 cells. Every cell whose column and row sum to a multiple of 3 is set
// to the key 0xFF00FF. For side 64 each channel stays within a byte: x * 4 is at most 252 and (x +
// y) * 2 at most 252. The side > 1 test keeps the single pixel of the 1 x 1 dot from being keyed,
// since its cell (0, 0) would otherwise be keyed and the dot would draw nothing.
std::vector<uint32_t> KeyedSprite(int side) {
    std::vector<uint32_t> px(size_t(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t rgb = uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | uint32_t((x + y) * 2);
            if ((x / 8 + y / 8) % 3 == 0 && side > 1) rgb = 0xFF00FF;
            px[size_t(y * side + x)] = 0xFF000000u | rgb;
        }
    return px;
}

// ---- the library, started once per process as the game starts it ----

struct Library {
    int sprite = -1, dot = -1, colour = 0;
    // The 1000 records used by the point-array cases, placed at the first 1000 of x2 and y2.
    std::vector<PointRecord> points;
    Library() {
        // The last argument is 1, so these values replace whatever the environment held.
        setenv("MOVRA_HOST", "headless", 1);
        setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
        SetDoubleStartAllowed(1);
        // Start-up runs from the source tree. The child aborts when it cannot get there, rather
        // than timing anything.
        if (chdir(MOVRA_SOURCE_DIR) != 0) std::abort();
        // A fresh game state. drawingPath is 0 only for the software path: Gl and Default both ask
        // for 1, and they differ only in MOVRA_SOFTWARE_GL, which RunPath sets before this runs.
        // ApplyStartSettings comes before StartUpLibrary and Game.Initialize after it.
        Game = GameState();
        Game.drawingPath = gPath == kSoftware ? 0 : 1;
        Game.windowed = 0;
        Game.colorDepth = 32;
        Game.ApplyStartSettings();
        if (StartUpLibrary() != 0) std::abort();
        SetPresentWaitVBlank(0);
        Game.Initialize();
        ChangeDrawScreen(-2);
        // Describes the pixels as 32-bit red, green and blue masks with an alpha mask of 0, so the
        // top byte is not read as alpha. px is local to the lambda and lives until
        // BuildGraphFromGraphImage returns.
        auto make = [](int side) {
            std::vector<uint32_t> px = KeyedSprite(side);
            GraphImage image{};
            ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
            image.width = image.height = side;
            image.pitch = side * 4;
            image.pixels = px.data();
            return BuildGraphFromGraphImage(&image, 1);
        };
        sprite = make(kSide);
        dot = make(1);
        colour = RgbToScreenColor(200, 120, 40);
        const Places& p = At();
        for (int i = 0; i < 1000; ++i) points.push_back(PointRecord{p.x2[size_t(i)], p.y2[size_t(i)], colour, 255});
        // Every kind of draw once, so that shaders and caches are made
        // before anything is timed.
        for (int frame = 0; frame < 2; ++frame) {
            // The trans argument 1 applies the graph's colour key, as in every timed DrawGraph
            // below.
            DrawGraph(0, 0, sprite, 1), DrawGraph(0, 0, dot, 1), DrawPixel(0, 0, colour);
            DrawPixelArray(points.data(), 10), DrawLine(0, 0, 10, 10, colour);
            DrawBoxShape(0, 0, 10, 10, colour, 1), DrawBoxShape(0, 0, 10, 10, colour, 0);
            DrawCircle(20, 20, 10, colour, 1), DrawStringAt(0, 0, kText, colour, 0);
            PresentScreen();
        }
    }
};
// The library is started by the first case that runs in each child.
Library& Lib() {
    static Library lib;
    return lib;
}

// Ends the frame every kFrameCalls calls where drawing is deferred.
void EndFrameEvery(int i, int calls) {
    // With calls = 1000, i = 999 ends the first frame. The software path never presents here, so
    // its per-call times carry no frame end.
    if (gPath != kSoftware && (i + 1) % calls == 0) PresentScreen();
}

// draw receives the library and the wrapped index into Places.
template <typename Draw>
void PerCall(benchmark::State& state, int calls, Draw draw) {
    Library& lib = Lib();
    // Only Gl demands a device. Default times whatever path start-up chose.
    if (gPath == kGl && !IsDirect3DUsable()) {
        state.SkipWithError("no 3D device");
        return;
    }
    // Taken after Lib(), so warm-up draws are not counted. For example, 2000 GL draws over 1000
    // iterations give gl_draws 2.0.
    const platform::SurfaceGlCounts before = platform::GlTransferCounts();
    int i = 0;
    for (auto _ : state) {
        draw(lib, i & 4095);
        EndFrameEvery(i++, calls);
    }
    state.SetItemsProcessed(state.iterations());
    // GL draws and uploads per call (0 on the software path).
    const platform::SurfaceGlCounts after = platform::GlTransferCounts();
    state.counters["gl_draws"] = double(after.draws - before.draws) / double(state.iterations());
    state.counters["uploads"] = double(after.uploads - before.uploads) / double(state.iterations());
}

void Pixel(benchmark::State& s) {
    PerCall(s, kFrameCalls, [](Library& l, int i) { DrawPixel(At().x2[size_t(i)], At().y2[size_t(i)], l.colour); });
}
void PixelArray1(benchmark::State& s) {
    // i % 1000 keeps the index within the 1000 records in points.
    PerCall(s, kFrameCalls, [](Library& l, int i) { DrawPixelArray(&l.points[size_t(i % 1000)], 1); });
}
void PixelArray1000(benchmark::State& s) {
    // Each call draws 1000 points, so the frame is ended every 10 calls, 10000 points a frame.
    PerCall(s, 10, [](Library& l, int) { DrawPixelArray(l.points.data(), 1000); });
}
void Line10(benchmark::State& s) {
    PerCall(s, kFrameCalls, [](Library& l, int i) {
        // An 8 x 6 segment, about 10 pixels long.
        DrawLine(At().x[size_t(i)], At().y[size_t(i)], At().x[size_t(i)] + 8, At().y[size_t(i)] + 6, l.colour);
    });
}
void BoxFill10(benchmark::State& s) {
    PerCall(s, kFrameCalls, [](Library& l, int i) {
        // The last argument 1 fills the box and 0 outlines it, matching the FillRect10 and
        // DrawRect10 pairs on SDL's side.
        DrawBoxShape(At().x[size_t(i)], At().y[size_t(i)], At().x[size_t(i)] + 10, At().y[size_t(i)] + 10, l.colour, 1);
    });
}
void BoxOutline10(benchmark::State& s) {
    PerCall(s, kFrameCalls, [](Library& l, int i) {
        DrawBoxShape(At().x[size_t(i)], At().y[size_t(i)], At().x[size_t(i)] + 10, At().y[size_t(i)] + 10, l.colour, 0);
    });
}
void Circle10(benchmark::State& s) {
    PerCall(s, kFrameCalls,
            [](Library& l, int i) { DrawCircle(At().x[size_t(i)] + 10, At().y[size_t(i)] + 10, 10, l.colour, 1); });
}
void Graph1x1(benchmark::State& s) {
    PerCall(s, kFrameCalls, [](Library& l, int i) { DrawGraph(At().x2[size_t(i)], At().y2[size_t(i)], l.dot, 1); });
}
void Graph64(benchmark::State& s) {
    PerCall(s, kFrameCalls, [](Library& l, int i) { DrawGraph(At().x[size_t(i)], At().y[size_t(i)], l.sprite, 1); });
}
void String40(benchmark::State& s) {
    // Frames end every 100 calls, since each call draws 40 characters. x / 4 puts the text's start
    // between 0 and 139.
    PerCall(s, 100,
            [](Library& l, int i) { DrawStringAt(At().x[size_t(i)] / 4, At().y[size_t(i)], kText, l.colour, 0); });
}

// ---- frames ----

void MixedFrame() {
    Library& lib = Lib();
    const Places& p = At();
    ClearDrawTargets();
    for (int i = 0; i < kSprites; ++i) DrawGraph(p.x[size_t(i)], p.y[size_t(i)], lib.sprite, 1);
    for (int i = 0; i < kDots; ++i) DrawPixel(p.x2[size_t(i)], p.y2[size_t(i)], lib.colour);
    for (int i = 0; i < kLines; ++i)
        DrawLine(p.x[size_t(i)], p.y[size_t(i)], p.x[size_t(i)] + 8, p.y[size_t(i)] + 6, lib.colour);
    for (int i = 0; i < kBoxes; ++i)
        DrawBoxShape(p.x[size_t(i)], p.y[size_t(i)], p.x[size_t(i)] + 10, p.y[size_t(i)] + 10, lib.colour, i & 1);
    PresentScreen();
}

void PixelsLinesFrame() {
    Library& lib = Lib();
    const Places& p = At();
    ClearDrawTargets();
    for (int i = 0; i < kDots; ++i) DrawPixel(p.x2[size_t(i)], p.y2[size_t(i)], lib.colour);
    // Chained lines from place i to place i + 1. i + 1 reaches 1000 at most, well inside the 4096
    // places.
    for (int i = 0; i < kLines; ++i)
        DrawLine(p.x2[size_t(i)], p.y2[size_t(i)], p.x2[size_t(i + 1)], p.y2[size_t(i + 1)], lib.colour);
    PresentScreen();
}

enum GameCase { kAtRest, kTurning };
// Deals, then sets the scene to fixed values so every timed frame draws the same picture. kTurning
// gives every table cell the same flip value; on SDL's side those cards are drawn half width.
void SetUpPlay(GameCase which) {
    PlayScene& s = Play;
    s.Deal();
    s.band = 255;
    s.panelAlpha = 255;
    s.brightness = 255;
    s.currentTurn = 0;
    s.currentFaceUp = 1;
    for (int c = 0; c < kTableCells; ++c) {
        CardSlot& slot = s.slots[s.order[c]];
        slot.onTable = 1;
        slot.flip = which == kTurning ? 64 : 0;
    }
    s.players[0].roundScoreShown = 12345;
    s.players[1].matchScoreShown = 999;
    s.popup = 0;
    s.popupTimer = 0;
    // The message lines are cleared before the four messages are added.
    std::memset(s.messageLines, 0, sizeof s.messageLines);
    for (int i = 0; i < 4; ++i) s.AddMessage("次は「ひまわり」の「り」");
    PlayScene::drawCounter = 100;
}

// Unlike PerCall, each frame ends itself, so no frame-end cadence is needed. downloads is counted
// as well, since a frame may read pixels back.
template <typename Frame>
void Frames(benchmark::State& state, Frame frame) {
    Lib();
    if (gPath == kGl && !IsDirect3DUsable()) {
        state.SkipWithError("no 3D device");
        return;
    }
    const platform::SurfaceGlCounts before = platform::GlTransferCounts();
    for (auto _ : state) frame();
    // GL transfers and draws per frame (0 on the software path).
    const platform::SurfaceGlCounts after = platform::GlTransferCounts();
    const double frames = double(state.iterations());
    state.counters["gl_draws"] = double(after.draws - before.draws) / frames;
    state.counters["uploads"] = double(after.uploads - before.uploads) / frames;
    state.counters["downloads"] = double(after.downloads - before.downloads) / frames;
}

void FrameMixed(benchmark::State& s) { Frames(s, MixedFrame); }
void FramePixelsLines(benchmark::State& s) { Frames(s, PixelsLinesFrame); }
void FrameGameAtRest(benchmark::State& s) {
    // Lib() comes first so the library and the game are started before the scene is dealt.
    Lib();
    SetUpPlay(kAtRest);
    Play.Draw(), PresentScreen();  // the pictures' first use
    Frames(s, [] { Play.Draw(), PresentScreen(); });
}
void FrameGameTurning(benchmark::State& s) {
    Lib();
    SetUpPlay(kTurning);
    Play.Draw(), PresentScreen();
    Frames(s, [] { Play.Draw(), PresentScreen(); });
}

// ---- SDL2 ----

struct SdlRenderer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture *sprite = nullptr, *dot = nullptr;
    // These are only set once a renderer exists.
    SDL_Texture *wall, *status, *card, *light, *black, *cursol, *font;
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(640 * 480));
    std::vector<SDL_Point> points;
    SdlRenderer() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) return;
        // SDL's renderer has no colour key: the key becomes alpha 0.
        auto texture = [&](int side) {
            std::vector<uint32_t> px = KeyedSprite(side);
            for (auto& v : px) v = (v & 0xFFFFFF) == 0xFF00FF ? 0 : v;
            SDL_Texture* t =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
            SDL_UpdateTexture(t, nullptr, px.data(), side * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            return t;
        };
        sprite = texture(kSide);
        dot = texture(1);
        // Loads a BMP from the resource folder and keys magenta, mapped into the surface's own
        // format. SDL_CreateTextureFromSurface turns the key into transparency. A missing file
        // aborts the child.
        auto load = [&](const char* name) {
            std::string path = std::string(MOVRA_SOURCE_DIR) + "/Resource/image/" + name + ".bmp";
            SDL_Surface* raw = SDL_LoadBMP(path.c_str());
            if (!raw) std::abort();
            SDL_SetColorKey(raw, SDL_TRUE, SDL_MapRGB(raw->format, 255, 0, 255));
            SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, raw);
            SDL_FreeSurface(raw);
            return t;
        };
        wall = load("wall"), status = load("status"), card = load("card"), light = load("light");
        black = load("black"), cursol = load("cursol"), font = load("font");
        const Places& p = At();
        // The same places as the library's points, so Points1000 draws the same pixels as
        // PixelArray1000.
        for (int i = 0; i < 1000; ++i) points.push_back(SDL_Point{p.x2[size_t(i)], p.y2[size_t(i)]});
        // Every kind of draw once before anything is timed.
        SDL_Rect box{0, 0, 10, 10};
        for (int frame = 0; frame < 2; ++frame) {
            SDL_RenderCopy(renderer, sprite, nullptr, &box), SDL_RenderDrawPoint(renderer, 0, 0);
            SDL_RenderDrawPoints(renderer, points.data(), 10), SDL_RenderDrawLine(renderer, 0, 0, 10, 10);
            SDL_RenderFillRect(renderer, &box), SDL_RenderDrawRect(renderer, &box);
            EndFrame();
        }
    }
    // Reads back the whole 640 x 480 frame, 640 * 4 bytes a row. This flushes SDL's batch, so the
    // work is timed.
    void EndFrame() { SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.data(), 640 * 4); }
};
SdlRenderer& Sdl() {
    static SdlRenderer sdl;
    return sdl;
}

// The draw colour is set once for the whole run. ++i % calls ends a frame on the same calls as
// EndFrameEvery: with calls = 1000, at the 1000th call.
template <typename Draw>
void SdlPerCall(benchmark::State& state, int calls, Draw draw) {
    SdlRenderer& sdl = Sdl();
    if (!sdl.renderer) {
        state.SkipWithError("no SDL2 opengl renderer");
        return;
    }
    SDL_SetRenderDrawColor(sdl.renderer, 200, 120, 40, 255);
    int i = 0;
    for (auto _ : state) {
        draw(sdl, i & 4095);
        if (++i % calls == 0) sdl.EndFrame();
    }
    state.SetItemsProcessed(state.iterations());
}

void SdlPoint(benchmark::State& s) {
    SdlPerCall(s, kFrameCalls,
               [](SdlRenderer& r, int i) { SDL_RenderDrawPoint(r.renderer, At().x2[size_t(i)], At().y2[size_t(i)]); });
}
void SdlPoints1000(benchmark::State& s) {
    SdlPerCall(s, 10, [](SdlRenderer& r, int) { SDL_RenderDrawPoints(r.renderer, r.points.data(), 1000); });
}
void SdlLine10(benchmark::State& s) {
    SdlPerCall(s, kFrameCalls, [](SdlRenderer& r, int i) {
        SDL_RenderDrawLine(r.renderer, At().x[size_t(i)], At().y[size_t(i)], At().x[size_t(i)] + 8,
                           At().y[size_t(i)] + 6);
    });
}
void SdlFillRect10(benchmark::State& s) {
    SdlPerCall(s, kFrameCalls, [](SdlRenderer& r, int i) {
        SDL_Rect box{At().x[size_t(i)], At().y[size_t(i)], 10, 10};
        SDL_RenderFillRect(r.renderer, &box);
    });
}
void SdlDrawRect10(benchmark::State& s) {
    SdlPerCall(s, kFrameCalls, [](SdlRenderer& r, int i) {
        SDL_Rect box{At().x[size_t(i)], At().y[size_t(i)], 10, 10};
        SDL_RenderDrawRect(r.renderer, &box);
    });
}
void SdlCopy1x1(benchmark::State& s) {
    SdlPerCall(s, kFrameCalls, [](SdlRenderer& r, int i) {
        SDL_Rect to{At().x2[size_t(i)], At().y2[size_t(i)], 1, 1};
        SDL_RenderCopy(r.renderer, r.dot, nullptr, &to);
    });
}
void SdlCopy64(benchmark::State& s) {
    SdlPerCall(s, kFrameCalls, [](SdlRenderer& r, int i) {
        SDL_Rect to{At().x[size_t(i)], At().y[size_t(i)], kSide, kSide};
        SDL_RenderCopy(r.renderer, r.sprite, nullptr, &to);
    });
}

// Mirrors MixedFrame: the same counts and places, with odd boxes filled and even ones outlined.
void SdlFrameMixed(benchmark::State& state) {
    SdlRenderer& r = Sdl();
    const Places& p = At();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r.renderer, 0, 0, 0, 255);
        SDL_RenderClear(r.renderer);
        SDL_SetRenderDrawColor(r.renderer, 200, 120, 40, 255);
        for (int i = 0; i < kSprites; ++i) {
            SDL_Rect to{p.x[size_t(i)], p.y[size_t(i)], kSide, kSide};
            SDL_RenderCopy(r.renderer, r.sprite, nullptr, &to);
        }
        for (int i = 0; i < kDots; ++i) SDL_RenderDrawPoint(r.renderer, p.x2[size_t(i)], p.y2[size_t(i)]);
        for (int i = 0; i < kLines; ++i)
            SDL_RenderDrawLine(r.renderer, p.x[size_t(i)], p.y[size_t(i)], p.x[size_t(i)] + 8, p.y[size_t(i)] + 6);
        for (int i = 0; i < kBoxes; ++i) {
            SDL_Rect box{p.x[size_t(i)], p.y[size_t(i)], 10, 10};
            if (i & 1)
                SDL_RenderFillRect(r.renderer, &box);
            else
                SDL_RenderDrawRect(r.renderer, &box);
        }
        r.EndFrame();
    }
}

// The same chained segments as PixelsLinesFrame.
void SdlFramePixelsLines(benchmark::State& state) {
    SdlRenderer& r = Sdl();
    const Places& p = At();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r.renderer, 0, 0, 0, 255);
        SDL_RenderClear(r.renderer);
        SDL_SetRenderDrawColor(r.renderer, 200, 120, 40, 255);
        for (int i = 0; i < kDots; ++i) SDL_RenderDrawPoint(r.renderer, p.x2[size_t(i)], p.y2[size_t(i)]);
        for (int i = 0; i < kLines; ++i)
            SDL_RenderDrawLine(r.renderer, p.x2[size_t(i)], p.y2[size_t(i)], p.x2[size_t(i + 1)], p.y2[size_t(i + 1)]);
        r.EndFrame();
    }
}

// The play screen's pictures through the renderer (as bench_game_frame draws
// them with surface blits), without the text.
void SdlGameFrame(benchmark::State& state, GameCase which) {
    // SetUpPlay only fixes the card order and the current card that this draw reads. No text is
    // drawn.
    SdlRenderer& r = Sdl();
    SetUpPlay(which);
    const PlayScene& s = Play;
    auto blit = [&](SDL_Texture* t, int cell, int columns, int w, int h, int x, int y, int alpha,
                    SDL_BlendMode mode = SDL_BLENDMODE_BLEND) {
        // Picks a cell from a sheet laid out in rows of columns cells. Font cell 7 with 12 columns
        // of 10 x 20 reads {70, 0, 10, 20}; card cell 23 with 10 columns of 64 x 64 reads {192,
        // 128, 64, 64}. The alpha and blend mode stay on the texture, so they are set on every
        // draw: status is drawn at 127 and then at 255.
        SDL_Rect src{(cell % columns) * w, (cell / columns) * h, w, h}, dst{x, y, w, h};
        SDL_SetTextureAlphaMod(t, uint8_t(alpha));
        SDL_SetTextureBlendMode(t, mode);
        SDL_RenderCopy(r.renderer, t, &src, &dst);
    };
    auto stretch = [&](SDL_Texture* t, int cell, int columns, int w, int h, int x1, int y1, int x2, int y2) {
        // The target width is x2 - x1, so a turning card is drawn 32 pixels wide at x + 16.
        SDL_Rect src{(cell % columns) * w, (cell / columns) * h, w, h}, dst{x1, y1, x2 - x1, y2 - y1};
        SDL_SetTextureAlphaMod(t, 255);
        SDL_RenderCopy(r.renderer, t, &src, &dst);
    };
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r.renderer, 0, 0, 0, 255);
        SDL_RenderClear(r.renderer);
        blit(r.wall, 0, 1, 640, 480, 0, 0, 255);
        // 47 digits, at x = 276 + (d * 7) % 300. d = 46 gives 322 % 300 = 22, which is x = 298.
        for (int d = 0; d < 3 + 6 + 2 * 19; ++d) blit(r.font, d % 10, 12, 10, 20, 276 + d * 7 % 300, 10, 255);
        blit(r.status, 0, 3, 150, 200, 0, 30, 127), blit(r.status, 0, 3, 150, 200, 490, 160, 127);
        blit(r.status, 1, 3, 150, 200, 0, 30, 255), blit(r.status, 2, 3, 150, 200, 490, 160, 255);
        for (int cell = 0; cell < kTableCells; ++cell) {
            // A grid 5 cells wide with a 67-pixel pitch from (152, 30). Cell 7 is at (286, 97).
            int x = 152 + 67 * (cell % 5), y = 30 + 67 * (cell / 5);
            int c = s.order[cell];
            if (which == kTurning)
                stretch(r.card, c, 10, 64, 64, x + 16, y, x + 48, y + 64);
            else
                blit(r.card, c, 10, 64, 64, x, y, 255);
        }
        blit(r.black, 0, 1, 640, 90, 0, 372, 170);
        blit(r.cursol, 0, 2, 64, 64, 152, 30, 255), blit(r.cursol, 1, 2, 64, 64, 420, 298, 255);
        blit(r.card, s.currentCard, 10, 64, 64, 53, 385, 255);
        r.EndFrame();
    }
}
void SdlFrameGameAtRest(benchmark::State& s) { SdlGameFrame(s, kAtRest); }
void SdlFrameGameTurning(benchmark::State& s) { SdlGameFrame(s, kTurning); }

// The software path's floor: SDL2's surface blit of a 1 x 1 surface.
void SurfaceBlit1x1(benchmark::State& state) {
    // Both surfaces are made outside the timing and freed after it.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface* pixel = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_XRGB8888);
    int i = 0;
    for (auto _ : state) {
        SDL_Rect to{At().x2[size_t(i & 4095)], At().y2[size_t(i & 4095)], 1, 1};
        benchmark::DoNotOptimize(SDL_BlitSurface(pixel, nullptr, target, &to));
        ++i;
    }
    SDL_FreeSurface(pixel);
    SDL_FreeSurface(target);
}

// ---- registration: the library's cases under each library path ----

struct Case {
    const char* name;
    void (*run)(benchmark::State&);
    // Chooses milliseconds for frames and microseconds for single calls.
    bool frame;
};
const Case kLibraryCases[] = {
    {"Pixel", Pixel, false},
    {"PixelArray1", PixelArray1, false},
    {"PixelArray1000", PixelArray1000, false},
    {"Line10", Line10, false},
    {"BoxFill10", BoxFill10, false},
    {"BoxOutline10", BoxOutline10, false},
    {"Circle10", Circle10, false},
    {"Graph1x1", Graph1x1, false},
    {"Graph64", Graph64, false},
    {"String40", String40, false},
    {"FrameMixed", FrameMixed, true},
    {"FramePixelsLines", FramePixelsLines, true},
    {"FrameGameAtRest", FrameGameAtRest, true},
    {"FrameGameTurning", FrameGameTurning, true},
};
const Case kSdlCases[] = {
    {"Point", SdlPoint, false},
    {"Points1000", SdlPoints1000, false},
    {"Line10", SdlLine10, false},
    {"FillRect10", SdlFillRect10, false},
    {"DrawRect10", SdlDrawRect10, false},
    {"Copy1x1", SdlCopy1x1, false},
    {"Copy64", SdlCopy64, false},
    {"FrameMixed", SdlFrameMixed, true},
    {"FramePixelsLines", SdlFramePixelsLines, true},
    {"FrameGameAtRest", SdlFrameGameAtRest, true},
    {"FrameGameTurning", SdlFrameGameTurning, true},
};

// Every case is registered in the parent before any fork, and each child keeps its own prefix
// through the filter in RunPath. Software and Gl get every library case, Default only the frames,
// and Sdl the SDL cases. UseRealTime adds "/real_time" to run names, which PipeReporter strips.
void Register() {
    auto add = [](const std::string& path, const Case& c) {
        benchmark::RegisterBenchmark((path + "/" + c.name).c_str(), c.run)
            ->UseRealTime()
            ->Unit(c.frame ? benchmark::kMillisecond : benchmark::kMicrosecond);
    };
    for (const char* path : {"Software", "Gl"})
        for (const Case& c : kLibraryCases) add(path, c);
    for (const Case& c : kLibraryCases)
        if (c.frame) add("Default", c);
    for (const Case& c : kSdlCases) add("Sdl", c);
    benchmark::RegisterBenchmark("Software/SurfaceBlit1x1", SurfaceBlit1x1)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

// Keeps each run's wall time per iteration (the median aggregate when there
// is one) and writes them to a pipe for the parent.
class PipeReporter : public benchmark::ConsoleReporter {
public:
    explicit PipeReporter(int fd) : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular), fd_(fd) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.run_name.str();
            const size_t suffix = name.find("/real_time");
            if (suffix != std::string::npos) name.erase(suffix);
            // The adjusted time is in the run's unit. Dividing by the unit's multiplier gives
            // seconds, and multiplying by 1e9 gives nanoseconds: 2.5 ms becomes 2.5 / 1e3 * 1e9 =
            // 2.5e6 ns.
            const double ns = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            // A median aggregate is kept when there is one. Plain samples are kept for runs that
            // have none.
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") median_[name] = ns;
            } else {
                samples_[name].push_back(ns);
            }
        }
    }
    // Writes only after every run, so it must be destroyed before the child exits. For runs
    // without a median aggregate, the middle sample is used: the only one when there is one, and
    // index 2 of 4 when the count is even.
    ~PipeReporter() override {
        for (auto& [name, v] : samples_) {
            if (median_.count(name)) continue;
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            median_[name] = v[v.size() / 2];
        }
        // One "name ns" line per case. Names carry no spaces, since the parent reads them with
        // %255s.
        for (const auto& [name, ns] : median_) dprintf(fd_, "%s %.6f\n", name.c_str(), ns);
    }

private:
    int fd_;
    std::map<std::string, double> median_;
    std::map<std::string, std::vector<double>> samples_;
};

// Runs one path's cases in a child process; returns name -> ns per iteration.
std::map<std::string, double> RunPath(Path path, const char* prefix) {
    std::map<std::string, double> out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    // Flushed before forking, so text still buffered is not printed twice, once by each process.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Set in the child before any case runs, since the device is chosen once at start-up.
        gPath = path;
        setenv("LP_NUM_THREADS", "2", 0);
        if (path == kGl) setenv("MOVRA_SOFTWARE_GL", "1", 1);
        if (path == kDefault) unsetenv("MOVRA_SOFTWARE_GL");
        {
            PipeReporter reporter(fds[1]);
            // MOVRA_BENCH_CASES (a regular expression) picks cases by name.
            const char* cases = std::getenv("MOVRA_BENCH_CASES");
            // With prefix Gl and cases "Line10|Pixel", the filter is ^Gl/(Line10|Pixel)(/|$). The
            // trailing group keeps Pixel from matching PixelArray1 but lets it match
            // Pixel/real_time.
            benchmark::RunSpecifiedBenchmarks(&reporter,
                                              std::string("^") + prefix + "/(" + (cases ? cases : ".*") + ")(/|$)");
        }
        std::fflush(stdout);
        // _exit skips the static destructors and atexit handlers inherited from the parent, and it
        // does not flush stdout, which is why stdout is flushed just before.
        _exit(0);
    }
    // The parent closes its copy of the write end so that reading ends when the child exits.
    // Otherwise fscanf would wait forever.
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    char name[256];
    double ns = 0;
    while (in && std::fscanf(in, "%255s %lf", name, &ns) == 2) out[name] = ns;
    if (in) std::fclose(in);
    int status = 0;
    // Reaps the child. Its status is not read: a child that died only leaves its cases out, and
    // they print as not measured.
    waitpid(child, &status, 0);
    return out;
}

void PrintRatios(const std::map<std::string, double>& t) {
    // Returns -1 for a case with no time, which line treats as not measured.
    auto get = [&](const std::string& n) {
        auto it = t.find(n);
        return it == t.end() ? -1.0 : it->second;
    };
    auto line = [&](const std::string& what, const std::string& a, const std::string& b, double goal) {
        double x = get(a), y = get(b);
        if (x <= 0 || y <= 0) {
            std::printf("%-52s (not measured)\n", what.c_str());
            return;
        }
        // A goal of 0 prints the ratio alone. Otherwise lower is better: GL Line10 at 3.0 us
        // against SDL2 at 2.5 us is 1.20, which meets 1.5.
        if (goal > 0)
            std::printf("%-52s %8.2f  goal <= %.2f  %s\n", what.c_str(), x / y, goal, x / y <= goal ? "met" : "MISSED");
        else
            std::printf("%-52s %8.2f  (no goal)\n", what.c_str(), x / y);
    };
    std::printf("\nRatios (wall time per call or per frame):\n");
    for (const char* f : {"FrameMixed", "FramePixelsLines", "FrameGameAtRest", "FrameGameTurning"})
        line(std::string("default / -draw2, ") + f, std::string("Default/") + f, std::string("Software/") + f, 1.05);
    const char* pairs[][2] = {{"Pixel", "Point"},          {"PixelArray1000", "Points1000"}, {"Line10", "Line10"},
                              {"BoxFill10", "FillRect10"}, {"BoxOutline10", "DrawRect10"},   {"Graph1x1", "Copy1x1"},
                              {"Graph64", "Copy64"}};
    for (auto& p : pairs)
        line(std::string("GL ") + p[0] + " / SDL2 renderer " + p[1], std::string("Gl/") + p[0],
             std::string("Sdl/") + p[1], 1.5);
    line("GL String40 / SDL2 renderer Copy64", "Gl/String40", "Sdl/Copy64", 0);
    for (const char* f : {"FrameMixed", "FramePixelsLines", "FrameGameAtRest", "FrameGameTurning"})
        line(std::string("GL / SDL2 renderer, ") + f, std::string("Gl/") + f, std::string("Sdl/") + f, 1.0);
    // The software 1 x 1 graph draw may take up to four times SDL2's surface blit.
    line("software Graph1x1 / SDL_BlitSurface 1x1", "Software/Graph1x1", "Software/SurfaceBlit1x1", 4.0);
    for (const char* c : {"Pixel", "PixelArray1", "Line10", "BoxFill10", "Circle10", "Graph1x1", "String40"})
        line(std::string("GL / software, ") + c, std::string("Gl/") + c, std::string("Software/") + c, 0);
}

}  // namespace

int main(int argc, char** argv) {
    // Flags are parsed once in the parent. Each child inherits the parsed settings, such as the
    // number of repetitions, through fork.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Register();
    std::map<std::string, double> all;
    const std::pair<Path, const char*> paths[] = {
        {kSoftware, "Software"}, {kGl, "Gl"}, {kDefault, "Default"}, {kSdl, "Sdl"}};
    // MOVRA_BENCH_PATHS (a list of names) picks paths.
    const char* only = std::getenv("MOVRA_BENCH_PATHS");
    for (const auto& [path, name] : paths) {
        // A substring test, so MOVRA_BENCH_PATHS=Software,Gl runs those two paths.
        if (only && !std::strstr(only, name)) continue;
        std::map<std::string, double> t = RunPath(path, name);
        // Names carry their path prefix, so results from different children never collide in the
        // map.
        all.insert(t.begin(), t.end());
    }
    PrintRatios(all);
    benchmark::Shutdown();
    return 0;
}
