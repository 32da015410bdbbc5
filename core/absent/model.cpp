// The model system's shutdown hook and the matrix helpers the graphics core
// uses, while the 3D math and model subsystem is not built.
#include <cmath>

#include "graphics/graphics_hooks.h"
#include "model/model_hooks.h"
#include "movra.h"

int ShutDownModelSystem(void) { return 0; }

// Of the 16 indices, only 0, 5, 10 and 15 are multiples of 5, and those are the diagonal, so this
// writes the 4x4 identity.
int MatrixToIdentity(Matrix4* out) {
    if (!out) return -1;
    for (int i = 0; i < 16; ++i) out->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return 0;
}

// Left-handed view matrix with the translation in the last row. z points from eye to target, x =
// up × z and y = z × x. Each translation term is minus the eye's projection on that axis, which
// moves the eye to the origin. A zero-length vector is left as it is, not normalised.
int BuildLookAtViewMatrix(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up) {
    if (!out || !eye || !target || !up) return -1;
    auto sub = [](Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto cross = [](Vector3 a, Vector3 b) {
        return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto norm = [&](Vector3 a) {
        float l = std::sqrt(dot(a, a));
        return l > 0 ? Vector3{a.x / l, a.y / l, a.z / l} : a;
    };
    Vector3 z = norm(sub(*target, *eye));  // left-handed: looking down +z
    Vector3 x = norm(cross(*up, z));
    Vector3 y = cross(z, x);
    float m[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dot(x, *eye), -dot(y, *eye), -dot(z, *eye), 1};
    for (int i = 0; i < 16; ++i) out->m[i] = m[i];
    return 0;
}

// yScale is cot(fov/2) and xScale is yScale divided by the aspect. Depth maps through q =
// far/(far-near), and the 1 at index 11 copies z into w. w and h start at 640 and 480 before
// GetScreenResolution, and a height of 0 gives aspect 1. Near equal to far, or fov near 0, fails.
int BuildPerspectiveMatrix(Matrix4* out, float fov, float zNear, float zFar) {
    if (!out) return -1;
    float s = std::sin(fov * 0.5f);
    if (std::fabs(zFar - zNear) < 0.01f || std::fabs(s) < 0.01f) return -1;
    int w = 640, h = 480;
    GetScreenResolution(&w, &h);
    float aspect = h > 0 ? float(w) / float(h) : 1.0f;
    float yScale = std::cos(fov * 0.5f) / s;
    float xScale = yScale / aspect;
    float q = zFar / (zFar - zNear);
    float m[16] = {xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -q * zNear, 0};
    for (int i = 0; i < 16; ++i) out->m[i] = m[i];
    return 0;
}
