// Loops of the stretching drawer: destination pixels walk the graph with
// 16.16 counters (no division per pixel), mirrored by a negative direction.
#include "graphics/software/blit_loop_table.h"

namespace movra::blit {
namespace {

template <Layout L, class R>
struct ExtendWalk {
    // Each destination pixel takes 65536 off a 16.16 counter, and the source advances one pixel
    // per stepX added back until the counter is positive again. For example, stepX 131072 with
    // startX 131072 steps after every second pixel, drawing each source pixel twice, while stepX
    // 32768 advances two source pixels per destination pixel.
    static void Run(const PixelCtx& c, const ExtendRun& r) {
        using P = typename PixelOf<L>::type;
        // A negative dirX walks the row leftward, so r.src must already point at the first pixel
        // drawn. The alpha column moves by dirX bytes alongside it.
        const ptrdiff_t colStep = r.dirX * (ptrdiff_t)sizeof(P);
        ptrdiff_t srcRow = 0, alphaRow = 0;
        int64_t rowCount = r.startY;
        for (int y = 0; y < r.ch; ++y) {
            uint8_t* d = r.dst + y * r.dstPitch;
            const uint8_t* o = r.old + y * r.oldPitch;
            ptrdiff_t sx = 0, ax = 0;
            int64_t count = r.startX;
            for (int x = 0; x < r.cw; ++x) {
                uint32_t out;
                uint32_t av = R::kAlpha ? r.alpha[alphaRow + ax] : 0;
                if (R::Apply(c, LoadPixel<P>(r.src + srcRow + sx), LoadPixel<P>(o + x * sizeof(P)), av, out))
                    StorePixel<P>(d + x * sizeof(P), out);
                count -= 65536;
                // The source does not advance after the last pixel of a row, so a mirrored or
                // stretched walk never steps past the graph's edge.
                if (x + 1 < r.cw) {
                    while (count <= 0) {
                        sx += colStep;
                        ax += r.dirX;
                        count += r.stepX;
                    }
                }
            }
            // Rows follow the same counter scheme as columns, with stepY and startY, and move by
            // dirY pitches of both the source and the alpha plane.
            rowCount -= 65536;
            if (y + 1 < r.ch) {
                while (rowCount <= 0) {
                    srcRow += r.dirY * r.srcPitch;
                    alphaRow += r.dirY * r.alphaPitch;
                    rowCount += r.stepY;
                }
            }
        }
    }
};

using Table = LoopTable<Member::Extend, ExtendRun, ExtendWalk>;

}  // namespace

bool RunExtendLoop(const Choice& c, const ExtendRun& r) { return Table::Run(c, r); }
int ExtendLoopCount() { return Table::Count(); }

}  // namespace movra::blit
