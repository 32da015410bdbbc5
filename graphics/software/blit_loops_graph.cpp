// Loops of the unscaled drawer: a rectangle of source pixels onto a rectangle
// of the target, row by row, one specialised loop per combination.
#include "graphics/software/blit_loop_table.h"

namespace movra::blit {
namespace {

template <Layout L, class R>
struct GraphWalk {
    static void Run(const PixelCtx& c, const GraphRun& r) {
        using P = typename PixelOf<L>::type;
        for (int y = 0; y < r.h; ++y) {
            uint8_t* d = r.dst + y * r.dstPitch;
            const uint8_t* o = r.old + y * r.oldPitch;
            const uint8_t* s = r.src + y * r.srcPitch;
            const uint8_t* a = R::kAlpha ? r.alpha + y * r.alphaPitch : nullptr;
            for (int x = 0; x < r.w; ++x) {
                uint32_t out;
                uint32_t av = R::kAlpha ? a[x] : 0;
                if (R::Apply(c, LoadPixel<P>(s + x * sizeof(P)), LoadPixel<P>(o + x * sizeof(P)), av, out))
                    StorePixel<P>(d + x * sizeof(P), out);
            }
        }
    }
};

using Table = LoopTable<Member::Graph, GraphRun, GraphWalk>;

}  // namespace

bool RunGraphLoop(const Choice& c, const GraphRun& r) { return Table::Run(c, r); }
int GraphLoopCount() { return Table::Count(); }

}  // namespace movra::blit
