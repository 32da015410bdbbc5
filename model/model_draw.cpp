// Drawing a model: the frame pass, then every mesh moved into model space on
// the CPU (rigidly by its frame, or blended over its skin weights' frames),
// cut into a triangle list and drawn with its first material in one call.
#include <cstring>

#include "model/model_data.h"
#include "model/model_link.h"
#include "movra.h"

namespace movra::model {

namespace {

// The code treats elements 12 to 14 as the translation. Clearing them lets normals be rotated and
// scaled but not moved.
void ClearTranslation(Matrix4* m) { m->m[12] = m->m[13] = m->m[14] = 0; }

int TransformMesh(MeshData& m, const Matrix4& world) {
    NormalsData* n = m.normals;
    if (m.skinCount == 0) {
        for (uint32_t i = 0; i < m.vertexCount; ++i) TransformPoint3(&m.transformed[i], &m.vertices[i], &world);
        if (n) {
            Matrix4 w0 = world;
            ClearTranslation(&w0);
            for (uint32_t j = 0; j < n->normalCount; ++j) TransformPoint3(&n->transformed[j], &n->normals[j], &w0);
        }
        return 0;
    }
    // Skinned normals are indexed by vertex index, so there must be exactly one normal per vertex.
    if (n && m.vertexCount != n->normalCount) {
        WriteAppLog("Error fpiaudpoajbbb");
        return -1;
    }
    // The sums start from zero on each draw, so a vertex that no weight names stays at the origin.
    if (m.vertexCount) std::memset(m.transformed, 0, m.vertexCount * sizeof(Vector3));
    if (n && n->normalCount) std::memset(n->transformed, 0, n->normalCount * sizeof(Vector3));
    for (uint32_t s = 0; s < m.skinCount; ++s) {
        const SkinWeightsData& w = *m.skins[s];
        if (!w.frame) continue;  // a bone the model does not have moves nothing
        Matrix4 b, b0;
        // The skin's offset and its frame's world matrix, combined in that order, give the bone
        // matrix; b0 is its translation-free copy for normals.
        MultiplyMatrix4(&b, &w.offset, &w.frame->world);
        b0 = b;
        ClearTranslation(&b0);
        for (uint32_t k = 0; k < w.count; ++k) {
            uint32_t v = w.indices[k];
            float weight = w.weights[k];
            Vector3 p;
            TransformPoint3(&p, &m.vertices[v], &b);
            m.transformed[v].x += weight * p.x, m.transformed[v].y += weight * p.y, m.transformed[v].z += weight * p.z;
            if (n) {
                TransformDirection3(&p, &n->normals[v], &b0);
                Vector3& t = n->transformed[v];
                t.x += weight * p.x, t.y += weight * p.y, t.z += weight * p.z;
            }
        }
    }
    return 0;
}

// Writes exactly drawCount vertices, because PrepareMesh counted 3 per triangle and 6 per quad by
// the same rule used here.
void BuildTriangles(MeshData& m) {
    const NormalsData* n = m.normals;
    WorldVertex* out = m.drawVertices;
    for (uint32_t f = 0; f < m.faceCount; ++f) {
        const MeshFace& face = m.faces[f];
        if (face.count != 3 && face.count != 4) continue;
        // A quad with corners 0-1-2-3 becomes the triangles 0-1-2 and 0-2-3.
        static const int kTriangle[] = {0, 1, 2}, kQuad[] = {0, 1, 2, 0, 2, 3};
        const int* corners = face.count == 3 ? kTriangle : kQuad;
        int cornerCount = face.count == 3 ? 3 : 6;
        for (int c = 0; c < cornerCount; ++c) {
            uint32_t vi = face.index[corners[c]];
            WorldVertex& v = *out++;
            const Vector3& p = m.transformed[vi];
            v.x = p.x, v.y = p.y, v.z = p.z;
            if (n) {
                // The normal comes through the normal list's face with the same number and the
                // same corner; PrepareMesh and DrawModel have checked that both exist.
                const Vector3& nn = n->transformed[n->faces[f].index[corners[c]]];
                v.nx = nn.x, v.ny = nn.y, v.nz = nn.z;
            } else {
                v.nx = v.ny = v.nz = 0;
            }
            v.diffuse = 0xFFFFFFFFu;
            if (m.texCoords)
                v.u = m.texCoords->uv[2 * vi], v.v = m.texCoords->uv[2 * vi + 1];
            else
                v.u = v.v = 0;
        }
    }
}

// The mesh's first material as the device takes it, and its texture.
int ApplyMaterial(const MeshData& m) {
    MaterialParams p{};
    p.diffuse = ColorValue4{1, 1, 1, 1};
    const MaterialData* mat =
        (m.materialList && m.materialList->materialCount) ? m.materialList->materials[0] : nullptr;
    // Kept when there is no material or no texture. It is also the value PrepareModel stores for a
    // texture that failed to load.
    int texture = -5;
    if (mat) {
        // Diffuse stays white, and the material's face colour goes to ambient instead.
        p.ambient = ColorValue4{mat->face[0], mat->face[1], mat->face[2], mat->face[3]};
        p.specular = ColorValue4{mat->specular[0], mat->specular[1], mat->specular[2], 1};
        p.emissive = ColorValue4{mat->emissive[0], mat->emissive[1], mat->emissive[2], 1};
        p.power = mat->power;
        if (mat->texture) texture = mat->texture->graph;
    } else {
        // No material list: a plain white material.
        p.ambient = ColorValue4{1, 1, 1, 1};
        p.specular = p.emissive = ColorValue4{0, 0, 0, 1};
        p.power = 0;
    }
    ChangeDrawMaterial(&p);
    return texture;
}

}  // namespace

}  // namespace movra::model

using namespace movra::model;

int DrawModel(int slot) {
    // Vertices already batched are sent out before the model changes the draw material.
    ModelFlushVertexBatch();
    ModelRecord* record = GetModel(slot);
    if (!record) return -1;
    // Frame world matrices are brought up to date before any mesh reads them.
    RunFramePass(record);
    Matrix4 identity;
    MatrixToIdentity(&identity);
    for (ModelNode* node = record->firstNode; node; node = node->nextInModel) {
        if (node->type != kMesh) continue;
        MeshData& m = node->data.mesh;
        // A mesh that no Frame holds directly is drawn untransformed.
        const Matrix4& world = m.frame ? m.frame->world : identity;
        if (TransformMesh(m, world) == -1) return -1;
        // BuildTriangles indexes the normal faces by the mesh's face numbers, so both lists must
        // be the same length.
        if (m.normals && m.faceCount != m.normals->faceCount) {
            WriteAppLog("Error -a89uvipb");
            return -1;
        }
        BuildTriangles(m);
        int texture = ApplyMaterial(m);
        // One call per mesh, using only its first material.
        DrawWorldPrimitive(m.drawVertices, int(m.drawCount), 4, texture, 0);
    }
    return 0;
}
