// Choice of the pixel loop for one draw: reads the screen depth and layout,
// blend mode and parameter, bright colour, alpha channel and trans flag once,
// with each drawer's own reading of them, and names the form to run.
#pragma once
#include <cstdint>

#include "graphics/software/blit_pixel.h"
#include "graphics/software/target_setup.h"

namespace movra::blit {

// Everything the loops need to know about one draw's settings: the screen's
// pixel settings and the graph's.
struct DrawSetup : PixelSetup {
    int trans = 0;
    uint32_t key = 0;    // transparent value as a screen pixel
    bool alpha = false;  // the graph has an alpha plane
};

enum class Pick { Nothing, FastPath, Loop };

struct Choice {
    Pick pick = Pick::Nothing;
    Layout layout = Layout::Bits32;
    Form form = Form::Copy;
    bool alpha = false, bright = false, key = false;
    PixelCtx ctx{};
    int Index() const { return (alpha ? 4 : 0) | (bright ? 2 : 0) | (key ? 1 : 0); }
};

Choice Choose(Member m, const DrawSetup& s);

}  // namespace movra::blit
