// A 20 s, 640 x 480, 30 fps movie (MPEG-4 part 2 and H.264, made by ffmpeg)
// brought into a graph by the frame update, the headless host's virtual
// clock moved a frame a step, against what a program would write without
// the library: a plain libavformat + libavcodec + libswscale loop into a
// BGRA buffer, its codec on as many threads as the library's. Wall time and the
// whole process's processor time, both per frame; goal: ours at most 1.2
// times the plain loop. The same loop copying each frame once more, as the
// graph's copy of the sample surface does, shows what that copy costs; run
// with --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// the ratios are of medians of interleaved runs. `ffmpeg -benchmark` decoding
// the same file to raw BGRA and to nothing is printed beside.
//
// With --window (run under Xvfb) it measures instead the processor share of
// playing the movie in a 640 x 480 window on the sdl host, drawn and
// presented every frame, above the same loop drawing the graph still:
// goal at most 6 % of one core.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "graphics/graph_table.h"
#include "media/movie_table.h"
#include "movra.h"
#include "platform/host/headless.h"
#include "platform/movie/movie_decoder.h"
#include "platform/music/midi_synth.h"
#include "platform/music/soundfont_loader.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 600;
constexpr double kGoal = 1.2, kWindowGoal = 0.06;
const char* const kCodecs[] = {"mpeg4", "h264"};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The two movies, in a folder of their own.
struct Movies {
    std::string dir;
    bool made = false;
    Movies() {
        char name[] = "/tmp/movra_bench_movie_XXXXXX";
        if (!mkdtemp(name)) return;
        dir = name;
        const std::string source = "ffmpeg -v error -y -f lavfi -i testsrc2=s=640x480:r=30:d=20 ";
        made = std::system(("cd " + dir + " && " + source + "-c:v mpeg4 -q:v 3 mpeg4.avi && " + source +
                            "-c:v libx264 -pix_fmt yuv420p -crf 20 h264.mp4")
                               .c_str()) == 0;
    }
    ~Movies() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string Path(const std::string& codec) const {
        return dir + "/" + codec + (codec == "mpeg4" ? ".avi" : ".mp4");
    }
};
Movies& Files() {
    static Movies m;
    return m;
}

// The library on the headless host, a 640 x 480 32-bit screen in a window.
bool g_started = false;
bool HeadlessLibrary() {
    static const bool ready = [] {
        setenv("MOVRA_HOST", "headless", 1);  // the frame update runs on the virtual clock
        setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
        SetDoubleStartAllowed(1);
        ChangeWindowMode(1);
        RequestScreenMode(kWidth, kHeight, 32, 0);
        g_started = StartUpLibrary() == 0;
        // Start-up loads the SoundFont on a thread of its own: waited for
        // here, so that its load is not counted in the first movie's time.
        platform::TakeLoadedSynth();
        return g_started;
    }();
    return ready;
}

void BM_FrameUpdate(benchmark::State& state, const char* codec) {
    if (!Files().made || !HeadlessLibrary()) return state.SkipWithError("no movie or no library");
    const std::string path = Files().Path(codec);
    double cpu = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int graph = LoadFileIntoGraph(path.c_str());
        if (graph == -1) return state.SkipWithError("the movie did not open");
        MovieHandleRecord* movie = GetMovieHandleRecord(GetGraphRecord(graph)->MovieHandle);
        const uint64_t start = platform::headless::ClockMicroseconds();
        StartGraphMovie(graph);
        state.ResumeTiming();
        const double cpuStart = ProcessCpuSeconds();
        for (int i = 1; i <= kFrames; ++i) {
            platform::headless::SetClockMicroseconds(start + uint64_t(i) * 1000000 / 30);
            // As after a presented frame: the next update may copy.
            movie->LastUpdateFlipCount = -1;
            UpdateMovieFrameOfGraph(graph);
        }
        cpu += ProcessCpuSeconds() - cpuStart;
        state.PauseTiming();
        frames += GetGraphMovieFrame(graph) + 1;
        DeleteGraphHandle(graph, 0);
        state.ResumeTiming();
    }
    if (frames < int64_t(state.iterations()) * (kFrames - 2)) state.SkipWithError("frames were missed");
    state.counters["cpu_ms_a_frame"] = cpu * 1000 / double(state.iterations() * kFrames);
}

// With `copy` each frame is also copied once into a second buffer, as the
// graph's copy of the sample surface does: the floor the library's design
// sets.
void BM_PlainLoop(benchmark::State& state, const char* codec, bool copy) {
    if (!Files().made) return state.SkipWithError("no movie");
    const std::string path = Files().Path(codec);
    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4), kept(copy ? bgra.size() : 0);
    double cpu = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return state.SkipWithError("open");
        avformat_find_stream_info(format, nullptr);
        const AVCodec* decoder = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        AVCodecContext* context = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        context->thread_count = platform::kMovieCodecThreads;
        avcodec_open2(context, decoder, nullptr);
        SwsContext* scale = nullptr;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {kWidth * 4, 0, 0, 0};
        auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                scale = sws_getCachedContext(scale, frame->width, frame->height, AVPixelFormat(frame->format), kWidth,
                                             kHeight, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
                sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, pitches);
                if (copy) std::memcpy(kept.data(), bgra.data(), bgra.size());
                ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0) drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        drain();
        benchmark::DoNotOptimize(bgra.data());
        benchmark::DoNotOptimize(kept.data());
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scale);
        avcodec_free_context(&context);
        avformat_close_input(&format);
        cpu += ProcessCpuSeconds() - cpuStart;
    }
    if (frames != int64_t(state.iterations()) * kFrames) state.SkipWithError("frames were missed");
    state.counters["cpu_ms_a_frame"] = cpu * 1000 / double(state.iterations() * kFrames);
}

class RatioReporter : public RunTimeReporter {
public:
    std::map<std::string, double> cpuPerFrame;
    void ReportRuns(const std::vector<Run>& runs) override {
        RunTimeReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the median stands for the benchmark.
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")) continue;
            auto it = r.counters.find("cpu_ms_a_frame");
            if (it != r.counters.end()) cpuPerFrame[r.run_name.str()] = it->second;
        }
    }
    double Wall(const std::string& name) const { return RealTime(name); }
};

// ffmpeg's own figures for the same file: processor and wall time a frame.
void PrintFfmpegBenchmark(const std::string& path, const char* output) {
    const std::string cmd = "ffmpeg -hide_banner -nostats -benchmark -threads 1 -i '" + path + "' " + output + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char line[512];
    double user = 0, system = 0, real = 0;
    while (p && std::fgets(line, sizeof line, p))
        std::sscanf(line, "bench: utime=%lfs stime=%lfs rtime=%lfs", &user, &system, &real);
    if (p) pclose(p);
    std::printf("  ffmpeg -benchmark -threads 1 %-28s %.3f ms cpu, %.3f ms wall a frame\n", output,
                (user + system) * 1000 / kFrames, real * 1000 / kFrames);
}

// Plays (or shows still) the graph in the window for `seconds`, drawing and
// presenting every frame; the process's processor share of one core.
double WindowShare(int graph, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    double wall = 0;
    while (wall < seconds && PumpMessages() == 0) {
        ClearDrawTargets();
        DrawGraph(0, 0, graph, 0);
        PresentScreen();
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return (ProcessCpuSeconds() - cpuStart) / wall;
}

int RunWindow() {
    setenv("MOVRA_HOST", "sdl", 1);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    if (!Files().made) return 1;
    ChangeWindowMode(1);
    RequestScreenMode(kWidth, kHeight, 32, 0);
    SetWindowCaption("movie benchmark");
    if (StartUpLibrary() != 0) return 1;
    ChangeDrawScreen(-2);
    int status = 0;
    for (const char* codec : kCodecs) {
        const int graph = LoadFileIntoGraph(Files().Path(codec).c_str());
        if (graph == -1) {
            status = 1;
            continue;
        }
        const double still = WindowShare(graph, 5.0);
        StartGraphMovie(graph);
        const double playing = WindowShare(graph, 15.0);
        const double extra = playing - still;
        std::printf(
            "%s in a 640x480 window: %.1f %% of a core playing, %.1f %% still: %.1f %% for the movie, goal "
            "%.0f %%: %s\n",
            codec, playing * 100, still * 100, extra * 100, kWindowGoal * 100, extra <= kWindowGoal ? "met" : "MISSED");
        DeleteGraphHandle(graph, 0);
    }
    ShutDownLibrary();
    return status;
}

}  // namespace

BENCHMARK_CAPTURE(BM_FrameUpdate, mpeg4, "mpeg4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainLoop, mpeg4, "mpeg4", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainLoop, mpeg4_and_copy, "mpeg4", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameUpdate, h264, "h264")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainLoop, h264, "h264", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainLoop, h264_and_copy, "h264", true)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--window") == 0) return RunWindow();
    setenv("MOVRA_HOST", "headless", 1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* codec : kCodecs) {
        const std::string c = codec;
        const double ours = reporter.Wall("BM_FrameUpdate/" + c + "/real_time");
        const double plain = reporter.Wall("BM_PlainLoop/" + c + "/real_time");
        if (ours <= 0 || plain <= 0) continue;
        const double cpuOurs = reporter.cpuPerFrame["BM_FrameUpdate/" + c + "/real_time"];
        const double cpuPlain = reporter.cpuPerFrame["BM_PlainLoop/" + c + "/real_time"];
        const double ratio = ours / plain, cpuRatio = cpuOurs / cpuPlain;
        std::printf(
            "%s: frame update / plain loop = %.3f wall (%.3f against %.3f ms a frame), %.3f processor "
            "(%.3f against %.3f ms), goal %.1f for both: %s\n",
            codec, ratio, ours / kFrames, plain / kFrames, cpuRatio, cpuOurs, cpuPlain, kGoal,
            ratio <= kGoal && cpuRatio <= kGoal ? "met" : "MISSED");
        const double copyWall = reporter.Wall("BM_PlainLoop/" + c + "_and_copy/real_time");
        const double copyCpu = reporter.cpuPerFrame["BM_PlainLoop/" + c + "_and_copy/real_time"];
        if (copyWall > 0 && copyCpu > 0)
            std::printf(
                "  against the plain loop that also copies each frame once (the graph's copy): %.3f wall, "
                "%.3f processor\n",
                ours / copyWall, cpuOurs / copyCpu);
        PrintFfmpegBenchmark(Files().Path(codec), "-f rawvideo -pix_fmt bgra -y /dev/null");
        PrintFfmpegBenchmark(Files().Path(codec), "-f null -");
    }
    if (g_started) ShutDownLibrary();
    return 0;
}
