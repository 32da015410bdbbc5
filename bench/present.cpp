// Presenting one 640 x 480 frame at 8, 16 and 32 bits per pixel on the
// software path (full screen: flip and hand the frame to the host, which
// turns it into 0x00RRGGBB; in a window at 32 bits: copy the back buffer onto
// the desktop first), against a memcpy of the 32-bit frame and SDL2
// converting the same frame into an XRGB8888 surface with SDL_BlitSurface,
// which is what a program would otherwise do before handing its pixels to a
// texture. Beside them, outside the goals, the 3D path's present of a frame
// drawn through GL (MOVRA_SOFTWARE_GL=1 offers a software rasteriser as
// hardware), which brings the frame down from GL first. Runs on the headless
// host; the ratios and their goals are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/run_times.h"
#include "movra.h"

namespace {

const bool kHeadless = [] {
    setenv("MOVRA_HOST", "headless", 1);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    return true;
}();

// A frame of noise, so that nothing is uniform.
void FillBack() {
    int pitch = 0;
    void* bits = nullptr;
    if (LockGraphPixels(-2, &pitch, &bits) != 0) return;
    uint32_t seed = 12345;
    for (int y = 0; y < 480; ++y) {
        uint8_t* row = static_cast<uint8_t*>(bits) + y * pitch;
        for (int x = 0; x < pitch; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = uint8_t(seed >> 16);
        }
    }
    UnlockGraphPixels(-2);
}

void StartScreen(bool windowed, int bits, bool use3D = false) {
    static bool started = false;
    static char dir[] = "/tmp/movra_bench_present_XXXXXX";
    if (!started) {
        SetDoubleStartAllowed(1);
        if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    } else {
        ShutDownLibrary();
    }
    ChangeUse3DFlag(use3D ? 1 : 0);
    ChangeWindowMode(windowed ? 1 : 0);
    RequestScreenMode(640, 480, bits, 0);
    if (StartUpLibrary() != 0) std::abort();
    started = true;
    SetPresentWaitVBlank(0);
    ChangeDrawScreen(-2);
    FillBack();
}

void BM_PresentScreen(benchmark::State& state) {
    StartScreen(state.range(1) != 0, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(PresentScreen());
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_PresentScreen)->Args({8, 0})->Args({16, 0})->Args({32, 0})->Args({32, 1})->Unit(benchmark::kMicrosecond);

// The 3D path: one pixel drawn through GL each frame, so the frame comes
// down from GL before it is shown.
void BM_PresentScreenGl(benchmark::State& state) {
    setenv("MOVRA_SOFTWARE_GL", "1", 1);
    setenv("LP_NUM_THREADS", "2", 0);
    StartScreen(false, 32, true);
    const int colour = RgbToScreenColor(255, 255, 255);
    int x = 0;
    for (auto _ : state) {
        DrawPixel(x++ & 511, 10, colour);
        benchmark::DoNotOptimize(PresentScreen());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
    unsetenv("MOVRA_SOFTWARE_GL");
}
BENCHMARK(BM_PresentScreenGl)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> from(640 * 480), to(640 * 480);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(i * 2654435761u);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_SdlConvertFrame(benchmark::State& state) {
    int bits = int(state.range(0));
    uint32_t format = bits == 8 ? SDL_PIXELFORMAT_INDEX8 : bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, bits, format);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
    if (!src || !dst) {
        state.SkipWithError("SDL surfaces");
        return;
    }
    uint32_t seed = 12345;
    auto* p = static_cast<uint8_t*>(src->pixels);
    for (int i = 0; i < src->pitch * 480; ++i) {
        seed = seed * 1103515245u + 12345u;
        p[i] = uint8_t(seed >> 16);
    }
    if (bits == 8) {
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i) colors[i] = SDL_Color{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255};
        SDL_SetPaletteColors(src->format->palette, colors, 0, 256);
    }
    for (auto _ : state) benchmark::DoNotOptimize(SDL_BlitSurface(src, nullptr, dst, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_SdlConvertFrame)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunTimeReporter {
public:
    ~RatioReporter() override {
        const double copy = CpuTime("BM_MemcpyFrame");
        auto line = [](const char* what, double a, double b, double goal) {
            if (a <= 0 || b <= 0) return;
            std::printf("%-44s %6.2f  goal <= %.2f  %s\n", what, a / b, goal, a / b <= goal ? "met" : "MISSED");
        };
        std::printf("\n");
        line("full screen 32 bits / memcpy", CpuTime("BM_PresentScreen/32/0"), copy, 1.2);
        line("full screen 16 bits / SDL_BlitSurface 16", CpuTime("BM_PresentScreen/16/0"),
             CpuTime("BM_SdlConvertFrame/16"), 1.0);
        line("full screen 8 bits / SDL_BlitSurface 8", CpuTime("BM_PresentScreen/8/0"), CpuTime("BM_SdlConvertFrame/8"),
             1.0);
        line("window 32 bits / memcpy", CpuTime("BM_PresentScreen/32/1"), copy, 2.2);
        const double gl = RealTime("BM_PresentScreenGl");
        if (gl > 0 && copy > 0)
            std::printf("3D path, frame brought down from GL / memcpy: %.2f (no goal)\n", gl / copy);
    }
};

}  // namespace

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
