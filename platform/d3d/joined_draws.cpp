// The run of device draws joined into one GL draw while their state holds:
// each draw turned into a list (small points and lines into triangles), and
// the run sent to GL with only the context state that changed since the last.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d/device_internal.h"
#include "platform/display/display_internal.h"

namespace platform {

GlDrawState& DrawState() {
    static GlDrawState s;
    return s;
}

namespace {

// The device whose run is pending (one at a time, so that draws of two
// devices keep their order).
Direct3DDevice7::Impl* gRunOwner = nullptr;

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

}  // namespace platform
