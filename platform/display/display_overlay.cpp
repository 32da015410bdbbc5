// Overlay surfaces shown over the primary: where UpdateOverlay puts them, and
// how a presented frame gets them on top (each scaled from its source part to
// its destination, its YUV or RGB pixels turned into the frame's). The
// overlay covers what lies below it wholly: no colour key is asked for.
#include <algorithm>
#include <cstring>

#include "platform/display/display_internal.h"
#include "platform/host/host_backends.h"

namespace platform {

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Video-range BT.601, the matrix overlay hardware reads packed YUV with.
uint32_t YuvToXrgb(int y, int u, int v) {
    const int c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
    return uint32_t(Clamp255((c + 409 * e) >> 8)) << 16 | uint32_t(Clamp255((c - 100 * d - 208 * e) >> 8)) << 8 |
           Clamp255((c + 516 * d) >> 8);
}

// The source part of an overlay as 0x00RRGGBB, row after row.
void SourceToXrgb(const Surface* s, const RECT& src, std::vector<uint32_t>& out) {
    const PixelFormat& f = DisplayInternals::Format(s);
    const int w = src.right - src.left, h = src.bottom - src.top;
    if (f.flags & DDPF_FOURCC) {
        // Two pixels in four bytes, sharing U and V: UYVY is U Y0 V Y1, YUY2 Y0 U Y1 V.
        const bool uyvy = f.fourCC == 0x59565955u;
        out.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = s->Pixels() + size_t(src.top + y) * size_t(s->Pitch());
            for (int x = 0; x < w; ++x) {
                const int sx = src.left + x;
                const uint8_t* pair = row + size_t(sx & ~1) * 2;
                const int luma = uyvy ? pair[1 + (sx & 1) * 2] : pair[(sx & 1) * 2];
                const int u = uyvy ? pair[0] : pair[1], v = uyvy ? pair[2] : pair[3];
                out[size_t(y) * w + x] = YuvToXrgb(luma, u, v);
            }
        }
        return;
    }
    HostFrame frame;
    frame.pixels = s->Pixels();
    frame.width = s->Width(), frame.height = s->Height(), frame.pitch = s->Pitch();
    frame.bitsPerPixel = int(f.rgbBitCount);
    frame.redMask = f.redMask, frame.greenMask = f.greenMask, frame.blueMask = f.blueMask;
    frame.srcX = src.left, frame.srcY = src.top, frame.srcWidth = w, frame.srcHeight = h;
    int gotW = 0, gotH = 0;
    FrameToXrgb(frame, out, &gotW, &gotH);
}

}  // namespace

HRESULT Surface::UpdateOverlay(const RECT* srcRect, Surface* dest, const RECT* destRect, uint32_t flags, void*) {
    if (!(caps_.caps & DDSCAPS_OVERLAY)) return DDERR_NOTFOUND;
    if (lost_ || (dest && dest->lost_)) return DDERR_SURFACELOST;
    if (flags & DDOVER_HIDE) {
        if (overlayOn_) overlayOn_->dirty_ = true;
        overlayOn_ = nullptr;
        return DD_OK;
    }
    if (!(flags & DDOVER_SHOW)) return DD_OK;
    if (!dest || !dest->primary_) return DDERR_INVALIDPARAMS;
    const RECT src = srcRect ? *srcRect : RECT{0, 0, width_, height_};
    const RECT dst = destRect ? *destRect : RECT{0, 0, dest->width_, dest->height_};
    if (Empty(src) || Empty(dst) || src.left < 0 || src.top < 0 || src.right > width_ || src.bottom > height_)
        return DDERR_INVALIDRECT;
    if (overlayOn_ && overlayOn_ != dest) overlayOn_->dirty_ = true;
    overlayOn_ = dest;
    overlaySource_ = src;
    overlayDest_ = dst;
    dest->dirty_ = true;
    return DD_OK;
}

void ForgetOverlaysOn(Surface* primary) {
    for (Surface* s : Model().surfaces)
        if (DisplayInternals::OverlayOn(s) == primary) DisplayInternals::HideOverlay(s);
}

bool ComposeOverlays(Surface* primary, HostFrame& frame, std::vector<uint32_t>& pixels) {
    std::vector<Surface*> shown;
    for (Surface* s : Model().surfaces)
        if (DisplayInternals::OverlayOn(s) == primary && !s->Lost()) shown.push_back(s);
    if (shown.empty()) return false;
    int w = 0, h = 0;
    FrameToXrgb(frame, pixels, &w, &h);
    // The frame's first pixel on the primary (a window shows its client area).
    const bool part = frame.srcWidth > 0 && frame.srcHeight > 0;
    const int originX = part ? std::max(frame.srcX, 0) : 0, originY = part ? std::max(frame.srcY, 0) : 0;
    std::vector<uint32_t> source;
    for (Surface* s : shown) {
        const RECT& src = DisplayInternals::OverlaySource(s);
        const RECT& dst = DisplayInternals::OverlayDest(s);
        SourceToXrgb(s, src, source);
        const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
        const int64_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
        const int x0 = std::max(dst.left, originX), x1 = std::min(dst.right, originX + w);
        const int y0 = std::max(dst.top, originY), y1 = std::min(dst.bottom, originY + h);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* from = source.data() + size_t((y - dst.top) * sh / dh) * size_t(sw);
            uint32_t* to = pixels.data() + size_t(y - originY) * size_t(w);
            for (int x = x0; x < x1; ++x) to[x - originX] = from[(x - dst.left) * sw / dw];
        }
    }
    HostFrame composed;
    composed.pixels = pixels.data();
    composed.width = w, composed.height = h, composed.pitch = w * 4;
    frame = composed;
    return true;
}

}  // namespace platform
