// Primitive solids as WorldVertex arrays with 16-bit triangle indices, handed
// to the caller (who frees them). Sizes are worked out in 64 bits and a
// negative count builds nothing, so no count can wrap an allocation.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "movra.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Negative counts become 0, so every size below is computed from non-negative 64-bit values.
int64_t NonNegative(int n) { return n < 0 ? 0 : n; }

template <class T>
T* AllocOrDie(int64_t count, const char* text) {
    // A zero size asks malloc for one byte instead, so a null pointer can only mean failure, which
    // goes to FatalErrorExit with the given message.
    size_t bytes = size_t(count) * sizeof(T);
    T* p = static_cast<T*>(std::malloc(bytes ? bytes : 1));
    if (!p) FatalErrorExit(text);
    return p;
}

WorldVertex Vertex(float x, float y, float z, float nx, float ny, float nz, uint32_t color, float u, float v) {
    return WorldVertex{x, y, z, nx, ny, nz, color, u, v};
}

// (b, b+s, b+1), (b+1, b+s, b+s+1)
void QuadFirst(uint16_t*& out, int64_t b, int64_t s) {
    *out++ = uint16_t(b), *out++ = uint16_t(b + s), *out++ = uint16_t(b + 1);
    *out++ = uint16_t(b + 1), *out++ = uint16_t(b + s), *out++ = uint16_t(b + s + 1);
}
// (b, b+1, b+s), (b+s, b+1, b+s+1)
void QuadSecond(uint16_t*& out, int64_t b, int64_t s) {
    *out++ = uint16_t(b), *out++ = uint16_t(b + 1), *out++ = uint16_t(b + s);
    *out++ = uint16_t(b + s), *out++ = uint16_t(b + 1), *out++ = uint16_t(b + s + 1);
}

// The triangles of a surface of revolution: `bands` bands around the axis of
// `rows` quads each, band k's vertices from k * (rows + 1) on; the last band
// closes onto band 0.
void WrapBands(uint16_t*& o, int64_t bands, int64_t rows) {
    // s is the vertex count of one band (rows + 1), which is also the stride from band k to band k
    // + 1.
    const int64_t s = rows + 1;
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < bands; ++k) {
            // Band k's quad at row r uses b and b + 1 from its own band and the matching pair from
            // the next band. For the last band the next band is band 0, whose row r vertex is
            // simply r. With 4 bands of 2 rows, s = 3, and band 3 row 0 gives (9, 0, 10) and (10,
            // 0, 1).
            int64_t b = k * s + r;
            if (k == bands - 1) {
                *o++ = uint16_t(b), *o++ = uint16_t(r), *o++ = uint16_t(b + 1);
                *o++ = uint16_t(b + 1), *o++ = uint16_t(r), *o++ = uint16_t(r + 1);
            } else {
                QuadFirst(o, b, s);
            }
        }
}

}  // namespace

int CreateBallMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x, float y,
                   float z, float r, int divisions, uint32_t color) {
    int64_t d = NonNegative(divisions);
    // There are d bands of d + 1 vertices each, pole to pole, and 6 indices per quad of the d by d
    // grid. For divisions = 8 that is 72 vertices and 384 indices.
    int64_t nv = d * (d + 1), ni = 6 * d * d;
    *vertexCount = int(nv);
    *indexCount = int(ni);
    WorldVertex* v = AllocOrDie<WorldVertex>(nv, "メモリの確保に失敗しました1 in CreateBallMesh");
    // One buffer holds the meridian points followed by their normals, which start at meridian + d
    // + 1.
    Vector3* meridian = AllocOrDie<Vector3>(2 * (d + 1), "メモリの確保に失敗しました3 in CreateBallMesh");
    uint16_t* idx = AllocOrDie<uint16_t>(ni, "メモリの確保に失敗しました2 in CreateBallMesh");
    Vector3* normal = meridian + (d + 1);
    for (int64_t i = 0; i <= d; ++i) {
        // a runs from 0 to π, so i = 0 is the top pole (0, r, 0) and i = d is the bottom pole (0,
        // -r, 0), both in the XY plane.
        double a = double(i) * kPi / double(d);
        meridian[i] = Vector3{float(r * std::sin(a)), float(r * std::cos(a)), 0};
        normal[i] = meridian[i];
        NormalizeVector3(&normal[i]);
    }
    for (int64_t j = 0; j < d; ++j) {
        // Band j is the meridian turned by 2πj/d about the vertical axis: x is scaled by cos and z
        // by sin, and y is kept, for both the point and its normal. u follows the band and v
        // follows the position along the meridian.
        double a = 2 * kPi * double(j) / double(d);
        float c = float(std::cos(a)), s = float(std::sin(a));
        for (int64_t i = 0; i <= d; ++i) {
            const Vector3& m = meridian[i];
            const Vector3& n = normal[i];
            v[j * (d + 1) + i] = Vertex(x + c * m.x, y + m.y, z + s * m.x, c * n.x, n.y, s * n.x, color,
                                        float(j) / float(d), float(i) / float(d));
        }
    }
    uint16_t* o = idx;
    // The last band's quads close onto band 0, so no column of vertices is repeated at the seam.
    WrapBands(o, d, d);
    // Only the meridian buffer is freed; the vertex and index arrays go to the caller.
    std::free(meridian);
    *vertices = v;
    *indices = idx;
    return 0;
}

int CreateCircleMesh(WorldVertex** vertices, int* vertexCount, float x, float y, float z, float rx, float rz,
                     int points, uint32_t color) {
    int64_t n = NonNegative(points);
    *vertexCount = int(n + 2);
    WorldVertex* v = AllocOrDie<WorldVertex>(n + 2, "メモリの確保に失敗しました1 in CreateCircleMesh");
    // The centre has u, v = 0, 0, every rim point has 1, 1, and all normals point along +Y.
    v[0] = Vertex(x, y, z, 0, 1, 0, color, 0, 0);
    for (int64_t i = 0; i <= n; ++i) {
        double a = 2 * kPi * double(i) / double(n);
        v[i + 1] = Vertex(float(x + rx * std::cos(a)), y, float(z + rz * std::sin(a)), 0, 1, 0, color, 1, 1);
    }
    *vertices = v;
    return 0;
}

int CreatePaperMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x, float y,
                    float z, float w, float h, int divisions, uint32_t color) {
    int64_t d = NonNegative(divisions);
    // The grid has (d + 1) by (d + 1) vertices and two triangles per cell. divisions = 2 gives 9
    // vertices and 24 indices.
    int64_t nv = (d + 1) * (d + 1), ni = 6 * d * d;
    *vertexCount = int(nv);
    *indexCount = int(ni);
    WorldVertex* v = AllocOrDie<WorldVertex>(nv, "メモリの確保に失敗しました1 in CreatePaperMesh");
    uint16_t* idx = AllocOrDie<uint16_t>(ni, "メモリの確保に失敗しました2 in CreatePaperMesh");
    // Row i runs downward from the top edge y + h/2, and column j runs rightward from the left
    // edge x - w/2. All vertices lie in the plane at z with normals along -Z.
    for (int64_t i = 0; i <= d; ++i)
        for (int64_t j = 0; j <= d; ++j)
            v[i * (d + 1) + j] = Vertex(x - w / 2 + float(j) * w / float(d), y + h / 2 - float(i) * h / float(d), z, 0,
                                        0, -1, color, float(j) / float(d), float(i) / float(d));
    uint16_t* o = idx;
    // Cell (i, j) starts at vertex i * (d + 1) + j, and the row below it is d + 1 vertices further
    // on.
    for (int64_t i = 0; i < d; ++i)
        for (int64_t j = 0; j < d; ++j) QuadSecond(o, i * (d + 1) + j, d + 1);
    *vertices = v;
    *indices = idx;
    return 0;
}

int CreateCubeMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x, float y,
                   float z, float sx, float sy, float sz, int divisionsZ, int divisionsY, int divisionsX,
                   uint32_t color) {
    int64_t g = NonNegative(divisionsZ), h = NonNegative(divisionsY), k = NonNegative(divisionsX);
    // Each of the three face pairs has two grids of (m + 1)² vertices, with 6 indices per cell on
    // each face. With every division set to 1 that gives 24 vertices and 36 indices.
    int64_t nv = 2 * ((g + 1) * (g + 1) + (h + 1) * (h + 1) + (k + 1) * (k + 1));
    int64_t ni = 12 * (g * g + h * h + k * k);
    *vertexCount = int(nv);
    *indexCount = int(ni);
    WorldVertex* v = AllocOrDie<WorldVertex>(nv, "メモリの確保に失敗しました1 in CreateCubeMesh");
    uint16_t* idx = AllocOrDie<uint16_t>(ni, "メモリの確保に失敗しました2 in CreateCubeMesh");
    WorldVertex* w = v;
    uint16_t* o = idx;
    // first is where the current face's grid starts in the vertex array, so that face's cell
    // indices point into its own grid.
    int64_t first = 0;
    // Each pair: the second face's grid, then the first's point mirrored.
    for (int pair = 0; pair < 3; ++pair) {
        // g, h and k divide the Z, Y and X pairs respectively. Each face is an m by m grid, with
        // the same division along both of its directions.
        int64_t m = pair == 0 ? g : pair == 1 ? h : k;
        float fm = float(m);
        for (int face = 0; face < 2; ++face) {
            for (int64_t i = 0; i <= m; ++i)
                for (int64_t j = 0; j <= m; ++j) {
                    float fi = float(i), fj = float(j), px, py, pz, nx = 0, ny = 0, nz = 0;
                    if (pair == 0) {  // +Z then -Z
                        px = -sx / 2 + fj * sx / fm, py = sy / 2 - fi * sy / fm, pz = -sz / 2, nz = -1;
                        if (face == 0) px = -px, pz = sz / 2, nz = 1;
                    } else if (pair == 1) {  // +Y then -Y
                        px = -sx / 2 + fj * sx / fm, py = -sy / 2, pz = -sz / 2 + fi * sz / fm, ny = -1;
                        if (face == 0) px = -px, py = sy / 2, ny = 1;
                    } else {  // -X then +X
                        px = sx / 2, py = sy / 2 - fi * sy / fm, pz = -sz / 2 + fj * sz / fm, nx = 1;
                        if (face == 0) pz = -pz, px = -sx / 2, nx = -1;
                    }
                    *w++ = Vertex(px + x, py + y, pz + z, nx, ny, nz, color, fj / fm, fi / fm);
                }
            for (int64_t i = 0; i < m; ++i)
                for (int64_t j = 0; j < m; ++j) QuadSecond(o, first + i * (m + 1) + j, m + 1);
            first += (m + 1) * (m + 1);
        }
    }
    *vertices = v;
    *indices = idx;
    return 0;
}

int CreateTriangularpyramidMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x,
                                float y, float z, float r, float e, int divisions, int sides, uint32_t color) {
    int64_t d = NonNegative(divisions), n = NonNegative(sides);
    // There are n sides, each a band of d + 1 profile points, plus one base centre. Each side
    // takes 6d indices for its band and 3 for a base triangle. With 3 sides and 1 division that is
    // 7 vertices and 27 indices.
    int64_t nv = n * (d + 1) + 1, ni = n * (6 * d + 3);
    *vertexCount = int(nv);
    *indexCount = int(ni);
    const char* t1 = "メモリの確保に失敗しました1 in CreateTriangularpyramidMesh";
    WorldVertex* v = AllocOrDie<WorldVertex>(nv, t1);
    Vector3* profile = AllocOrDie<Vector3>(d + 1, "メモリの確保に失敗しました3 in CreateTriangularpyramidMesh");
    uint16_t* idx = AllocOrDie<uint16_t>(ni, "メモリの確保に失敗しました2 in CreateTriangularpyramidMesh");
    // The profile runs from the apex (0, e/2) at j = 0 out and down to the rim (r, -e/2) at j = d.
    for (int64_t j = 0; j <= d; ++j) profile[j] = Vector3{float(j) * r / float(d), e / 2 - float(j) * e / float(d), 0};
    // Every side vertex shares the normal (e, e, 0) scaled to unit length, turned about the
    // vertical with its band.
    Vector3 q{e, e, 0};
    NormalizeVector3(&q);
    for (int64_t i = 0; i < n; ++i) {
        double a = 2 * kPi * double(i) / double(n);
        float c = float(std::cos(a)), s = float(std::sin(a));
        for (int64_t j = 0; j <= d; ++j)
            v[i * (d + 1) + j] = Vertex(x + c * profile[j].x, y + profile[j].y, z + s * profile[j].x, c * q.x, q.y,
                                        s * q.x, color, float(i) / float(n), float(j) / float(d));
    }
    int64_t centre = n * (d + 1);
    // The base centre is the last vertex, at y - e/2 below the middle, with its normal along -Y.
    v[centre] = Vertex(x, y - e / 2, z, 0, -1, 0, color, 0, 0);
    uint16_t* o = idx;
    WrapBands(o, n, d);
    // Each base triangle joins the centre, this band's rim vertex (index i * (d + 1) + d) and the
    // next band's rim vertex. The last band wraps to band 0.
    for (int64_t i = 0; i < n; ++i) {
        int64_t next = (i + 1 == n) ? 0 : i + 1;
        *o++ = uint16_t(centre), *o++ = uint16_t(i * (d + 1) + d), *o++ = uint16_t(next * (d + 1) + d);
    }
    std::free(profile);
    *vertices = v;
    *indices = idx;
    return 0;
}
