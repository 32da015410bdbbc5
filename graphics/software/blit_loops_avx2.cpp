// The loop set for processors with AVX2: the same templates compiled for
// 256-bit vectors. Standard headers come first so that only our own code
// takes the processor option.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "movra.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#pragma GCC target("avx2")
#define MOVRA_BLIT_AVX2 1
#endif

#include "graphics/software/blit_walks.h"

namespace movra::blit {

#if MOVRA_BLIT_AVX2
namespace {
struct Avx2Tag {};
}  // namespace
const LoopSet kAvx2Loops = Loops<Avx2Tag>::kSet;
#else
const LoopSet kAvx2Loops = kBaseLoops;
#endif

}  // namespace movra::blit
