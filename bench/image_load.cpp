// Loading 640 x 480 PNG (with and without alpha) and JPEG files into graphs
// (LoadFileIntoGraph on the headless host's 32-bit screen, then
// DeleteGraph) against what a program would do without the library: decode
// the same file with libpng or libjpeg straight into a new 32-bit buffer
// of the same size (B, G, R and alpha or a filler byte), then free it.
// Both sides read the file from disk through stdio and end with a picture
// of their own in memory. The ratios (ours / direct) are printed after the
// table. Run with --benchmark_repetitions to get medians.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "movra.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A photograph-like picture, written by PIL: smooth gradients with fine
// noise, and with `alpha` a fourth channel that fades across the picture.
// Returns the file's name in the current directory.
std::string MakePicture(const std::string& name, bool alpha) {
    std::string command = std::string("/usr/bin/python3 -c \"") +
                          "from PIL import Image; import random; random.seed(7);"
                          "im = Image.new('RGBA', (640, 480));"
                          "im.putdata([((x * 255) // 640 ^ (random.random() < 0.1) * 40, (y * 255) // 480,"
                          " ((x + y) * 3 + random.randrange(16)) % 256, (x + 2 * y) % 256)"
                          " for y in range(480) for x in range(640)]);"
                          "im = im if " + (alpha ? "True" : "False") + " else im.convert('RGB');"
                          "im.save('" + name + "', quality=90)\"";
    if (std::system(command.c_str()) != 0) return {};
    return name;
}

// The library on the headless host with a 32-bit screen, started in a
// directory of its own that also holds the pictures.
struct Library {
    std::string dir, png, pngAlpha, jpeg;
    bool ready = false;
    Library() {
        setenv("MOVRA_HOST", "headless", 0);
        setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
        char name[] = "/tmp/movra_bench_image_XXXXXX";
        if (!mkdtemp(name)) return;
        dir = name;
        if (chdir(name) != 0) return;
        png = MakePicture("picture.png", false);
        pngAlpha = MakePicture("picture_alpha.png", true);
        jpeg = MakePicture("picture.jpg", false);
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(kWidth, kHeight, 32, 0);
        ready = !png.empty() && !pngAlpha.empty() && !jpeg.empty() && StartUpLibrary() == 0;
    }
    // Shuts the library down and removes the directory with the pictures.
    void Finish() {
        if (ready) ShutDownLibrary();
        ready = false;
        if (dir.empty() || chdir("/") != 0) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
Library* g_library = nullptr;
Library& Lib() {
    static Library lib;
    g_library = &lib;
    return lib;
}

bool LoadOurs(const std::string& name) {
    const int graph = LoadFileIntoGraph(name.c_str());
    if (graph == -1) return false;
    DeleteGraphNoLog(graph);
    return true;
}

bool DecodePngDirect(const std::string& name) {
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    uint8_t* volatile pixels = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        std::free(pixels);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 4));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
    return true;
}

bool DecodeJpegDirect(const std::string& name) {
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const size_t pitch = size_t(cinfo.output_width) * 4;
    auto* pixels = static_cast<uint8_t*>(std::malloc(pitch * cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + cinfo.output_scanline * pitch;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
    return true;
}

enum class Kind { Png, PngAlpha, Jpeg };

struct Format {
    Kind kind;
    const std::string& Name() const {
        return kind == Kind::Png ? Lib().png : kind == Kind::PngAlpha ? Lib().pngAlpha : Lib().jpeg;
    }
    bool Ours() const { return LoadOurs(Name()); }
    bool Direct() const { return kind == Kind::Jpeg ? DecodeJpegDirect(Name()) : DecodePngDirect(Name()); }
};

void LoadIntoGraph(benchmark::State& state, Format format) {
    if (!Lib().ready) return state.SkipWithError("library or pictures not ready");
    for (auto _ : state)
        if (!format.Ours()) return state.SkipWithError("load failed");
}

void DecodeDirect(benchmark::State& state, Format format) {
    if (!Lib().ready) return state.SkipWithError("pictures not ready");
    for (auto _ : state)
        if (!format.Direct()) return state.SkipWithError("decode failed");
}

// The thread's processor time (its page faults included), which a busy
// machine disturbs less than the wall clock.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Both sides in turn within each iteration (the order swapping every
// time), so that a busy machine slows them alike; the ratio counter is the
// median of the per-iteration ratios of processor time.
void Paired(benchmark::State& state, Format format) {
    if (!Lib().ready) return state.SkipWithError("library or pictures not ready");
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double ours = 0, direct = 0;
        for (int side = 0; side < 2; ++side) {
            const bool runOurs = (side == 0) == oursFirst;
            const double start = ThreadSeconds();
            if (!(runOurs ? format.Ours() : format.Direct())) return state.SkipWithError("load failed");
            (runOurs ? ours : direct) = ThreadSeconds() - start;
        }
        ratios.push_back(ours / direct);
        oursFirst = !oursFirst;
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(LoadIntoGraph, png, Format{Kind::Png})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeDirect, png, Format{Kind::Png})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, png, Format{Kind::Png})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadIntoGraph, png_alpha, Format{Kind::PngAlpha})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeDirect, png_alpha, Format{Kind::PngAlpha})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, png_alpha, Format{Kind::PngAlpha})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadIntoGraph, jpeg, Format{Kind::Jpeg})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeDirect, jpeg, Format{Kind::Jpeg})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, jpeg, Format{Kind::Jpeg})->Unit(benchmark::kMillisecond);

namespace {

// Keeps each run's time per iteration and paired ratio for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times, paired;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
            auto it = r.counters.find("ratio");
            if (it != r.counters.end()) paired[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Freed blocks stay with the allocator for both sides: otherwise
    // whichever side frees more at once (a graph and its decoded picture)
    // hands its pages back and pays the kernel's page faults on the next
    // load, and the comparison measures the allocator instead.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions the medians stand for each benchmark.
    auto find = [](const std::map<std::string, double>& in, const std::string& name) {
        auto it = in.find(name + "_median");
        if (it == in.end()) it = in.find(name);
        return it == in.end() ? 0.0 : it->second;
    };
    for (const char* format : {"png", "png_alpha", "jpeg"}) {
        const double ours = find(reporter.times, std::string("LoadIntoGraph/") + format);
        const double direct = find(reporter.times, std::string("DecodeDirect/") + format);
        const double paired = find(reporter.paired, std::string("Paired/") + format);
        if (ours > 0 && direct > 0)
            std::printf("%s: load into graph / direct decode = %.3f (separate runs)\n", format, ours / direct);
        if (paired > 0) std::printf("%s: load into graph / direct decode = %.3f (paired)\n", format, paired);
    }
    if (g_library) g_library->Finish();
    return 0;
}
