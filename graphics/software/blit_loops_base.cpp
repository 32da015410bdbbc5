// The loop set for any processor, optimised for vectorising the rows.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#include "graphics/software/blit_walks.h"

namespace movra::blit {
namespace {
struct BaseTag {};
}  // namespace

const LoopSet kBaseLoops = Loops<BaseTag>::kSet;

}  // namespace movra::blit
