// World vertices on the GL device: the three transforms as the device holds
// them (row vectors), the viewport mapping with the same half-pixel move as
// pre-transformed vertices, depth 0 <= z <= w carried onto GL's -w..w, and
// per-vertex lighting with the fixed-function formula:
//   colour = Ce + Ca (Ga + sum Atten Spot La) + sum Cd Ld max(0, N.L) Atten Spot
// clamped to [0, 1], alpha from Cd, specular off.
#include <cmath>
#include <string>

#include "platform/d3d/gl_internal.h"

namespace platform {

namespace {

Matrix4 Identity() {
    Matrix4 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// a * b for row vectors: a first, then b.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r * 4 + k] * b.m[k * 4 + c];
            out.m[r * 4 + c] = sum;
        }
    return out;
}

}  // namespace

WorldState::WorldState() : world(Identity()), view(Identity()), projection(Identity()) {}

std::string WorldVertexSource(bool lit, bool normalize, const char* colourQualifier, const char* uvQualifier) {
    // A matrix uploaded as it is reads transposed in GLSL, so M * v is the
    // row vector v times the device's matrix.
    std::string s = std::string("#version 330 core\n") +
                    "layout(location = 0) in vec3 aPos;\n"
                    "layout(location = 1) in vec4 aColor;\n"
                    "layout(location = 2) in vec2 aUv;\n"
                    "layout(location = 3) in vec3 aNormal;\n"
                    "uniform mat4 uWorld;\n"
                    "uniform mat4 uViewProjection;\n"
                    "uniform vec4 uMapX;\n"
                    "uniform vec4 uMapY;\n" +
                    colourQualifier + "out vec4 vColor;\n" + uvQualifier + "out vec2 vUv;\n";
    if (lit)
        s += "uniform int uLightCount;\n"
             "uniform vec4 uLightPos[8];\n"   // xyz, type
             "uniform vec4 uLightDir[8];\n"   // xyz, range
             "uniform vec4 uLightAtt[8];\n"   // a0, a1, a2, falloff
             "uniform vec4 uLightCone[8];\n"  // cos(theta / 2), cos(phi / 2)
             "uniform vec4 uLightDiffuse[8];\n"
             "uniform vec4 uLightAmbient[8];\n"
             "uniform vec3 uMatAmbient;\n"
             "uniform vec3 uMatEmissive;\n"
             "uniform vec3 uAmbient;\n";
    s += "void main() {\n"
         "  vec4 p = uWorld * vec4(aPos, 1.0);\n"
         "  vec4 c = uViewProjection * p;\n"
         "  gl_Position = vec4(uMapX.x * c.w + uMapX.y * c.x, uMapY.x * c.w + uMapY.y * c.y, 2.0 * c.z - c.w, c.w);\n"
         "  vColor = aColor;\n"
         "  vUv = aUv;\n";
    if (lit) {
        s += std::string("  vec3 n = mat3(uWorld) * aNormal;\n") + (normalize ? "  n = normalize(n);\n" : "") +
             "  vec3 ambient = uAmbient;\n"
             "  vec3 diffuse = vec3(0.0);\n"
             "  for (int i = 0; i < uLightCount; ++i) {\n"
             "    int type = int(uLightPos[i].w);\n"
             "    vec3 l;\n"
             "    float atten = 1.0, spot = 1.0;\n"
             "    if (type == 3) {\n"
             "      l = -normalize(uLightDir[i].xyz);\n"
             "    } else {\n"
             "      vec3 d = uLightPos[i].xyz - p.xyz;\n"
             "      float dist = length(d);\n"
             "      l = dist > 0.0 ? d / dist : vec3(0.0);\n"
             "      atten = dist > uLightDir[i].w ? 0.0\n"
             "            : 1.0 / (uLightAtt[i].x + uLightAtt[i].y * dist + uLightAtt[i].z * dist * dist);\n"
             "      if (type == 2) {\n"
             "        float rho = dot(normalize(uLightDir[i].xyz), -l);\n"
             "        float inner = uLightCone[i].x, outer = uLightCone[i].y;\n"
             "        spot = rho > inner ? 1.0 : rho <= outer ? 0.0\n"
             "             : pow((rho - outer) / (inner - outer), uLightAtt[i].w);\n"
             "      }\n"
             "    }\n"
             "    ambient += atten * spot * uLightAmbient[i].rgb;\n"
             "    diffuse += aColor.rgb * uLightDiffuse[i].rgb * max(0.0, dot(n, l)) * atten * spot;\n"
             "  }\n"
             "  vColor = vec4(clamp(uMatEmissive + uMatAmbient * ambient + diffuse, 0.0, 1.0), aColor.a);\n";
    }
    s += "}\n";
    return s;
}

void SetWorldUniforms(const GlApi* gl, GLuint program, const WorldState& w, const Viewport7& v, int targetWidth,
                      int targetHeight, uint32_t ambient) {
    auto at = [&](const char* name) { return gl->GetUniformLocation(program, name); };
    gl->UniformMatrix4fv(at("uWorld"), 1, GL_FALSE, w.world.m);
    const Matrix4 vp = Multiply(w.view, w.projection);
    gl->UniformMatrix4fv(at("uViewProjection"), 1, GL_FALSE, vp.m);
    // Screen x = X + (1 + x / w) W / 2 and y = Y + (1 - y / w) H / 2, then
    // the screen stage's (s + 0.5) / size * 2 - 1, kept linear in clip
    // coordinates so that clipping and interpolation stay projective.
    const float tw = float(targetWidth), th = float(targetHeight);
    gl->Uniform4f(at("uMapX"), (float(v.x) + 0.5f + float(v.width) * 0.5f) / tw * 2.0f - 1.0f, float(v.width) / tw,
                  0.0f, 0.0f);
    gl->Uniform4f(at("uMapY"), (float(v.y) + 0.5f + float(v.height) * 0.5f) / th * 2.0f - 1.0f, -float(v.height) / th,
                  0.0f, 0.0f);
    const GLint count = at("uLightCount");
    if (count < 0) return;
    float pos[8][4] = {}, dir[8][4] = {}, att[8][4] = {}, cone[8][4] = {}, dif[8][4] = {}, amb[8][4] = {};
    int n = 0;
    for (uint32_t i = 0; i < kDeviceLights; ++i) {
        if (!w.lightSet[i] || !w.lightOn[i]) continue;
        const LightParams& l = w.lights[i];
        const float p[4] = {l.position[0], l.position[1], l.position[2], float(l.type)};
        const float d[4] = {l.direction[0], l.direction[1], l.direction[2], l.range};
        const float a[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.falloff};
        const float c[4] = {std::cos(l.theta * 0.5f), std::cos(l.phi * 0.5f), 0.0f, 0.0f};
        const float df[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
        const float am[4] = {l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
        for (int k = 0; k < 4; ++k)
            pos[n][k] = p[k], dir[n][k] = d[k], att[n][k] = a[k], cone[n][k] = c[k], dif[n][k] = df[k],
            amb[n][k] = am[k];
        ++n;
    }
    gl->Uniform1i(count, n);
    gl->Uniform4fv(at("uLightPos"), 8, &pos[0][0]);
    gl->Uniform4fv(at("uLightDir"), 8, &dir[0][0]);
    gl->Uniform4fv(at("uLightAtt"), 8, &att[0][0]);
    gl->Uniform4fv(at("uLightCone"), 8, &cone[0][0]);
    gl->Uniform4fv(at("uLightDiffuse"), 8, &dif[0][0]);
    gl->Uniform4fv(at("uLightAmbient"), 8, &amb[0][0]);
    gl->Uniform3f(at("uMatAmbient"), w.material.ambient.r, w.material.ambient.g, w.material.ambient.b);
    gl->Uniform3f(at("uMatEmissive"), w.material.emissive.r, w.material.emissive.g, w.material.emissive.b);
    gl->Uniform3f(at("uAmbient"), float((ambient >> 16) & 0xFF) / 255.0f, float((ambient >> 8) & 0xFF) / 255.0f,
                  float(ambient & 0xFF) / 255.0f);
}

}  // namespace platform
