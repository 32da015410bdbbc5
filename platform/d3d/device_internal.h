// The device record its files share: the states the device calls set, the
// cache of programs generated from them (stage_shaders.cpp), and the run of
// draws waiting to be joined (joined_draws.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/d3d/gl_internal.h"

namespace platform {

// Consecutive device draws of one state are joined into one GL draw: each
// draw is turned into a list of points, lines or triangles and appended to
// the device's run, which goes to GL when the state changes, when a surface
// it draws on or from is about to be read, written or filled, or when
// another device draws. The state cannot change under a run: every setter
// that changes a value draws the run first.
struct JoinedRun {
    bool pending = false;
    uint32_t fvf = 0;
    GLenum mode = 0;
    uint32_t count = 0;  // vertices
    Surface *target = nullptr, *texture = nullptr, *depth = nullptr;
    bool keyed = false;
    uint32_t key = 0;
    std::vector<uint8_t> vertices;
};

// The uniform locations of one generated program, and the target size it
// was last given.
struct ProgramInfo {
    GLuint name = 0;
    GLint target = -1, keyScale = -1, key = -1, wrap = -1;
    float targetW = -1, targetH = -1;
};

// What the context was last set to by a joined draw, so that a draw sends
// only what changed. Whatever else sets these (fills, clears) forgets them.
struct GlDrawState {
    bool known = false;
    GLuint program = 0;
    GLsizei viewW = -1, viewH = -1;
    GLint scissor[4] = {};
    bool blend = false, cull = false, depth = false;
    GLenum blendSrc = 0, blendDst = 0, cullFace = 0, depthFunc = 0;
    GLboolean depthMask = GL_TRUE;
};
// The one record of it (a program made current outside a draw is noted too).
GlDrawState& DrawState();

// The size of a vertex of the layouts the device draws: pre-transformed
// (XYZRHW) or world (XYZ, optionally NORMAL) positions, always with a
// diffuse colour, optionally one texture coordinate pair; 0 for others.
size_t VertexStride(uint32_t fvf);

struct Direct3DDevice7::Impl {
    Surface* target = nullptr;
    Surface* texture = nullptr;
    bool inScene = false;
    uint32_t render[kRenderStateCount] = {};
    uint32_t stage[kStageStateCount] = {};
    Viewport7 viewport{};
    WorldState world;
    std::map<uint32_t, ProgramInfo> programs;
    GLuint vao = 0, vbo = 0, ibo = 0, sampler = 0;
    JoinedRun run;
    uint32_t layoutFvf = 0;                     // the vertex layout the device's vertex array is set to (0: none)
    GLint samplerParams[4] = {-1, -1, -1, -1};  // mag, min, wrap s, wrap t

    // The program of the stage states as they stand, for a draw textured
    // or not, colour-keyed or not, of world or screen vertices; generated on
    // first use and kept by a key of the states it depends on.
    ProgramInfo& Program(bool textured, bool keyed, bool worldVertices);
    // With Z enabled, the target's attached 16-bit Z buffer brought up to
    // date and attached to the target's framebuffer (a reference the
    // caller releases); else none, and the framebuffer has no depth.
    Surface* DepthOf();
    // The attached Z buffer a draw would use now (no reference kept).
    Surface* DepthSurface() const;
    HRESULT Draw(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, const uint16_t* indices,
                 uint32_t indexCount);
    // Sends the pending run to GL.
    void Flush();
    // The parts of a flush, each sending GL only what differs from `now`
    // (the sampler and the vertex layout are the device's own): the depth
    // test, blending and culling; the texture with its sampler and colour
    // key; the vertex layout of `fvf`.
    void SetDepthTest(const GlApi* gl, GlDrawState& now, bool depth);
    void SetBlendAndCulling(const GlApi* gl, GlDrawState& now);
    void BindTexture(const GlApi* gl, GLuint texName, const SurfaceGl& tex, const ProgramInfo& program);
    void SetVertexLayout(const GlApi* gl, uint32_t fvf);
    ~Impl();
};

}  // namespace platform
