// The software drawers' frame over the display: a snapshot of the screen and
// the draw state, and the display's own surface operations (locks, copies,
// key, colour split and colour fill). Every software slot that draws starts
// from it.
#pragma once
#include "graphics/software/blit_frame.h"

struct GraphRecord;

namespace movra::blit {

FrameEnv DisplayFrame();

// The graph's first image part, its size and the record itself.
FrameGraph GraphOf(GraphRecord* graph);

}  // namespace movra::blit
