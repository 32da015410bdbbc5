// Loading 640 x 480 PNG and JPEG files into graphs (LoadFileIntoGraph on the
// headless host's 32-bit screen, then DeleteGraph) against what a program
// would do without the library: decode the same file with libpng or libjpeg
// straight into a new 32-bit X8R8G8B8 buffer of the same size, then free it.
// Both sides read the file from disk through stdio and end with a picture
// of their own in memory. The ratios (ours / direct) are printed after the
// table. Run with --benchmark_repetitions to get medians.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "movra.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A photograph-like picture, written by PIL: smooth gradients with fine
// noise. Returns the file's name in the current directory.
std::string MakePicture(const char* format) {
    std::string path = std::string("bench_picture.") + format;
    std::string command = std::string("/usr/bin/python3 -c \"") +
                          "from PIL import Image; import random; random.seed(7);"
                          "im = Image.new('RGB', (640, 480));"
                          "im.putdata([((x * 255) // 640 ^ (random.random() < 0.1) * 40, (y * 255) // 480,"
                          " ((x + y) * 3 + random.randrange(16)) % 256) for y in range(480) for x in range(640)]);"
                          "im.save('" + path + "', quality=90)\"";
    if (std::system(command.c_str()) != 0) return {};
    return path;
}

// The library on the headless host with a 32-bit screen, started in a
// directory of its own that also holds the two pictures.
struct Library {
    std::string png, jpeg;
    bool ready = false;
    Library() {
        setenv("MOVRA_HOST", "headless", 0);
        setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
        char dir[] = "/tmp/movra_bench_image_XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) return;
        png = MakePicture("png");
        jpeg = MakePicture("jpg");
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(kWidth, kHeight, 32, 0);
        ready = !png.empty() && !jpeg.empty() && StartUpLibrary() == 0;
    }
};
Library& Lib() {
    static Library lib;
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

struct Format {
    bool png;
    const std::string& Name() const { return png ? Lib().png : Lib().jpeg; }
    bool Direct() const { return png ? DecodePngDirect(Name()) : DecodeJpegDirect(Name()); }
};

void LoadIntoGraph(benchmark::State& state, Format format) {
    if (!Lib().ready) return state.SkipWithError("library or pictures not ready");
    for (auto _ : state)
        if (!LoadOurs(format.Name())) return state.SkipWithError("load failed");
}

void DecodeDirect(benchmark::State& state, Format format) {
    if (!Lib().ready) return state.SkipWithError("pictures not ready");
    for (auto _ : state)
        if (!format.Direct()) return state.SkipWithError("decode failed");
}

// Both sides in turn within each iteration (the order swapping every
// time), so that a busy machine slows them alike; the ratio counter is the
// median of the per-iteration ratios.
void Paired(benchmark::State& state, Format format) {
    if (!Lib().ready) return state.SkipWithError("library or pictures not ready");
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double ours = 0, direct = 0;
        for (int side = 0; side < 2; ++side) {
            const bool runOurs = (side == 0) == oursFirst;
            const auto start = Clock::now();
            if (!(runOurs ? LoadOurs(format.Name()) : format.Direct()))
                return state.SkipWithError("load failed");
            (runOurs ? ours : direct) = std::chrono::duration<double>(Clock::now() - start).count();
        }
        ratios.push_back(ours / direct);
        oursFirst = !oursFirst;
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(LoadIntoGraph, png, Format{true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeDirect, png, Format{true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, png, Format{true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadIntoGraph, jpeg, Format{false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeDirect, jpeg, Format{false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, jpeg, Format{false})->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions the medians stand for each benchmark.
    auto find = [](const std::map<std::string, double>& in, const std::string& name) {
        auto it = in.find(name + "_median");
        if (it == in.end()) it = in.find(name);
        return it == in.end() ? 0.0 : it->second;
    };
    for (const char* format : {"png", "jpeg"}) {
        const double ours = find(reporter.times, std::string("LoadIntoGraph/") + format);
        const double direct = find(reporter.times, std::string("DecodeDirect/") + format);
        const double paired = find(reporter.paired, std::string("Paired/") + format);
        if (ours > 0 && direct > 0)
            std::printf("%s: load into graph / direct decode = %.3f (separate runs)\n", format, ours / direct);
        if (paired > 0) std::printf("%s: load into graph / direct decode = %.3f (paired)\n", format, paired);
    }
    ShutDownLibrary();
    return 0;
}
