// The loop set for any processor, optimised for vectorising the rows.
#pragma GCC optimize("O3")
#include "graphics/software/blit_walks.h"

namespace movra::blit {
namespace {
struct BaseTag {};
}  // namespace

const LoopSet kBaseLoops = Loops<BaseTag>::kSet;

}  // namespace movra::blit
