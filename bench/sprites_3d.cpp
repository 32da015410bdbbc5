// 2000 sprites of 64 x 64 a frame at 640 x 480 x 32, in three scenes
// (constant alpha 128, colour key, per-pixel alpha): the 3D path on GL, the
// software path, and SDL2's renderer on its opengl driver with batching,
// each frame cleared, drawn and brought into memory (the library presents
// into memory; SDL2 reads its pixels back).
// Run: LP_NUM_THREADS=2 ./bench_sprites_3d --benchmark_repetitions=5, then
// LP_NUM_THREADS=8. The ratios at the end compare wall times (the work runs
// on llvmpipe's threads), medians of the repetitions.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "graphics/color_format.h"
#include "graphics/draw_state.h"
#include "movra.h"
#include "platform/d3d/d3d.h"

namespace {

constexpr int kSprites = 2000, kSide = 64;
enum Scene { kConstAlpha, kKey, kPixelAlpha };

// Builds one 64 x 64 pixel in 0xAARRGGBB layout per position: red grows as x*4 (252 at x=63),
// green as y*4, blue as (x+y)*2. In the key scene, 8 x 8 cells where (x/8 + y/8) % 3 == 0 turn
// magenta. For example, the cell at x 8-15, y 16-23 gives (1+2)%3 = 0 and is keyed. In the
// per-pixel alpha scene, alpha runs from 0 at the top-left corner to 252 at the far corner.
std::vector<uint32_t> SpritePixels(Scene scene) {
    std::vector<uint32_t> px(size_t(kSide * kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint32_t rgb = uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | uint32_t((x + y) * 2);
            uint32_t a = 0xFF;
            if (scene == kKey && (x / 8 + y / 8) % 3 == 0) rgb = 0xFF00FF;
            if (scene == kPixelAlpha) a = uint32_t((x + y) * 2);
            px[size_t(y * kSide + x)] = a << 24 | rgb;
        }
    return px;
}

// The generator is seeded with 1, so every benchmark and every run places the 2000 sprites at the
// same spots. The modulus keeps x in 0..575 and y in 0..415, so each 64 x 64 sprite lies wholly on
// the 640 x 480 screen.
struct Positions {
    std::vector<int> x, y;
    Positions() {
        std::mt19937 rng(1);
        for (int i = 0; i < kSprites; ++i)
            x.push_back(int(rng() % (640 - kSide))), y.push_back(int(rng() % (480 - kSide)));
    }
};
// Built on first use and then shared by the library runs and the SDL2 runs alike.
const Positions& Where() {
    static Positions p;
    return p;
}

// Process-wide library set-up, done once through Lib(). It starts the library headless at 640 x
// 480 x 32 and builds each scene's sprite twice, once as a software graph and once as a 3D graph.
struct Library {
    int graphs[2][3] = {};  // [3D][scene]
    Library() {
        // An overwrite flag of 0 lets values already in the environment win, so an
        // LP_NUM_THREADS=8 given on the command line is kept.
        setenv("MOVRA_HOST", "headless", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("MOVRA_SOFTWARE_GL", "1", 0);  // the GL path, also where GL is llvmpipe
        platform::D3DSettings().available = true;
        char dir[] = "/tmp/movra_bench_XXXXXX";
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(640, 480, 32, 0);
        // The library starts only if the temporary directory was both made and entered. Files it
        // creates by relative path then land there.
        if (mkdtemp(dir) && chdir(dir) == 0) StartUpLibrary();
        ChangeDrawScreen(-2);
        // Matches the magenta cells painted by SpritePixels for the key scene.
        ChangeTransparentColor(255, 0, 255);
        for (int use3D = 0; use3D < 2; ++use3D) {
            ChangeUse3DFlag(use3D);
            for (int s = 0; s < 3; ++s) {
                std::vector<uint32_t> px = SpritePixels(Scene(s));
                GraphImage image{};
                // Only the per-pixel alpha scene is given an alpha mask. The other two graphs are
                // described with colour masks alone.
                ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, s == kPixelAlpha ? 0xFF000000u : 0);
                image.width = image.height = kSide;
                image.pitch = kSide * 4;
                // image.pixels points into px, which is destroyed at the end of this pass. Only
                // the returned graph handle is kept.
                image.pixels = px.data();
                graphs[use3D][s] = BuildGraphFromGraphImage(&image, use3D);
            }
        }
        ChangeUse3DFlag(1);
    }
};
Library& Lib() {
    static Library lib;
    return lib;
}

// Each iteration is one frame: clear, draw all 2000 sprites with the graph built for this path and
// scene, then present. A 3D run is skipped with an error when no 3D device is usable. Items count
// sprites, so the report shows sprites per second.
void LibraryFrames(benchmark::State& state, int use3D, Scene scene) {
    Library& lib = Lib();
    if (use3D && !IsDirect3DUsable()) {
        state.SkipWithError("no 3D device");
        return;
    }
    const Positions& at = Where();
    const int graph = lib.graphs[use3D][scene];
    for (auto _ : state) {
        ClearDrawTargets();
        // The first argument is 1 only for the constant-alpha scene. The call after the sprites
        // puts the blend back to (0, 255) before presenting.
        ChangeBlendMode(scene == kConstAlpha ? 1 : 0, 128);
        // The last argument is true for the key and per-pixel alpha scenes and false for constant
        // alpha.
        for (int i = 0; i < kSprites; ++i) DrawGraph(at.x[size_t(i)], at.y[size_t(i)], graph, scene != kConstAlpha);
        ChangeBlendMode(0, 255);
        PresentScreen();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// SDL2 set-up, done once through Sdl(): a hidden 640 x 480 window on the offscreen video driver,
// using the opengl render driver with batching, plus one static ARGB8888 texture per scene. If
// video init, the window or the renderer fails, the constructor returns early and renderer stays
// null.
struct SdlRenderer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContext context = nullptr;
    SDL_Texture* textures[3] = {};
    // Receives each frame's read-back, 640 x 480 ARGB pixels with a pitch of 640 * 4 bytes.
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(640 * 480));
    SdlRenderer() {
        // An overwrite flag of 1 here, unlike the library's variables, so the offscreen driver is
        // always used.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) return;
        // Stores whatever context is current just after the opengl renderer is created, so it can
        // be made current again each frame.
        context = SDL_GL_GetCurrentContext();
        for (int s = 0; s < 3; ++s) {
            std::vector<uint32_t> px = SpritePixels(Scene(s));
            SDL_Texture* t =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
            if (s == kKey)  // SDL's renderer has no colour key: the key becomes alpha 0.
                for (auto& v : px) v = (v & 0xFFFFFF) == 0xFF00FF ? 0 : v;
            SDL_UpdateTexture(t, nullptr, px.data(), kSide * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            // The scene's constant alpha of 128 out of 255 is applied as the texture's alpha
            // modulation, the same value the library's blend uses.
            if (s == kConstAlpha) SDL_SetTextureAlphaMod(t, 128);
            textures[s] = t;
        }
    }
};
SdlRenderer& Sdl() {
    static SdlRenderer sdl;
    return sdl;
}

// Per frame: rebind SDL's context, clear to opaque black, and copy the scene's texture to all 2000
// positions at 64 x 64. Then the whole frame is read back into memory, which also makes the
// batched copies run before the frame ends.
void SdlFrames(benchmark::State& state, Scene scene) {
    Lib();  // the same process state as the library runs
    SdlRenderer& sdl = Sdl();
    if (!sdl.renderer) {
        state.SkipWithError("no SDL2 opengl renderer");
        return;
    }
    const Positions& at = Where();
    for (auto _ : state) {
        // The library's context may be current: SDL's is made current again.
        SDL_GL_MakeCurrent(sdl.window, nullptr);
        SDL_GL_MakeCurrent(sdl.window, sdl.context);
        SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
        SDL_RenderClear(sdl.renderer);
        for (int i = 0; i < kSprites; ++i) {
            SDL_Rect r{at.x[size_t(i)], at.y[size_t(i)], kSide, kSide};
            SDL_RenderCopy(sdl.renderer, sdl.textures[scene], nullptr, &r);
        }
        SDL_RenderReadPixels(sdl.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, sdl.frame.data(), 640 * 4);
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// Each wrapper fixes the path (1 for 3D on GL, 0 for software) and the scene.
void BM_Gl_ConstAlpha(benchmark::State& s) { LibraryFrames(s, 1, kConstAlpha); }
void BM_Gl_Key(benchmark::State& s) { LibraryFrames(s, 1, kKey); }
void BM_Gl_PixelAlpha(benchmark::State& s) { LibraryFrames(s, 1, kPixelAlpha); }
void BM_Software_ConstAlpha(benchmark::State& s) { LibraryFrames(s, 0, kConstAlpha); }
void BM_Software_Key(benchmark::State& s) { LibraryFrames(s, 0, kKey); }
void BM_Software_PixelAlpha(benchmark::State& s) { LibraryFrames(s, 0, kPixelAlpha); }
void BM_Sdl2Renderer_ConstAlpha(benchmark::State& s) { SdlFrames(s, kConstAlpha); }
void BM_Sdl2Renderer_Key(benchmark::State& s) { SdlFrames(s, kKey); }
void BM_Sdl2Renderer_PixelAlpha(benchmark::State& s) { SdlFrames(s, kPixelAlpha); }

// Registered scene by scene, with the three paths side by side, timed in milliseconds.
BENCHMARK(BM_Gl_ConstAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sdl2Renderer_ConstAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Software_ConstAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gl_Key)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sdl2Renderer_Key)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Software_Key)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gl_PixelAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sdl2Renderer_PixelAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Software_PixelAlpha)->Unit(benchmark::kMillisecond);

class RatioReporter : public RunTimeReporter {
public:
    // Prints the ratio table when the reporter is destroyed, after every benchmark has run, from
    // the real times RealTime returns. The thread count comes from the environment and shows as ?
    // when it is unset.
    ~RatioReporter() override {
        std::printf("\nLP_NUM_THREADS=%s\n", std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "?");
        for (const char* scene : {"ConstAlpha", "Key", "PixelAlpha"}) {
            const std::string s = scene;
            // The goal counts as met when SDL2's time is at least ours. For example, 12 ms for
            // SDL2 against 10 ms for GL prints 1.20 and met, while 9 ms prints 0.90 and MISSED.
            const double gl = RealTime("BM_Gl_" + s), sdl = RealTime("BM_Sdl2Renderer_" + s);
            const double sw = RealTime("BM_Software_" + s);
            // A scene whose GL time is not positive is left out entirely. A missing SDL2 or
            // software time drops only its own ratio.
            if (gl <= 0) continue;
            if (sdl > 0)
                std::printf("%-10s SDL2 renderer / ours = %.2f (goal 1.00: %s)", scene, sdl / gl,
                            sdl >= gl ? "met" : "MISSED");
            if (sw > 0) std::printf("   software / ours = %.2f", sw / gl);
            std::printf("\n");
        }
    }
};

}  // namespace

// The reporter sits in its own block so that its destructor, and with it the ratio table, runs
// after all benchmarks and before Shutdown.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}
