// 1000 filled boxes and 1000 one-pixel lines of one colour a frame at 640 x
// 480 x 32 on the GL device, against SDL2's renderer on its opengl driver
// with batching (SDL_RenderFillRects, SDL_RenderDrawLine on the same
// segments), each
// frame presented into memory (SDL2 reads its pixels back); and a line of 40
// cached characters drawn from a texture cache and from a DIB cache.
// Run: LP_NUM_THREADS=2 ./bench_d3d_primitives
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/run_times.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_state.h"
#include "movra.h"
#include "platform/d3d/d3d.h"

namespace {

// Used both as the number of boxes and the number of lines, so one frame of either contender draws
// 2 * kShapes shapes, the figure given to SetItemsProcessed.
constexpr int kShapes = 1000;

// Seeded with a fixed value, so both contenders draw the same boxes and segments on every run. A
// box's corner is at most (599, 439) and its sides are at most 40, so the farthest edge is 599 +
// 40 = 639 and 439 + 40 = 479, inside 640 x 480. Line ends may be anywhere on the screen.
struct Shapes {
    std::vector<SDL_Rect> boxes;
    std::vector<SDL_Point> from, to;
    Shapes() {
        std::mt19937 rng(4);
        for (int i = 0; i < kShapes; ++i) {
            const int x = int(rng() % 600), y = int(rng() % 440);
            boxes.push_back(SDL_Rect{x, y, 1 + int(rng() % 40), 1 + int(rng() % 40)});
            from.push_back(SDL_Point{int(rng() % 640), int(rng() % 480)});
            to.push_back(SDL_Point{int(rng() % 640), int(rng() % 480)});
        }
    }
};
// Built on the first call and shared by both benchmarks from then on.
const Shapes& Data() {
    static Shapes s;
    return s;
}

// 40 characters: "ヌマロキペ！Score1234ことばをつなげよう。Turn 12 OK"
const char kLine[] = "ヌマロキペ！Score1234ことばをつなげよう。Turn 12 OK";

// Starts the library once per process. Each setenv passes 0, so a value already in the environment
// wins over these.
struct Library {
    int textureFont = -1, dibFont = -1;
    int colour = 0;
    Library() {
        setenv("MOVRA_HOST", "headless", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("MOVRA_SOFTWARE_GL", "1", 0);  // the GL path, also where GL is llvmpipe
        // Set before StartUpLibrary, because the device is picked during start-up.
        platform::D3DSettings().available = true;
        char dir[] = "/tmp/movra_bench_XXXXXX";
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(640, 480, 32, 0);
        // StartUpLibrary only runs when the temporary directory was made and entered. A start-up
        // that gets no device shows later as skipped benchmarks, through IsDirect3DUsable and the
        // font cache check in TextLine.
        if (mkdtemp(dir) && chdir(dir) == 0) StartUpLibrary();
        ChangeDrawScreen(-2);
        // Both handles take the same parameters. Only the cache setting in force when each is made
        // differs: the second is made with the texture cache turned off, and the setting is turned
        // back on afterwards. TextLine checks the kind of each handle before timing it.
        textureFont = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
        UseFontTextureCache(0);
        dibFont = CreateFontToHandle(nullptr, 16, 4, 0, 1, -1, -1);
        UseFontTextureCache(1);
        colour = RgbToScreenColor(200, 120, 40);
    }
};
// The library is started by whichever benchmark calls this first.
Library& Lib() {
    static Library lib;
    return lib;
}

// One frame per iteration: clear, the boxes, the lines, then a present. The frame is cleared so
// every iteration draws the same amount. SDL_Rect sizes become far corners: {10, 20, 5, 3} is
// drawn as 10, 20, 15, 23.
void BM_Gl_BoxesAndLines(benchmark::State& state) {
    Library& lib = Lib();
    if (!IsDirect3DUsable()) {
        state.SkipWithError("no 3D device");
        return;
    }
    const Shapes& s = Data();
    for (auto _ : state) {
        ClearDrawTargets();
        for (int i = 0; i < kShapes; ++i) {
            const SDL_Rect& r = s.boxes[size_t(i)];
            DrawFillBox(r.x, r.y, r.x + r.w, r.y + r.h, lib.colour);
        }
        for (int i = 0; i < kShapes; ++i)
            DrawLine(s.from[size_t(i)].x, s.from[size_t(i)].y, s.to[size_t(i)].x, s.to[size_t(i)].y, lib.colour);
        PresentScreen();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kShapes);
}

// A hidden window on SDL's offscreen driver, with the opengl renderer and batching. The context is
// taken once the renderer exists, so the benchmark can bind it again. Each member stays null when
// an earlier step failed, and the benchmark skips when the renderer is missing.
struct SdlRenderer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(640 * 480));
    SdlRenderer() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer) context = SDL_GL_GetCurrentContext();
    }
};

void BM_Sdl2Renderer_BoxesAndLines(benchmark::State& state) {
    // Called first so that both contenders run with the same environment and the library already
    // started.
    Lib();  // the same process state as the library runs
    static SdlRenderer sdl;
    if (!sdl.renderer) {
        state.SkipWithError("no SDL2 opengl renderer");
        return;
    }
    const Shapes& s = Data();
    for (auto _ : state) {
        // SDL's context is released and bound again each frame, so SDL draws into its own context
        // even though the library's GL device shares this thread.
        SDL_GL_MakeCurrent(sdl.window, nullptr);
        SDL_GL_MakeCurrent(sdl.window, sdl.context);
        SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
        SDL_RenderClear(sdl.renderer);
        SDL_SetRenderDrawColor(sdl.renderer, 200, 120, 40, 255);
        // The boxes go in one batched call. The lines are separate segments, so each needs its own
        // call.
        SDL_RenderFillRects(sdl.renderer, s.boxes.data(), kShapes);
        for (int i = 0; i < kShapes; ++i)
            SDL_RenderDrawLine(sdl.renderer, s.from[size_t(i)].x, s.from[size_t(i)].y, s.to[size_t(i)].x,
                               s.to[size_t(i)].y);
        // Reading the frame back makes SDL carry out its batched commands inside the timing, as
        // PresentScreen does on the library's side.
        SDL_RenderReadPixels(sdl.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, sdl.frame.data(), 640 * 4);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kShapes);
}

// The line drawn and brought onto the back buffer (the scene ended).
void TextLine(benchmark::State& state, bool texture) {
    Library& lib = Lib();
    const int font = texture ? lib.textureFont : lib.dibFont;
    if (QueryFontHandleTextureCache(font) != (texture ? 1 : 0)) {
        state.SkipWithError("font cache not of the asked kind");
        return;
    }
    // Drawn once before timing, so making the glyphs is not counted.
    DrawStringWithFont(0, 0, kLine, RgbToScreenColor(255, 255, 255), font, 0, 0);  // warm the cache
    for (auto _ : state) {
        DrawStringWithFont(0, 100, kLine, RgbToScreenColor(255, 255, 255), font, 0, 0);
        EndCurrentScene();
    }
    // The line has 40 characters, so items per second are characters per second.
    state.SetItemsProcessed(state.iterations() * 40);
}
void BM_TextureCacheLine(benchmark::State& s) { TextLine(s, true); }
void BM_DibCacheLine(benchmark::State& s) { TextLine(s, false); }

BENCHMARK(BM_Gl_BoxesAndLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sdl2Renderer_BoxesAndLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureCacheLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DibCacheLine)->Unit(benchmark::kMicrosecond);

// Prints from its destructor, which runs when the block in main closes, after every benchmark has
// run. Above 1 means ours is faster: SDL2 at 12 ms and ours at 8 ms give 1.50, met.
class RatioReporter : public RunTimeReporter {
public:
    ~RatioReporter() override {
        const double gl = CpuTime("BM_Gl_BoxesAndLines"), sdl = CpuTime("BM_Sdl2Renderer_BoxesAndLines");
        if (gl > 0 && sdl > 0)
            std::printf("\nboxes and lines: SDL2 / ours = %.2f (goal 1.00: %s)\n", sdl / gl,
                        sdl >= gl ? "met" : "MISSED");
        const double tex = CpuTime("BM_TextureCacheLine"), dib = CpuTime("BM_DibCacheLine");
        // Above 1 means the texture cache draws the line faster than the DIB cache.
        if (tex > 0 && dib > 0) std::printf("40-character line: DIB cache / texture cache = %.2f\n", dib / tex);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // Scoped so the reporter is destroyed, and its ratios printed, before Shutdown.
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}
