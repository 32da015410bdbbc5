// Loading 640 x 480 PNG and JPEG pictures (decode, then conversion into a
// 32-bit X8R8G8B8 graph format) against decoding the same bytes straight
// into that format with libpng and libjpeg. The ratios (ours / direct) are
// printed after the table.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "graphics/color_format.h"
#include "graphics/image_load.h"
#include "graphics/pixel_convert.h"

namespace {

std::vector<uint8_t> MakePicture(const char* format) {
    // A photograph-like picture: smooth gradients with fine noise.
    std::string path = std::string("/tmp/movra_bench_image.") + format;
    std::string command = std::string("/usr/bin/python3 -c \"") +
                          "from PIL import Image, ImageFilter; import random; random.seed(7);"
                          "im = Image.new('RGB', (640, 480));"
                          "im.putdata([((x * 255) // 640 ^ (random.random() < 0.1) * 40, (y * 255) // 480,"
                          " ((x + y) * 3 + random.randrange(16)) % 256) for y in range(480) for x in range(640)]);"
                          "im.save('" + path + "', quality=90)\"";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

const std::vector<uint8_t>& Picture(const char* format) {
    static std::vector<uint8_t> png = MakePicture("png");
    static std::vector<uint8_t> jpg = MakePicture("jpg");
    return format[0] == 'p' ? png : jpg;
}

ColorFormat Xrgb() {
    ColorFormat f{};
    ColorFormatFromMasks(&f, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    return f;
}

void LoadAndConvert(benchmark::State& state, const char* format) {
    const auto& bytes = Picture(format);
    const ColorFormat dest = Xrgb();
    std::vector<uint8_t> graph(640 * 480 * 4);
    for (auto _ : state) {
        GraphImage image{};
        if (LoadImageToGraphImage(nullptr, bytes.data(), int(bytes.size()), 1, &image, 0) != 0) {
            state.SkipWithError("decode failed");
            return;
        }
        platform::RECT all{0, 0, image.width, image.height};
        ConvertPixelFormatBlt(graph.data(), 640 * 4, &dest, image.pixels, image.pitch, &image.format, nullptr, 0,
                              nullptr, 0, 0, &all, 0, 0, 0, 0, 0);
        FreeGraphImage(&image);
        benchmark::DoNotOptimize(graph.data());
    }
}

struct PngMemory {
    const uint8_t* data;
    size_t size, position;
};

void PngDirect(benchmark::State& state) {
    const auto& bytes = Picture("png");
    std::vector<uint8_t> graph(640 * 480 * 4);
    std::vector<png_bytep> rows(480);
    for (int y = 0; y < 480; ++y) rows[y] = graph.data() + y * 640 * 4;
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PngMemory mem{bytes.data(), bytes.size(), 0};
        png_set_read_fn(png, &mem, [](png_structp p, png_bytep out, png_size_t n) {
            auto* m = static_cast<PngMemory*>(png_get_io_ptr(p));
            if (m->size - m->position < n) png_error(p, "short");
            std::memcpy(out, m->data + m->position, n);
            m->position += n;
        });
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            return;
        }
        png_read_info(png, info);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(graph.data());
    }
}

void JpegDirect(benchmark::State& state) {
    const auto& bytes = Picture("jpg");
    std::vector<uint8_t> graph(640 * 480 * 4);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = graph.data() + cinfo.output_scanline * 640 * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(graph.data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(LoadAndConvert, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK(PngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAndConvert, jpeg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegDirect)->Unit(benchmark::kMillisecond);
namespace {

// Keeps each run's time per iteration so that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions the medians stand for each benchmark.
    auto time = [&](std::string name) {
        auto it = reporter.times.find(name + "_median");
        if (it == reporter.times.end()) it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    auto ratio = [&](const char* ours, const char* direct) {
        if (time(ours) > 0 && time(direct) > 0)
            std::printf("%s / %s = %.3f\n", ours, direct, time(ours) / time(direct));
    };
    ratio("LoadAndConvert/png", "PngDirect");
    ratio("LoadAndConvert/jpeg", "JpegDirect");
    return 0;
}
