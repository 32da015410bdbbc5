// The matrix, vector and quaternion functions against numpy's working of
// the same formulas (math_reference.py), and the worked numbers as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "movra.h"

namespace {

using Values = std::vector<double>;

// Reads 16 consecutive values starting at `at` into m.m in storage order, narrowing each to float.
// There is no bounds check, so the line must supply at least at + 16 inputs.
Matrix4 M(const Values& v, size_t at) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = float(v[at + i]);
    return m;
}
// V takes three consecutive values and Q takes four, in the order of each struct's fields.
Vector3 V(const Values& v, size_t at) { return Vector3{float(v[at]), float(v[at + 1]), float(v[at + 2])}; }
Quaternion Q(const Values& v, size_t at) {
    return Quaternion{float(v[at]), float(v[at + 1]), float(v[at + 2]), float(v[at + 3])};
}
// Flattens results back to doubles for comparison. A matrix keeps its 16 cells in storage order.
Values Of(const Matrix4& m) { return Values(m.m, m.m + 16); }
Values Of(const Vector3& v) { return {v.x, v.y, v.z}; }

// Maps each operation name in the reference output to a lambda. The lambda takes the numbers
// before "=" and returns the numbers to compare with those after it. The offsets passed to M, V
// and Q fix each line's layout: for example, "multiply" reads matrices at 0 and 16, so it needs 32
// inputs. The map is built once, on first use.
const std::map<std::string, std::function<Values(const Values&)>>& Operations() {
    static const std::map<std::string, std::function<Values(const Values&)>> ops = {
        {"lookat",
         [](const Values& in) {
             Matrix4 m;
             Vector3 e = V(in, 0), t = V(in, 3), u = V(in, 6);
             BuildLookAtViewMatrix(&m, &e, &t, &u);
             return Of(m);
         }},
        {"orbit",
         [](const Values& in) {
             Matrix4 m;
             Vector3 e = V(in, 0);
             BuildOrbitViewMatrix(&m, &e, in[3], in[4]);
             return Of(m);
         }},
        {"multiply",
         [](const Values& in) {
             Matrix4 a = M(in, 0), b = M(in, 16), m;
             MultiplyMatrix4(&m, &a, &b);
             return Of(m);
         }},
        {"perspective",
         [](const Values& in) {
             Matrix4 m;
             // Asserts success inside the lambda, so a reference line with a refused projection
             // fails here instead of comparing an untouched matrix.
             EXPECT_EQ(BuildPerspectiveMatrix(&m, float(in[0]), float(in[1]), float(in[2])), 0);
             return Of(m);
         }},
        {"scale",
         [](const Values& in) {
             Matrix4 m;
             BuildScaleMatrix(&m, float(in[0]), float(in[1]), float(in[2]));
             return Of(m);
         }},
        {"rotx",
         [](const Values& in) {
             Matrix4 m;
             BuildRotateXMatrix(&m, float(in[0]));
             return Of(m);
         }},
        {"roty",
         [](const Values& in) {
             Matrix4 m;
             BuildRotateYMatrix(&m, float(in[0]));
             return Of(m);
         }},
        {"rotz",
         [](const Values& in) {
             Matrix4 m;
             BuildRotateZMatrix(&m, float(in[0]));
             return Of(m);
         }},
        {"translate",
         [](const Values& in) {
             Matrix4 m;
             BuildTranslateMatrix(&m, float(in[0]), float(in[1]), float(in[2]));
             return Of(m);
         }},
        {"point",
         [](const Values& in) {
             Vector3 p = V(in, 0);
             Matrix4 m = M(in, 3);
             // Input and output are the same object, so this line, "direction" and the turn cases
             // also exercise in-place use.
             TransformPoint3(&p, &p, &m);
             return Of(p);
         }},
        {"direction",
         [](const Values& in) {
             Vector3 p = V(in, 0);
             Matrix4 m = M(in, 3);
             TransformDirection3(&p, &p, &m);
             return Of(p);
         }},
        {"vector4",
         [](const Values& in) {
             Vector3 p = V(in, 0), out;
             float w = float(in[3]), ow;
             Matrix4 m = M(in, 4);
             // Appends the output w after x, y and z, giving four values.
             TransformVector4(&out, &ow, &p, &w, &m);
             Values r = Of(out);
             r.push_back(ow);
             return r;
         }},
        {"turnx",
         [](const Values& in) {
             Vector3 p = V(in, 0);
             RotateVector3X(&p, &p, in[3]);
             return Of(p);
         }},
        {"turny",
         [](const Values& in) {
             Vector3 p = V(in, 0);
             RotateVector3Y(&p, &p, in[3]);
             return Of(p);
         }},
        {"turnz",
         [](const Values& in) {
             Vector3 p = V(in, 0);
             RotateVector3Z(&p, &p, in[3]);
             return Of(p);
         }},
        {"quataxis",
         [](const Values& in) {
             Quaternion q;
             Vector3 axis = V(in, 1);
             QuaternionFromAxisAngle(&q, float(in[0]), &axis);
             // The axis is returned after the call because the function normalizes it in place, so
             // the reference must match that too.
             return Values{q.w, q.x, q.y, q.z, axis.x, axis.y, axis.z};
         }},
        {"quatmul",
         [](const Values& in) {
             Quaternion p = Q(in, 0), q = Q(in, 4), r;
             MultiplyQuaternion(&r, &p, &q);
             return Values{r.w, r.x, r.y, r.z};
         }},
        {"quatrot",
         [](const Values& in) {
             // Layout: q at 0 to 3, v at 4 to 6, c at 7 to 10, so eleven inputs.
             Quaternion q = Q(in, 0), c = Q(in, 7);
             Vector3 v = V(in, 4), out;
             RotateVector3ByQuaternion(&out, &q, &v, &c);
             return Of(out);
         }},
        {"cross",
         [](const Values& in) {
             Vector3 u = V(in, 0), v = V(in, 3), out;
             CrossVector3(&out, &u, &v);
             return Of(out);
         }},
        {"dot",
         [](const Values& in) {
             Vector3 u = V(in, 0), v = V(in, 3);
             return Values{DotVector3(&u, &v)};
         }},
    };
    return ops;
}

class MathTest : public modeltest::ModelTest {};

TEST_F(MathTest, EveryOperationMatchesNumpy) {
    // The whole output is read before pclose. A nonzero script status fails the test instead of
    // letting a short output pass.
    FILE* p = popen("/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/model/math_reference.py", "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(text);
    std::string line;
    std::map<std::string, int> seen;
    // Each line holds an operation name, its inputs, "=" and the expected values. For example,
    // "dot 1 2 3 4 5 6 = 32" gives six inputs and expects {32}, since 4 + 10 + 18 = 32.
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string op, word;
        in >> op;
        Values inputs, expected;
        bool after = false;
        while (in >> word) {
            if (word == "=")
                after = true;
            else
                (after ? expected : inputs).push_back(std::stod(word));
        }
        // An operation name missing from the table stops the test.
        ASSERT_TRUE(Operations().count(op)) << op;
        Values got = Operations().at(op)(inputs);
        ASSERT_EQ(got.size(), expected.size()) << op;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 2e-4 * (1 + std::fabs(expected[i]))) << op << " element " << i;
        ++seen[op];
    }
    // Every table entry must appear at least once in the reference output. An operation the script
    // never emits fails here.
    EXPECT_EQ(seen.size(), Operations().size());
}

// The worked numbers: a 60-degree projection on 640 x 480 and the two that
// are refused (output untouched).
TEST_F(MathTest, PerspectiveWorkedNumbersAndRefusals) {
    Matrix4 m;
    // Under the fixture's 640 x 480 screen with a 60-degree field, cell 5 is 1/tan(30°) = 1.732
    // and cell 0 is 1.732 × 480/640 = 1.299. Cell 10 is 1000/999 = 1.001, and cell 14 is -1 ×
    // 1000/999 = -1.001.
    ASSERT_EQ(BuildPerspectiveMatrix(&m, float(M_PI / 3), 1, 1000), 0);
    const struct {
        int i;
        float v;
    } cells[] = {{0, 1.299f}, {5, 1.732f}, {10, 1.001f}, {11, 1}, {14, -1.001f}, {15, 0}};
    for (auto c : cells) EXPECT_NEAR(m.m[c.i], c.v, 5e-4) << c.i;
    // The cases expected to return -1 are near and far almost equal, a zero field and a 4π field.
    const struct { float fov, zn, zf; } refused[] = {{1, 5, 5.005f}, {0, 1, 100}, {float(4 * M_PI), 1, 100}};
    for (auto r : refused) {
        Matrix4 out;
        // Fills the output with 0x5A bytes, so any write by a refused call shows in the memcmp
        // against the copy.
        std::memset(&out, 0x5A, sizeof out);
        Matrix4 before = out;
        EXPECT_EQ(BuildPerspectiveMatrix(&out, r.fov, r.zn, r.zf), -1);
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    }
}

// The screen size is read on every call: 640 x 480 before any mode is set,
// the mode's own aspect once the screen is up.
class PerspectiveScreenTest : public TempDirTest {};
TEST_F(PerspectiveScreenTest, FollowsTheScreenMode) {
    Matrix4 m;
    // Before any mode is set, cell 0 is 1/tan(45°) × 480/640 = 0.75. After the 640 x 400 mode it
    // becomes 400/640 = 0.625.
    ASSERT_EQ(BuildPerspectiveMatrix(&m, float(M_PI / 2), 1, 100), 0);
    EXPECT_NEAR(m.m[0], 480.0 / 640.0, 1e-5);
    // This fixture starts no library of its own, so the display is reset before and after to keep
    // the mode from leaking into other tests.
    platform::ResetDisplayDevice();
    ChangeWindowMode(0);
    RequestScreenMode(640, 400, 32, 0);
    ASSERT_EQ(StartUpLibrary(), 0);
    ASSERT_EQ(BuildPerspectiveMatrix(&m, float(M_PI / 2), 1, 100), 0);
    EXPECT_NEAR(m.m[0], 400.0 / 640.0, 1e-5);
    ShutDownLibrary();
    platform::ResetDisplayDevice();
}

TEST_F(MathTest, WorkedNumbersOfTransformsAndQuaternions) {
    Matrix4 m;
    BuildTranslateMatrix(&m, 4, 6, 8);
    // Setting w to 2 halves the translated point: (2+4, 2+6, 2+8) / 2 = (3, 4, 5). Cells 3, 7 and
    // 11 are set to 9 to show that they play no part.
    m.m[15] = 2;
    m.m[3] = m.m[7] = m.m[11] = 9;  // not read
    Vector3 p{2, 2, 2};
    TransformPoint3(&p, &p, &m);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 5);

    // Products in place give the product.
    Matrix4 a, b, ab, inA, inB;
    BuildRotateZMatrix(&a, 0.3f);
    BuildTranslateMatrix(&b, 1, 2, 3);
    MultiplyMatrix4(&ab, &a, &b);
    inA = a, inB = b;
    // Aliasing the output with either operand must give the same bytes as a separate output, and
    // ConcatMatrix4 must as well.
    MultiplyMatrix4(&inA, &inA, &b);
    MultiplyMatrix4(&inB, &a, &inB);
    EXPECT_EQ(std::memcmp(&inA, &ab, sizeof ab), 0);
    EXPECT_EQ(std::memcmp(&inB, &ab, sizeof ab), 0);
    ConcatMatrix4(&inA, &a, &b);
    EXPECT_EQ(std::memcmp(&inA, &ab, sizeof ab), 0);

    // A separate output keeps the component outside the plane.
    Vector3 v{1, 2, 3}, out{7, 7, 7};
    // With a separate output, the X rotation must not write x, so the 7 survives.
    RotateVector3X(&out, &v, 1.0);
    EXPECT_EQ(out.x, 7);

    // Angle 10 about Y: a 1-radian turn, as the Y rotation matrix gives it.
    Vector3 axis{0, 2, 0};
    Quaternion q;
    // The axis (0, 2, 0) is normalized in place to (0, 1, 0). Angle 10 gives w = cos 0.5 = 0.8776
    // and y = sin 0.5 = 0.4794.
    QuaternionFromAxisAngle(&q, 10, &axis);
    EXPECT_EQ(axis.y, 1);
    EXPECT_NEAR(q.w, 0.8776, 1e-4);
    EXPECT_NEAR(q.y, 0.4794, 1e-4);
    Quaternion conj{q.w, -q.x, -q.y, -q.z};
    Vector3 x{1, 0, 0}, turned;
    // q · x · conj turns (1, 0, 0) to (cos 1, 0, -sin 1) = (0.5403, 0, -0.8415), the same as the Y
    // rotation matrix gives.
    RotateVector3ByQuaternion(&turned, &q, &x, &conj);
    Matrix4 ry;
    BuildRotateYMatrix(&ry, 1);
    Vector3 byMatrix;
    TransformDirection3(&byMatrix, &x, &ry);
    EXPECT_NEAR(turned.x, 0.5403, 1e-4);
    EXPECT_NEAR(turned.z, -0.8415, 1e-4);
    EXPECT_NEAR(turned.x, byMatrix.x, 1e-5);
    EXPECT_NEAR(turned.z, byMatrix.z, 1e-5);

    Quaternion id{1, 0, 0, 0}, any{0.2f, -0.4f, 0.6f, 0.1f}, r;
    // The identity quaternion on the left must return the other operand bit for bit.
    MultiplyQuaternion(&r, &id, &any);
    EXPECT_EQ(std::memcmp(&r, &any, sizeof r), 0);
    Vector3 axisZero{0, 0, 0};
    // Normalizing a zero axis divides by zero length, leaving NaN in both the axis and the
    // quaternion.
    QuaternionFromAxisAngle(&q, 1, &axisZero);
    EXPECT_TRUE(std::isnan(q.x) && std::isnan(axisZero.x));
}

// The default camera the graphics core sets up goes through these builders.
TEST_F(MathTest, DefaultCameraUsesTheBuilders) {
    // Here d = 240/tan 30° ≈ 415.69, so the view translation is (-320, -240, d). Cell 5 = √3 means
    // a 60-degree field. With far d + 1000 and near 0.1d, cell 10 is about 1415.69/1374.12 ≈
    // 1.0302.
    ASSERT_EQ(SetupDefaultCamera3D(), 0);
    Matrix4 view, proj;
    CopyViewMatrix(&view);
    CopyProjectionMatrix(&proj);
    double d = 240 / std::tan(M_PI / 6);
    // The eye sits at (320, 240, -d) looking along +z.
    EXPECT_NEAR(view.m[12], -320, 1e-3);
    EXPECT_NEAR(view.m[13], -240, 1e-3);
    EXPECT_NEAR(view.m[14], d, 1e-2);
    EXPECT_NEAR(proj.m[5], std::sqrt(3.0), 1e-4);
    EXPECT_NEAR(proj.m[10], (d + 1000) / (d + 1000 - 0.1 * d), 1e-4);
}

}  // namespace
