// The mesh builders' worked examples, and counts that would not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "movra.h"

namespace {

// Owns the buffers a builder returns and releases them with std::free. The counts start at -1, so
// a builder that leaves them unset is visible.
struct Mesh {
    WorldVertex* v = nullptr;
    uint16_t* i = nullptr;
    int nv = -1, ni = -1;
    ~Mesh() {
        std::free(v);
        std::free(i);
    }
    // Copies ni indices, so ni must not be negative and i must be valid whenever ni > 0.
    std::vector<int> Indices() const { return std::vector<int>(i, i + ni); }
};

void ExpectAt(const WorldVertex& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6);
    EXPECT_NEAR(v.y, y, 1e-6);
    EXPECT_NEAR(v.z, z, 1e-6);
}

TEST(MeshBuilders, BallOfTwoDivisions) {
    Mesh m;
    // Radius 1 with 2 divisions gives 6 vertices and 24 indices, that is four quads of six. Vertex
    // 0 is the pole (0, 1, 0), vertex 1 sits on the equator at v = 0.5, and vertex 4 is the
    // opposite equator point at u = 0.5. The colour is copied into diffuse.
    ASSERT_EQ(CreateBallMesh(&m.v, &m.nv, &m.i, &m.ni, 0, 0, 0, 1, 2, 0x12345678u), 0);
    ASSERT_EQ(m.nv, 6);
    ASSERT_EQ(m.ni, 24);
    ExpectAt(m.v[0], 0, 1, 0);
    EXPECT_EQ(m.v[0].u, 0);
    EXPECT_EQ(m.v[0].v, 0);
    ExpectAt(m.v[1], 1, 0, 0);
    EXPECT_EQ(m.v[1].v, 0.5f);
    ExpectAt(m.v[4], -1, 0, 0);
    EXPECT_EQ(m.v[4].u, 0.5f);
    EXPECT_EQ(m.v[5].diffuse, 0x12345678u);
    // Bands (i outer, j inner) in the first quad form; the last longitude
    // closes onto longitude 0.
    std::vector<int> expected = {0, 3, 1, 1, 3, 4, 3, 0, 4, 4, 0, 1, 1, 4, 2, 2, 4, 5, 4, 1, 5, 5, 1, 2};
    EXPECT_EQ(m.Indices(), expected);
}

TEST(MeshBuilders, CircleClosesItsFan) {
    Mesh m;
    // Centre (1, 2, 3) with radius 2 along x, 4 along z and 4 segments gives 6 vertices. These are
    // the centre, four rim points, and a sixth that repeats the first rim point to close the fan.
    ASSERT_EQ(CreateCircleMesh(&m.v, &m.nv, 1, 2, 3, 2, 4, 4, 0xFFu), 0);
    ASSERT_EQ(m.nv, 6);
    ExpectAt(m.v[0], 1, 2, 3);
    const float rim[][3] = {{3, 2, 3}, {1, 2, 7}, {-1, 2, 3}, {1, 2, -1}, {3, 2, 3}};
    for (int i = 0; i < 5; ++i) {
        ExpectAt(m.v[i + 1], rim[i][0], rim[i][1], rim[i][2]);
        EXPECT_EQ(m.v[i + 1].ny, 1);
        EXPECT_EQ(m.v[i + 1].u, 1);
    }
}

TEST(MeshBuilders, PaperCornersAndIndices) {
    Mesh m;
    // A 2 x 2 sheet with one division gives corners at ±1 and a normal of -z, drawn as two
    // triangles sharing edge 1 to 2.
    ASSERT_EQ(CreatePaperMesh(&m.v, &m.nv, &m.i, &m.ni, 0, 0, 0, 2, 2, 1, 0), 0);
    ASSERT_EQ(m.nv, 4);
    const float corner[][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        ExpectAt(m.v[i], corner[i][0], corner[i][1], 0);
        EXPECT_EQ(m.v[i].nz, -1);
    }
    EXPECT_EQ(m.Indices(), (std::vector<int>{0, 1, 2, 2, 1, 3}));
}

TEST(MeshBuilders, CubeFacesInOrder) {
    Mesh m;
    // Centre (10, 20, 30) with sizes 2, 4 and 6 gives half extents 1, 2 and 3. The +Z face
    // therefore starts at (11, 22, 33), and the -Y face starts at y = 18.
    ASSERT_EQ(CreateCubeMesh(&m.v, &m.nv, &m.i, &m.ni, 10, 20, 30, 2, 4, 6, 1, 1, 1, 0), 0);
    ASSERT_EQ(m.nv, 24);
    ASSERT_EQ(m.ni, 36);
    // Faces +Z, -Z, +Y, -Y, -X, +X: four vertices each, first vertex and normal.
    const float first[][6] = {{11, 22, 33, 0, 0, 1}, {9, 22, 27, 0, 0, -1}, {11, 22, 27, 0, 1, 0},
                              {9, 18, 27, 0, -1, 0}, {9, 22, 33, -1, 0, 0}, {11, 22, 27, 1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
        const WorldVertex& v = m.v[f * 4];
        ExpectAt(v, first[f][0], first[f][1], first[f][2]);
        EXPECT_EQ(v.nx, first[f][3]);
        EXPECT_EQ(v.ny, first[f][4]);
        EXPECT_EQ(v.nz, first[f][5]);
        static const int kQuad[] = {0, 1, 2, 2, 1, 3};
        // Each face reuses the quad pattern offset by its own four vertices: face 1 gives 4, 5, 6,
        // 6, 5, 7.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(m.i[f * 6 + k], f * 4 + kQuad[k]);
    }
}

TEST(MeshBuilders, PyramidOfThreeSides) {
    Mesh m;
    // Three sides give 7 vertices and 27 indices. The apex is repeated at 0, 2 and 4, the rim
    // points are at 1, 3 and 5, and the base centre is at 6. The sides take 18 indices and the
    // base fan takes 9.
    ASSERT_EQ(CreateTriangularpyramidMesh(&m.v, &m.nv, &m.i, &m.ni, 0, 0, 0, 1, 2, 1, 3, 0), 0);
    ASSERT_EQ(m.nv, 7);
    ASSERT_EQ(m.ni, 27);
    for (int s = 0; s < 3; ++s) ExpectAt(m.v[s * 2], 0, 1, 0);
    ExpectAt(m.v[1], 1, -1, 0);
    ExpectAt(m.v[6], 0, -1, 0);
    EXPECT_NEAR(m.v[0].nx, std::sqrt(0.5), 1e-6);
    // The base fan after the sides: centre, rim of side i, rim of side i + 1.
    std::vector<int> base(m.i + 18, m.i + 27);
    EXPECT_EQ(base, (std::vector<int>{6, 1, 3, 6, 3, 5, 6, 5, 1}));
}

// A count of 0 or below builds nothing (and allocates no wrapped size).
TEST(MeshBuilders, EmptyAndNegativeCounts) {
    // The same counts are tried at zero, just below zero and far below zero. The ball gives no
    // vertices, the paper and pyramid one each, the cube six and the circle two, and no builder
    // returns any indices.
    for (int d : {0, -1, -70000}) {
        Mesh ball, paper, cube, pyramid;
        ASSERT_EQ(CreateBallMesh(&ball.v, &ball.nv, &ball.i, &ball.ni, 0, 0, 0, 1, d, 0), 0);
        EXPECT_EQ(ball.nv, 0);
        EXPECT_EQ(ball.ni, 0);
        ASSERT_EQ(CreatePaperMesh(&paper.v, &paper.nv, &paper.i, &paper.ni, 0, 0, 0, 1, 1, d, 0), 0);
        EXPECT_EQ(paper.nv, 1);
        EXPECT_EQ(paper.ni, 0);
        ASSERT_EQ(CreateCubeMesh(&cube.v, &cube.nv, &cube.i, &cube.ni, 0, 0, 0, 1, 1, 1, d, d, d, 0), 0);
        EXPECT_EQ(cube.nv, 6);
        EXPECT_EQ(cube.ni, 0);
        ASSERT_EQ(CreateTriangularpyramidMesh(&pyramid.v, &pyramid.nv, &pyramid.i, &pyramid.ni, 0, 0, 0, 1, 1, 1, d, 0),
                  0);
        EXPECT_EQ(pyramid.nv, 1);
        EXPECT_EQ(pyramid.ni, 0);
    }
    Mesh circle;
    ASSERT_EQ(CreateCircleMesh(&circle.v, &circle.nv, 0, 0, 0, 1, 1, -5, 0), 0);
    EXPECT_EQ(circle.nv, 2);
}

}  // namespace
