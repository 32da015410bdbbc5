// The frame every front-end draw shares: the mask hooks of the software half
// around the slot call, and the subtractive blend made on the Direct3D half
// from a complemented box, an additive draw and a second box.
#pragma once
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"

struct FrontRect {
    int left, top, right, bottom;
};

// The front end's subtractive emulation runs for mode 3 on the Direct3D half.
inline bool NeedsEmulation(int backend) { return backend == kBackendDirect3D && GGraphics.Draw.BlendMode == 3; }

template <class Call>
int RunDrawFrame(int backend, const FrontRect& r, Call&& call) {
    DrawState& ds = GGraphics.Draw;
    DrawBackend& dd = DrawBackendTable[kBackendSoftware];
    const bool masked = ds.MaskUse != 0;
    if (masked) dd.BeginMaskedDraw(r.left, r.top, r.right, r.bottom);
    int result;
    if (NeedsEmulation(backend)) {
        DrawBackend& d3d = DrawBackendTable[kBackendDirect3D];
        const int white = RgbToScreenColor(255, 255, 255);
        const uint32_t bright = ds.BrightColor;
        ds.BrightColor = 0xFFFFFFFFu;
        d3d.DrawFillBox(r.left, r.top, r.right, r.bottom, white);
        ds.BrightColor = bright;
        ChangeBlendMode(5, ds.BlendParam);
        result = call(d3d);
        ds.BrightColor = 0xFFFFFFFFu;
        ChangeBlendMode(3, ds.BlendParam);
        d3d.DrawFillBox(r.left, r.top, r.right, r.bottom, white);
        ds.BrightColor = bright;
    } else {
        result = call(DrawBackendTable[backend]);
    }
    if (masked) dd.EndMaskedDraw(r.left, r.top, r.right, r.bottom);
    return result;
}

inline bool FrontEndIdle() {
    const DrawState& ds = GGraphics.Draw;
    return ds.DrawDisabled || ds.DrawAreaEmpty;
}
