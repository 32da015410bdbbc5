// Display surfaces in memory: creation with their caps and video-memory
// charge, flip chains, lock and unlock with pitch, blits (plain,
// colour-keyed, stretched, colour fill), flips, colour keys, loss and
// restore, device contexts with GDI-style copies, palettes and clippers.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/display/display_internal.h"
#include "platform/host/host.h"
#include "platform/host/host_gl.h"

namespace platform {

struct DeviceContext {
    Surface* surface;  // null: the screen
};

namespace {

int BytesOf(const PixelFormat& f) { return int(f.rgbBitCount + 7) / 8; }

bool SameLayout(const PixelFormat& a, const PixelFormat& b) {
    return a.rgbBitCount == b.rgbBitCount && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

// One channel of a pixel as GDI widens or narrows it: the top bits kept,
// shifted into place, nothing replicated.
uint32_t MoveChannel(uint32_t v, uint32_t from, uint32_t to) {
    if (!from || !to) return 0;
    int fs = 0, ts = 0, fw = 0, tw = 0;
    while (!((from >> fs) & 1)) ++fs;
    while (!((to >> ts) & 1)) ++ts;
    while (fs + fw < 32 && ((from >> (fs + fw)) & 1)) ++fw;
    while (ts + tw < 32 && ((to >> (ts + tw)) & 1)) ++tw;
    uint32_t c = (v & from) >> fs;
    c = tw >= fw ? c << (tw - fw) : c >> (fw - tw);
    return (c << ts) & to;
}

uint32_t gLastError = 0;

uint32_t ReadPixel(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

bool Inside(const RECT& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left <= r.right && r.top <= r.bottom;
}

// One keyed row of whole 16- or 32-bit pixels. A keyed pixel is stored back
// unchanged rather than branched around, so that the row vectorises: keyed
// copies are what every transparent unblended graph draw comes to.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("O3")
#endif
template <class P>
void KeyedRow(uint8_t* to, const uint8_t* from, int n, uint32_t low, uint32_t high) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
    for (int x = 0; x < n; ++x) {
        P v, cur;
        std::memcpy(&v, from + size_t(x) * sizeof(P), sizeof(P));
        std::memcpy(&cur, to + size_t(x) * sizeof(P), sizeof(P));
        const P out = (low == high ? v == low : v >= low && v <= high) ? cur : v;
        std::memcpy(to + size_t(x) * sizeof(P), &out, sizeof(P));
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// Rows of a plain copy between surfaces that do not overlap. A sprite's rows
// are short enough that a library call per row costs about as much as the
// row itself, so where the processor has 64-byte vectors they are copied
// here in 64-byte pieces, the last piece ending at the row's end.
__attribute__((target("avx512f"))) void CopyShortRowsAvx512(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from,
                                                            ptrdiff_t fromPitch, size_t n, int rows) {
    for (int y = 0; y < rows; ++y, to += toPitch, from += fromPitch) {
        size_t i = 0;
        for (; i + 64 <= n; i += 64) _mm512_storeu_si512(to + i, _mm512_loadu_si512(from + i));
        if (i < n) _mm512_storeu_si512(to + n - 64, _mm512_loadu_si512(from + n - 64));
    }
}

void CopyRows(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t n, int rows) {
    static const bool wide = __builtin_cpu_supports("avx512f");
    if (wide && n >= 64 && n <= 1024) return CopyShortRowsAvx512(to, toPitch, from, fromPitch, n, rows);
    for (int y = 0; y < rows; ++y, to += toPitch, from += fromPitch) std::memcpy(to, from, n);
}

// Copies src rectangle `s` of `from` onto rectangle `d` of `to` (nearest
// neighbour when the sizes differ), skipping source pixels inside the key
// range when one is given. Both rectangles lie inside their surfaces.
void CopyRect(uint8_t* to, int toPitch, const RECT& d, const uint8_t* from, int fromPitch, const RECT& s, int bytes,
              const ColorKey* key) {
    int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    bool same = dw == sw && dh == sh;
    if (same && !key) {
        // The common case, a plain copy (the two surfaces never overlap here;
        // a copy within one surface goes through a copy).
        const size_t rowBytes = size_t(dw) * bytes;
        const uint8_t* srow = from + size_t(s.top) * size_t(fromPitch) + size_t(s.left) * bytes;
        uint8_t* drow = to + size_t(d.top) * size_t(toPitch) + size_t(d.left) * bytes;
        CopyRows(drow, toPitch, srow, fromPitch, rowBytes, dh);
        return;
    }
    for (int y = 0; y < dh; ++y) {
        int sy = s.top + (same ? y : int(int64_t(y) * sh / dh));
        const uint8_t* srow = from + size_t(sy) * size_t(fromPitch);
        uint8_t* drow = to + size_t(d.top + y) * size_t(toPitch) + size_t(d.left) * bytes;
        if (same && (bytes == 2 || bytes == 4)) {
            if (bytes == 2)
                KeyedRow<uint16_t>(drow, srow + size_t(s.left) * 2, dw, key->low, key->high);
            else
                KeyedRow<uint32_t>(drow, srow + size_t(s.left) * 4, dw, key->low, key->high);
            continue;
        }
        for (int x = 0; x < dw; ++x) {
            int sx = s.left + (same ? x : int(int64_t(x) * sw / dw));
            const uint8_t* sp = srow + size_t(sx) * bytes;
            if (key) {
                uint32_t v = ReadPixel(sp, bytes);
                if (v >= key->low && v <= key->high) continue;
            }
            std::memcpy(drow + size_t(x) * bytes, sp, size_t(bytes));
        }
    }
}

// A row of pixels of one colour, each pixel's bytes taken from the low end
// of `color` as they lie in memory.
template <int kBytes>
void FillRow(uint8_t* row, int count, uint32_t color) {
    uint8_t pixel[4];
    std::memcpy(pixel, &color, sizeof pixel);
    for (int x = 0; x < count; ++x, row += kBytes) std::memcpy(row, pixel, kBytes);
}

void Fill(uint8_t* to, int pitch, const RECT& r, int bytes, uint32_t color) {
    size_t count = size_t(r.right - r.left);
    uint8_t pixel[4];
    std::memcpy(pixel, &color, sizeof pixel);
    // A colour whose bytes are all alike (black, white) is one memset a row.
    bool alike = true;
    for (int i = 1; i < bytes; ++i) alike = alike && pixel[i] == pixel[0];
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = to + size_t(y) * size_t(pitch) + size_t(r.left) * bytes;
        if (alike) {
            std::memset(row, pixel[0], count * size_t(bytes));
        } else if (bytes == 2) {
            FillRow<2>(row, int(count), color);
        } else if (bytes == 3) {
            FillRow<3>(row, int(count), color);
        } else {
            FillRow<4>(row, int(count), color);
        }
    }
}

void DescribeSurface(const Surface* s, SurfaceDesc* out) {
    std::memset(out, 0, sizeof *out);
    out->size = sizeof *out;
    out->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out->width = uint32_t(s->Width());
    out->height = uint32_t(s->Height());
    out->pitch = s->Pitch();
    out->pixelFormat = DisplayInternals::Format(s);
    out->caps.caps = DisplayInternals::Caps(s);
}

}  // namespace

// ---- creation ----

SurfacesFilledByMaker::SurfacesFilledByMaker() { ++Model().filledByMaker; }
SurfacesFilledByMaker::~SurfacesFilledByMaker() { --Model().filledByMaker; }

Surface* DisplayInternals::NewSurface(int width, int height, const PixelFormat& format, uint32_t caps, bool video,
                                      int pitchAlign, bool clear) {
    auto* s = new Surface();
    s->width_ = width;
    s->height_ = height;
    s->format_ = format;
    int rowBytes = width * BytesOf(format);
    s->pitch_ = (rowBytes + pitchAlign - 1) / pitchAlign * pitchAlign;
    if (s->pitch_ == 0) s->pitch_ = pitchAlign;
    // Cleared with one memset (a fill through the vector stores byte by byte).
    const size_t bytes = size_t(s->pitch_) * size_t(height > 0 ? height : 1);
    s->pixels_.resize(bytes);
    if (clear) std::memset(s->pixels_.data(), 0, bytes);
    s->caps_.caps =
        (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) | (video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    if (video) {
        s->videoBytes_ = uint32_t(s->pixels_.size());
        Model().videoUsed += s->videoBytes_;
    }
    Model().surfaces.push_back(s);
    return s;
}

void DisplayInternals::Unlink(Surface* s) {
    auto& list = Model().surfaces;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    if (Model().primary == s) Model().primary = nullptr;
    Model().videoUsed -= std::min(Model().videoUsed, s->videoBytes_);
    s->videoBytes_ = 0;
}

HRESULT DirectDraw::CreateSurface(SurfaceDesc* desc, Surface** out) {
    if (!out || !desc) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!initialized) return DDERR_INVALIDOBJECT;
    DisplayModel& d = Model();
    if (d.failCreations > 0) {
        --d.failCreations;
        return DDERR_OUTOFMEMORY;
    }
    uint32_t caps = (desc->flags & DDSD_CAPS) ? desc->caps.caps : DDSCAPS_OFFSCREENPLAIN;
    DisplayMode mode = CurrentMode();
    PixelFormat format = PixelFormatOfMode(mode.bits, mode.rgb555, mode.rgb444);
    if ((desc->flags & DDSD_PIXELFORMAT) && !(caps & DDSCAPS_PRIMARYSURFACE)) {
        format = desc->pixelFormat;
        if (format.flags & DDPF_FOURCC) format.rgbBitCount = 16;
        int bits = int(format.rgbBitCount);
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return DDERR_INVALIDPIXELFORMAT;
    }
    int bytes = BytesOf(format);

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        for (Surface* s : d.surfaces)
            if (DisplayInternals::IsPrimary(s)) return DDERR_GENERIC;  // one primary at a time
        int backs = 0;
        if (caps & DDSCAPS_FLIP) {
            if (!(caps & DDSCAPS_COMPLEX) || !(desc->flags & DDSD_BACKBUFFERCOUNT) || desc->backBufferCount < 1 ||
                desc->backBufferCount > 3 || !exclusive)
                return DDERR_INVALIDPARAMS;
            backs = int(desc->backBufferCount);
        }
        // Without 3D hardware a chain that asks for a 3D device lives in
        // system memory, as software 3D needs it.
        const bool backsInVideo = !(caps & DDSCAPS_3DDEVICE) || GlCountsAsHardware();
        uint64_t need = uint64_t(mode.width) * uint64_t(mode.height) * uint64_t(bytes) * uint64_t(backs);
        if (backsInVideo && need > GetVideoMemoryFree()) return DDERR_OUTOFVIDEOMEMORY;
        // The front buffer is the display itself and costs no budget.
        Surface* front = DisplayInternals::NewSurface(mode.width, mode.height, format,
                                                      caps | (backs ? DDSCAPS_FRONTBUFFER : 0u), false, 32);
        front->caps_.caps = (front->caps_.caps & ~DDSCAPS_SYSTEMMEMORY) | DDSCAPS_VIDEOMEMORY;
        DisplayInternals::SetPrimary(front);
        for (int i = 0; i < backs; ++i) {
            uint32_t bc = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | (i == 0 ? DDSCAPS_BACKBUFFER : 0u);
            Surface* b = DisplayInternals::NewSurface(mode.width, mode.height, format, bc, backsInVideo, 32);
            b->chainOwner_ = front;
            front->attached_.push_back(b);
        }
        *out = front;
        return DD_OK;
    }

    if (!(desc->flags & DDSD_WIDTH) || !(desc->flags & DDSD_HEIGHT) || desc->width == 0 || desc->height == 0 ||
        desc->width > 16384 || desc->height > 16384)
        return DDERR_INVALIDPARAMS;
    int w = int(desc->width), h = int(desc->height);
    if (caps & DDSCAPS_ZBUFFER) {
        bytes = int(desc->pixelFormat.rgbBitCount) > 16 ? 4 : 2;
        format = PixelFormat{sizeof(PixelFormat), DDPF_ZBUFFER, 0, uint32_t(bytes * 8), 0, 0, 0, 0};
    }
    uint64_t size = uint64_t((w * bytes + 31) / 32 * 32) * uint64_t(h);
    bool video;
    if (caps & DDSCAPS_OVERLAY) {
        if (!d.overlays) return DDERR_NOOVERLAYHW;
        if (size > GetVideoMemoryFree()) return DDERR_OUTOFVIDEOMEMORY;
        video = true;
    } else if (caps & DDSCAPS_SYSTEMMEMORY) {
        video = false;
    } else if ((caps & DDSCAPS_3DDEVICE) && !GlCountsAsHardware()) {
        // Without 3D hardware a surface for a 3D device lives in system
        // memory, where software 3D draws; video memory cannot have one.
        if (caps & DDSCAPS_VIDEOMEMORY) return DDERR_NO3D;
        video = false;
    } else if (caps & DDSCAPS_VIDEOMEMORY) {
        if (size > GetVideoMemoryFree()) return DDERR_OUTOFVIDEOMEMORY;
        video = true;
    } else {
        video = size <= GetVideoMemoryFree() && !(desc->caps.caps2 & DDSCAPS2_TEXTUREMANAGE);
    }
    Surface* s = DisplayInternals::NewSurface(w, h, format, caps, video, video ? 32 : 4, d.filledByMaker == 0);
    s->caps_.caps2 = desc->caps.caps2;
    if (desc->flags & DDSD_CKSRCBLT) {
        s->srcKey_ = desc->srcColorKey;
        s->hasSrcKey_ = true;
    }
    *out = s;
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(uint32_t flags, const PaletteEntry* entries, Palette** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
    auto* p = new Palette();
    if (entries) std::memcpy(p->entries_, entries, sizeof p->entries_);
    *out = p;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(uint32_t, Clipper** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new Clipper();
    return DD_OK;
}

// ---- surfaces ----

Surface::~Surface() {
    if (mirror_) mirror_->Dropped(this);
    if (primary_) ForgetOverlaysOn(this);
    DisplayInternals::Unlink(this);
    for (Surface* a : attached_) {
        if (a->chainOwner_ == this) a->chainOwner_ = nullptr;
        a->Release();
    }
    if (palette_) palette_->Release();
    if (clipper_) clipper_->Release();
    delete dc_;
}

HRESULT Surface::Lock(const RECT* rect, SurfaceDesc* desc, uint32_t flags, void*) {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (SurfaceCallRefused("Lock")) return DDERR_GENERIC;
    if (lost_) return DDERR_SURFACELOST;
    if (dcCount_ > 0) return DDERR_SURFACEBUSY;
    RECT r{0, 0, width_, height_};
    if (rect) {
        if (!Inside(*rect, width_, height_)) return DDERR_INVALIDRECT;
        r = *rect;
    }
    SyncMemory();
    DescribeSurface(this, desc);
    desc->surface = pixels_.data() + size_t(r.top) * size_t(pitch_) + size_t(r.left) * BytesOf(format_);
    if (flags & DDLOCK_READONLY) {
        ++readOnlyLocks_;
    } else if (lockCount_ == readOnlyLocks_) {
        lockArea_ = r;
    } else {
        lockArea_ = RECT{std::min(lockArea_.left, r.left), std::min(lockArea_.top, r.top),
                         std::max(lockArea_.right, r.right), std::max(lockArea_.bottom, r.bottom)};
    }
    ++lockCount_;
    return DD_OK;
}

HRESULT Surface::Unlock(const RECT*) {
    if (lockCount_ <= 0) return DDERR_NOTLOCKED;
    --lockCount_;
    // A lock taken only to read changed nothing: the front buffer need not
    // be shown again, nor the 3D copy brought up.
    if (readOnlyLocks_ > 0) {
        --readOnlyLocks_;
        return DD_OK;
    }
    // The write lock's area is what memory may have changed.
    MemoryWritten(&lockArea_);
    if (primary_) dirty_ = true;
    return DD_OK;
}

HRESULT Surface::Blt(const RECT* destRect, Surface* source, const RECT* srcRect, uint32_t flags, const BltFx* fx) {
    if (lost_ || (source && source->lost_)) return DDERR_SURFACELOST;
    if (lockCount_ > 0 || dcCount_ > 0 || (source && (source->lockCount_ > 0 || source->dcCount_ > 0)))
        return DDERR_SURFACEBUSY;
    RECT d = destRect ? *destRect : RECT{0, 0, width_, height_};
    int bytes = BytesOf(format_);
    if (source) source->SyncMemory();
    const bool fill = (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) != 0;
    if (fill) {
        if (!fx) return DDERR_INVALIDPARAMS;
        // Like a clipped surface, the fill keeps to the surface.
        d.left = std::max(d.left, 0), d.top = std::max(d.top, 0);
        d.right = std::min(d.right, width_), d.bottom = std::min(d.bottom, height_);
        if (d.left >= d.right || d.top >= d.bottom) return DD_OK;
        // A surface whose newer picture is the 3D device's is filled there.
        if (mirror_ && mirror_->Fill(this, d, fx->fillColor)) {
            if (primary_) PrimaryWritten(this, d);
            return DD_OK;
        }
    }
    // A fill of the whole surface replaces every pixel, so an outside
    // picture need not come down first.
    if (!fill || d.left > 0 || d.top > 0 || d.right < width_ || d.bottom < height_) SyncMemory();
    if (fill) {
        Fill(pixels_.data(), pitch_, d, bytes, fx->fillColor);
    } else {
        if (!source) return DDERR_INVALIDPARAMS;
        if (source->format_.rgbBitCount != format_.rgbBitCount) return DDERR_INVALIDPIXELFORMAT;
        RECT s = srcRect ? *srcRect : RECT{0, 0, source->width_, source->height_};
        if (!Inside(s, source->width_, source->height_)) return DDERR_INVALIDRECT;
        bool stretched = (d.right - d.left) != (s.right - s.left) || (d.bottom - d.top) != (s.bottom - s.top);
        if (!Inside(d, width_, height_)) {
            // A clipper lets a plain copy hang off the surface; the part
            // outside is left out.
            if (!clipper_ || stretched) return DDERR_INVALIDRECT;
            if (d.left < 0) s.left -= d.left, d.left = 0;
            if (d.top < 0) s.top -= d.top, d.top = 0;
            if (d.right > width_) s.right -= d.right - width_, d.right = width_;
            if (d.bottom > height_) s.bottom -= d.bottom - height_, d.bottom = height_;
            if (d.left >= d.right || d.top >= d.bottom) return DD_OK;
        }
        const ColorKey* key = (flags & DDBLT_KEYSRC) && source->hasSrcKey_ ? &source->srcKey_ : nullptr;
        if (source == this && !key && !stretched) {
            // Overlapping copies within one surface go through a copy.
            std::vector<uint8_t> copy(pixels_.begin(), pixels_.end());
            CopyRect(pixels_.data(), pitch_, d, copy.data(), pitch_, s, bytes, nullptr);
        } else {
            CopyRect(pixels_.data(), pitch_, d, source->pixels_.data(), source->pitch_, s, bytes, key);
            MemoryWritten(&d);
            if (primary_ && !key && !stretched && SameLayout(source->format_, format_))
                PrimaryCopied(this, d, source, d.left - s.left, d.top - s.top);
            else if (primary_)
                PrimaryWritten(this, d);
            return DD_OK;
        }
    }
    MemoryWritten(&d);
    if (primary_) PrimaryWritten(this, d);
    return DD_OK;
}

HRESULT Surface::BltFast(int x, int y, Surface* source, const RECT* srcRect, uint32_t flags) {
    if (!source) return DDERR_INVALIDPARAMS;
    if (SurfaceCallRefused("BltFast")) return DDERR_GENERIC;
    if (lost_ || source->lost_) return DDERR_SURFACELOST;
    if (lockCount_ > 0 || dcCount_ > 0 || source->lockCount_ > 0 || source->dcCount_ > 0) return DDERR_SURFACEBUSY;
    // A fast copy moves bytes: the layouts must be the same, not only the depth.
    if (!SameLayout(source->format_, format_)) return DDERR_INVALIDPIXELFORMAT;
    RECT s = srcRect ? *srcRect : RECT{0, 0, source->width_, source->height_};
    if (!Inside(s, source->width_, source->height_)) return DDERR_INVALIDRECT;
    RECT d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
    if (!Inside(d, width_, height_)) return DDERR_INVALIDRECT;
    const ColorKey* key = (flags & DDBLTFAST_SRCCOLORKEY) && source->hasSrcKey_ ? &source->srcKey_ : nullptr;
    int bytes = BytesOf(format_);
    source->SyncMemory();
    SyncMemory();
    MemoryWritten(&d);
    if (source == this) {
        std::vector<uint8_t> copy(pixels_.begin(), pixels_.end());
        CopyRect(pixels_.data(), pitch_, d, copy.data(), pitch_, s, bytes, key);
    } else {
        CopyRect(pixels_.data(), pitch_, d, source->pixels_.data(), source->pitch_, s, bytes, key);
        if (primary_ && !key) {
            PrimaryCopied(this, d, source, d.left - s.left, d.top - s.top);
            return DD_OK;
        }
    }
    if (primary_) PrimaryWritten(this, d);
    return DD_OK;
}

HRESULT Surface::Flip(Surface*, uint32_t flags) {
    if (!primary_ || attached_.empty()) return DDERR_NOTFLIPPABLE;
    if (lost_) return DDERR_SURFACELOST;
    for (Surface* b : attached_)
        if (b->lost_) return DDERR_SURFACELOST;
    if (lockCount_ > 0 || dcCount_ > 0) return DDERR_SURFACEBUSY;
    for (Surface* b : attached_)
        if (b->lockCount_ > 0 || b->dcCount_ > 0) return DDERR_SURFACEBUSY;
    if ((flags & DDFLIP_WAIT) && !(flags & DDFLIP_NOVSYNC)) {
        WaitModeVerticalBlank();
    }
    // The front takes the first back buffer's pixels, each back buffer the
    // next one's, and the last back buffer the old front. An outside picture
    // goes with the pixels it mirrors, so nothing is sent up again.
    SyncMemory();
    for (Surface* b : attached_) b->SyncMemory();
    Surface* prev = this;
    for (Surface* b : attached_) {
        prev->pixels_.swap(b->pixels_);
        std::swap(prev->mirror_, b->mirror_);
        prev = b;
    }
    PresentPrimary(this);
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(const SurfaceCaps* caps, Surface** out) {
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    for (Surface* a : attached_)
        if ((a->caps_.caps & caps->caps) == caps->caps) {
            a->AddRef();
            *out = a;
            return DD_OK;
        }
    return DDERR_NOTFOUND;
}

HRESULT Surface::AddAttachedSurface(Surface* surface) {
    if (!surface || surface == this) return DDERR_INVALIDPARAMS;
    if (std::find(attached_.begin(), attached_.end(), surface) != attached_.end()) return DDERR_GENERIC;
    surface->AddRef();
    attached_.push_back(surface);
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(uint32_t, Surface* surface) {
    auto it = std::find(attached_.begin(), attached_.end(), surface);
    if (it == attached_.end()) return DDERR_NOTFOUND;
    attached_.erase(it);
    surface->Release();
    return DD_OK;
}

HRESULT Surface::EnumAttachedSurfaces(void* context, EnumSurfacesCallback callback) {
    if (!callback) return DDERR_INVALIDPARAMS;
    std::vector<Surface*> list(attached_);
    for (Surface* a : list) {
        SurfaceDesc d;
        DescribeSurface(a, &d);
        if (callback(a, &d, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT Surface::GetCaps(SurfaceCaps* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = caps_;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(SurfaceDesc* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    DescribeSurface(this, out);
    if (hasSrcKey_) out->flags |= DDSD_CKSRCBLT, out->srcColorKey = srcKey_;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(PixelFormat* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = format_;
    return DD_OK;
}

HRESULT Surface::SetColorKey(uint32_t flags, const ColorKey* key) {
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    hasSrcKey_ = key != nullptr;
    if (key) srcKey_ = *key;
    return DD_OK;
}

HRESULT Surface::GetColorKey(uint32_t flags, ColorKey* out) {
    if (!out || !(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    if (!hasSrcKey_) return DDERR_NOCOLORKEY;
    *out = srcKey_;
    return DD_OK;
}

HRESULT Surface::IsLost() { return lost_ ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
    if (!lost_) return DD_OK;
    // Restored memory holds nothing of what was drawn before.
    std::fill(pixels_.begin(), pixels_.end(), uint8_t(0));
    if (mirror_) mirror_->Dropped(this);
    lost_ = false;
    for (Surface* a : attached_)
        if (a->chainOwner_ == this) a->Restore();
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (SurfaceCallRefused("GetDC")) return DDERR_GENERIC;
    if (lost_) return DDERR_SURFACELOST;
    if (lockCount_ > 0) return DDERR_SURFACEBUSY;
    if (format_.flags & (DDPF_FOURCC | DDPF_ZBUFFER)) return DDERR_CANTCREATEDC;
    SyncMemory();
    if (!dc_) dc_ = new DeviceContext{this};
    ++dcCount_;
    *out = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    if (!dc || dc != dc_ || dcCount_ <= 0) return DDERR_INVALIDPARAMS;
    --dcCount_;
    // A refused release still lets the context go, so that nothing stays busy.
    if (SurfaceCallRefused("ReleaseDC")) return DDERR_GENERIC;
    MemoryWritten(nullptr);
    if (primary_) dirty_ = true;
    return DD_OK;
}

HRESULT Surface::SetPalette(Palette* palette) {
    ReplaceHeld(palette_, palette);
    if (primary_) dirty_ = true;
    return DD_OK;
}

HRESULT Surface::SetClipper(Clipper* clipper) {
    ReplaceHeld(clipper_, clipper);
    return DD_OK;
}

HRESULT Surface::GetBltStatus(uint32_t) { return lost_ ? DDERR_SURFACELOST : DD_OK; }

// ---- palettes and clippers ----

HRESULT Palette::SetEntries(uint32_t, int first, int count, const PaletteEntry* entries) {
    if (!entries || first < 0 || count < 0 || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
    std::memcpy(entries_ + first, entries, sizeof(PaletteEntry) * size_t(count));
    for (Surface* s : Model().surfaces)
        if (DisplayInternals::IsPrimary(s) && s->AttachedPalette() == this) DisplayInternals::MarkDirty(s);
    return DD_OK;
}

HRESULT Palette::GetEntries(uint32_t, int first, int count, PaletteEntry* out) {
    if (!out || first < 0 || count < 0 || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
    std::memcpy(out, entries_ + first, sizeof(PaletteEntry) * size_t(count));
    return DD_OK;
}

HRESULT Clipper::SetHWnd(uint32_t, HWND window) {
    window_ = window;
    return DD_OK;
}

// ---- device contexts ----

HDC GetDC(HWND) {
    static DeviceContext screen{nullptr};
    return &screen;
}

int ReleaseDC(HWND, HDC) { return 1; }

int GetDeviceCaps(HDC, int index) {
    DisplayMode m = CurrentMode();
    switch (index) {
        case BITSPIXEL: return m.bits;
        case PLANES: return 1;
        case HORZRES: return m.width;
        case VERTRES: return m.height;
        case VREFRESH: return m.refresh > 0 ? m.refresh : 60;
        default: return 0;
    }
}

Surface* SurfaceOfDC(HDC dc) {
    if (!dc) return nullptr;
    if (dc->surface) return dc->surface;
    for (Surface* s : Model().surfaces)
        if (DisplayInternals::IsPrimary(s)) return s;
    return nullptr;
}

// A GDI copy clips to both surfaces and gives the pixels a plain blit gives.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, uint32_t rop) {
    constexpr uint32_t kInvalidHandle = 0x6, kGenFailure = 0x1F;
    Surface* d = SurfaceOfDC(dest);
    Surface* s = SurfaceOfDC(source);
    gLastError = kInvalidHandle;
    if (!d || !s || rop != SRCCOPY) return false;
    gLastError = kGenFailure;
    if (SurfaceCallRefused("BitBlt")) return false;
    // Indexed pixels convert only with their palette, which no copy here has.
    const bool same = SameLayout(d->Format(), s->Format());
    if (!same && (d->Bits() == 8 || s->Bits() == 8)) return false;
    if (d->Lost() || s->Lost()) return false;
    gLastError = 0;
    if (srcX < 0) x -= srcX, width += srcX, srcX = 0;
    if (srcY < 0) y -= srcY, height += srcY, srcY = 0;
    if (x < 0) srcX -= x, width += x, x = 0;
    if (y < 0) srcY -= y, height += y, y = 0;
    width = std::min({width, d->Width() - x, s->Width() - srcX});
    height = std::min({height, d->Height() - y, s->Height() - srcY});
    if (width <= 0 || height <= 0) return true;
    int bytes = (d->Bits() + 7) / 8;
    RECT dr{x, y, x + width, y + height}, sr{srcX, srcY, srcX + width, srcY + height};
    if (!same) {
        // Between layouts GDI goes through the colour channels; the
        // destination's alpha bits come out 0.
        const PixelFormat &df = d->Format(), &sf = s->Format();
        const int sb = (s->Bits() + 7) / 8;
        const uint8_t* from = s->Pixels();
        uint8_t* to = d->MutablePixels();
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const uint32_t v =
                    ReadPixel(from + size_t(srcY + row) * size_t(s->Pitch()) + size_t(srcX + col) * sb, sb);
                const uint32_t o = MoveChannel(v, sf.redMask, df.redMask) | MoveChannel(v, sf.greenMask, df.greenMask) |
                                   MoveChannel(v, sf.blueMask, df.blueMask);
                std::memcpy(to + size_t(y + row) * size_t(d->Pitch()) + size_t(x + col) * bytes, &o, size_t(bytes));
            }
    } else if (d == s) {
        std::vector<uint8_t> copy(s->Pixels(), s->Pixels() + size_t(s->Pitch()) * s->Height());
        CopyRect(d->MutablePixels(), d->Pitch(), dr, copy.data(), s->Pitch(), sr, bytes, nullptr);
    } else {
        CopyRect(d->MutablePixels(), d->Pitch(), dr, s->Pixels(), s->Pitch(), sr, bytes, nullptr);
    }
    if (DisplayInternals::IsPrimary(d)) DisplayInternals::MarkDirty(d);
    return true;
}

bool GdiFlush() { return true; }

uint32_t GetLastError() { return gLastError; }

}  // namespace platform
