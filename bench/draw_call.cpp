// The cost of the drawing front end around a 1 x 1 draw, against what a
// user would call instead: SDL2's SDL_BlitSurface and SDL_FillRect of one
// pixel, and a plain call through a function pointer (the dispatch floor).
// It measures the software path, as -draw2 starts it (no 3D device, the back
// buffer in system memory), whatever the machine's default path is.
// Run headless: MOVRA_HOST=headless ./bench_draw_call
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "movra.h"

namespace {

int NoDraw(int, int, GraphRecord*, int) { return 0; }

struct Library {
    int graph = -1;
    Library() {
        setenv("MOVRA_HOST", "headless", 0);
        char dir[] = "/tmp/movra_bench_XXXXXX";
        SetDoubleStartAllowed(1);
        ChangeUse3DFlag(0);
        SetNewGraphVideoMemFlag(1);
        SetUseVideoMemoryBackBuffer(0);
        ChangeWindowMode(0);
        RequestScreenMode(640, 480, 32, 0);
        if (mkdtemp(dir) && chdir(dir) == 0) StartUpLibrary();
        ChangeDrawScreen(-2);
        graph = CreateBlankGraph(1, 1);
    }
};
Library& Lib() {
    static Library lib;
    return lib;
}

struct Sdl {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface* pixel = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_XRGB8888);
};
Sdl& Sdl2() {
    static Sdl sdl;
    return sdl;
}

// The front end with the software slot emptied: checks, wait, movie hook,
// mask hooks and the table call, nothing drawn.
void BM_FrontEndDispatchOnly(benchmark::State& state) {
    Library& lib = Lib();
    auto saved = DrawBackendTable[kBackendSoftware].DrawGraph;
    DrawBackendTable[kBackendSoftware].DrawGraph = &NoDraw;
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawGraph(x & 511, 100, lib.graph, 0));
        ++x;
    }
    DrawBackendTable[kBackendSoftware].DrawGraph = saved;
}
BENCHMARK(BM_FrontEndDispatchOnly);

// The floor: the same empty member called straight through the table.
void BM_TableCallOnly(benchmark::State& state) {
    Library& lib = Lib();
    GraphRecord* r = GetGraphRecord(lib.graph);
    auto* volatile member = &NoDraw;
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(member(x & 511, 100, r, 0));
        ++x;
    }
}
BENCHMARK(BM_TableCallOnly);

// A whole 1 x 1 graph draw through the front end and the software drawer.
void BM_DrawGraph1x1(benchmark::State& state) {
    Library& lib = Lib();
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawGraph(x & 511, 100, lib.graph, 0));
        ++x;
    }
}
BENCHMARK(BM_DrawGraph1x1);

void BM_SdlBlit1x1(benchmark::State& state) {
    Sdl& s = Sdl2();
    int x = 0;
    for (auto _ : state) {
        SDL_Rect at{x & 511, 100, 1, 1};
        benchmark::DoNotOptimize(SDL_BlitSurface(s.pixel, nullptr, s.target, &at));
        ++x;
    }
}
BENCHMARK(BM_SdlBlit1x1);

// One pixel through the point array (a real software member: lock, clip,
// write, unlock).
void BM_DrawPixelArray1(benchmark::State& state) {
    Lib();
    PointRecord p{0, 100, 0x123456, 0};
    for (auto _ : state) {
        p.x = (p.x + 1) & 511;
        benchmark::DoNotOptimize(DrawPixelArray(&p, 1));
    }
}
BENCHMARK(BM_DrawPixelArray1);

void BM_SdlFillRect1x1(benchmark::State& state) {
    Sdl& s = Sdl2();
    int x = 0;
    for (auto _ : state) {
        SDL_Rect at{x & 511, 100, 1, 1};
        benchmark::DoNotOptimize(SDL_FillRect(s.target, &at, 0x123456));
        ++x;
    }
}
BENCHMARK(BM_SdlFillRect1x1);

}  // namespace

BENCHMARK_MAIN();
