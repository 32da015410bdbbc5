// Entry points of the pixel loops: picks the loop set the processor runs
// best, and prepares the column table of stretched draws.
#include "graphics/software/blit_loops.h"

#include <vector>

namespace movra::blit {

namespace {
bool gForceBase = false;

const LoopSet& Detect() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (__builtin_cpu_supports("avx2")) return kAvx2Loops;
#endif
    return kBaseLoops;
}
}  // namespace

const LoopSet& ActiveLoops() {
    static const LoopSet& best = Detect();
    return gForceBase ? kBaseLoops : best;
}
void ForceBaseLoops(bool on) { gForceBase = on; }

bool RunGraphLoop(const Choice& c, const GraphRun& r) { return ActiveLoops().graph(c, r); }

bool RunExtendLoop(const Choice& c, const ExtendRun& r) {
    // Every row takes the same graph columns: step the counters once.
    static std::vector<int32_t> cols;
    if (cols.size() < (size_t)r.cw) cols.resize((size_t)r.cw);
    int64_t count = r.startX;
    int32_t at = 0;
    for (int x = 0; x < r.cw; ++x) {
        cols[x] = at;
        count -= 65536;
        while (count <= 0) {
            at += r.dirX;
            count += r.stepX;
        }
    }
    ExtendRun run = r;
    run.cols = cols.data();
    return ActiveLoops().extend(c, run);
}

bool RunRotaLoop(const Choice& c, const RotaRun& r) { return ActiveLoops().rota(c, r); }

int GraphLoopCount() { return ActiveLoops().graphCount(); }
int ExtendLoopCount() { return ActiveLoops().extendCount(); }
int RotaLoopCount() { return ActiveLoops().rotaCount(); }

}  // namespace movra::blit
