// What the 3D device's files share: the GL functions, looked up once through
// the host's GL half, and the GL copy of a surface.
#pragma once
#include <GL/glcorearb.h>

#include "platform/d3d/d3d.h"
#include "platform/non_copyable.h"

namespace platform {

#define MOVRA_GL_FUNCTIONS(X)                                      \
    X(PFNGLGETERRORPROC, GetError)                                 \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                           \
    X(PFNGLENABLEPROC, Enable)                                     \
    X(PFNGLDISABLEPROC, Disable)                                   \
    X(PFNGLGENTEXTURESPROC, GenTextures)                           \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                             \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                       \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                       \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                           \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                   \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)     \
    X(PFNGLREADPIXELSPROC, ReadPixels)                             \
    X(PFNGLVIEWPORTPROC, Viewport)                                 \
    X(PFNGLSCISSORPROC, Scissor)                                   \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                               \
    X(PFNGLCLEARCOLORPROC, ClearColor)                             \
    X(PFNGLCLEARPROC, Clear)                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                         \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                       \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                           \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                 \
    X(PFNGLDELETESHADERPROC, DeleteShader)                         \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                         \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)             \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                           \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)               \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)             \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                               \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                               \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                               \
    X(PFNGLUNIFORM4IPROC, Uniform4i)                               \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                   \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                             \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                             \
    X(PFNGLBUFFERDATAPROC, BufferData)                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)   \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray) \
    X(PFNGLVERTEXATTRIB2FPROC, VertexAttrib2f)                     \
    X(PFNGLVERTEXATTRIB3FPROC, VertexAttrib3f)                     \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                             \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                         \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                           \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                           \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)               \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                   \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                               \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                               \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                             \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                 \
    X(PFNGLCULLFACEPROC, CullFace)                                 \
    X(PFNGLFRONTFACEPROC, FrontFace)                               \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                               \
    X(PFNGLDEPTHMASKPROC, DepthMask)                               \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                             \
    X(PFNGLDRAWBUFFERPROC, DrawBuffer)                             \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                             \
    X(PFNGLCOLORMASKPROC, ColorMask)

struct GlApi {
#define MOVRA_GL_MEMBER(type, name) type name = nullptr;
    MOVRA_GL_FUNCTIONS(MOVRA_GL_MEMBER)
#undef MOVRA_GL_MEMBER
};

// The GL functions with the host's context made current; null when no
// context can be made or a function is missing.
const GlApi* GlReady();

// While one is alive, GlReady asks the host about the current context only
// the first time: nothing inside one piece of GL work makes another context
// current, and asking costs a system call with some drivers.
class GlWork : NonCopyable {
public:
    GlWork();
    ~GlWork();
};

// Sends the device draws waiting to be joined with later ones to GL when
// they draw on or from `surface` (null: whatever they touch). Called before
// a surface's memory or GL copy is read, written or filled outside a draw.
void FlushJoinedDraws(const Surface* surface);

// Binds a framebuffer (0: the default) unless it is bound already; every
// framebuffer bind of the device goes through here.
void BindGlFramebuffer(const GlApi* gl, GLuint framebuffer);

// Whatever sets the scissor, blending, depth or culling outside a joined
// draw says so here, and the next draw sets them all again.
void ForgetGlDrawState();

// How a surface's memory layout is held in GL.
struct GlFormat {
    GLenum internal = 0, format = 0, type = 0;
    bool alphaOne = false;  // the layout's unused bits read as opaque
    int bytes = 0;
    uint32_t keepMask = 0;  // bits read back into memory (unused top bits cleared)
};
// False for layouts GL does not hold (8 and 24 bits, FourCC, Z other than
// 16 bits, which is held as a depth texture).
bool GlFormatOf(const PixelFormat& pf, GlFormat* out);

// The GL copy of a surface: a texture, and a framebuffer once rendered into.
class SurfaceGl final : public SurfaceMirror {
public:
    // The surface's copy, made on first use; null for layouts GL cannot hold.
    static SurfaceGl* Of(Surface* surface);
    // Brings newer memory up; the texture is then current.
    GLuint Texture(Surface* surface);
    // Brings newer memory up and binds the framebuffer; false when GL cannot
    // render into the layout.
    bool BindTarget(Surface* surface);
    // Whether GL can render into the copy (its framebuffer made).
    bool CanRender();
    // A GL draw or clear wrote the copy: it is the newer side now. A front
    // buffer is marked as due to be shown, unless `shown` says that was done
    // when the draw was asked for (a joined draw reaches GL later, perhaps
    // while the front buffer is being shown).
    void GlWritten(Surface* surface, bool markShown = true);
    // Attaches the texture of a depth copy (null: none) to the bound
    // framebuffer; a change of attachment makes GL check the framebuffer
    // again, so an unchanged one is not sent. Copies are told apart by a
    // serial number, as a released texture's name can come back.
    void AttachDepth(SurfaceGl* depth);
    const GlFormat& Format() const { return format_; }

    void BringDown(Surface* surface) override;
    void MemoryWritten(Surface* surface, const RECT* area) override;
    bool Fill(Surface* surface, const RECT& area, uint32_t value) override;
    void Dropped(Surface* surface) override;

private:
    explicit SurfaceGl(const GlFormat& f) : format_(f) {}
    ~SurfaceGl();
    // Brings the part of memory written since the last upload up.
    void Upload(Surface* surface);
    // A framebuffer on the texture (as its colour, or its depth for a depth
    // layout); false when GL cannot render into it.
    bool MakeFramebuffer();
    GlFormat format_;
    GLuint texture_ = 0, framebuffer_ = 0;
    uint64_t serial_ = 0, depthSerial_ = 0;  // this copy's; the attached depth copy's (0: none)
    int width_ = 0, height_ = 0;
    // Memory newer than the texture inside this rectangle (empty: nowhere);
    // the whole surface at first.
    RECT memoryNewer_{0, 0, 0, 0};
    bool glNewer_ = false;
};

// The transform and lighting state of a device and the vertex stage of
// world vertices made from it (world_stage.cpp).
struct WorldState {
    Matrix4 world{}, view{}, projection{};  // identity on creation
    LightParams lights[kDeviceLights] = {};
    bool lightSet[kDeviceLights] = {}, lightOn[kDeviceLights] = {};
    MaterialParams material{};
    WorldState();
};
// The vertex stage for world vertices: world, view and projection, the
// viewport mapping with Direct3D's depth range, and the device's lighting
// when `lit`. The qualifiers are those of the colour and texture outputs.
std::string WorldVertexSource(bool lit, bool normalize, const char* colourQualifier, const char* uvQualifier);
// Loads the world stage's uniforms for one draw.
void SetWorldUniforms(const GlApi* gl, GLuint program, const WorldState& w, const Viewport7& viewport, int targetWidth,
                      int targetHeight, uint32_t ambient);

}  // namespace platform
