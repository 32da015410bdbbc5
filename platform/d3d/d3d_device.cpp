// The 3D object and device over GL: what they offer, their states, and their
// draws, joined by state into GL draws.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d/device_internal.h"
#include "platform/display/display_internal.h"
#include "platform/host/host_gl.h"

namespace platform {

const GUID IID_Direct3DHALDevice = {0x6d6f7601, 0x3d01, 0x4801, {0x80, 0x01, 0x68, 0x61, 0x6c, 0x00, 0x00, 0x01}};
const GUID IID_Direct3DTnLHalDevice = {0x6d6f7601, 0x3d01, 0x4801, {0x80, 0x01, 0x74, 0x6e, 0x6c, 0x00, 0x00, 0x02}};

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {

Direct3DSettings& Settings() {
    static Direct3DSettings s;
    return s;
}

// A call named in the settings fails once.
bool Refused(const char* op) {
    std::string& f = Settings().failCall;
    if (f.empty() || f != op) return false;
    f.clear();
    return true;
}

void Record(const char* op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, const void* data = nullptr,
            size_t size = 0) {
    if (!Settings().journal) return;
    DeviceCall call;
    call.op = op;
    call.a = a, call.b = b, call.c = c;
    if (data && size) call.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    DeviceJournal().push_back(std::move(call));
}

PixelFormat Rgb(uint32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return PixelFormat{sizeof(PixelFormat), DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0u), 0, bits, r, g, b, a};
}

// What GL gives, found once: the largest side and whether 16-bit targets
// complete.
struct GlLimits {
    bool probed = false;
    int maxSide = 0;
    bool targets16 = false;
};

GlLimits& Limits() {
    static GlLimits l;
    if (l.probed) return l;
    l.probed = true;
    const GlApi* gl = GlReady();
    if (!gl) return l;
    GLint side = 0;
    gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    l.maxSide = side;
    l.targets16 = true;
    for (GLenum internal : {GL_RGB565, GL_RGB5_A1, GL_RGBA4}) {
        GLuint tex = 0, fbo = 0;
        gl->GenTextures(1, &tex);
        gl->BindTexture(GL_TEXTURE_2D, tex);
        gl->TexImage2D(GL_TEXTURE_2D, 0, GLint(internal), 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->GenFramebuffers(1, &fbo);
        BindGlFramebuffer(gl, fbo);
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        if (gl->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) l.targets16 = false;
        BindGlFramebuffer(gl, 0);
        gl->DeleteFramebuffers(1, &fbo);
        gl->DeleteTextures(1, &tex);
    }
    return l;
}

uint32_t OfferedDepths() {
    uint32_t depths = Settings().renderBitDepths & (DDBD_16 | DDBD_32);
    if (!Limits().targets16) depths &= ~DDBD_16;
    return depths;
}

DeviceDesc7 DescribeDevice(const GUID& guid) {
    DeviceDesc7 d{};
    const Direct3DSettings& s = Settings();
    d.triTextureCaps = s.triTextureCaps;
    d.renderBitDepths = OfferedDepths();
    d.zBufferBitDepths = s.zBuffer16 ? DDBD_16 : 0;
    uint32_t maxSide = s.maxTextureSide ? s.maxTextureSide : uint32_t(std::max(Limits().maxSide, 0));
    uint32_t minSide = s.minTextureSide ? s.minTextureSide : 1;
    d.minTextureWidth = d.minTextureHeight = minSide;
    d.maxTextureWidth = d.maxTextureHeight = maxSide;
    d.deviceGuid = guid;
    return d;
}

GLenum GlBlend(uint32_t b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

}  // namespace

// The size of a vertex of the layouts the device draws: pre-transformed
// (XYZRHW) or world (XYZ, optionally NORMAL) positions, always with a
// diffuse colour, optionally one texture coordinate pair; 0 for others.
size_t VertexStride(uint32_t fvf) {
    const uint32_t known = D3DFVF_XYZ | D3DFVF_XYZRHW | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    const bool screen = (fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW)) == D3DFVF_XYZRHW;
    const bool world = (fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW)) == D3DFVF_XYZ;
    if ((fvf & ~known) || !(fvf & D3DFVF_DIFFUSE) || !(screen || world) || (screen && (fvf & D3DFVF_NORMAL))) return 0;
    return (screen ? 16 : 12) + ((fvf & D3DFVF_NORMAL) ? 12 : 0) + 4 + ((fvf & D3DFVF_TEX1) ? 8 : 0);
}

Direct3DSettings& D3DSettings() { return Settings(); }
void ResetDirect3DSettings() {
    Settings() = Direct3DSettings();
    DeviceJournal().clear();
}
std::vector<DeviceCall>& DeviceJournal() {
    static std::vector<DeviceCall> j;
    return j;
}

std::vector<PixelFormat> StandardTextureFormats() {
    return {Rgb(16, 0, 0xF800, 0x07E0, 0x001F),          Rgb(16, 0, 0x7C00, 0x03E0, 0x001F),
            Rgb(16, 0, 0x0F00, 0x00F0, 0x000F),          Rgb(16, 0x8000, 0x7C00, 0x03E0, 0x001F),
            Rgb(16, 0xF000, 0x0F00, 0x00F0, 0x000F),     Rgb(32, 0, 0xFF0000, 0xFF00, 0xFF),
            Rgb(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF)};
}

// ---- the object ----

HRESULT QueryDirect3D(DirectDraw* directDraw, Direct3D7** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!directDraw || !directDraw->initialized || !Settings().available || Refused("QueryDirect3D"))
        return E_NOINTERFACE;
    // Over a software rasteriser the object exists but offers no device, as
    // on a machine without 3D hardware (EnumDevices).
    const GlOffer offer = HostGlOffer();
    if (offer == GlOffer::None || (offer == GlOffer::Hardware && !GlReady())) return E_NOINTERFACE;
    if (offer == GlOffer::Hardware) Limits();
    *out = new Direct3D7();
    return DD_OK;
}

HRESULT Direct3D7::EnumDevices(EnumDevices7Callback callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (Refused("EnumDevices")) return DDERR_GENERIC;
    if (HostGlOffer() != GlOffer::Hardware) return DD_OK;
    const Direct3DSettings& s = Settings();
    if (s.hal) {
        DeviceDesc7 d = DescribeDevice(IID_Direct3DHALDevice);
        if (callback("GL hardware rasteriser", "HAL", &d, context) == DDENUMRET_CANCEL) return DD_OK;
    }
    if (s.tnlHal) {
        DeviceDesc7 d = DescribeDevice(IID_Direct3DTnLHalDevice);
        callback("GL hardware transform and lighting", "TnLHAL", &d, context);
    }
    return DD_OK;
}

HRESULT Direct3D7::EnumZBufferFormats(const GUID&, EnumPixelFormatsCallback callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (Refused("EnumZBufferFormats")) return DDERR_GENERIC;
    if (Settings().zBuffer16) {
        PixelFormat z{sizeof(PixelFormat), DDPF_ZBUFFER, 0, 16, 0, 0xFFFF, 0, 0};
        callback(&z, context);
    }
    return DD_OK;
}

// ---- the device ----

GlDrawState& DrawState() {
    static GlDrawState s;
    return s;
}

namespace {

// The device whose run is pending (one at a time, so that draws of two
// devices keep their order).
Direct3DDevice7::Impl* gRunOwner = nullptr;

}  // namespace

void ForgetGlDrawState() { DrawState().known = false; }

void FlushJoinedDraws(const Surface* surface) {
    Direct3DDevice7::Impl* d = gRunOwner;
    if (!d || !d->run.pending) return;
    const JoinedRun& r = d->run;
    if (!surface || surface == r.target || surface == r.texture || surface == r.depth) d->Flush();
}

Direct3DDevice7::Impl::~Impl() {
    Flush();
    if (gRunOwner == this) gRunOwner = nullptr;
}

Direct3DDevice7::~Direct3DDevice7() {
    if (impl_) {
        impl_->Flush();
        if (impl_->target) impl_->target->Release();
        if (impl_->texture) impl_->texture->Release();
    }
    delete impl_;
}

HRESULT Direct3D7::CreateDevice(const GUID& guid, Surface* target, Direct3DDevice7** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!target || Refused("CreateDevice")) return DDERR_GENERIC;
    if (!SameGuid(guid, IID_Direct3DHALDevice) && !SameGuid(guid, IID_Direct3DTnLHalDevice)) return DDERR_INVALIDPARAMS;
    uint32_t depth = target->Bits() == 16 ? DDBD_16 : target->Bits() == 32 ? DDBD_32 : 0;
    if (!(OfferedDepths() & depth)) return DDERR_INVALIDPIXELFORMAT;
    const GlApi* gl = GlReady();
    if (!gl || !SurfaceGl::Of(target)) return DDERR_GENERIC;
    auto* d = new Direct3DDevice7();
    d->impl_ = new Direct3DDevice7::Impl();
    Direct3DDevice7::Impl& m = *d->impl_;
    m.target = target;
    target->AddRef();
    // The states a new device starts with.
    m.render[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    m.render[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    m.render[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    m.render[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    m.render[D3DRENDERSTATE_ZFUNC] = 4;  // less or equal
    m.render[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    m.render[D3DRENDERSTATE_LIGHTING] = 1;
    m.render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    m.stage[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    m.stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    m.stage[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    m.stage[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    m.stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    m.stage[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    m.stage[D3DTSS_ADDRESS] = m.stage[D3DTSS_ADDRESSU] = m.stage[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    m.stage[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    m.stage[D3DTSS_MINFILTER] = D3DTFN_POINT;
    m.viewport = Viewport7{0, 0, uint32_t(target->Width()), uint32_t(target->Height()), 0.0f, 1.0f};
    gl->GenVertexArrays(1, &m.vao);
    gl->GenBuffers(1, &m.vbo);
    gl->GenBuffers(1, &m.ibo);
    gl->GenSamplers(1, &m.sampler);
    Record("CreateDevice", depth);
    *out = d;
    return DD_OK;
}

HRESULT Direct3DDevice7::GetCaps(DeviceDesc7* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = DescribeDevice(IID_Direct3DHALDevice);
    return DD_OK;
}

HRESULT Direct3DDevice7::EnumTextureFormats(EnumPixelFormatsCallback callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (Refused("EnumTextureFormats")) return DDERR_GENERIC;
    std::vector<PixelFormat> list =
        Settings().textureFormats.empty() ? StandardTextureFormats() : Settings().textureFormats;
    for (PixelFormat& f : list)
        if (callback(&f, context) == DDENUMRET_CANCEL) break;
    return DD_OK;
}

HRESULT Direct3DDevice7::BeginScene() {
    if (Refused("BeginScene")) return DDERR_GENERIC;
    if (impl_->inScene) return D3DERR_INSCENE;
    impl_->inScene = true;
    Record("BeginScene");
    return DD_OK;
}

HRESULT Direct3DDevice7::EndScene() {
    if (Refused("EndScene")) return DDERR_GENERIC;
    if (!impl_->inScene) return D3DERR_NOTINSCENE;
    impl_->inScene = false;
    Record("EndScene");
    return DD_OK;
}

HRESULT Direct3DDevice7::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= kRenderStateCount || Refused("SetRenderState")) return D3DERR_INVALIDCALL;
    if (impl_->render[state] != value) impl_->Flush();
    impl_->render[state] = value;
    Record("SetRenderState", state, value);
    return DD_OK;
}

HRESULT Direct3DDevice7::GetRenderState(uint32_t state, uint32_t* value) {
    if (state >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = impl_->render[state];
    return DD_OK;
}

HRESULT Direct3DDevice7::SetTextureStageState(uint32_t stageIndex, uint32_t type, uint32_t value) {
    if (stageIndex != 0 || type >= kStageStateCount || Refused("SetTextureStageState")) return D3DERR_INVALIDCALL;
    if (impl_->stage[type] != value ||
        (type == D3DTSS_ADDRESS && (impl_->stage[D3DTSS_ADDRESSU] != value || impl_->stage[D3DTSS_ADDRESSV] != value)))
        impl_->Flush();
    impl_->stage[type] = value;
    if (type == D3DTSS_ADDRESS) impl_->stage[D3DTSS_ADDRESSU] = impl_->stage[D3DTSS_ADDRESSV] = value;
    Record("SetTextureStageState", type, value);
    return DD_OK;
}

HRESULT Direct3DDevice7::GetTextureStageState(uint32_t stageIndex, uint32_t type, uint32_t* value) {
    if (stageIndex != 0 || type >= kStageStateCount || !value) return D3DERR_INVALIDCALL;
    *value = impl_->stage[type];
    return DD_OK;
}

HRESULT Direct3DDevice7::SetTexture(uint32_t stageIndex, Surface* texture) {
    if (stageIndex != 0 || Refused("SetTexture")) return D3DERR_INVALIDCALL;
    if (texture && !(texture->Caps() & DDSCAPS_TEXTURE)) return D3DERR_INVALIDCALL;
    if (texture != impl_->texture) impl_->Flush();
    ReplaceHeld(impl_->texture, texture);
    Record("SetTexture", 0, 0, 0, &texture, sizeof texture);
    return DD_OK;
}

HRESULT Direct3DDevice7::SetRenderTarget(Surface* target, uint32_t) {
    if (!target || Refused("SetRenderTarget")) return D3DERR_INVALIDCALL;
    if (target->Bits() != impl_->target->Bits() || !SurfaceGl::Of(target)) return D3DERR_INVALIDCALL;
    impl_->Flush();
    ReplaceHeld(impl_->target, target);
    impl_->viewport = Viewport7{0, 0, uint32_t(target->Width()), uint32_t(target->Height()), 0.0f, 1.0f};
    Record("SetRenderTarget", 0, 0, 0, &target, sizeof target);
    return DD_OK;
}

HRESULT Direct3DDevice7::GetRenderTarget(Surface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    impl_->target->AddRef();
    *out = impl_->target;
    return DD_OK;
}

HRESULT Direct3DDevice7::SetViewport(const Viewport7* v) {
    if (!v || Refused("SetViewport")) return D3DERR_INVALIDCALL;
    if (uint64_t(v->x) + v->width > uint64_t(impl_->target->Width()) ||
        uint64_t(v->y) + v->height > uint64_t(impl_->target->Height()))
        return D3DERR_INVALIDCALL;
    const Viewport7& now = impl_->viewport;
    if (now.x != v->x || now.y != v->y || now.width != v->width || now.height != v->height || now.minZ != v->minZ ||
        now.maxZ != v->maxZ)
        impl_->Flush();
    impl_->viewport = *v;
    Record("SetViewport", v->x, v->y, v->width, &v->height, sizeof v->height);
    return DD_OK;
}

HRESULT Direct3DDevice7::GetViewport(Viewport7* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = impl_->viewport;
    return DD_OK;
}

Surface* Direct3DDevice7::Impl::DepthOf() {
    SurfaceGl* dest = SurfaceGl::Of(target);
    SurfaceCaps caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    Surface* z = nullptr;
    SurfaceGl* attached = nullptr;
    if (render[D3DRENDERSTATE_ZENABLE] && target->GetAttachedSurface(&caps, &z) == DD_OK) {
        SurfaceGl* zgl = SurfaceGl::Of(z);
        if (zgl && zgl->Format().format == GL_DEPTH_COMPONENT && z->Width() >= target->Width() &&
            z->Height() >= target->Height()) {
            zgl->Texture(z);
            attached = zgl;
        } else {
            z->Release();
            z = nullptr;
        }
    }
    if (dest && dest->BindTarget(target)) dest->AttachDepth(attached);
    return z;
}

Surface* Direct3DDevice7::Impl::DepthSurface() const {
    if (!render[D3DRENDERSTATE_ZENABLE]) return nullptr;
    SurfaceCaps caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    Surface* z = nullptr;
    if (target->GetAttachedSurface(&caps, &z) != DD_OK) return nullptr;
    z->Release();  // the target keeps its own reference
    return z;
}

namespace {

// The GL mode a device primitive type joins under: lists of points, lines
// and triangles.
GLenum JoinedMode(uint32_t type) {
    return type == D3DPT_POINTLIST                             ? GL_POINTS
           : type == D3DPT_LINELIST || type == D3DPT_LINESTRIP ? GL_LINES
                                                               : GL_TRIANGLES;
}

// Appends the vertices of one device draw to `out` in list form, each
// vertex cut to `outStride` bytes (the position and colour of untextured
// screen vertices lead every layout). Strips and fans become lists whose
// triangles keep their winding and start at the vertex GL takes a flat
// colour from (the first-vertex convention: vertex i of strip triangle i,
// vertex i + 1 of fan triangle i); a line strip becomes its segments.
// Vertices left over by a list are dropped, as GL drops them.
uint32_t AppendAsList(std::vector<uint8_t>& out, uint32_t type, const uint8_t* v, size_t stride, size_t outStride,
                      uint32_t count, const uint16_t* indices, uint32_t indexCount) {
    const uint32_t n = indices ? indexCount : count;
    auto at = [&](uint32_t i) { return v + size_t(indices ? indices[i] : i) * stride; };
    auto put = [&](uint32_t i) { out.insert(out.end(), at(i), at(i) + outStride); };
    uint32_t added = 0;
    switch (type) {
        case D3DPT_POINTLIST: added = n; break;
        case D3DPT_LINELIST: added = n & ~1u; break;
        case D3DPT_TRIANGLELIST: added = n - n % 3; break;
        case D3DPT_LINESTRIP:
            for (uint32_t i = 0; i + 1 < n; ++i) put(i), put(i + 1);
            return n >= 2 ? 2 * (n - 1) : 0;
        case D3DPT_TRIANGLESTRIP:
            for (uint32_t i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0)
                    put(i), put(i + 1), put(i + 2);
                else
                    put(i), put(i + 2), put(i + 1);
            }
            return n >= 3 ? 3 * (n - 2) : 0;
        default:  // fan
            for (uint32_t i = 0; i + 2 < n; ++i) put(i + 1), put(i + 2), put(0);
            return n >= 3 ? 3 * (n - 2) : 0;
    }
    if (!indices && outStride == stride) {
        out.insert(out.end(), v, v + size_t(added) * stride);
    } else {
        for (uint32_t i = 0; i < added; ++i) put(i);
    }
    return added;
}

// Points and one-pixel lines of screen vertices as pairs of triangles, so
// that they join the triangles drawn around them: a switch between points,
// lines and triangles costs a software rasteriser far more than the draw.
// Only shapes whose pixels are certain are turned: a point at integer
// coordinates covers the one pixel whose centre it is; a line between
// integer points along a row or a column, with the same colour and texture
// coordinates at both ends, covers the pixels from its first end up to
// (not including) its second. Each becomes a rectangle whose edges lie on
// pixel borders, so no pixel centre lies on an edge.
class QuadMaker {
public:
    QuadMaker(const uint8_t* v, size_t stride, size_t outStride, const uint16_t* indices)
        : v_(v), stride_(stride), outStride_(outStride), indices_(indices) {}

    // Whether every point or segment of the draw can be turned.
    bool Fits(uint32_t type, uint32_t n) const {
        if (type == D3DPT_POINTLIST) {
            for (uint32_t i = 0; i < n; ++i)
                if (!Whole(X(i)) || !Whole(Y(i))) return false;
            return n > 0;
        }
        const uint32_t segments = type == D3DPT_LINELIST ? n / 2 : (n >= 2 ? n - 1 : 0);
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = type == D3DPT_LINELIST ? 2 * s : s, b = a + 1;
            if (!Whole(X(a)) || !Whole(Y(a)) || !Whole(X(b)) || !Whole(Y(b))) return false;
            const bool row = Y(a) == Y(b) && X(a) < X(b), column = X(a) == X(b) && Y(a) < Y(b);
            if (!(row || column)) return false;
            if (std::memcmp(At(a) + 8, At(b) + 8, stride_ - 8) != 0) return false;  // z, rhw, colour, uv
        }
        return segments > 0;
    }

    // Appends the triangles; returns the vertices added.
    uint32_t Append(std::vector<uint8_t>& out, uint32_t type, uint32_t n) const {
        uint32_t added = 0;
        if (type == D3DPT_POINTLIST) {
            for (uint32_t i = 0; i < n; ++i) added += Box(out, i, X(i) - 0.5f, Y(i) - 0.5f, X(i) + 0.5f, Y(i) + 0.5f);
            return added;
        }
        const uint32_t segments = type == D3DPT_LINELIST ? n / 2 : n - 1;
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = type == D3DPT_LINELIST ? 2 * s : s, b = a + 1;
            if (Y(a) == Y(b))
                added += Box(out, a, X(a) - 0.5f, Y(a) - 0.5f, X(b) - 0.5f, Y(a) + 0.5f);
            else
                added += Box(out, a, X(a) - 0.5f, Y(a) - 0.5f, X(a) + 0.5f, Y(b) - 0.5f);
        }
        return added;
    }

private:
    static bool Whole(float f) { return std::isfinite(f) && f == std::floor(f) && std::fabs(f) < 16777216.0f; }
    const uint8_t* At(uint32_t i) const { return v_ + size_t(indices_ ? indices_[i] : i) * stride_; }
    float X(uint32_t i) const {
        float f;
        std::memcpy(&f, At(i), 4);
        return f;
    }
    float Y(uint32_t i) const {
        float f;
        std::memcpy(&f, At(i) + 4, 4);
        return f;
    }
    // Two triangles over [l, r) x [t, b) with the attributes of vertex i.
    uint32_t Box(std::vector<uint8_t>& out, uint32_t i, float l, float t, float r, float b) const {
        const float corners[6][2] = {{l, t}, {r, t}, {l, b}, {l, b}, {r, t}, {r, b}};
        for (const auto& c : corners) {
            const size_t at = out.size();
            out.insert(out.end(), At(i), At(i) + outStride_);
            std::memcpy(out.data() + at, c, 8);
        }
        return 6;
    }
    const uint8_t* v_;
    size_t stride_, outStride_;
    const uint16_t* indices_;
};

// Points and lines of draws up to this many vertices may join triangles.
constexpr uint32_t kSmallDraw = 64;

// A run is drawn once it holds this many vertices.
constexpr uint32_t kRunVertices = 1u << 16;

}  // namespace

HRESULT Direct3DDevice7::Impl::Draw(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count,
                                    const uint16_t* indices, uint32_t indexCount) {
    SurfaceGl* dest = SurfaceGl::Of(target);
    if (!dest || !dest->CanRender()) return D3DERR_INVALIDCALL;
    const bool textured = (fvf & D3DFVF_TEX1) && texture;
    if (textured && !SurfaceGl::Of(texture)) return D3DERR_INVALIDCALL;
    ColorKey key{};
    const bool keyed =
        textured && render[D3DRENDERSTATE_COLORKEYENABLE] && texture->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK;
    Surface* depth = DepthSurface();
    // Untextured screen vertices all join in one layout, position and colour.
    const bool screen = (fvf & D3DFVF_XYZRHW) != 0;
    const uint32_t runFvf = screen && !textured ? (D3DFVF_XYZRHW | D3DFVF_DIFFUSE) : fvf;
    const size_t stride = VertexStride(fvf), runStride = VertexStride(runFvf);
    GLenum mode = JoinedMode(type);
    const uint8_t* from = static_cast<const uint8_t*>(vertices);
    const uint32_t n = indices ? indexCount : count;
    QuadMaker quads(from, stride, runStride, indices);
    // Turned only where that joins them with triangles: a run of points or
    // lines takes more of the same as they are, and a large draw is worth a
    // switch (six vertices a point cost the rasteriser more than one).
    JoinedRun& r = run;
    const bool joinsAsIs = r.pending && r.mode == mode && r.fvf == runFvf;
    const bool asQuads = screen && mode != GL_TRIANGLES && !joinsAsIs && n <= kSmallDraw &&
                         render[D3DRENDERSTATE_CULLMODE] == D3DCULL_NONE && quads.Fits(type, n);
    if (asQuads) mode = GL_TRIANGLES;
    if (gRunOwner && gRunOwner != this) gRunOwner->Flush();
    if (r.pending &&
        (r.fvf != runFvf || r.mode != mode || r.target != target || r.texture != (textured ? texture : nullptr) ||
         r.depth != depth || r.keyed != keyed || (keyed && r.key != key.low) || r.count >= kRunVertices))
        Flush();
    if (!r.pending) {
        r.pending = true;
        r.fvf = runFvf, r.mode = mode, r.count = 0;
        r.target = target, r.texture = textured ? texture : nullptr, r.depth = depth;
        r.keyed = keyed, r.key = keyed ? key.low : 0;
        r.vertices.clear();
        gRunOwner = this;
        // Memory newer than the GL copies goes up now, as the draw sees it;
        // any later write to these surfaces draws the run first.
        GlWork work;
        dest->Texture(target);
        if (r.texture) SurfaceGl::Of(r.texture)->Texture(r.texture);
        if (SurfaceGl* zgl = depth ? SurfaceGl::Of(depth) : nullptr) zgl->Texture(depth);
    }
    r.count += asQuads ? quads.Append(r.vertices, type, n)
                       : AppendAsList(r.vertices, type, from, stride, runStride, count, indices, indexCount);
    // A front buffer drawn on is due to be shown; showing it brings the
    // picture down, which draws the run first.
    if (DisplayInternals::IsPrimary(target)) DisplayInternals::MarkDirty(target);
    return DD_OK;
}

void Direct3DDevice7::Impl::SetDepthTest(const GlApi* gl, GlDrawState& now, bool depth) {
    if (depth) {
        // The comparisons are numbered as GL's, one apart.
        const GLenum func = GL_NEVER + std::min(std::max(render[D3DRENDERSTATE_ZFUNC], 1u), 8u) - 1;
        const GLboolean mask = render[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
        if (!now.depth) gl->Enable(GL_DEPTH_TEST), now.depth = true;
        if (now.depthFunc != func) gl->DepthFunc(func), now.depthFunc = func;
        if (now.depthMask != mask) gl->DepthMask(mask), now.depthMask = mask;
    } else if (now.depth) {
        gl->Disable(GL_DEPTH_TEST), now.depth = false;
    }
}

void Direct3DDevice7::Impl::SetBlendAndCulling(const GlApi* gl, GlDrawState& now) {
    if (render[D3DRENDERSTATE_ALPHABLENDENABLE]) {
        const GLenum src = GlBlend(render[D3DRENDERSTATE_SRCBLEND]), dst = GlBlend(render[D3DRENDERSTATE_DESTBLEND]);
        if (!now.blend) gl->Enable(GL_BLEND), now.blend = true;
        if (now.blendSrc != src || now.blendDst != dst) gl->BlendFunc(src, dst), now.blendSrc = src, now.blendDst = dst;
    } else if (now.blend) {
        gl->Disable(GL_BLEND), now.blend = false;
    }
    // Screen rows run down while GL's run up, so a triangle clockwise on
    // screen is counter-clockwise to GL (the front face stays GL_CCW).
    if (render[D3DRENDERSTATE_CULLMODE] == D3DCULL_CCW || render[D3DRENDERSTATE_CULLMODE] == D3DCULL_CW) {
        const GLenum face = render[D3DRENDERSTATE_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT;
        if (!now.cull) gl->Enable(GL_CULL_FACE), now.cull = true;
        if (now.cullFace != face) gl->CullFace(face), now.cullFace = face;
    } else if (now.cull) {
        gl->Disable(GL_CULL_FACE), now.cull = false;
    }
}

void Direct3DDevice7::Impl::BindTexture(const GlApi* gl, GLuint texName, const SurfaceGl& tex,
                                        const ProgramInfo& program) {
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, texName);
    bool linearMag = stage[D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
    bool linearMin = stage[D3DTSS_MINFILTER] == D3DTFN_LINEAR;
    auto wrap = [](uint32_t a) {
        return a == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : a == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    // The sampler is the device's own: only what changed is sent.
    const GLenum names[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    const GLint values[4] = {linearMag ? GL_LINEAR : GL_NEAREST, linearMin ? GL_LINEAR : GL_NEAREST,
                             wrap(stage[D3DTSS_ADDRESSU]), wrap(stage[D3DTSS_ADDRESSV])};
    for (int i = 0; i < 4; ++i)
        if (samplerParams[i] != values[i])
            gl->SamplerParameteri(sampler, names[i], values[i]), samplerParams[i] = values[i];
    gl->BindSampler(0, sampler);
    if (run.keyed) {
        const PixelFormat& pf = texture->Format();
        auto channel = [&](uint32_t mask, uint32_t value, int* scale) {
            if (!mask) {
                *scale = 1;
                return 1;
            }
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            *scale = int(mask >> shift);
            return int((value & mask) >> shift);
        };
        int sr, sg, sb, sa;
        int kr = channel(pf.redMask, run.key, &sr), kg = channel(pf.greenMask, run.key, &sg);
        int kb = channel(pf.blueMask, run.key, &sb);
        int ka = channel(tex.Format().alphaOne ? 0 : pf.alphaMask, run.key, &sa);
        gl->Uniform4f(program.keyScale, float(sr), float(sg), float(sb), float(sa));
        gl->Uniform4f(program.key, float(kr), float(kg), float(kb), float(ka));
        gl->Uniform1i(program.wrap, stage[D3DTSS_ADDRESSU] == D3DTADDRESS_CLAMP ? 0 : 1);
    }
}

void Direct3DDevice7::Impl::SetVertexLayout(const GlApi* gl, uint32_t fvf) {
    const GLsizei stride = GLsizei(VertexStride(fvf));
    const size_t position = (fvf & D3DFVF_XYZRHW) ? 16 : 12, normal = (fvf & D3DFVF_NORMAL) ? 12 : 0;
    layoutFvf = fvf;
    gl->EnableVertexAttribArray(0);
    gl->VertexAttribPointer(0, GLint(position / 4), GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    if (normal) {
        gl->EnableVertexAttribArray(3);
        gl->VertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(position));
    } else {
        gl->DisableVertexAttribArray(3);
        gl->VertexAttrib3f(3, 0.0f, 0.0f, 0.0f);
    }
    gl->EnableVertexAttribArray(1);
    gl->VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(position + normal));
    if (fvf & D3DFVF_TEX1) {
        gl->EnableVertexAttribArray(2);
        gl->VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(position + normal + 4));
    } else {
        gl->DisableVertexAttribArray(2);
        gl->VertexAttrib2f(2, 0.0f, 0.0f);
    }
}

void Direct3DDevice7::Impl::Flush() {
    JoinedRun& r = run;
    if (!r.pending) return;
    GlWork work;
    r.pending = false;
    if (gRunOwner == this) gRunOwner = nullptr;
    if (r.count == 0) return;
    const GlApi* gl = GlReady();
    if (!gl) return;
    SurfaceGl* dest = SurfaceGl::Of(target);
    if (!dest || !dest->BindTarget(target)) return;
    const uint32_t fvf = r.fvf;
    const bool textured = r.texture != nullptr;
    SurfaceGl* tex = textured ? SurfaceGl::Of(texture) : nullptr;
    if (textured && !tex) return;
    // The texture is uploaded before the target is bound again: an upload
    // binds textures, never framebuffers, so the order only matters when one
    // surface is both, which D3D forbids.
    GLuint texName = tex ? tex->Texture(texture) : 0;
    Surface* depth = DepthOf();
    dest->BindTarget(target);
    GlDrawState& now = DrawState();
    if (!now.known) {
        now = GlDrawState();
        now.known = true;
        now.program = ~0u;
        gl->Disable(GL_DEPTH_TEST), gl->Disable(GL_BLEND), gl->Disable(GL_CULL_FACE);
        gl->DepthMask(GL_TRUE);
        gl->FrontFace(GL_CCW);
    }
    SetDepthTest(gl, now, depth != nullptr);
    const bool worldVertices = !(fvf & D3DFVF_XYZRHW);
    ProgramInfo& program = Program(textured, r.keyed, worldVertices);
    if (now.program != program.name) gl->UseProgram(program.name), now.program = program.name;
    const float tw = float(target->Width()), th = float(target->Height());
    if (program.targetW != tw || program.targetH != th)
        gl->Uniform2f(program.target, tw, th), program.targetW = tw, program.targetH = th;
    if (worldVertices)
        SetWorldUniforms(gl, program.name, world, viewport, target->Width(), target->Height(),
                         render[D3DRENDERSTATE_AMBIENT]);
    if (now.viewW != target->Width() || now.viewH != target->Height()) {
        gl->Viewport(0, 0, target->Width(), target->Height());
        now.viewW = target->Width(), now.viewH = target->Height();
    }
    const GLint scissor[4] = {GLint(viewport.x), GLint(viewport.y), GLint(viewport.width), GLint(viewport.height)};
    if (std::memcmp(now.scissor, scissor, sizeof scissor) != 0 || now.scissor[2] == 0) {
        gl->Enable(GL_SCISSOR_TEST);
        gl->Scissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        std::memcpy(now.scissor, scissor, sizeof scissor);
    }
    SetBlendAndCulling(gl, now);
    if (textured) BindTexture(gl, texName, *tex, program);
    gl->BindVertexArray(vao);
    gl->BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(r.vertices.size()), r.vertices.data(), GL_STREAM_DRAW);
    // The vertex array keeps its layout (the buffer keeps its name when its
    // store is replaced): set again only for another layout.
    if (layoutFvf != fvf) SetVertexLayout(gl, fvf);
    gl->DrawArrays(r.mode, 0, GLsizei(r.count));
    ++GlTransferCounts().draws;
    if (depth) {
        if (render[D3DRENDERSTATE_ZWRITEENABLE]) SurfaceGl::Of(depth)->GlWritten(depth, false);
        depth->Release();
    }
    dest->GlWritten(target, false);
}

HRESULT Direct3DDevice7::DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count,
                                       uint32_t flags) {
    if (!vertices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !VertexStride(fvf) ||
        Refused("DrawPrimitive"))
        return D3DERR_INVALIDCALL;
    size_t stride = VertexStride(fvf);
    Record("DrawPrimitive", type, fvf, count, vertices, stride * count);
    if (count == 0) return DD_OK;
    return impl_->Draw(type, fvf, vertices, count, nullptr, 0);
}

HRESULT Direct3DDevice7::DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                              const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
    if (!vertices || !indices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !VertexStride(fvf) ||
        Refused("DrawIndexedPrimitive"))
        return D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return D3DERR_INVALIDCALL;
    size_t stride = VertexStride(fvf);
    Record("DrawIndexedPrimitive", type, fvf, indexCount, vertices, stride * vertexCount);
    if (Settings().journal) {
        std::vector<uint8_t>& data = DeviceJournal().back().data;
        const uint8_t* from = reinterpret_cast<const uint8_t*>(indices);
        data.insert(data.end(), from, from + size_t(indexCount) * 2);
    }
    if (indexCount == 0) return DD_OK;
    return impl_->Draw(type, fvf, vertices, vertexCount, indices, indexCount);
}

HRESULT Direct3DDevice7::SetTransform(uint32_t state, const Matrix4* matrix) {
    if (!matrix || state < D3DTRANSFORMSTATE_WORLD || state > D3DTRANSFORMSTATE_PROJECTION || Refused("SetTransform"))
        return D3DERR_INVALIDCALL;
    impl_->Flush();
    WorldState& w = impl_->world;
    (state == D3DTRANSFORMSTATE_WORLD ? w.world : state == D3DTRANSFORMSTATE_VIEW ? w.view : w.projection) = *matrix;
    Record("SetTransform", state, 0, 0, matrix, sizeof *matrix);
    return DD_OK;
}

HRESULT Direct3DDevice7::SetLight(uint32_t index, const LightParams* light) {
    if (!light || index >= kDeviceLights || light->type < 1 || light->type > 3 || Refused("SetLight"))
        return D3DERR_INVALIDCALL;
    impl_->Flush();
    impl_->world.lights[index] = *light;
    impl_->world.lightSet[index] = true;
    Record("SetLight", index, uint32_t(light->type), 0, light, sizeof *light);
    return DD_OK;
}

HRESULT Direct3DDevice7::LightEnable(uint32_t index, int enable) {
    if (index >= kDeviceLights || Refused("LightEnable")) return D3DERR_INVALIDCALL;
    if (impl_->world.lightOn[index] != (enable != 0)) impl_->Flush();
    impl_->world.lightOn[index] = enable != 0;
    Record("LightEnable", index, enable != 0);
    return DD_OK;
}

HRESULT Direct3DDevice7::SetMaterial(const MaterialParams* material) {
    if (!material || Refused("SetMaterial")) return D3DERR_INVALIDCALL;
    impl_->Flush();
    impl_->world.material = *material;
    Record("SetMaterial", 0, 0, 0, material, sizeof *material);
    return DD_OK;
}

HRESULT Direct3DDevice7::Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t color, float, uint32_t) {
    if (Refused("Clear") || (count && !rects)) return D3DERR_INVALIDCALL;
    Record("Clear", count, flags, color);
    if (!(flags & D3DCLEAR_TARGET)) return DD_OK;
    impl_->Flush();
    GlWork work;
    const GlApi* gl = GlReady();
    SurfaceGl* dest = SurfaceGl::Of(impl_->target);
    if (!gl || !dest || !dest->BindTarget(impl_->target)) return D3DERR_INVALIDCALL;
    const Viewport7& v = impl_->viewport;
    RECT area{int(v.x), int(v.y), int(v.x + v.width), int(v.y + v.height)};
    ForgetGlDrawState();
    gl->Enable(GL_SCISSOR_TEST);
    gl->ClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                   float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    auto clearRect = [&](RECT r) {
        r.left = std::max(r.left, area.left), r.top = std::max(r.top, area.top);
        r.right = std::min(r.right, area.right), r.bottom = std::min(r.bottom, area.bottom);
        if (r.left >= r.right || r.top >= r.bottom) return;
        gl->Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        gl->Clear(GL_COLOR_BUFFER_BIT);
    };
    if (count == 0) clearRect(area);
    for (uint32_t i = 0; i < count; ++i) clearRect(rects[i]);
    dest->GlWritten(impl_->target);
    if (DisplayInternals::IsPrimary(impl_->target)) DisplayInternals::MarkDirty(impl_->target);
    return DD_OK;
}

HRESULT Direct3DDevice7::Load(Surface* dest, const POINT* destPoint, Surface* source, const RECT* srcRect, uint32_t) {
    if (!dest || !source || Refused("Load")) return D3DERR_INVALIDCALL;
    if (Settings().loadBusy > 0) {
        --Settings().loadBusy;
        Record("Load", 0, 0, 0);
        return DDERR_SURFACEBUSY;
    }
    if (dest->Bits() != source->Bits()) return DDERR_INVALIDPIXELFORMAT;
    RECT s = srcRect ? *srcRect : RECT{0, 0, source->Width(), source->Height()};
    POINT p = destPoint ? *destPoint : POINT{s.left, s.top};
    if (s.left < 0 || s.top < 0 || s.right > source->Width() || s.bottom > source->Height() || s.left > s.right ||
        s.top > s.bottom || p.x < 0 || p.y < 0 || p.x + (s.right - s.left) > dest->Width() ||
        p.y + (s.bottom - s.top) > dest->Height())
        return DDERR_INVALIDRECT;
    Record("Load", uint32_t(p.x), uint32_t(p.y), uint32_t(s.right - s.left));
    const int bytes = dest->Bits() / 8;
    const uint8_t* from = source->Pixels();
    uint8_t* to = dest->MutablePixels();
    for (int y = s.top; y < s.bottom; ++y)
        std::memcpy(to + size_t(p.y + y - s.top) * size_t(dest->Pitch()) + size_t(p.x) * bytes,
                    from + size_t(y) * size_t(source->Pitch()) + size_t(s.left) * bytes,
                    size_t(s.right - s.left) * bytes);
    return DD_OK;
}

}  // namespace platform
