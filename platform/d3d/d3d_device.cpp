// The 3D object and device over GL: what they offer, the states their calls
// set, clears and texture loads; draws go on to the run that joins them
// (joined_draws.cpp), drawn by the programs of stage_shaders.cpp.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d/device_internal.h"
#include "platform/display/display_internal.h"
#include "platform/host/host_gl.h"

namespace platform {

// The two device GUIDs this file accepts. CreateDevice refuses any other GUID, and EnumDevices
// reports these as the HAL and TnLHAL devices.
const GUID IID_Direct3DHALDevice = {0x6d6f7601, 0x3d01, 0x4801, {0x80, 0x01, 0x68, 0x61, 0x6c, 0x00, 0x00, 0x01}};
const GUID IID_Direct3DTnLHalDevice = {0x6d6f7601, 0x3d01, 0x4801, {0x80, 0x01, 0x74, 0x6e, 0x6c, 0x00, 0x00, 0x02}};

// Compares the whole struct byte for byte, so every field and every byte of the trailing array
// must match.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {

// The settings that every call here reads, held in a function-local static. ResetDirect3DSettings
// replaces them with a default-constructed value.
Direct3DSettings& Settings() {
    static Direct3DSettings s;
    return s;
}

// A call named in the settings fails once.
bool Refused(const char* op) {
    // An empty failCall never refuses. Clearing it makes only the first matching call fail. For
    // example, with failCall "BeginScene", the first BeginScene returns DDERR_GENERIC and the next
    // one proceeds.
    std::string& f = Settings().failCall;
    if (f.empty() || f != op) return false;
    f.clear();
    return true;
}

void Record(const char* op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, const void* data = nullptr,
            size_t size = 0) {
    // With the journal off, nothing is recorded and `data` is never read.
    if (!Settings().journal) return;
    DeviceCall call;
    call.op = op;
    call.a = a, call.b = b, call.c = c;
    // Copies `size` bytes from `data` into the entry only when both are given. Callers pass the
    // bytes the call read, such as vertices, matrices or a pointer's own bytes.
    if (data && size) call.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    DeviceJournal().push_back(std::move(call));
}

PixelFormat Rgb(uint32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    // Adds DDPF_ALPHAPIXELS only for a non-zero alpha mask. For example, Rgb(16, 0x8000, 0x7C00,
    // 0x03E0, 0x001F) is flagged as having alpha, while the 565 layout with a = 0 is not.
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
    // The probe runs at most once. `probed` is set before GL is asked, so with no GL the zeros
    // stand for good: maxSide is 0 and targets16 is false.
    if (l.probed) return l;
    l.probed = true;
    const GlApi* gl = GlReady();
    if (!gl) return l;
    GLint side = 0;
    gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    l.maxSide = side;
    // Starts true and is cleared if any of the three 16-bit layouts fails to make a complete
    // framebuffer, so 16-bit targets need all three to work.
    l.targets16 = true;
    for (GLenum internal : {GL_RGB565, GL_RGB5_A1, GL_RGBA4}) {
        GLuint tex = 0, fbo = 0;
        gl->GenTextures(1, &tex);
        gl->BindTexture(GL_TEXTURE_2D, tex);
        // A 4x4 texture with no data is enough to test whether the layout can be a colour
        // attachment.
        gl->TexImage2D(GL_TEXTURE_2D, 0, GLint(internal), 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->GenFramebuffers(1, &fbo);
        BindGlFramebuffer(gl, fbo);
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        if (gl->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) l.targets16 = false;
        // Unbinds through BindGlFramebuffer before deleting, which keeps its record of the bound
        // framebuffer correct.
        BindGlFramebuffer(gl, 0);
        gl->DeleteFramebuffers(1, &fbo);
        gl->DeleteTextures(1, &tex);
    }
    return l;
}

uint32_t OfferedDepths() {
    // Offers only 16 and 32 bits, and drops 16 when GL cannot render into 16-bit layouts. For
    // example, DDBD_16|DDBD_32 with targets16 false gives DDBD_32 alone. This may run the GL probe
    // on first use.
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
    // A non-zero maxTextureSide in the settings wins. Otherwise GL's maximum is used, clamped so a
    // negative value becomes 0.
    uint32_t maxSide = s.maxTextureSide ? s.maxTextureSide : uint32_t(std::max(Limits().maxSide, 0));
    uint32_t minSide = s.minTextureSide ? s.minTextureSide : 1;
    d.minTextureWidth = d.minTextureHeight = minSide;
    d.maxTextureWidth = d.maxTextureHeight = maxSide;
    d.deviceGuid = guid;
    return d;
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
    // Adds position, normal, colour and texture sizes. XYZRHW|DIFFUSE|TEX1 gives 16 + 4 + 8 = 28,
    // and XYZ|NORMAL|DIFFUSE gives 12 + 12 + 4 = 28. Setting both position bits or neither fails
    // the screen/world test and gives 0.
    return (screen ? 16 : 12) + ((fvf & D3DFVF_NORMAL) ? 12 : 0) + 4 + ((fvf & D3DFVF_TEX1) ? 8 : 0);
}

Direct3DSettings& D3DSettings() { return Settings(); }
// Also empties the journal, so a reset starts from no recorded calls.
void ResetDirect3DSettings() {
    Settings() = Direct3DSettings();
    DeviceJournal().clear();
}
std::vector<DeviceCall>& DeviceJournal() {
    static std::vector<DeviceCall> j;
    return j;
}

std::vector<PixelFormat> StandardTextureFormats() {
    // The list EnumTextureFormats reports when the settings give none: five 16-bit layouts, two of
    // them with alpha, then 32-bit without and with alpha.
    return {Rgb(16, 0, 0xF800, 0x07E0, 0x001F),          Rgb(16, 0, 0x7C00, 0x03E0, 0x001F),
            Rgb(16, 0, 0x0F00, 0x00F0, 0x000F),          Rgb(16, 0x8000, 0x7C00, 0x03E0, 0x001F),
            Rgb(16, 0xF000, 0x0F00, 0x00F0, 0x000F),     Rgb(32, 0, 0xFF0000, 0xFF00, 0xFF),
            Rgb(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF)};
}

// ---- the object ----

HRESULT QueryDirect3D(DirectDraw* directDraw, Direct3D7** out) {
    // `out` is nulled before any failure, so a failed call always leaves the caller a null object.
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!directDraw || !directDraw->initialized || !Settings().available || Refused("QueryDirect3D"))
        return E_NOINTERFACE;
    // Over a software rasteriser the object exists but offers no device, as
    // on a machine without 3D hardware (EnumDevices).
    const GlOffer offer = HostGlOffer();
    // A hardware offer also needs GlReady to succeed. A software offer still creates the object,
    // and EnumDevices then lists nothing for it.
    if (offer == GlOffer::None || (offer == GlOffer::Hardware && !GlReady())) return E_NOINTERFACE;
    // Probes the GL limits while GL is known to be ready, so later descriptions use the cached
    // values.
    if (offer == GlOffer::Hardware) Limits();
    *out = new Direct3D7();
    return DD_OK;
}

HRESULT Direct3D7::EnumDevices(EnumDevices7Callback callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (Refused("EnumDevices")) return DDERR_GENERIC;
    // Without hardware GL this succeeds with no devices, which is how a caller learns there is no
    // 3D device.
    if (HostGlOffer() != GlOffer::Hardware) return DD_OK;
    const Direct3DSettings& s = Settings();
    if (s.hal) {
        DeviceDesc7 d = DescribeDevice(IID_Direct3DHALDevice);
        // Cancelling after the HAL device skips the TnLHAL one. The return value of the second
        // callback is not needed.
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
    // A single 16-bit Z format is offered, and only when zBuffer16 is set; otherwise the callback
    // is never called.
    if (Settings().zBuffer16) {
        PixelFormat z{sizeof(PixelFormat), DDPF_ZBUFFER, 0, 16, 0, 0xFFFF, 0, 0};
        callback(&z, context);
    }
    return DD_OK;
}

// ---- the device ----

Direct3DDevice7::~Direct3DDevice7() {
    if (impl_) {
        // The pending run is drawn while the target and texture are still held, because the run
        // refers to those surfaces.
        impl_->Flush();
        if (impl_->target) impl_->target->Release();
        if (impl_->texture) impl_->texture->Release();
    }
    delete impl_;
}

HRESULT Direct3D7::CreateDevice(const GUID& guid, Surface* target, Direct3DDevice7** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // A null target gives DDERR_GENERIC, unlike the DDERR_INVALIDPARAMS returned for a null `out`.
    if (!target || Refused("CreateDevice")) return DDERR_GENERIC;
    if (!SameGuid(guid, IID_Direct3DHALDevice) && !SameGuid(guid, IID_Direct3DTnLHalDevice)) return DDERR_INVALIDPARAMS;
    // Any depth other than 16 or 32 maps to 0, which no offered mask contains. For example, an
    // 8-bit target fails below with DDERR_INVALIDPIXELFORMAT.
    uint32_t depth = target->Bits() == 16 ? DDBD_16 : target->Bits() == 32 ? DDBD_32 : 0;
    if (!(OfferedDepths() & depth)) return DDERR_INVALIDPIXELFORMAT;
    const GlApi* gl = GlReady();
    // SurfaceGl::Of is null for layouts GL cannot hold, so the target must have a GL copy before a
    // device is made on it.
    if (!gl || !SurfaceGl::Of(target)) return DDERR_GENERIC;
    auto* d = new Direct3DDevice7();
    d->impl_ = new Direct3DDevice7::Impl();
    Direct3DDevice7::Impl& m = *d->impl_;
    m.target = target;
    // The device holds a reference to its target until the destructor or a later SetRenderTarget
    // gives it up.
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
    // The first viewport covers the whole target with a depth range of 0 to 1. SetRenderTarget
    // resets it the same way.
    m.viewport = Viewport7{0, 0, uint32_t(target->Width()), uint32_t(target->Height()), 0.0f, 1.0f};
    // The vertex array, both buffers and the sampler are made once per device and reused by every
    // draw.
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
    // A non-empty settings list replaces the standard one entirely. The list is a copy, so a
    // callback that changes an entry leaves the settings untouched.
    std::vector<PixelFormat> list =
        Settings().textureFormats.empty() ? StandardTextureFormats() : Settings().textureFormats;
    for (PixelFormat& f : list)
        if (callback(&f, context) == DDENUMRET_CANCEL) break;
    return DD_OK;
}

HRESULT Direct3DDevice7::BeginScene() {
    if (Refused("BeginScene")) return DDERR_GENERIC;
    // A nested BeginScene fails and leaves the flag as it was. No draw call here checks the flag.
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
    // The run is drawn first only when the value really changes. This keeps the rule that state
    // never changes under a run, while repeated equal sets let draws keep joining.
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
    // Only stage 0 exists, so any other index is refused.
    if (stageIndex != 0 || type >= kStageStateCount || Refused("SetTextureStageState")) return D3DERR_INVALIDCALL;
    // Setting ADDRESS also rewrites U and V, so the run must be drawn when either of them differs,
    // even if ADDRESS itself is unchanged. For example, with ADDRESS at WRAP and ADDRESSU at
    // CLAMP, setting ADDRESS to WRAP still draws the run.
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
    // Null is accepted and leaves the device untextured. A surface without DDSCAPS_TEXTURE is
    // refused.
    if (texture && !(texture->Caps() & DDSCAPS_TEXTURE)) return D3DERR_INVALIDCALL;
    if (texture != impl_->texture) impl_->Flush();
    ReplaceHeld(impl_->texture, texture);
    // The journal holds the pointer's own bytes, which identify the surface but not its pixels.
    Record("SetTexture", 0, 0, 0, &texture, sizeof texture);
    return DD_OK;
}

HRESULT Direct3DDevice7::SetRenderTarget(Surface* target, uint32_t) {
    if (!target || Refused("SetRenderTarget")) return D3DERR_INVALIDCALL;
    // The new target must match the current target's bit depth, so the depth check made in
    // CreateDevice still holds. It must also have a GL copy.
    if (target->Bits() != impl_->target->Bits() || !SurfaceGl::Of(target)) return D3DERR_INVALIDCALL;
    // The run is always drawn first, even when the same target is set again.
    impl_->Flush();
    ReplaceHeld(impl_->target, target);
    impl_->viewport = Viewport7{0, 0, uint32_t(target->Width()), uint32_t(target->Height()), 0.0f, 1.0f};
    Record("SetRenderTarget", 0, 0, 0, &target, sizeof target);
    return DD_OK;
}

HRESULT Direct3DDevice7::GetRenderTarget(Surface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    // The caller receives its own reference and must release it.
    impl_->target->AddRef();
    *out = impl_->target;
    return DD_OK;
}

HRESULT Direct3DDevice7::SetViewport(const Viewport7* v) {
    if (!v || Refused("SetViewport")) return D3DERR_INVALIDCALL;
    // The sums are widened to 64 bits so a huge offset cannot wrap. For example, x = 0xFFFFFFF0
    // with width 0x20 would wrap to 0x10 in 32 bits and pass the check.
    if (uint64_t(v->x) + v->width > uint64_t(impl_->target->Width()) ||
        uint64_t(v->y) + v->height > uint64_t(impl_->target->Height()))
        return D3DERR_INVALIDCALL;
    const Viewport7& now = impl_->viewport;
    if (now.x != v->x || now.y != v->y || now.width != v->width || now.height != v->height || now.minZ != v->minZ ||
        now.maxZ != v->maxZ)
        impl_->Flush();
    impl_->viewport = *v;
    // With three integer slots used, the height goes in the data bytes. minZ and maxZ are not
    // recorded.
    Record("SetViewport", v->x, v->y, v->width, &v->height, sizeof v->height);
    return DD_OK;
}

HRESULT Direct3DDevice7::GetViewport(Viewport7* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = impl_->viewport;
    return DD_OK;
}

HRESULT Direct3DDevice7::DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count,
                                       uint32_t flags) {
    // The layout must be one VertexStride knows, and the primitive type must lie in the point-list
    // to triangle-fan range.
    if (!vertices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !VertexStride(fvf) ||
        Refused("DrawPrimitive"))
        return D3DERR_INVALIDCALL;
    size_t stride = VertexStride(fvf);
    // Recorded before the zero-count return, so an empty draw still appears in the journal with no
    // data.
    Record("DrawPrimitive", type, fvf, count, vertices, stride * count);
    if (count == 0) return DD_OK;
    return impl_->Draw(type, fvf, vertices, count, nullptr, 0);
}

HRESULT Direct3DDevice7::DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                              const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
    if (!vertices || !indices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !VertexStride(fvf) ||
        Refused("DrawIndexedPrimitive"))
        return D3DERR_INVALIDCALL;
    // Every index is checked before anything is recorded or drawn. For example, with vertexCount
    // 3, index 3 makes the whole call fail.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return D3DERR_INVALIDCALL;
    size_t stride = VertexStride(fvf);
    Record("DrawIndexedPrimitive", type, fvf, indexCount, vertices, stride * vertexCount);
    // Appends the indices after the vertex bytes in the entry Record has just pushed, two bytes
    // per index. This relies on Record having added an entry whenever the journal is on.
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
    // Flushes without comparing, so any SetTransform ends the run, even one that sets an equal
    // matrix.
    impl_->Flush();
    WorldState& w = impl_->world;
    (state == D3DTRANSFORMSTATE_WORLD ? w.world : state == D3DTRANSFORMSTATE_VIEW ? w.view : w.projection) = *matrix;
    Record("SetTransform", state, 0, 0, matrix, sizeof *matrix);
    return DD_OK;
}

HRESULT Direct3DDevice7::SetLight(uint32_t index, const LightParams* light) {
    // Only light types 1 to 3 are accepted, and the index must be below kDeviceLights.
    if (!light || index >= kDeviceLights || light->type < 1 || light->type > 3 || Refused("SetLight"))
        return D3DERR_INVALIDCALL;
    impl_->Flush();
    impl_->world.lights[index] = *light;
    // Marks that this slot has been given a light, apart from whether it is enabled.
    impl_->world.lightSet[index] = true;
    Record("SetLight", index, uint32_t(light->type), 0, light, sizeof *light);
    return DD_OK;
}

HRESULT Direct3DDevice7::LightEnable(uint32_t index, int enable) {
    if (index >= kDeviceLights || Refused("LightEnable")) return D3DERR_INVALIDCALL;
    // Compares as booleans, so enable values 1 and 2 count as the same and do not draw the run.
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
    // A non-zero count needs a rects array; a count of 0 clears the whole viewport.
    if (Refused("Clear") || (count && !rects)) return D3DERR_INVALIDCALL;
    Record("Clear", count, flags, color);
    // Only the target flag has an effect. A clear without it is recorded and succeeds with nothing
    // drawn.
    if (!(flags & D3DCLEAR_TARGET)) return DD_OK;
    // Pending draws go to GL first, so the clear lands on top of them, in call order.
    impl_->Flush();
    // For this clear's duration, GlReady asks the host about the current context only once.
    GlWork work;
    const GlApi* gl = GlReady();
    SurfaceGl* dest = SurfaceGl::Of(impl_->target);
    if (!gl || !dest || !dest->BindTarget(impl_->target)) return D3DERR_INVALIDCALL;
    const Viewport7& v = impl_->viewport;
    RECT area{int(v.x), int(v.y), int(v.x + v.width), int(v.y + v.height)};
    // The scissor set here differs from what joined draws recorded, so the next draw sets all of
    // its state again.
    ForgetGlDrawState();
    gl->Enable(GL_SCISSOR_TEST);
    // Reads the colour as ARGB: bits 16–23 red, 8–15 green, 0–7 blue and 24–31 alpha. For example,
    // 0x80FF0000 gives red 1.0, green and blue 0, and alpha 128/255 ≈ 0.502.
    gl->ClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                   float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    auto clearRect = [&](RECT r) {
        // Each rectangle is clipped to the viewport. A rectangle left empty after clipping is
        // skipped, and no GL clear is issued for it.
        r.left = std::max(r.left, area.left), r.top = std::max(r.top, area.top);
        r.right = std::min(r.right, area.right), r.bottom = std::min(r.bottom, area.bottom);
        if (r.left >= r.right || r.top >= r.bottom) return;
        gl->Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        gl->Clear(GL_COLOR_BUFFER_BIT);
    };
    if (count == 0) clearRect(area);
    for (uint32_t i = 0; i < count; ++i) clearRect(rects[i]);
    // The GL copy becomes the newer side. A primary surface is also marked dirty so it is shown
    // again.
    dest->GlWritten(impl_->target);
    if (DisplayInternals::IsPrimary(impl_->target)) DisplayInternals::MarkDirty(impl_->target);
    return DD_OK;
}

HRESULT Direct3DDevice7::Load(Surface* dest, const POINT* destPoint, Surface* source, const RECT* srcRect, uint32_t) {
    if (!dest || !source || Refused("Load")) return D3DERR_INVALIDCALL;
    // Each pending busy count makes one Load fail with DDERR_SURFACEBUSY. The failure is recorded
    // with zeros and uses up one count.
    if (Settings().loadBusy > 0) {
        --Settings().loadBusy;
        Record("Load", 0, 0, 0);
        return DDERR_SURFACEBUSY;
    }
    if (dest->Bits() != source->Bits()) return DDERR_INVALIDPIXELFORMAT;
    // Defaults to the whole source. The destination point defaults to the source's top-left, so
    // pixels land at the same coordinates.
    RECT s = srcRect ? *srcRect : RECT{0, 0, source->Width(), source->Height()};
    POINT p = destPoint ? *destPoint : POINT{s.left, s.top};
    // The source rectangle must lie inside the source, and the copied area must fit in the
    // destination from point `p`. An empty rectangle passes and copies nothing.
    if (s.left < 0 || s.top < 0 || s.right > source->Width() || s.bottom > source->Height() || s.left > s.right ||
        s.top > s.bottom || p.x < 0 || p.y < 0 || p.x + (s.right - s.left) > dest->Width() ||
        p.y + (s.bottom - s.top) > dest->Height())
        return DDERR_INVALIDRECT;
    Record("Load", uint32_t(p.x), uint32_t(p.y), uint32_t(s.right - s.left));
    const int bytes = dest->Bits() / 8;
    const uint8_t* from = source->Pixels();
    uint8_t* to = dest->MutablePixels();
    // Copies row by row between the surfaces' memory using each one's own pitch. For example, s =
    // {2,3,6,5} with p = (0,0) copies source rows 3 and 4 into destination rows 0 and 1, four
    // pixels each.
    for (int y = s.top; y < s.bottom; ++y)
        std::memcpy(to + size_t(p.y + y - s.top) * size_t(dest->Pitch()) + size_t(p.x) * bytes,
                    from + size_t(y) * size_t(source->Pitch()) + size_t(s.left) * bytes,
                    size_t(s.right - s.left) * bytes);
    return DD_OK;
}

}  // namespace platform
