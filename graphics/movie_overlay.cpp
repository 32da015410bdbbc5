// Placing a movie's hardware overlay over the client area.
#include "graphics/movie_overlay.h"

#include "graphics/draw_state.h"
#include "graphics/screen_state.h"
#include "media/media_hooks.h"

using namespace platform;

// An example with client left 0, video width 320, scale 2 and x = -100: dst.left is -100 and the
// clip moves it to 0, so src.left becomes 100 / 2 = 50. The right, top and bottom edges are
// trimmed in the same way.
bool PlaceMovieOverlay(int x, int y, int scale, int videoWidth, int videoHeight, const RECT& client,
                       const DeviceCaps& caps, RECT* source, RECT* dest) {
    if (scale <= 0 || videoWidth <= 0 || videoHeight <= 0) return false;
    RECT src{0, 0, videoWidth, videoHeight};
    RECT dst{x + client.left, y + client.top, x + client.left + videoWidth * scale,
             y + client.top + videoHeight * scale};
    RECT clip = dst;
    ClipRectTo(&clip, client);
    if (clip.bottom - clip.top <= 0 || clip.right - clip.left <= 0) return false;
    src.left += (clip.left - dst.left) / scale;
    src.right -= (dst.right - clip.right) / scale;
    src.top += (clip.top - dst.top) / scale;
    src.bottom -= (dst.bottom - clip.bottom) / scale;
    int srcWidth = src.right - src.left;
    int destWidth = videoWidth * scale;
    dst = clip;
    // When the driver asks for it, src.left is moved down to a multiple of the source boundary.
    if ((caps.caps & DDCAPS_ALIGNBOUNDARYSRC) && caps.alignBoundarySrc) {
        int off = int(uint32_t(src.left) % caps.alignBoundarySrc);
        src.left -= off;
        srcWidth -= off;
    }
    if ((caps.caps & DDCAPS_ALIGNSIZESRC) && caps.alignSizeSrc && srcWidth > 0)
        src.right -= int(uint32_t(srcWidth) % caps.alignSizeSrc);
    if ((caps.caps & DDCAPS_ALIGNBOUNDARYDEST) && caps.alignBoundaryDest) {
        // The destination left edge is aligned from 0 when it lies left of the screen.
        int off = int(uint32_t(dst.left < 0 ? 0 : dst.left) % caps.alignBoundaryDest);
        dst.left -= off;
        destWidth -= off;
    }
    if ((caps.caps & DDCAPS_ALIGNSIZEDEST) && caps.alignSizeDest && destWidth > 0) {
        int off = int(uint32_t(destWidth) % caps.alignSizeDest);
        dst.right -= off;
        destWidth -= off;
    }
    // destWidth starts from the unclipped scaled width and is reduced only by the alignment steps.
    if (destWidth <= 0) return false;
    *source = src;
    *dest = dst;
    return true;
}

// Returns -1 without a movie or overlay surface. When nothing of the video would be visible, 0 is
// returned without touching the overlay, so a shown overlay stays as it was.
int ShowMovieOverlay(int x, int y, int scale, MovieFrameSource* movie, int show) {
    if (!movie || !movie->Surfaces[0]) return -1;
    int c[4] = {0, 0, 0, 0};
    GetClientScreenRect(c);
    RECT src{}, dst{};
    if (!PlaceMovieOverlay(x, y, scale, movie->VideoWidth, movie->VideoHeight, RECT{c[0], c[1], c[2], c[3]},
                           GScreen.DriverCaps, &src, &dst))
        return 0;
    if (show)
        movie->Surfaces[0]->UpdateOverlay(&src, GScreen.PrimarySurface, &dst, DDOVER_SHOW, nullptr);
    else
        movie->Surfaces[0]->UpdateOverlay(nullptr, GScreen.PrimarySurface, nullptr, DDOVER_HIDE, nullptr);
    return 0;
}
