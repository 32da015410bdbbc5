// The fixed-function stage as GL programs: the vertex and fragment shaders
// generated from the device's stage states, with the colour key, and cached
// by a key of the states they depend on.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/d3d/device_internal.h"

namespace platform {

namespace {

// The expression of one stage operation over its two arguments.
std::string StageExpr(uint32_t op, uint32_t arg1, uint32_t arg2, const char* swz) {
    // Each argument is the texture sample `t` when it names the texture and the vertex colour
    // otherwise, with the swizzle (".rgb" or ".a") appended, so one function serves both the
    // colour and the alpha stage.
    auto arg = [&](uint32_t a) { return std::string(a == D3DTA_TEXTURE ? "t" : "vColor") + swz; };
    switch (op) {
        case D3DTOP_SELECTARG1: return arg(arg1);
        case D3DTOP_SELECTARG2: return arg(arg2);
        case D3DTOP_MODULATE: return arg(arg1) + " * " + arg(arg2);
        // Any operation other than the three above passes the vertex colour through unchanged.
        default: return std::string("vColor") + swz;
    }
}

// Program key bits of world vertices and of perspective.
constexpr uint32_t kWorldBit = 1u << 18, kLitBit = 1u << 19, kNormalizeBit = 1u << 20, kNoPerspectiveBit = 1u << 21;

}  // namespace

// Each program is cached under a key packing every state its source depends on, and a cached
// program is returned without touching GL. For example, a textured, keyed draw whose other states
// are all zero gets key 3.
ProgramInfo& Direct3DDevice7::Impl::Program(bool textured, bool keyed, bool worldVertices) {
    const bool flat = render[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    // Either filter being linear counts, because the colour-key test then fetches the unfiltered
    // texel instead of trusting the filtered sample.
    const bool linear = stage[D3DTSS_MAGFILTER] == D3DTFG_LINEAR || stage[D3DTSS_MINFILTER] == D3DTFN_LINEAR;
    uint32_t key = (textured ? 1u : 0u) | (keyed ? 2u : 0u) | (flat ? 4u : 0u) | (linear ? 1u << 17 : 0u) |
                   (stage[D3DTSS_COLOROP] & 7u) << 3 | (stage[D3DTSS_COLORARG1] & 3u) << 6 |
                   (stage[D3DTSS_COLORARG2] & 3u) << 8 | (stage[D3DTSS_ALPHAOP] & 7u) << 10 |
                   (stage[D3DTSS_ALPHAARG1] & 3u) << 13 | (stage[D3DTSS_ALPHAARG2] & 3u) << 15;
    if (worldVertices) key |= kWorldBit;
    // Lighting and normalizing only reach the key for world vertices, so screen-vertex programs
    // never split on them.
    if (worldVertices && render[D3DRENDERSTATE_LIGHTING]) key |= kLitBit;
    if (worldVertices && render[D3DRENDERSTATE_NORMALIZENORMALS]) key |= kNormalizeBit;
    if (!render[D3DRENDERSTATE_TEXTUREPERSPECTIVE]) key |= kNoPerspectiveBit;
    auto it = programs.find(key);
    if (it != programs.end()) return it->second;
    const GlApi* gl = GlReady();
    // Both shaders take the same qualifiers on vColor and vUv, so the vertex outputs and fragment
    // inputs match at link time.
    const char* qualifier = flat ? "flat " : "";
    const bool lit = key & kLitBit;
    const char* uvQualifier = key & kNoPerspectiveBit ? "noperspective " : "";
    // For screen vertices, adding 0.5 moves a pixel's integer coordinate to its GL centre. With a
    // width of 640, x = 0 maps to 0.5 / 640 * 2 - 1 = -0.9984, the centre of column 0. z is
    // remapped from [0, 1] to [-1, 1], and w is 1, so rhw is ignored.
    std::string vs = worldVertices
                         ? WorldVertexSource(lit, key & kNormalizeBit, qualifier, uvQualifier)
                         : std::string("#version 330 core\n") +
                               "layout(location = 0) in vec4 aPos;\n"
                               "layout(location = 1) in vec4 aColor;\n"
                               "layout(location = 2) in vec2 aUv;\n"
                               "uniform vec2 uTarget;\n" +
                               qualifier + "out vec4 vColor;\n" + uvQualifier +
                               "out vec2 vUv;\n"
                               "void main() {\n"
                               "  gl_Position = vec4((aPos.xy + 0.5) / uTarget * 2.0 - 1.0, aPos.z * 2.0 - 1.0, 1.0);\n"
                               "  vColor = aColor;\n"
                               "  vUv = aUv;\n"
                               "}\n";
    std::string colour = StageExpr(stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2], ".rgb");
    std::string alpha = StageExpr(stage[D3DTSS_ALPHAOP], stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2], ".a");
    std::string fs = std::string("#version 330 core\n") + qualifier + "in vec4 vColor;\n" + uvQualifier +
                     "in vec2 vUv;\n"
                     "uniform sampler2D uTex;\n"
                     "uniform vec4 uKeyScale;\n"
                     "uniform vec4 uKey;\n"
                     "uniform int uWrap;\n"
                     "out vec4 oColor;\n"
                     "void main() {\n"
                     "  vec4 t = vec4(1.0);\n";
    // Untextured, `t` stays at vec4(1.0), so a texture argument reads as white.
    if (textured) fs += "  t = texture(uTex, vUv);\n";
    // The key is compared with the unfiltered texel: under point sampling
    // that is the sampled one, else it is fetched.
    if (textured && keyed && !linear) fs += "  if (all(lessThan(abs(t * uKeyScale - uKey), vec4(0.5)))) discard;\n";
    // tc wraps with a double modulo so negative coordinates stay in range (-1 with a size of 8
    // gives 7), or is clamped when uWrap is 0. The texel times uKeyScale gives the integer channel
    // values, which match the key when each is within 0.5.
    if (textured && keyed && linear)
        fs +=
            "  ivec2 size = textureSize(uTex, 0);\n"
            "  ivec2 tc = ivec2(floor(vUv * vec2(size)));\n"
            "  tc = uWrap == 1 ? ((tc % size) + size) % size : clamp(tc, ivec2(0), size - 1);\n"
            "  if (all(lessThan(abs(texelFetch(uTex, tc, 0) * uKeyScale - uKey), vec4(0.5)))) discard;\n";
    fs += "  oColor = vec4(" + colour + ", " + alpha + ");\n}\n";
    auto compile = [&](GLenum kind, const std::string& src) {
        GLuint s = gl->CreateShader(kind);
        const char* p = src.c_str();
        gl->ShaderSource(s, 1, &p, nullptr);
        gl->CompileShader(s);
        GLint ok = 0;
        gl->GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        // A failed compile only logs the info log; the shader is still attached and linked.
        if (!ok) {
            char log[1024] = {};
            gl->GetShaderInfoLog(s, sizeof log, nullptr, log);
            std::fprintf(stderr, "movra: shader: %s\n", log);
        }
        return s;
    };
    GLuint program = gl->CreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    gl->AttachShader(program, v);
    gl->AttachShader(program, f);
    gl->LinkProgram(program);
    gl->DeleteShader(v);
    gl->DeleteShader(f);
    // Binding the program here is recorded in the shared draw state, so Flush sees it as current
    // and skips a second UseProgram.
    gl->UseProgram(program);
    DrawState().program = program;
    // The sampler reads texture unit 0, the unit BindTexture activates.
    gl->Uniform1i(gl->GetUniformLocation(program, "uTex"), 0);
    ProgramInfo& info = programs[key];
    info.name = program;
    info.target = gl->GetUniformLocation(program, "uTarget");
    info.keyScale = gl->GetUniformLocation(program, "uKeyScale");
    info.key = gl->GetUniformLocation(program, "uKey");
    info.wrap = gl->GetUniformLocation(program, "uWrap");
    return info;
}

}  // namespace platform
