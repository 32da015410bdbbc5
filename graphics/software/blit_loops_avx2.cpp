// The loop set for processors with AVX2: the same templates compiled for
// 256-bit vectors, and hand-written rows for the alpha blends of the unscaled
// drawer at 32 bits, which the compiler vectorises in 32-bit lanes only.
// Standard headers come first so that only our own code takes the processor
// option.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "movra.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#pragma GCC optimize("O3")
#pragma GCC target("avx2")
#define MOVRA_BLIT_AVX2 1
#endif

#include "graphics/software/blit_walks.h"

namespace movra::blit {

#if MOVRA_BLIT_AVX2
namespace {
struct Avx2Tag {};

// Eight pixels at a time, in 16-bit lanes (blue, green, red, top byte).
// The in-place rule on masked channels with weight w comes out, channel by
// channel, as (s·w + d·(256 - w) + carry) >> 8, the carry being the old
// pixel's next lower channel (0 for blue): the sum stays below 65536, so
// 16-bit lanes lose nothing. The table blend of mode 1 is T(p, s) + T(q, d)
// per channel. With an alpha channel, mode 1 weighs by (a·p) >> 8 and takes
// the table blend at alpha 255; mode 0 weighs by a and copies the whole
// source value at 255. Key and alpha 0 leave the target as it is.
template <Form F, bool A, bool Key>
struct Rows32 {
    static int Run(const PixelCtx& c, uint8_t* dst, const uint8_t* old, const uint8_t* src, const uint8_t* alpha,
                   int n) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i k256 = _mm256_set1_epi16(256);
        const __m256i rgb = _mm256_set1_epi32(0xFFFFFF);
        const __m256i a255 = _mm256_set1_epi32(255);
        const __m256i key = _mm256_set1_epi32((int)c.key);
        const __m256i p16 = _mm256_set1_epi16((short)c.p);
        const __m256i q16 = _mm256_set1_epi16((short)c.q);
        auto mix = [&](__m256i s, __m256i o, __m256i w) {
            __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s, w), _mm256_mullo_epi16(o, _mm256_sub_epi16(k256, w)));
            return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_slli_epi64(o, 16)), 8);
        };
        auto table = [&](__m256i s, __m256i o) {
            return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s, p16), 8),
                                    _mm256_srli_epi16(_mm256_mullo_epi16(o, q16), 8));
        };
        int x = 0;
        for (; x + 8 <= n; x += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * x));
            const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(old + 4 * x));
            const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * x));
            // The byte unpacks work within 128-bit halves: pixels 0, 1, 4, 5
            // go low and 2, 3, 6, 7 high; the weights follow the same order.
            const __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
            const __m256i ol = _mm256_unpacklo_epi8(o, zero), oh = _mm256_unpackhi_epi8(o, zero);
            __m256i out, skip = zero;
            if constexpr (F == Form::Blend)
                out = _mm256_and_si256(_mm256_packus_epi16(table(sl, ol), table(sh, oh)), rgb);
            else
                out = s;
            if constexpr (A) {
                const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + x)));
                // (a·p) fits the low 16 bits of each 32-bit lane.
                __m256i w = F == Form::Blend ? _mm256_srli_epi32(_mm256_mullo_epi16(a, p16), 8) : a;
                w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
                const __m256i wl = _mm256_unpacklo_epi32(w, w), wh = _mm256_unpackhi_epi32(w, w);
                const __m256i part = _mm256_and_si256(_mm256_packus_epi16(mix(sl, ol, wl), mix(sh, oh, wh)), rgb);
                out = _mm256_blendv_epi8(part, out, _mm256_cmpeq_epi32(a, a255));
                skip = _mm256_cmpeq_epi32(a, zero);
            }
            if constexpr (Key) skip = _mm256_or_si256(skip, _mm256_cmpeq_epi32(s, key));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * x), _mm256_blendv_epi8(out, cur, skip));
        }
        return x;
    }
};
}  // namespace

template <Form F, bool A, bool Key>
struct RowKernel<Rule<Member::Graph, Layout::Bits32, F, A, false, Key, Avx2Tag>> {
    static constexpr bool kHas = F == Form::Blend || (F == Form::Copy && A);
    static int Run(const PixelCtx& c, uint8_t* dst, const uint8_t* old, const uint8_t* src, const uint8_t* alpha,
                   int n) {
        if constexpr (kHas)
            return Rows32<F, A, Key>::Run(c, dst, old, src, alpha, n);
        else
            return 0;
    }
};

const LoopSet kAvx2Loops = Loops<Avx2Tag>::kSet;
#else
const LoopSet kAvx2Loops = kBaseLoops;
#endif

}  // namespace movra::blit
