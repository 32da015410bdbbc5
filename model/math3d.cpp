// Matrices, vectors and quaternions: row vectors times the matrix, the
// layout the device's transforms take. Nothing here checks its pointers or
// keeps state; the operations that copy their inputs first say so.
#include <cmath>
#include <cstring>

#include "model/model_link.h"
#include "movra.h"

// Indices 0, 5, 10 and 15 are the ones with i % 5 == 0, which is the diagonal of the 4x4 array, so
// they get 1 and every other entry gets 0.
int MatrixToIdentity(Matrix4* out) {
    for (int i = 0; i < 16; ++i) out->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return 0;
}

int BuildLookAtViewMatrix(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up) {
    // z is the unnormalised view direction from eye to target. x is up × z, the camera's right,
    // and y is z × x, so all three are mutually perpendicular before they are scaled.
    Vector3 z{target->x - eye->x, target->y - eye->y, target->z - eye->z};
    Vector3 x{up->y * z.z - up->z * z.y, up->z * z.x - up->x * z.z, up->x * z.y - up->y * z.x};
    // Both cross products come from the raw vectors; normalising waits.
    Vector3 y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    NormalizeVector3(&x);
    NormalizeVector3(&y);
    NormalizeVector3(&z);
    float* m = out->m;
    // The axes go in as columns, so a row vector times this matrix gives its coordinates along x,
    // y and z. The last column stays 0, 0, 0, 1.
    m[0] = x.x, m[1] = y.x, m[2] = z.x, m[3] = 0;
    m[4] = x.y, m[5] = y.y, m[6] = z.y, m[7] = 0;
    m[8] = x.z, m[9] = y.z, m[10] = z.z, m[11] = 0;
    // The bottom row holds the eye's position measured along each axis, negated, so the eye itself
    // maps to the origin.
    m[12] = -(x.x * eye->x + x.y * eye->y + x.z * eye->z);
    m[13] = -(y.x * eye->x + y.y * eye->y + y.z * eye->z);
    m[14] = -(z.x * eye->x + z.y * eye->y + z.z * eye->z);
    m[15] = 1;
    return 0;
}

// h turns about the vertical and v tilts, both in radians, and the target lies one unit from the
// eye. With h = 0 and v = 0 the target is eye + (1, 0, 0) and up is (0, 1, 0). up's dot product
// with the direction is zero for any h and v, and it stays non-zero when looking straight up or
// down.
int BuildOrbitViewMatrix(Matrix4* out, const Vector3* eye, double h, double v) {
    Vector3 target{float(eye->x + std::cos(h) * std::cos(v)), float(eye->y + std::sin(v)),
                   float(eye->z + std::sin(h) * std::cos(v))};
    Vector3 up{float(-std::sin(v) * std::cos(h)), float(std::cos(v)), float(-std::sin(v) * std::sin(h))};
    return BuildLookAtViewMatrix(out, eye, &target, &up);
}

int MultiplyMatrix4(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    // Both inputs are copied first, so out may be the same matrix as a or b. For row vectors the
    // product applies a, then b: a point times the result equals the point times a, then times b.
    Matrix4 x = *a, y = *b, r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i * 4 + j] = x.m[i * 4] * y.m[j] + x.m[i * 4 + 1] * y.m[4 + j] + x.m[i * 4 + 2] * y.m[8 + j] +
                             x.m[i * 4 + 3] * y.m[12 + j];
    *out = r;
    return 0;
}

int ConcatMatrix4(Matrix4* out, const Matrix4* a, const Matrix4* b) { return MultiplyMatrix4(out, a, b); }

int BuildPerspectiveMatrix(Matrix4* out, float fov, float zNear, float zFar) {
    // The screen size is read on every call: a mode change alters the aspect.
    int w = 640, h = 480;
    ModelScreenResolution(&w, &h);
    // Near and far planes within 0.01 of each other would make q divide by almost zero. A half
    // angle whose sine is near zero would blow up the cotangent c. Both cases return -1 and leave
    // out untouched.
    if (std::fabs(zFar - zNear) < 0.01f) return -1;
    float half = fov * 0.5f;
    if (std::fabs(std::sin(half)) < 0.01f) return -1;
    float q = zFar / (zFar - zNear);
    float c = std::cos(half) / std::sin(half);
    std::memset(out, 0, sizeof *out);
    // c is the cotangent of half the field of view, and the x scale is divided by the aspect width
    // / height. For fov = π/2 on 640x480, c = 1 and m[0] = 0.75.
    out->m[0] = c * (float(h) / float(w));
    out->m[5] = c;
    // With q = far / (far - near) and m[14] = -near * q, depth z becomes (z - near) * q and w
    // becomes z (m[11] = 1). After the divide, near gives 0 and far gives 1. For near 1 and far
    // 101, q = 1.01.
    out->m[10] = q;
    out->m[11] = 1;
    out->m[14] = -zNear * q;
    return 0;
}

int BuildScaleMatrix(Matrix4* out, float sx, float sy, float sz) {
    std::memset(out, 0, sizeof *out);
    out->m[0] = sx, out->m[5] = sy, out->m[10] = sz, out->m[15] = 1;
    return 0;
}

// For a row vector, y' = y cos a - z sin a and z' = y sin a + z cos a, so a positive angle turns
// +Y toward +Z.
int BuildRotateXMatrix(Matrix4* out, float a) {
    std::memset(out, 0, sizeof *out);
    float c = std::cos(a), s = std::sin(a);
    out->m[0] = 1, out->m[15] = 1, out->m[5] = c, out->m[6] = s, out->m[9] = -s, out->m[10] = c;
    return 0;
}

// x' = x cos a + z sin a and z' = z cos a - x sin a, so a positive angle turns +Z toward +X.
int BuildRotateYMatrix(Matrix4* out, float a) {
    std::memset(out, 0, sizeof *out);
    float c = std::cos(a), s = std::sin(a);
    out->m[0] = c, out->m[2] = -s, out->m[8] = s, out->m[10] = c, out->m[5] = 1, out->m[15] = 1;
    return 0;
}

// x' = x cos a - y sin a and y' = x sin a + y cos a, so a positive angle turns +X toward +Y.
int BuildRotateZMatrix(Matrix4* out, float a) {
    std::memset(out, 0, sizeof *out);
    float c = std::cos(a), s = std::sin(a);
    out->m[0] = c, out->m[1] = s, out->m[4] = -s, out->m[5] = c, out->m[10] = 1, out->m[15] = 1;
    return 0;
}

int BuildTranslateMatrix(Matrix4* out, float x, float y, float z) {
    MatrixToIdentity(out);
    // The offset sits in the bottom row, where a row vector's implied w of 1 picks it up.
    out->m[12] = x, out->m[13] = y, out->m[14] = z;
    return 0;
}

int NormalizeVector3(Vector3* v) {
    float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // Each component is divided in place by the Euclidean length; (3, 0, 4) becomes (0.6, 0, 0.8).
    v->x /= len, v->y /= len, v->z /= len;
    return 0;
}

int ScaleVector3(Vector3* out, const Vector3* v, float s) {
    // The result is built in a temporary before it is stored, here and in the two functions below,
    // so out may be one of the inputs.
    Vector3 r{v->x * s, v->y * s, v->z * s};
    *out = r;
    return 0;
}

int SubtractVector3(Vector3* out, const Vector3* a, const Vector3* b) {
    Vector3 r{a->x - b->x, a->y - b->y, a->z - b->z};
    *out = r;
    return 0;
}

int AddVector3(Vector3* out, const Vector3* a, const Vector3* b) {
    Vector3 r{a->x + b->x, a->y + b->y, a->z + b->z};
    *out = r;
    return 0;
}

namespace {

// The pair (p, q) turned by the angle into (p', q'): p' = p cos - q sin,
// q' = q cos + p sin. Both are read before either is written, so the output
// may be the input; the third coordinate of the output is left as it is.
void Turn(float p, float q, double angle, float* outP, float* outQ) {
    const double c = std::cos(angle), s = std::sin(angle);
    const float np = float(p * c - q * s), nq = float(q * c + p * s);
    *outP = np, *outQ = nq;
}

}  // namespace

int RotateVector3X(Vector3* out, const Vector3* v, double a) {
    // Turn takes z as p and y as q, so z' = z cos a - y sin a and y' = y cos a + z sin a, and a
    // positive angle turns +Z toward +Y. out->x is not written and keeps whatever out held.
    Turn(v->z, v->y, a, &out->z, &out->y);
    return 0;
}

int RotateVector3Y(Vector3* out, const Vector3* v, double a) {
    // x' = x cos a - z sin a and z' = z cos a + x sin a, so +X turns toward +Z. out->y is not
    // written.
    Turn(v->x, v->z, a, &out->x, &out->z);
    return 0;
}

int RotateVector3Z(Vector3* out, const Vector3* v, double a) {
    // x' = x cos a - y sin a and y' = y cos a + x sin a, so +X turns toward +Y. out->z is not
    // written.
    Turn(v->x, v->y, a, &out->x, &out->y);
    return 0;
}

int TransformPoint3(Vector3* out, const Vector3* p, const Matrix4* m) {
    // The point is copied, so out may be p. Its implied w of 1 brings in the translation row. Each
    // coordinate is divided by m[15] alone, which is 1 for the look-at, translate, scale and
    // rotate builders above.
    Vector3 s = *p;
    const float* e = m->m;
    out->x = (s.x * e[0] + s.y * e[4] + s.z * e[8] + e[12]) / e[15];
    out->y = (s.x * e[1] + s.y * e[5] + s.z * e[9] + e[13]) / e[15];
    out->z = (s.x * e[2] + s.y * e[6] + s.z * e[10] + e[14]) / e[15];
    return 0;
}

int TransformDirection3(Vector3* out, const Vector3* d, const Matrix4* m) {
    Vector3 s = *d;
    const float* e = m->m;
    // Only the 3x3 part is used, so a translation has no effect on a direction.
    out->x = s.x * e[0] + s.y * e[4] + s.z * e[8];
    out->y = s.x * e[1] + s.y * e[5] + s.z * e[9];
    out->z = s.x * e[2] + s.y * e[6] + s.z * e[10];
    return 0;
}

// No copy: the caller keeps out and p apart.
int TransformVector4(Vector3* out, float* outW, const Vector3* p, const float* w, const Matrix4* m) {
    const float* e = m->m;
    // This is the full product with an explicit w: the bottom row is scaled by *w, and the
    // matrix's last column yields the output w.
    out->x = p->x * e[0] + p->y * e[4] + p->z * e[8] + *w * e[12];
    out->y = p->x * e[1] + p->y * e[5] + p->z * e[9] + *w * e[13];
    out->z = p->x * e[2] + p->y * e[6] + p->z * e[10] + *w * e[14];
    *outW = p->x * e[3] + p->y * e[7] + p->z * e[11] + *w * e[15];
    return 0;
}

int QuaternionFromAxisAngle(Quaternion* out, float angle, Vector3* axis) {
    // The axis is normalised in place, so the caller's vector is changed.
    NormalizeVector3(axis);
    float h = angle * 0.05f;
    float s = std::sin(h);
    out->w = std::cos(h);
    out->x = s * axis->x, out->y = s * axis->y, out->z = s * axis->z;
    return 0;
}

// No copies: out.w is written before the vector parts are read.
int MultiplyQuaternion(Quaternion* out, const Quaternion* p, const Quaternion* q) {
    // This is p times q in w, x, y, z form. The scalar part is pw qw minus the dot product of the
    // vector parts. The vector part is pw qv + qw pv + pv × qv.
    out->w = p->w * q->w - (p->x * q->x + p->y * q->y + p->z * q->z);
    out->x = q->x * p->w + p->x * q->w + (p->y * q->z - p->z * q->y);
    out->y = q->y * p->w + p->y * q->w + (p->z * q->x - p->x * q->z);
    out->z = q->z * p->w + p->z * q->w + (p->x * q->y - p->y * q->x);
    return 0;
}

int RotateVector3ByQuaternion(Vector3* out, const Quaternion* q, const Vector3* v, const Quaternion* q2) {
    // v becomes a pure quaternion with w = 0, and the result is q v q2 with its scalar part
    // dropped. That is a rotation of v by q when q2 is q's inverse. t and r keep each
    // MultiplyQuaternion output apart from its inputs.
    Quaternion pv{0, v->x, v->y, v->z}, t, r;
    MultiplyQuaternion(&t, q, &pv);
    MultiplyQuaternion(&r, &t, q2);
    out->x = r.x, out->y = r.y, out->z = r.z;
    return 0;
}

int CrossVector3(Vector3* out, const Vector3* u, const Vector3* v) {
    out->x = u->y * v->z - u->z * v->y;
    out->y = u->z * v->x - u->x * v->z;
    out->z = u->x * v->y - u->y * v->x;
    return 0;
}

float DotVector3(const Vector3* u, const Vector3* v) { return u->z * v->z + u->y * v->y + u->x * v->x; }
