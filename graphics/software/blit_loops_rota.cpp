// Loops of the rotating drawer: each destination pixel of the box steps a
// 14.18 source position; only positions inside the graph are drawn.
#include "graphics/software/blit_loop_table.h"

namespace movra::blit {
namespace {

// Whole pixels of a 14.18 value, truncated toward zero.
inline int64_t Whole(uint64_t v) {
    int64_t s = (int64_t)v;
    return s >= 0 ? s >> 18 : -(int64_t)((0 - v) >> 18);
}

template <Layout L, class R>
struct RotaWalk {
    static void Run(const PixelCtx& c, const RotaRun& r) {
        using P = typename PixelOf<L>::type;
        // Positions wrap as unsigned values; the bounds test keeps every read
        // inside the graph whatever they become.
        for (int k = 0; k < r.rows; ++k) {
            uint64_t u = (uint64_t)r.uT + (uint64_t)k * (uint64_t)r.dU;
            uint64_t v = (uint64_t)r.vT + (uint64_t)k * (uint64_t)r.dV;
            uint8_t* d = r.dst + k * r.dstPitch;
            const uint8_t* o = r.old + k * r.oldPitch;
            for (int x = 0; x < r.cols; ++x) {
                uint64_t i = (uint64_t)Whole(u), j = (uint64_t)Whole(v);
                if (i < r.w && j < r.h) {
                    uint32_t out;
                    uint32_t av = R::kAlpha ? r.alpha[(ptrdiff_t)j * r.alphaPitch + (ptrdiff_t)i] : 0;
                    const uint8_t* s = r.src + (ptrdiff_t)j * r.srcPitch + (ptrdiff_t)i * (ptrdiff_t)sizeof(P);
                    if (R::Apply(c, LoadPixel<P>(s), LoadPixel<P>(o + x * sizeof(P)), av, out))
                        StorePixel<P>(d + x * sizeof(P), out);
                }
                u += (uint64_t)r.du;
                v += (uint64_t)r.dv;
            }
        }
    }
};

using Table = LoopTable<Member::Rota, RotaRun, RotaWalk>;

}  // namespace

bool RunRotaLoop(const Choice& c, const RotaRun& r) { return Table::Run(c, r); }
int RotaLoopCount() { return Table::Count(); }

}  // namespace movra::blit
