// The software drawers against what a user would pick instead: SDL2's
// SDL_BlitSurface / SDL_BlitScaled, pixman's composite and memcpy, on the same
// pixels: plain, colour-keyed, constant alpha, per-pixel alpha, stretched 2x,
// at 32 and 16 bits, 64x64 and 640x480. Our side is the drawers over plain
// memory (clipping, loop choice and the loops a locked surface runs).
// After the usual table the program prints the others' time over ours for
// each case (above 1: we are faster) with the goal it should meet, and the
// same draw through the public call (DrawGraph, DrawExtendGraph) on the
// headless host's back buffer. The
// machine may be shared, so without arguments every case runs several times,
// interleaved at random with the others, and the medians are compared;
// pinning to one processor steadies it further: taskset -c 2 bench_blit
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/run_times.h"
#include "graphics/software/blit_memory.h"
#include "movra.h"
#include "platform/line_aligned.h"

using namespace movra::blit;

namespace {

// Buffers start on a cache line, so that every program here sees the same
// alignment whatever the heap did before.
template <class T>
using Buffer = std::vector<T, platform::LineAligned<T>>;

ColorFormat Format565() {
    ColorFormat f{};
    f.BitsPerPixel = 16;
    f.BytesPerPixel = 2;
    f.RedWidth = 5, f.GreenWidth = 6, f.BlueWidth = 5;
    f.RedShift = 11, f.GreenShift = 5;
    f.RedMask = 0xF800, f.GreenMask = 0x07E0, f.BlueMask = 0x1F;
    return f;
}

// A graph of w x h pixels and a target of twice its size, both filled with
// noise; a quarter of the graph's pixels are the key, its alpha is mixed.
struct Scene {
    int bits, w, h, tw, th;
    Buffer<uint8_t> src, dst, alpha, pristine;
    Buffer<uint32_t> argb;  // the graph with its alpha, for the others
    uint32_t key;
    Scene(int bits_, int w_, int h_) : bits(bits_), w(w_), h(h_), tw(2 * w_), th(2 * h_) {
        std::mt19937 rng(7);
        const int bpp = bits / 8;
        src.resize((size_t)w * h * bpp);
        dst.resize((size_t)tw * th * bpp);
        alpha.resize((size_t)w * h);
        argb.resize((size_t)w * h);
        for (auto& b : src) b = (uint8_t)rng();
        for (auto& b : dst) b = (uint8_t)rng();
        pristine = dst;
        for (auto& a : alpha) {
            int r = rng() % 4;
            a = r == 0 ? 0 : r == 1 ? 255 : (uint8_t)rng();
        }
        key = bits == 32 ? 0x00FF00FF : 0xF81F;
        for (int i = 0; i < w * h; ++i) {
            if (bits == 32) {
                uint32_t v;
                std::memcpy(&v, &src[i * 4], 4);
                v &= 0xFFFFFF;
                if (i % 4 == 0) v = key;
                std::memcpy(&src[i * 4], &v, 4);
                argb[i] = v | (uint32_t)alpha[i] << 24;
            } else {
                uint16_t v;
                std::memcpy(&v, &src[i * 2], 2);
                if (i % 4 == 0) v = (uint16_t)key;
                std::memcpy(&src[i * 2], &v, 2);
                uint32_t r = (v >> 11) << 3, g = ((v >> 5) & 63) << 2, b = (v & 31) << 3;
                argb[i] = (uint32_t)alpha[i] << 24 | r << 16 | g << 8 | b;
            }
        }
    }
    int bpp() const { return bits / 8; }
    MemTarget Target() { return {dst.data(), tw * bpp(), dst.data(), tw * bpp()}; }
    MemGraph Graph(bool withAlpha) { return {src.data(), w * bpp(), withAlpha ? alpha.data() : nullptr, w, w, h}; }
    Box Area() const { return {0, 0, tw, th}; }
    DrawSetup Setup(int mode, int p, bool withAlpha, int trans) const {
        DrawSetup s;
        s.bits = bits;
        if (bits == 16) s.format = Format565();
        s.blendMode = mode;
        s.blendParam = p;
        s.alpha = withAlpha;
        s.trans = trans;
        s.key = key;
        return s;
    }
    Uint32 SdlFormat() const { return bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565; }
    SDL_Surface* SdlSrc() { return SDL_CreateRGBSurfaceWithFormatFrom(src.data(), w, h, bits, w * bpp(), SdlFormat()); }
    SDL_Surface* SdlArgb() {
        return SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    }
    SDL_Surface* SdlDst() {
        return SDL_CreateRGBSurfaceWithFormatFrom(dst.data(), tw, th, bits, tw * bpp(), SdlFormat());
    }
    pixman_format_code_t PixFormat() const { return bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5; }
    pixman_image_t* PixSrc() { return pixman_image_create_bits(PixFormat(), w, h, (uint32_t*)src.data(), w * bpp()); }
    pixman_image_t* PixArgb() {
        // pixman blends premultiplied colours.
        premul.resize(argb.size());
        for (size_t i = 0; i < argb.size(); ++i) {
            uint32_t a = argb[i] >> 24, v = argb[i];
            uint32_t r = ((v >> 16) & 255) * a / 255, g = ((v >> 8) & 255) * a / 255, b = (v & 255) * a / 255;
            premul[i] = a << 24 | r << 16 | g << 8 | b;
        }
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, premul.data(), w * 4);
    }
    pixman_image_t* PixDst() {
        return pixman_image_create_bits(PixFormat(), tw, th, (uint32_t*)dst.data(), tw * bpp());
    }
    Buffer<uint32_t> premul;
};

// One scene per depth and size, shared by every contender: the same
// addresses, so that alignment and cache aliasing favour nobody. Each
// benchmark starts from the same target pixels.
Scene& SceneOf(int bits, int w, int h) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& s = scenes[{bits, w, h}];
    if (!s) s = std::make_unique<Scene>(bits, w, h);
    s->dst = s->pristine;
    return *s;
}

void SetBytes(benchmark::State& st, const Scene& s) {
    st.SetBytesProcessed((int64_t)st.iterations() * s.w * s.h * s.bpp());
}

// ---- Movra ----
void Movra(benchmark::State& st, int bits, int mode, int p, bool alpha, int trans, bool stretch) {
    Scene& s = SceneOf(bits, (int)st.range(0), (int)st.range(1));
    DrawSetup set = s.Setup(mode, p, alpha, trans);
    MemTarget t = s.Target();
    MemGraph g = s.Graph(alpha);
    for (auto _ : st) {
        if (stretch)
            DrawExtendMem(set, t, g, 0, 0, s.tw, s.th, s.Area());
        else
            DrawGraphMem(set, t, g, 3, 2, s.Area());
        benchmark::ClobberMemory();
    }
    SetBytes(st, s);
}

void Memcpy(benchmark::State& st, int bits) {
    Scene& s = SceneOf(bits, (int)st.range(0), (int)st.range(1));
    for (auto _ : st) {
        for (int y = 0; y < s.h; ++y)
            std::memcpy(&s.dst[((y + 2) * s.tw + 3) * s.bpp()], &s.src[y * s.w * s.bpp()], (size_t)s.w * s.bpp());
        benchmark::ClobberMemory();
    }
    SetBytes(st, s);
}

// ---- SDL2 ----
enum SdlKind { kSdlCopy, kSdlKey, kSdlConst, kSdlPixel, kSdlScaled };
void Sdl(benchmark::State& st, int bits, SdlKind kind) {
    Scene& s = SceneOf(bits, (int)st.range(0), (int)st.range(1));
    SDL_Surface* src = kind == kSdlPixel ? s.SdlArgb() : s.SdlSrc();
    SDL_Surface* dst = s.SdlDst();
    SDL_SetSurfaceBlendMode(src, kind == kSdlPixel || kind == kSdlConst ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (kind == kSdlKey) SDL_SetColorKey(src, SDL_TRUE, s.key);
    if (kind == kSdlConst) SDL_SetSurfaceAlphaMod(src, 128);
    SDL_Rect at{3, 2, s.w, s.h}, whole{0, 0, s.tw, s.th};
    for (auto _ : st) {
        SDL_Rect r = kind == kSdlScaled ? whole : at;
        if (kind == kSdlScaled)
            SDL_BlitScaled(src, nullptr, dst, &r);
        else
            SDL_BlitSurface(src, nullptr, dst, &r);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SetBytes(st, s);
}

// ---- pixman ----
enum PixKind { kPixSrc, kPixConst, kPixOver, kPixScaled };
void Pixman(benchmark::State& st, int bits, PixKind kind) {
    Scene& s = SceneOf(bits, (int)st.range(0), (int)st.range(1));
    pixman_image_t* src = kind == kPixOver ? s.PixArgb() : s.PixSrc();
    pixman_image_t* dst = s.PixDst();
    pixman_image_t* mask = nullptr;
    if (kind == kPixConst) {
        pixman_color_t half{0, 0, 0, 0x8080};
        mask = pixman_image_create_solid_fill(&half);
    }
    if (kind == kPixScaled) {
        pixman_transform_t tr;
        pixman_transform_init_scale(&tr, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(src, &tr);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    pixman_op_t op = kind == kPixSrc || kind == kPixScaled ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    for (auto _ : st) {
        if (kind == kPixScaled)
            pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, s.tw, s.th);
        else
            pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 3, 2, s.w, s.h);
        benchmark::ClobberMemory();
    }
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(st, s);
}

// ---- the public calls ----
// DrawGraph and DrawExtendGraph on the back buffer of a headless screen of the
// scene's target size and depth (the rows the others write): front end,
// frame and locks around the same loops.
bool PublicScreen(int w, int h, int bits) {
    static int current[3] = {0, 0, 0};
    if (current[0] == w && current[1] == h && current[2] == bits) return true;
    if (current[2] == 0) {
        setenv("MOVRA_HOST", "headless", 0);
        setenv("MOVRA_HEADLESS_DESKTOP", "1280x960x32", 0);
        char dir[] = "/tmp/movra_bench_blit_XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) return false;
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(w, h, bits, 0);
        if (StartUpLibrary() != 0) return false;
    } else if (RequestScreenMode(w, h, bits, 0) != 0) {
        return false;
    }
    current[0] = w, current[1] = h, current[2] = bits;
    ChangeDrawScreen(-2);
    return true;
}

void Public(benchmark::State& st, int bits, int mode, int p, bool alpha, int trans, bool stretch) {
    Scene& s = SceneOf(bits, (int)st.range(0), (int)st.range(1));
    if (!PublicScreen(s.tw, s.th, bits)) {
        st.SkipWithError("the headless screen did not start");
        return;
    }
    // The same picture as blue, green, red rows; the alpha in all three.
    std::vector<uint8_t> rgb((size_t)s.w * s.h * 3), a(rgb.size());
    for (int i = 0; i < s.w * s.h; ++i)
        for (int c = 0; c < 3; ++c) {
            rgb[3 * i + c] = (uint8_t)(s.argb[i] >> (8 * c));
            a[3 * i + c] = s.alpha[i];
        }
    const int graph = CreateGraphFromRgbBuffer(s.w, s.h, 0, rgb.data(), alpha ? a.data() : nullptr, -1);
    if (graph == -1) {
        st.SkipWithError("no graph");
        return;
    }
    SetGraphTransColor(graph, 255, 0, 255);  // the scene's key at both depths
    ChangeBlendMode(mode, p);
    for (auto _ : st) {
        if (stretch)
            DrawExtendGraph(0, 0, s.tw, s.th, graph, trans);
        else
            DrawGraph(3, 2, graph, trans);
        benchmark::ClobberMemory();
    }
    ChangeBlendMode(0, 255);
    DeleteGraphNoLog(graph);
    SetBytes(st, s);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({64, 64});
    b->Args({640, 480});
}

}  // namespace

#define MOVRA_BENCH_DEPTH(bits)                                                               \
    BENCHMARK_CAPTURE(Memcpy, Copy##bits, bits)->Apply(Sizes);                                \
    BENCHMARK_CAPTURE(Movra, Copy##bits, bits, 0, 255, false, 0, false)->Apply(Sizes);        \
    BENCHMARK_CAPTURE(Public, Copy##bits, bits, 0, 255, false, 0, false)->Apply(Sizes);       \
    BENCHMARK_CAPTURE(Sdl, Copy##bits, bits, kSdlCopy)->Apply(Sizes);                         \
    BENCHMARK_CAPTURE(Pixman, Copy##bits, bits, kPixSrc)->Apply(Sizes);                       \
    BENCHMARK_CAPTURE(Movra, Key##bits, bits, 0, 255, false, 1, false)->Apply(Sizes);         \
    BENCHMARK_CAPTURE(Public, Key##bits, bits, 0, 255, false, 1, false)->Apply(Sizes);        \
    BENCHMARK_CAPTURE(Sdl, Key##bits, bits, kSdlKey)->Apply(Sizes);                           \
    BENCHMARK_CAPTURE(Movra, ConstAlpha##bits, bits, 1, 128, false, 0, false)->Apply(Sizes);  \
    BENCHMARK_CAPTURE(Public, ConstAlpha##bits, bits, 1, 128, false, 0, false)->Apply(Sizes); \
    BENCHMARK_CAPTURE(Sdl, ConstAlpha##bits, bits, kSdlConst)->Apply(Sizes);                  \
    BENCHMARK_CAPTURE(Pixman, ConstAlpha##bits, bits, kPixConst)->Apply(Sizes);               \
    BENCHMARK_CAPTURE(Movra, PixelAlpha##bits, bits, 0, 255, true, 0, false)->Apply(Sizes);   \
    BENCHMARK_CAPTURE(Public, PixelAlpha##bits, bits, 0, 255, true, 0, false)->Apply(Sizes);  \
    BENCHMARK_CAPTURE(Sdl, PixelAlpha##bits, bits, kSdlPixel)->Apply(Sizes);                  \
    BENCHMARK_CAPTURE(Pixman, PixelAlpha##bits, bits, kPixOver)->Apply(Sizes);                \
    BENCHMARK_CAPTURE(Movra, Stretch2x##bits, bits, 0, 255, false, 0, true)->Apply(Sizes);    \
    BENCHMARK_CAPTURE(Public, Stretch2x##bits, bits, 0, 255, false, 0, true)->Apply(Sizes);   \
    BENCHMARK_CAPTURE(Sdl, Stretch2x##bits, bits, kSdlScaled)->Apply(Sizes);                  \
    BENCHMARK_CAPTURE(Pixman, Stretch2x##bits, bits, kPixScaled)->Apply(Sizes);

MOVRA_BENCH_DEPTH(32)
MOVRA_BENCH_DEPTH(16)

namespace {

// Collects the CPU time of every run (the median when repetitions are
// aggregated) and prints the ratios once all have run.
class RatioReporter : public RunTimeReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %10s %8s %8s %8s   %-28s %10s %8s\n", "case", "ours ns", "memcpy", "SDL2", "pixman",
                    "goal (their time / ours)", "public ns", "goal");
        for (const char* depth : {"32", "16"})
            for (const char* what : {"Copy", "Key", "ConstAlpha", "PixelAlpha", "Stretch2x"})
                for (const char* size : {"64/64", "640/480"}) Line(std::string(what) + depth, size);
    }

private:
    // Time of one benchmark, or a negative value when it did not run.
    double Time(const std::string& who, const std::string& what, const std::string& size) {
        return CpuTime(who + "/" + what + "/" + size);
    }
    void Line(const std::string& what, const std::string& size) {
        const double ours = Time("Movra", what, size);
        if (ours <= 0) return;
        char cells[3][16];
        const char* others[] = {"Memcpy", "Sdl", "Pixman"};
        double ratio[3];
        for (int i = 0; i < 3; ++i) {
            const double t = Time(others[i], what, size);
            ratio[i] = t > 0 ? t / ours : -1;
            if (t > 0)
                std::snprintf(cells[i], sizeof cells[i], "%.2f", ratio[i]);
            else
                std::snprintf(cells[i], sizeof cells[i], "-");
        }
        // Plain copies against memcpy, per-pixel alpha against pixman's
        // OVER, the rest against SDL2.
        int against = what.rfind("Copy32", 0) == 0 ? 0 : what.rfind("PixelAlpha", 0) == 0 ? 2 : 1;
        const double want = against == 0 ? 0.8 : 1.0;
        std::string goal = "-";
        if (what.rfind("Copy16", 0) != 0 && ratio[against] > 0)
            goal = std::string(ratio[against] >= want ? "met" : "MISSED") + " (" + others[against] +
                   (against == 0 ? " >= 0.80)" : " >= 1.00)");
        std::string label = what + " " + size;
        std::replace(label.begin(), label.end(), '/', 'x');
        // The same draw through the public call, against the same contender.
        const double pub = Time("Public", what, size), theirs = Time(others[against], what, size);
        char pubCells[2][16] = {"-", "-"};
        if (pub > 0) std::snprintf(pubCells[0], sizeof pubCells[0], "%.0f", pub);
        if (pub > 0 && theirs > 0) std::snprintf(pubCells[1], sizeof pubCells[1], "%.2f", theirs / pub);
        std::printf("%-22s %10.0f %8s %8s %8s   %-28s %10s %8s\n", label.c_str(), ours, cells[0], cells[1], cells[2],
                    goal.c_str(), pubCells[0], pubCells[1]);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=9", mix[] = "--benchmark_enable_random_interleaving=true",
         brief[] = "--benchmark_report_aggregates_only=true", time[] = "--benchmark_min_time=0.05";
    if (argc == 1) args.insert(args.end(), {reps, mix, brief, time});
    argc = (int)args.size();
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
