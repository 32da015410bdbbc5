// A line of 40 mixed Japanese and ASCII characters drawn from a warm glyph
// cache (anti-aliased, 32 bits, coverage into an alpha plane), against
// SDL2_ttf rendering the same text blended with the same font file and
// pixel size, which is what a program would otherwise use. SDL2_ttf is
// loaded at run time so the benchmark needs no extra link step.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdlib>
#include <vector>

#include "font/font_cache.h"
#include "graphics/screen.h"
#include "movra.h"
#include "platform/display/display.h"

namespace {

// 40 characters: "ヌマロキペ！Score1234ことばをつなげよう。Turn 12 OK"
const char kLineSjis[] =
    "\x83\x6B\x83\x7D\x83\x8D\x83\x4C\x83\x79\x81\x49Score1234\x82\xB1\x82\xC6\x82\xCE\x82\xF0\x82\xC2"
    "\x82\xC8\x82\xB0\x82\xE6\x82\xA4\x81\x42Turn 12 OK";
const char kLineUtf8[] = u8"ヌマロキペ！Score1234ことばをつなげよう。Turn 12 OK";
const char kFontFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr int kCell = 16;

struct Ours {
    int font = -1;
    std::vector<uint8_t> alpha;
    platform::Surface* surface = nullptr;
    Ours() {
        char dir[] = "/tmp/movra_bench_XXXXXX";
        SetDoubleStartAllowed(1);
        setenv("MOVRA_HOST", "headless", 0);
        ChangeWindowMode(0);
        RequestScreenMode(640, 480, 32, 0);
        if (mkdtemp(dir) && chdir(dir) == 0) StartUpLibrary();
        font = CreateFontToHandle(nullptr, kCell, 4, 2, 1, -1, -1);
        alpha.assign(640 * 32, 0);
        platform::SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
        d.width = 640;
        d.height = 32;
        d.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
        if (GScreen.DirectDrawObject) GScreen.DirectDrawObject->CreateSurface(&d, &surface);
    }
};

void BM_GlyphCacheLine(benchmark::State& state) {
    static Ours ours;
    FontClip clip{0, 0, 640, 32};
    FontCacheStringDraw(1, 0, 0, kLineSjis, 0xFFFFFF, ours.surface, ours.alpha.data(), 640, &clip, 32, 1, ours.font, 0,
                        -1, 0, nullptr);  // warm the cache
    for (auto _ : state) {
        int w = FontCacheStringDraw(1, 0, 0, kLineSjis, 0xFFFFFF, ours.surface, ours.alpha.data(), 640, &clip, 32, 1,
                                    ours.font, 0, -1, 0, nullptr);
        benchmark::DoNotOptimize(w);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlyphCacheLine);

struct Ttf {
    decltype(&TTF_Init) init = nullptr;
    decltype(&TTF_OpenFont) open = nullptr;
    decltype(&TTF_RenderUTF8_Blended) render = nullptr;
    TTF_Font* font = nullptr;
    Ttf() {
        void* lib = dlopen("libSDL2_ttf-2.0.so.0", RTLD_NOW);
        if (!lib) return;
        init = reinterpret_cast<decltype(init)>(dlsym(lib, "TTF_Init"));
        open = reinterpret_cast<decltype(open)>(dlsym(lib, "TTF_OpenFont"));
        render = reinterpret_cast<decltype(render)>(dlsym(lib, "TTF_RenderUTF8_Blended"));
        // The same pixel size as our 16-pixel cell: the em of the cell height.
        if (init && open && render && init() == 0) font = open(kFontFile, 13);
    }
};

void BM_Sdl2TtfBlendedLine(benchmark::State& state) {
    static Ttf ttf;
    if (!ttf.font) {
        state.SkipWithError(
            "SDL2_ttf (libsdl2-ttf-dev) or the IPA Gothic face (fonts-ipafont-gothic) is not installed");
        return;
    }
    SDL_Color white{255, 255, 255, 255};
    SDL_FreeSurface(ttf.render(ttf.font, kLineUtf8, white));  // warm its glyph cache
    for (auto _ : state) {
        SDL_Surface* s = ttf.render(ttf.font, kLineUtf8, white);
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
    }
}
BENCHMARK(BM_Sdl2TtfBlendedLine);

}  // namespace

BENCHMARK_MAIN();
