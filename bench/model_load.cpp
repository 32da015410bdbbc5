// Loading X-file models (LoadXFileModel, then DeleteModel) against what a
// program would use instead: libassimp's aiImportFile(path, 0), then
// aiReleaseImport. Each file is copied alone into a folder of its own, so
// the texture files it names are absent for both sides. Within every
// iteration both sides load the same file in turn (the order swapping each
// time); the medians of their wall times and the ratio assimp / ours are
// printed after the table (above 1.0: ours is faster).
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "movra.h"

namespace {

// Times loading each of five X files through the library and through assimp, both within every
// iteration. A Library made on first use copies every file into its own folder under a temporary
// directory and starts the library there; Paired keeps each side's wall-time median in g_medians,
// which main prints before Finish shuts the library down and removes the directory.
const char* const kFiles[] = {"Testwuson.X", "anim_test.x", "BCN_Epileptic.X", "earth.x", "fromtruespace_bin32.x"};

struct Library {
    std::string dir;
    bool ready = false;
    Library() {
        setenv("MOVRA_HOST", "headless", 0);
        setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
        char name[] = "/tmp/movra_bench_model_XXXXXX";
        if (!mkdtemp(name)) return;
        dir = name;
        if (chdir(name) != 0) return;
        for (const char* file : kFiles) {
            // Each file gets a folder named after it with ".d" appended, so no file sees the
            // others.
            std::filesystem::create_directory(file + std::string(".d"));
            std::ofstream out(std::string(file) + ".d/" + file, std::ios::binary);
            if (std::string(file) == "earth.x") {
                // earth.x is gzip-compressed and is inflated in 64 KiB chunks; if gzopen fails the
                // copy stays empty and its load fails later.
                gzFile in = gzopen("/usr/share/doc/libirrlicht-dev/media/earth.x.gz", "rb");
                char buf[65536];
                for (int n; in && (n = gzread(in, buf, sizeof buf)) > 0;) out.write(buf, n);
                if (in) gzclose(in);
            } else {
                std::ifstream in(std::string("/usr/share/assimp/models/X/") + file, std::ios::binary);
                out << in.rdbuf();
            }
        }
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(640, 480, 32, 0);
        EnableAppLog(0);
        ready = StartUpLibrary() == 0;
    }
    std::string Path(const char* file) const { return dir + "/" + file + ".d/" + file; }
    void Finish() {
        if (ready) ShutDownLibrary();
        ready = false;
        // The directory is the working directory, so it is left before removal; removal errors are
        // dropped.
        if (dir.empty() || chdir("/") != 0) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
Library& Lib() {
    // Built on first use, normally in the first Paired call; if no benchmark runs, main's call to
    // Finish builds it only to remove it again.
    static Library lib;
    return lib;
}

bool LoadOurs(const std::string& path) {
    int m = LoadXFileModel(path.c_str());
    if (m == -1) return false;
    DeleteModel(m);
    return true;
}

bool LoadAssimp(const std::string& path) {
    const aiScene* scene = aiImportFile(path.c_str(), 0);
    if (!scene) return false;
    aiReleaseImport(scene);
    return true;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> v) {
    // Takes the element at size / 2: with 25 samples the 13th smallest, the exact middle; with an
    // even count the upper of the two.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Ordered by file name, so main prints capitals first: BCN_Epileptic.X, Testwuson.X, anim_test.x,
// earth.x, fromtruespace_bin32.x.
std::map<std::string, std::pair<double, double>> g_medians;  // file: ours, assimp

void Paired(benchmark::State& state, const char* file) {
    if (!Lib().ready) return state.SkipWithError("library not ready");
    const std::string path = Lib().Path(file);
    std::vector<double> ours, theirs;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            // Side 0 runs ours when oursFirst holds, so neither loader always runs second.
            const bool runOurs = (side == 0) == oursFirst;
            const double start = Now();
            // Each timed span includes releasing the model, DeleteModel or aiReleaseImport, not
            // only parsing.
            if (!(runOurs ? LoadOurs(path) : LoadAssimp(path))) return state.SkipWithError("load failed");
            (runOurs ? ours : theirs).push_back(Now() - start);
        }
        oursFirst = !oursFirst;
    }
    const double o = Median(ours), t = Median(theirs);
    g_medians[file] = {o, t};
    state.counters["ours_ms"] = o * 1e3;
    state.counters["assimp_ms"] = t * 1e3;
    // A ratio of the two medians, not a median of per-iteration ratios.
    state.counters["assimp_over_ours"] = t / o;
}

}  // namespace

// A fixed 25 iterations gives each side an odd count of samples with a single middle.
BENCHMARK_CAPTURE(Paired, Testwuson, kFiles[0])->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, anim_test, kFiles[1])->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, BCN_Epileptic, kFiles[2])->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, earth, kFiles[3])->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paired, fromtruespace_bin32, kFiles[4])->Iterations(25)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [file, m] : g_medians)
        std::printf("%s: ours %.3f ms, assimp %.3f ms, assimp / ours = %.2f\n", file.c_str(), m.first * 1e3,
                    m.second * 1e3, m.second / m.first);
    Lib().Finish();
    return 0;
}
