// The software half's state slots: the draw target it writes, and the setters
// it has nothing to do for, since its drawers read the draw state at each
// draw.
#include "graphics/draw_backend.h"
#include "graphics/software/slots_internal.h"

using namespace platform;
using namespace movra::software;

namespace {

// The primary surface's clipper is changed only in windowed or flip-to-GDI mode.
bool InWindowOrGdiFlip() { return IsWindowedMode() || GScreen.FlipToGdiMode; }

}  // namespace

int G_DDraw_ApplyDrawMode(int) { return 0; }
int G_DDraw_ApplyBlendMode(int, int) { return 0; }
int G_DDraw_ApplyDrawBright(int, int, int) { return 0; }
int G_DDraw_ApplyDrawArea(int, int, int, int) { return 0; }

int G_DDraw_SelectDrawTarget(int screen) {
    Surface* target = nullptr;
    // -4 selects the primary surface and detaches its clipper; -2 selects the back surface and
    // attaches the screen's clipper to the primary.
    if (screen == -4) {
        target = GScreen.PrimarySurface;
        GScreen.SoftwareTargetOff = 0;
        if (InWindowOrGdiFlip() && GScreen.PrimarySurface) GScreen.PrimarySurface->SetClipper(nullptr);
    } else if (screen == -2) {
        target = GScreen.BackSurface;
        GScreen.SoftwareTargetOff = 0;
        if (InWindowOrGdiFlip() && GScreen.PrimarySurface) GScreen.PrimarySurface->SetClipper(GScreen.Clipper);
    } else {
        GraphRecord* g = GetGraphRecord(screen);
        if (!g) return -1;
        // A graph with BackEnd 1 turns the software target off and fails, leaving TargetSurface as
        // it was.
        if (g->BackEnd == 1) {
            GScreen.SoftwareTargetOff = 1;
            return -1;
        }
        SurfaceData* sd = PartSurface(FirstPart(g));
        // A graph without a surface fails before any screen state changes.
        if (!sd || !sd->Surface) return -1;
        GScreen.SoftwareTargetOff = 0;
        target = sd->Surface;
        if (InWindowOrGdiFlip() && GScreen.PrimarySurface) GScreen.PrimarySurface->SetClipper(nullptr);
    }
    GScreen.TargetSurface = target;
    SurfaceCaps caps{};
    if (target) target->GetCaps(&caps);
    // A null target leaves caps zeroed, so the video-memory flag becomes 0.
    GGraphics.Draw.TargetInVideoMemory = int(caps.caps & DDSCAPS_VIDEOMEMORY);
    return 0;
}
