// The GL copy of a surface. Memory is what everything outside GL sees; the
// copy records which side is newer, and each side is brought across only
// when the other is about to be used.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d/gl_internal.h"
#include "platform/display/display_internal.h"
#include "platform/host/host_gl.h"

namespace platform {

namespace {

// Loader state kept for the life of the process: tried makes the setup run at most once, and ok is
// true only when the context was created and every entry point was found.
struct GlLoader {
    GlApi api;
    bool tried = false, ok = false;
};

// A function-local static, so the loader is built on first use and every surface shares the same
// entry points.
GlLoader& Loader() {
    static GlLoader l;
    return l;
}

// The framebuffer GL has bound, as far as this device knows: binding the
// bound one again is skipped, since a driver may take any bind as a change
// of render target and finish the work queued for the old one.
GLuint gBoundFramebuffer = 0;

// Open pieces of GL work, and whether the context was found current in them.
int gWorkDepth = 0;
bool gWorkCurrent = false;

}  // namespace

// Each open GlWork raises the depth, and while any is open GlReady calls MakeCurrent at most once,
// not on every call.
GlWork::GlWork() { ++gWorkDepth; }
// Only the outermost piece of work clears the flag, so the next piece checks the context again.
GlWork::~GlWork() {
    if (--gWorkDepth == 0) gWorkCurrent = false;
}

// Every bind has to pass through here; a bind made directly would leave gBoundFramebuffer out of
// date, and a later bind of the remembered id would then be skipped.
void BindGlFramebuffer(const GlApi* gl, GLuint framebuffer) {
    if (framebuffer == gBoundFramebuffer) return;
    gl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gBoundFramebuffer = framebuffer;
}

// The first call creates the context and loads the functions. Any failure there lasts, because
// tried stays set and ok stays false. Later calls make the context current, except inside open
// work where it was already found current.
const GlApi* GlReady() {
    GlLoader& l = Loader();
    const HostGl& host = CurrentHostGl();
    if (!l.tried) {
        // Set before any early return, so a host that offers no hardware GL or fails to create a
        // context is not asked again.
        l.tried = true;
        // A software rasteriser's context was destroyed once it was read.
        if (HostGlOffer() != GlOffer::Hardware || !host.CreateContext()) return nullptr;
        // ok starts true, and any entry point that fails to resolve clears it, so one missing
        // function turns GL off entirely.
        l.ok = true;
#define MOVRA_GL_LOAD(type, name)                                         \
    l.api.name = reinterpret_cast<type>(host.GetProcAddress("gl" #name)); \
    if (!l.api.name) l.ok = false;
        // Expands once for each function in the list, looking up "gl" followed by the member's
        // name.
        MOVRA_GL_FUNCTIONS(MOVRA_GL_LOAD)
#undef MOVRA_GL_LOAD
        if (l.ok) {
            // The library's screens are never dithered, and D3D takes a flat
            // colour from a primitive's first vertex.
            l.api.Disable(GL_DITHER);
            l.api.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        }
    }
    if (!l.ok) return nullptr;
    // Inside open work the context is already current, so the host call is skipped.
    if (gWorkDepth > 0 && gWorkCurrent) return &l.api;
    if (!host.MakeCurrent()) return nullptr;
    // Remembered only while work is open; a call outside GlWork makes the context current every
    // time.
    if (gWorkDepth > 0) gWorkCurrent = true;
    return &l.api;
}

// Gives the GL upload triple, the bytes per pixel, whether alpha must read as one, and keepMask,
// which holds the bits memory may keep after a readback. Unknown layouts return false.
bool GlFormatOf(const PixelFormat& pf, GlFormat* out) {
    // Checked before the flag filter below, which rejects every other z-buffer.
    if ((pf.flags & DDPF_ZBUFFER) && pf.rgbBitCount == 16 && !(pf.flags & DDPF_FOURCC)) {
        *out = GlFormat{GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, 2, 0xFFFF};
        return true;
    }
    if (pf.flags & (DDPF_FOURCC | DDPF_ZBUFFER | DDPF_PALETTEINDEXED8)) return false;
    GlFormat f;
    uint32_t colour = pf.redMask | pf.greenMask | pf.blueMask;
    if (pf.rgbBitCount == 32 && pf.redMask == 0xFF0000 && pf.greenMask == 0xFF00 && pf.blueMask == 0xFF) {
        f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, 4, 0};
        // Alpha reads as one unless the surface's alpha mask is exactly the top byte. For example,
        // alphaMask 0 gives alphaOne true and keepMask 0xFFFFFF.
        f.alphaOne = pf.alphaMask != 0xFF000000u;
    } else if (pf.rgbBitCount == 16 && pf.redMask == 0xF800 && pf.greenMask == 0x07E0 && pf.blueMask == 0x1F) {
        // 5-6-5 has no alpha bits, so alphaOne is set and keepMask holds only the colour bits.
        f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true, 2, 0};
    } else if (pf.rgbBitCount == 16 && pf.redMask == 0x7C00 && pf.greenMask == 0x03E0 && pf.blueMask == 0x1F) {
        f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, 2, 0};
        f.alphaOne = pf.alphaMask != 0x8000;
    } else if (pf.rgbBitCount == 16 && pf.redMask == 0x0F00 && pf.greenMask == 0x00F0 && pf.blueMask == 0x0F) {
        f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, 2, 0};
        f.alphaOne = pf.alphaMask != 0xF000;
    } else {
        return false;
    }
    // For example, the 1-5-5-5 layout with alphaMask 0 gives 0x7FFF, so BringDown clears the top
    // bit that GL reads back.
    f.keepMask = colour | (f.alphaOne ? 0u : pf.alphaMask);
    *out = f;
    return true;
}

// Returns the surface's GL copy, making one on first request. A surface that already holds a
// mirror of another kind gets null, and that mirror stays in place. A new copy's storage is
// allocated without data, and memoryNewer_ covers the whole surface, so the first upload sends
// every pixel.
SurfaceGl* SurfaceGl::Of(Surface* surface) {
    if (!surface) return nullptr;
    if (auto* m = dynamic_cast<SurfaceGl*>(surface->Mirror())) return m;
    if (surface->Mirror()) return nullptr;
    GlFormat f;
    const GlApi* gl = GlReady();
    if (!gl || !GlFormatOf(surface->Format(), &f)) return nullptr;
    auto* m = new SurfaceGl(f);
    m->width_ = surface->Width();
    m->height_ = surface->Height();
    gl->GenTextures(1, &m->texture_);
    gl->BindTexture(GL_TEXTURE_2D, m->texture_);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), m->width_, m->height_, 0, f.format, f.type, nullptr);
    // With one level only, the texture is complete without mipmaps.
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Makes sampling see alpha as one, whatever bits memory holds there.
    if (f.alphaOne) gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    m->memoryNewer_ = RECT{0, 0, m->width_, m->height_};
    // Serials start at 1 and are never reused, so 0 can stand for no depth surface in AttachDepth.
    static uint64_t serials = 0;
    m->serial_ = ++serials;
    surface->SetMirror(m);
    return m;
}

SurfaceGl::~SurfaceGl() {
    if (const GlApi* gl = GlReady()) {
        if (framebuffer_) {
            // Unbinding first keeps gBoundFramebuffer from holding a deleted name that a later new
            // framebuffer could reuse.
            if (framebuffer_ == gBoundFramebuffer) BindGlFramebuffer(gl, 0);
            gl->DeleteFramebuffers(1, &framebuffer_);
        }
        if (texture_) gl->DeleteTextures(1, &texture_);
    }
}

// Sends only the memoryNewer_ rectangle. For example, {10,20,30,25} with a pitch of 640 and 2
// bytes per pixel gives a row length of 320, a start offset of 20*640 + 10*2 = 12820, and a 20 by
// 5 region.
void SurfaceGl::Upload(Surface* surface) {
    const RECT r = memoryNewer_;
    if (r.left >= r.right || r.top >= r.bottom) return;
    const GlApi* gl = GlReady();
    if (!gl) return;
    // Reading memory here must not ask this copy to come down again.
    surface->SetMirror(nullptr);
    const uint8_t* pixels = surface->Pixels();
    // The mirror is restored at once, so later changes to memory still reach this copy.
    surface->SetMirror(this);
    // Rows are kept as on screen (row 0 is GL's row 0), so the written
    // rectangle goes up where it lies.
    gl->BindTexture(GL_TEXTURE_2D, texture_);
    // The stride is given in pixels through ROW_LENGTH, which assumes the pitch is a multiple of
    // the pixel size.
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->PixelStorei(GL_UNPACK_ROW_LENGTH, surface->Pitch() / format_.bytes);
    gl->TexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, format_.format, format_.type,
                      pixels + size_t(r.top) * size_t(surface->Pitch()) + size_t(r.left) * size_t(format_.bytes));
    // Reset so other uploads in the shared context read tightly packed rows.
    gl->PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    memoryNewer_ = RECT{0, 0, 0, 0};
    ++GlTransferCounts().uploads;
    GlTransferCounts().uploadedPixels += int64_t(r.right - r.left) * (r.bottom - r.top);
}

GLuint SurfaceGl::Texture(Surface* surface) {
    // Pending memory writes go up first, so sampling sees memory's latest picture.
    Upload(surface);
    return texture_;
}

// Built once. On success it is left bound. If it is incomplete, it is deleted and 0 is bound, so a
// later call tries again.
bool SurfaceGl::MakeFramebuffer() {
    if (framebuffer_) return true;
    const GlApi* gl = GlReady();
    if (!gl) return false;
    const bool depth = format_.format == GL_DEPTH_COMPONENT;
    gl->GenFramebuffers(1, &framebuffer_);
    BindGlFramebuffer(gl, framebuffer_);
    gl->FramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             texture_, 0);
    if (depth) {
        // A depth-only framebuffer has no colour buffer to draw or read, so both are turned off to
        // let it be complete.
        gl->DrawBuffer(GL_NONE);
        gl->ReadBuffer(GL_NONE);
    }
    if (gl->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        BindGlFramebuffer(gl, 0);
        gl->DeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
        return false;
    }
    return true;
}

// A depth surface is never a render target.
bool SurfaceGl::CanRender() { return format_.format != GL_DEPTH_COMPONENT && MakeFramebuffer(); }

bool SurfaceGl::BindTarget(Surface* surface) {
    const GlApi* gl = GlReady();
    if (!gl || format_.format == GL_DEPTH_COMPONENT || !MakeFramebuffer()) return false;
    // Newer memory pixels go up before the bind, so drawing lands on the current picture.
    Upload(surface);
    BindGlFramebuffer(gl, framebuffer_);
    return true;
}

// Returns false to leave the fill to memory. For example, with memoryNewer_ {0,0,64,64}, a fill of
// {0,0,32,32} returns false, while a fill of {0,0,64,64} clears in GL and drops the pending
// rectangle, since the fill overwrites it.
bool SurfaceGl::Fill(Surface* surface, const RECT& area, uint32_t value) {
    // Queued draws are flushed first, so they lie under the fill in call order.
    FlushJoinedDraws(surface);
    // Keeps the context current across the GlReady and MakeFramebuffer calls below.
    GlWork work;
    // Memory written outside the fill is newer there: the fill is left to
    // memory, which brings this picture down first.
    const RECT& m = memoryNewer_;
    if (m.left < m.right && m.top < m.bottom &&
        (m.left < area.left || m.top < area.top || m.right > area.right || m.bottom > area.bottom))
        return false;
    const GlApi* gl = GlReady();
    if (!gl || !MakeFramebuffer()) return false;
    BindGlFramebuffer(gl, framebuffer_);
    ForgetGlDrawState();
    gl->Enable(GL_SCISSOR_TEST);
    gl->Scissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (format_.format == GL_DEPTH_COMPONENT) {
        gl->DepthMask(GL_TRUE);
        // The low 16 bits are scaled to 0..1: 0xFFFF gives 1.0, 0x8000 gives 32768/65535.
        gl->ClearDepth(double(value & 0xFFFF) / 65535.0);
        gl->Clear(GL_DEPTH_BUFFER_BIT);
    } else {
        const PixelFormat& pf = surface->Format();
        // Finds the mask's lowest bit and divides the channel by its maximum. For example, mask
        // 0xF800 and value 0xF800 give shift 11 and 31/31 = 1.0. An absent channel gives the
        // default.
        auto channel = [value](uint32_t mask, float none) {
            if (!mask) return none;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            return float((value & mask) >> shift) / float(mask >> shift);
        };
        // All channels are made writable so the clear reaches each of them.
        gl->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->ClearColor(channel(pf.redMask, 0.0f), channel(pf.greenMask, 0.0f), channel(pf.blueMask, 0.0f),
                       format_.alphaOne ? 1.0f : channel(pf.alphaMask, 1.0f));
        gl->Clear(GL_COLOR_BUFFER_BIT);
    }
    memoryNewer_ = RECT{0, 0, 0, 0};
    GlWritten(surface);
    ++GlTransferCounts().fills;
    return true;
}

// Attaches to whatever framebuffer is bound, so the caller binds this surface first. The call is
// skipped when the same depth surface is attached already. Null detaches, with serial 0 and
// texture 0.
void SurfaceGl::AttachDepth(SurfaceGl* depth) {
    const GlApi* gl = GlReady();
    const uint64_t serial = depth ? depth->serial_ : 0;
    if (!gl || serial == depthSerial_) return;
    gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth ? depth->texture_ : 0, 0);
    depthSerial_ = serial;
}

void SurfaceGl::GlWritten(Surface* surface, bool markShown) {
    // GL is now newer, and any pending memory rectangle is dropped, since GL's picture replaces
    // it.
    glNewer_ = true;
    memoryNewer_ = RECT{0, 0, 0, 0};
    // A front buffer drawn by GL is due to be shown like one written in
    // memory; showing it brings the picture down first.
    if (markShown && surface && DisplayInternals::IsPrimary(surface)) DisplayInternals::MarkDirty(surface);
}

// Reads the whole picture back through the framebuffer, then clears the bits that keepMask does
// not hold. glNewer_ is cleared before GL is checked, so a failed readback is not tried again.
void SurfaceGl::BringDown(Surface* surface) {
    FlushJoinedDraws(surface);
    GlWork work;
    if (!glNewer_) return;
    glNewer_ = false;
    const GlApi* gl = GlReady();
    if (!gl || !MakeFramebuffer()) return;
    // The mirror is detached so that getting the writable pointer is not seen by this copy.
    surface->SetMirror(nullptr);
    uint8_t* pixels = surface->MutablePixels();
    surface->SetMirror(this);
    BindGlFramebuffer(gl, framebuffer_);
    gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->PixelStorei(GL_PACK_ROW_LENGTH, surface->Pitch() / format_.bytes);
    // GL row 0 goes to memory row 0, matching Upload's layout.
    gl->ReadPixels(0, 0, width_, height_, format_.format, format_.type, pixels);
    gl->PixelStorei(GL_PACK_ROW_LENGTH, 0);
    uint32_t keep = format_.keepMask;
    // Four pixels per SSE step with unaligned loads, since rows need not be 16-byte aligned, then
    // a scalar tail. For example, a width of 10 masks x 0..7 in two steps and x 8 and 9 one at a
    // time.
    if (format_.bytes == 4 && keep != 0xFFFFFFFFu) {
        const __m128i mask = _mm_set1_epi32(int(keep));
        for (int y = 0; y < height_; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(surface->Pitch()));
            int x = 0;
            for (; x + 4 <= width_; x += 4) {
                auto* at = reinterpret_cast<__m128i*>(row + x);
                _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), mask));
            }
            for (; x < width_; ++x) row[x] &= keep;
        }
    } else if (format_.bytes == 2 && keep != 0xFFFFu) {
        for (int y = 0; y < height_; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(pixels + size_t(y) * size_t(surface->Pitch()));
            for (int x = 0; x < width_; ++x) row[x] = uint16_t(row[x] & keep);
        }
    }
    ++GlTransferCounts().downloads;
    GlTransferCounts().downloadedPixels += int64_t(width_) * height_;
}

// GL stops being newer. The written area, or the whole surface when area is null, is clamped to
// the surface and merged into a bounding box. For example, pending {0,0,10,10} plus {20,5,30,15}
// gives {0,0,30,15}.
void SurfaceGl::MemoryWritten(Surface* surface, const RECT* area) {
    FlushJoinedDraws(surface);
    glNewer_ = false;
    RECT a = area ? *area : RECT{0, 0, width_, height_};
    a.left = std::max(a.left, 0), a.top = std::max(a.top, 0);
    a.right = std::min(a.right, width_), a.bottom = std::min(a.bottom, height_);
    if (a.left >= a.right || a.top >= a.bottom) return;
    RECT& m = memoryNewer_;
    if (m.left >= m.right || m.top >= m.bottom)
        m = a;
    else
        m = RECT{std::min(m.left, a.left), std::min(m.top, a.top), std::max(m.right, a.right),
                 std::max(m.bottom, a.bottom)};
}

// The surface is detached before the copy deletes itself, so nothing may use this object after the
// call.
void SurfaceGl::Dropped(Surface* surface) {
    FlushJoinedDraws(surface);
    surface->SetMirror(nullptr);
    delete this;
}

// One set of counters shared by every surface.
SurfaceGlCounts& GlTransferCounts() {
    static SurfaceGlCounts c;
    return c;
}

}  // namespace platform
