// How each drawer walks its pixels (unscaled rectangle, stretched rectangle,
// rotated box), as templates over the pixel rule, and the loop set they make.
// Included by the files that build a loop set, each with its own Tag.
#pragma once
#include "graphics/software/blit_loop_table.h"

// Rows carry no dependence from one pixel to the next even where the target
// and the old pixels are the same buffer.
#if defined(__clang__)
#define MOVRA_BLIT_ROWS _Pragma("clang loop vectorize(enable)")
#else
#define MOVRA_BLIT_ROWS _Pragma("GCC ivdep")
#endif

namespace movra::blit {

// A pixel left alone is stored back with the value the target holds, so the
// rows have no branches and vectorise; the memory is unchanged all the same.

// A loop set may give a rule hand-written vector code for the rows of the
// unscaled walk: Run(ctx, dst, old, src, alpha, n) draws a leading part of a
// row of n pixels exactly as the rule would and returns how many it drew;
// the rule's own loop draws the rest.
template <class R>
struct RowKernel {
    static constexpr bool kHas = false;
    static int Run(const PixelCtx&, uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int) { return 0; }
};

template <Layout L, class R>
struct GraphWalk {
    static void Run(const PixelCtx& ctx, const GraphRun& run) {
        using P = typename PixelOf<L>::type;
        // Local copies: the stores below could otherwise alias them.
        const PixelCtx c = ctx;
        const GraphRun r = run;
        const int w = r.w;
        for (int y = 0; y < r.h; ++y) {
            uint8_t* d = r.dst + y * r.dstPitch;
            const uint8_t* o = r.old + y * r.oldPitch;
            const uint8_t* s = r.src + y * r.srcPitch;
            const uint8_t* a = R::kAlpha ? r.alpha + y * r.alphaPitch : nullptr;
            int from = 0;
            if constexpr (RowKernel<R>::kHas) from = RowKernel<R>::Run(c, d, o, s, a, w);
            MOVRA_BLIT_ROWS
            for (int x = from; x < w; ++x) {
                uint32_t out = 0;
                uint32_t av = R::kAlpha ? a[x] : 0;
                bool put = R::Apply(c, LoadPixel<P>(s + x * sizeof(P)), LoadPixel<P>(o + x * sizeof(P)), av, out);
                uint32_t cur = LoadPixel<P>(d + x * sizeof(P));
                StorePixel<P>(d + x * sizeof(P), put ? out : cur);
            }
        }
    }
};

template <Layout L, class R>
struct ExtendWalk {
    static void Run(const PixelCtx& ctx, const ExtendRun& run) {
        using P = typename PixelOf<L>::type;
        const PixelCtx c = ctx;
        const ExtendRun r = run;
        const int cw = r.cw;
        const int32_t* cols = r.cols;
        ptrdiff_t srcRow = 0, alphaRow = 0;
        int64_t rowCount = r.startY;
        ptrdiff_t lastRow = -1;
        for (int y = 0; y < r.ch; ++y) {
            uint8_t* d = r.dst + y * r.dstPitch;
            const uint8_t* o = r.old + y * r.oldPitch;
            const uint8_t* s = r.src + srcRow;
            const uint8_t* a = R::kAlpha ? r.alpha + alphaRow : nullptr;
            // An enlarged row that only copies repeats the row above.
            const bool repeat = R::kPure && srcRow == lastRow;
            lastRow = srcRow;
            if (repeat) std::memcpy(d, d - r.dstPitch, (size_t)cw * sizeof(P));
            const int n = repeat ? 0 : cw;
            MOVRA_BLIT_ROWS
            for (int x = 0; x < n; ++x) {
                const ptrdiff_t i = cols[x];
                uint32_t out = 0;
                uint32_t av = R::kAlpha ? a[i] : 0;
                bool put =
                    R::Apply(c, LoadPixel<P>(s + i * (ptrdiff_t)sizeof(P)), LoadPixel<P>(o + x * sizeof(P)), av, out);
                uint32_t cur = LoadPixel<P>(d + x * sizeof(P));
                StorePixel<P>(d + x * sizeof(P), put ? out : cur);
            }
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

// Whole pixels of a 14.18 value, truncated toward zero.
static inline int64_t Whole18(uint64_t v) {
    int64_t s = (int64_t)v;
    return s >= 0 ? s >> 18 : -(int64_t)((0 - v) >> 18);
}

template <Layout L, class R>
struct RotaWalk {
    static void Run(const PixelCtx& ctx, const RotaRun& run) {
        using P = typename PixelOf<L>::type;
        const PixelCtx c = ctx;
        const RotaRun r = run;
        // Positions wrap as unsigned values; the bounds test keeps every read
        // inside the graph whatever they become.
        for (int k = 0; k < r.rows; ++k) {
            uint64_t u = (uint64_t)r.uT + (uint64_t)k * (uint64_t)r.dU;
            uint64_t v = (uint64_t)r.vT + (uint64_t)k * (uint64_t)r.dV;
            uint8_t* d = r.dst + k * r.dstPitch;
            const uint8_t* o = r.old + k * r.oldPitch;
            for (int x = 0; x < r.cols; ++x) {
                uint64_t i = (uint64_t)Whole18(u), j = (uint64_t)Whole18(v);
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

// The plain copy of unblended draws; with a key, pixels equal to it stay.
template <class P>
static inline void KeyedCopyRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                                 uint32_t key) {
    const P k = (P)key;
    for (int y = 0; y < h; ++y) {
        uint8_t* d = dst + y * dstPitch;
        const uint8_t* s = src + y * srcPitch;
        MOVRA_BLIT_ROWS
        for (int x = 0; x < w; ++x) {
            P v = LoadPixel<P>(s + x * sizeof(P)), cur = LoadPixel<P>(d + x * sizeof(P));
            StorePixel<P>(d + x * sizeof(P), v == k ? cur : v);
        }
    }
}

static inline void KeyedCopy(int bpp, uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w,
                             int h, uint32_t key) {
    switch (bpp) {
        case 4: KeyedCopyRows<uint32_t>(dst, dstPitch, src, srcPitch, w, h, key); break;
        case 2: KeyedCopyRows<uint16_t>(dst, dstPitch, src, srcPitch, w, h, key); break;
        case 1: KeyedCopyRows<uint8_t>(dst, dstPitch, src, srcPitch, w, h, key); break;
        default:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* s = src + y * srcPitch + 3 * x;
                    if ((uint32_t)(s[0] | s[1] << 8 | s[2] << 16) != (key & 0xFFFFFF))
                        std::memcpy(dst + y * dstPitch + 3 * x, s, 3);
                }
    }
}

template <class Tag>
struct Loops {
    using G = LoopTable<Member::Graph, GraphRun, GraphWalk, Tag>;
    using E = LoopTable<Member::Extend, ExtendRun, ExtendWalk, Tag>;
    using R = LoopTable<Member::Rota, RotaRun, RotaWalk, Tag>;
    static constexpr LoopSet kSet{&G::Run, &E::Run, &R::Run, &KeyedCopy, &G::Count, &E::Count, &R::Count};
};

}  // namespace movra::blit
