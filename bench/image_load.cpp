// Loading PNG (with and without alpha) and JPEG files into graphs
// (LoadFileIntoGraphNo3DFlag(name, 1), which keeps to the software half
// whatever the default path is, on the headless host's 640 x 480 32-bit
// screen, then DeleteGraph) against what a program would do without the
// library: decode the same file with libpng or libjpeg straight into a new
// 32-bit buffer of the same size (B, G, R and alpha or a filler byte), then
// free it. Both sides read the file from disk through stdio and end with a
// picture of their own in memory. The judged figure is the paired ratio:
// both sides in each iteration, the median of the per-iteration ratios of
// thread processor time (ours / direct), and of that the median over 9
// repetitions. 640 x 480 pictures have a goal; 64 x 64 ones, where fixed
// costs dominate, are reported with the per-load overhead (ours minus
// direct).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "movra.h"

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr double kGoal = 1.05;   // paired ratio at 640 x 480
constexpr int kRepetitions = 9;  // the figure is the median of their medians

// A photograph-like picture of w x h, written by PIL: smooth gradients
// with fine noise, and with `alpha` a fourth channel that fades across the
// picture. Returns the file's name in the current directory.
std::string MakePicture(const std::string& name, int w, int h, bool alpha) {
    const std::string W = std::to_string(w), H = std::to_string(h);
    std::string command = std::string("/usr/bin/python3 -c \"") +
                          "from PIL import Image; import random; random.seed(7);"
                          "im = Image.new('RGBA', (" +
                          W + ", " + H +
                          "));"
                          "im.putdata([((x * 255) // " +
                          W + " ^ (random.random() < 0.1) * 40, (y * 255) // " + H +
                          ", ((x + y) * 3 + random.randrange(16)) % 256, (x + 2 * y) % 256)"
                          " for y in range(" +
                          H + ") for x in range(" + W +
                          ")]);"
                          "im = im if " +
                          (alpha ? "True" : "False") +
                          " else im.convert('RGB');"
                          "im.save('" +
                          name + "', quality=90)\"";
    if (std::system(command.c_str()) != 0) return {};
    return name;
}

enum class Kind { Png, PngAlpha, Jpeg };
const char* const kKindNames[] = {"png", "png_alpha", "jpeg"};
const int kSides[][2] = {{640, 480}, {64, 64}};

// The library on the headless host with a 32-bit screen, started in a
// directory of its own that also holds the pictures.
struct Library {
    std::string dir;
    std::string files[3][2];  // by kind, then size
    bool ready = false;
    Library() {
        setenv("MOVRA_HOST", "headless", 0);
        setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
        char name[] = "/tmp/movra_bench_image_XXXXXX";
        if (!mkdtemp(name)) return;
        dir = name;
        if (chdir(name) != 0) return;
        bool made = true;
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 2; ++s) {
                const std::string file = "picture_" + std::string(kKindNames[k]) + "_" + std::to_string(kSides[s][0]) +
                                         (k == int(Kind::Jpeg) ? ".jpg" : ".png");
                files[k][s] = MakePicture(file, kSides[s][0], kSides[s][1], k == int(Kind::PngAlpha));
                made = made && !files[k][s].empty();
            }
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(kScreenWidth, kScreenHeight, 32, 0);
        ready = made && StartUpLibrary() == 0;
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
    const int graph = LoadFileIntoGraphNo3DFlag(name.c_str(), 1);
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
    Kind kind;
    int size;  // index into kSides
    const std::string& Name() const { return Lib().files[int(kind)][size]; }
    bool Ours() const { return LoadOurs(Name()); }
    bool Direct() const { return kind == Kind::Jpeg ? DecodeJpegDirect(Name()) : DecodePngDirect(Name()); }
};

// The thread's processor time (its page faults included), which a busy
// machine disturbs less than the wall clock.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Both sides in turn within each iteration (the order swapping every
// time), so that a busy machine slows them alike; the counters are the
// medians of the per-iteration ratios and differences of processor time.
void Paired(benchmark::State& state, Format format) {
    if (!Lib().ready) return state.SkipWithError("library or pictures not ready");
    std::vector<double> ratios, overheads;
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
        overheads.push_back((ours - direct) * 1e6);
        oursFirst = !oursFirst;
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["overhead_us"] = Median(overheads);
}

}  // namespace

BENCHMARK_CAPTURE(Paired, png_640, Format{Kind::Png, 0})->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

BENCHMARK_CAPTURE(Paired, png_alpha_640, Format{Kind::PngAlpha, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);

BENCHMARK_CAPTURE(Paired, jpeg_640, Format{Kind::Jpeg, 0})->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

BENCHMARK_CAPTURE(Paired, png_64, Format{Kind::Png, 1})->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

BENCHMARK_CAPTURE(Paired, png_alpha_64, Format{Kind::PngAlpha, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions);

BENCHMARK_CAPTURE(Paired, jpeg_64, Format{Kind::Jpeg, 1})->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

namespace {

// Keeps each repetition's paired counters for the summary and shows only
// the aggregates of repeated benchmarks.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> ratios, overheads;  // by benchmark, one a repetition
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate) {
                shown.push_back(r);
                continue;
            }
            if (r.repetitions <= 1) shown.push_back(r);
            const std::string name = r.run_name.function_name;
            auto it = r.counters.find("ratio");
            if (it != r.counters.end()) ratios[name].push_back(it->second);
            it = r.counters.find("overhead_us");
            if (it != r.counters.end()) overheads[name].push_back(it->second);
        }
        ConsoleReporter::ReportRuns(shown);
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
    // The median over the repetitions stands for each benchmark; the range
    // shows how far single repetitions strayed.
    for (int s = 0; s < 2; ++s)
        for (const char* kind : kKindNames) {
            const std::string name = std::string("Paired/") + kind + "_" + std::to_string(kSides[s][0]);
            auto found = reporter.ratios.find(name);
            if (found == reporter.ratios.end() || found->second.empty()) continue;
            const std::vector<double>& r = found->second;
            const double ratio = Median(r);
            const double low = *std::min_element(r.begin(), r.end()), high = *std::max_element(r.begin(), r.end());
            const std::string picture =
                std::string(kind) + " " + std::to_string(kSides[s][0]) + "x" + std::to_string(kSides[s][1]);
            std::printf("%s: load into graph / direct decode = %.3f (paired, median of %zu repetitions, %.3f to %.3f)",
                        picture.c_str(), ratio, r.size(), low, high);
            if (s == 0)
                std::printf(", goal %.2f: %s\n", kGoal, ratio <= kGoal ? "met" : "MISSED");
            else
                std::printf(", overhead %.1f us a load\n", Median(reporter.overheads[name]));
        }
    if (g_library) g_library->Finish();
    return 0;
}
