// The post-pass over a freshly read model: links meshes, materials,
// animations and skin weights to what they use, loads the textures, makes
// the work arrays drawing fills, and works out animation lengths. Every
// index drawing will follow is checked here, before anything is allocated:
// a model that passes cannot make drawing read outside its arrays.
#include <cstring>

#include "model/model_data.h"
#include "movra.h"

namespace movra::model {

namespace {

// Logs which template's data is broken and returns -1, so callers can return its result directly.
int Corrupt(int type) {
    WriteAppLogFormat("Ｘファイルの %s データが壊れています", kTemplateNames[type]);
    return -1;
}

// A count of 0 succeeds with a null array and no allocation. The byte count is computed in 64
// bits, and AllocModelMemory refuses sizes beyond its cap.
template <class T>
bool Alloc(T** out, uint64_t count, int model, const char* noMemory) {
    *out = nullptr;
    if (count == 0) return true;
    *out = static_cast<T*>(AllocModelMemory(count * sizeof(T), model));
    if (!*out) WriteAppLog(noMemory);
    return *out != nullptr;
}

// The data of the node's children of `type` gathered into a new array, their
// number in `count`; false, `count` untouched, when the array cannot be made.
template <class T>
bool GatherChildren(ModelNode* node, int type, T*** out, uint32_t* count, int model, const char* noMemory) {
    // The children are counted first so the array is sized exactly, then a second walk over the
    // same children and references fills it.
    uint32_t found = 0;
    CollectNodeData(type, &found, nullptr, node);
    if (!Alloc(out, found, model, noMemory)) return false;
    CollectNodeData(type, nullptr, reinterpret_cast<void**>(*out), node);
    *count = found;
    return true;
}

// Only the first count corners, at most 4, are checked, which are the ones drawing reads; for
// example, a triangle with indices 0, 1, 7 fails a limit of 5.
bool FacesFit(const MeshFace* faces, uint32_t faceCount, uint32_t limit) {
    for (uint32_t f = 0; f < faceCount; ++f)
        for (uint32_t i = 0; i < faces[f].count && i < 4; ++i)
            if (faces[f].index[i] >= limit) return false;
    return true;
}

// The values each key needs, by key type: 4 for rotation, 3 for scale or position, 16 for a
// matrix, and none for any other type.
uint32_t ValuesNeeded(uint32_t keyType) {
    switch (keyType) {
        case 0: return 4;
        case 1:
        case 2: return 3;
        case 4: return 16;
        default: return 0;
    }
}

// Every face must index existing normals, and transformed gets one entry per normal for drawing to
// fill.
int PrepareNormals(NormalsData& n, int model) {
    if ((n.normalCount && !n.normals) || (n.faceCount && !n.faces)) return Corrupt(kMeshNormals);
    if (!FacesFit(n.faces, n.faceCount, n.normalCount)) return Corrupt(kMeshNormals);
    return Alloc(&n.transformed, n.normalCount, model, "Error 1adfgs   vvvv\n") ? 0 : -1;
}

int PrepareMaterialList(ModelNode* node, int model) {
    MaterialListData& d = node->data.materialList;
    if (d.faceIndexCount && !d.faceIndexes) return Corrupt(kMeshMaterialList);
    // Counted before the array is made: more materials than the list's count
    // must not be written past its end.
    uint32_t found = 0;
    CollectNodeData(kMaterial, &found, nullptr, node);
    if (found != d.materialCount) {
        WriteAppLog("Error da;dupoiwau3");
        return -1;
    }
    if (!Alloc(&d.materials, d.materialCount, model, "Error 1adfasdfasdfadfgs   vvvv\n")) return -1;
    CollectNodeData(kMaterial, nullptr, reinterpret_cast<void**>(d.materials), node);
    return 0;
}

// Faces are checked against the vertex count and the linked parts against what drawing will read.
// The skins are then gathered and checked, and only after that are the work arrays sized.
int PrepareMesh(ModelNode* node, int model) {
    MeshData& m = node->data.mesh;
    if ((m.vertexCount && !m.vertices) || (m.faceCount && !m.faces)) return Corrupt(kMesh);
    if (!FacesFit(m.faces, m.faceCount, m.vertexCount)) return Corrupt(kMesh);
    m.texCoords = static_cast<TextureCoordsData*>(FindNodeData(kMeshTextureCoords, node));
    m.normals = static_cast<NormalsData*>(FindNodeData(kMeshNormals, node));
    m.materialList = static_cast<MaterialListData*>(FindNodeData(kMeshMaterialList, node));
    // Drawing reads a coordinate for every vertex index, so a list with fewer entries than
    // vertices is refused.
    if (m.texCoords && (m.texCoords->count < m.vertexCount || (m.texCoords->count && !m.texCoords->uv)))
        return Corrupt(kMeshTextureCoords);
    if (NormalsData* n = m.normals) {
        if ((n->normalCount && !n->normals) || (n->faceCount && !n->faces)) return Corrupt(kMeshNormals);
        // Only the faces both lists have are compared here; a differing face count is refused when
        // the mesh is drawn.
        for (uint32_t f = 0; f < m.faceCount && f < n->faceCount; ++f)
            if (n->faces[f].count < m.faces[f].count) return Corrupt(kMeshNormals);
    }
    uint32_t skins = 0;
    if (!GatherChildren(node, kSkinWeights, &m.skins, &skins, model, "Error axccsb32332")) return -1;
    for (uint32_t s = 0; s < skins; ++s) {
        const SkinWeightsData& w = *m.skins[s];
        if (w.count && (!w.indices || !w.weights)) return Corrupt(kSkinWeights);
        for (uint32_t i = 0; i < w.count; ++i)
            if (w.indices[i] >= m.vertexCount) return Corrupt(kSkinWeights);
    }
    // Set only after every skin has passed its checks.
    m.skinCount = skins;
    uint64_t draw = 0;
    // Counts 3 per triangle, 6 per quad and 0 for any other face, so two triangles and one quad
    // need 12. The sum is kept in 64 bits.
    for (uint32_t f = 0; f < m.faceCount; ++f) draw += m.faces[f].count == 3 ? 3 : m.faces[f].count == 4 ? 6 : 0;
    if (!Alloc(&m.transformed, m.vertexCount, model, "Error agadasdfhbmbnbnbn")) return -1;
    if (!Alloc(&m.drawVertices, draw, model, "Error 11298u09uvs;,.v.m")) return -1;
    m.drawCount = uint32_t(draw);
    return 0;
}

int CheckAnimationKey(const AnimationKeyData& k) {
    if (k.keyCount && !k.keys) return Corrupt(kAnimationKey);
    uint32_t needed = ValuesNeeded(k.keyType);
    for (uint32_t i = 0; i < k.keyCount; ++i)
        if (k.keys[i].count < needed || (k.keys[i].count && !k.keys[i].values)) return Corrupt(kAnimationKey);
    return 0;
}

int PrepareAnimation(ModelNode* node, int model) {
    AnimationData& a = node->data.animation;
    if (!GatherChildren(node, kAnimationKey, &a.keys, &a.keyCount, model, "Error davmb,d;n.54")) return -1;
    // The length is the largest last-entry time over the key lists; lists ending at 40 and 120
    // give 120.
    a.length = 0;
    for (uint32_t i = 0; i < a.keyCount; ++i) {
        const AnimationKeyData& k = *a.keys[i];
        if (k.keyCount && k.keys && k.keys[k.keyCount - 1].time > a.length) a.length = k.keys[k.keyCount - 1].time;
    }
    // The frame it drives is a Frame child or reference, or null when there is none.
    a.frame = static_cast<FrameData*>(FindNodeData(kFrame, node));
    return 0;
}

int PrepareSet(ModelNode* node, int model) {
    AnimationSetData& s = node->data.set;
    if (!GatherChildren(node, kAnimation, &s.animations, &s.animationCount, model, "Error davmb,d;n.4\n")) return -1;
    s.length = 0;
    // A set lasts as long as its longest animation.
    for (uint32_t i = 0; i < s.animationCount; ++i)
        if (int32_t(s.animations[i]->length) > s.length) s.length = int32_t(s.animations[i]->length);
    return 0;
}

}  // namespace

int PrepareModel(int model) {
    ModelRecord* record = GetModel(model);
    if (!record) return -1;
    // One walk in node order, in which each node's own links are set.
    for (ModelNode* node = record->firstNode; node; node = node->nextInModel) {
        NodeData& d = node->data;
        int result = 0;
        switch (node->type) {
            case kMaterial:
                d.material.texture = static_cast<TextureFilenameData*>(FindNodeData(kTextureFilename, node));
                break;
            case kTextureFilename:
                // A failed load is logged and stored as -5, the same value drawing uses when there
                // is no texture.
                d.texture.graph = d.texture.fileName ? LoadFileIntoGraph(d.texture.fileName) : -1;
                if (d.texture.graph == -1) {
                    WriteAppLogFormat("テクスチャー %s のロードに失敗しました",
                                      d.texture.fileName ? d.texture.fileName : "");
                    d.texture.graph = -5;
                }
                break;
            case kMeshNormals: result = PrepareNormals(d.normals, model); break;
            case kMeshMaterialList: result = PrepareMaterialList(node, model); break;
            case kMesh: result = PrepareMesh(node, model); break;
            case kFrame:
                d.frame.transform = static_cast<FrameTransformData*>(FindNodeData(kFrameTransformMatrix, node));
                // Only meshes directly under this frame get it. Other meshes keep a null frame and
                // are drawn untransformed.
                for (ModelNode* c = node->firstChild; c; c = c->nextSibling)
                    if (c->type == kMesh) c->data.mesh.frame = &d.frame;
                break;
            case kAnimationKey: result = CheckAnimationKey(d.key); break;
            case kFloatKeys:
                if (d.floatKeys.count && !d.floatKeys.values) result = Corrupt(kFloatKeys);
                break;
            case kTimedFloatKeys:
                if (d.timedKeys.count && !d.timedKeys.values) result = Corrupt(kTimedFloatKeys);
                break;
            case kAnimation: result = PrepareAnimation(node, model); break;
            case kSkinWeights:
                if (d.skin.count && (!d.skin.indices || !d.skin.weights)) {
                    result = Corrupt(kSkinWeights);
                    break;
                }
                // Takes the first frame with exactly that name. When none matches it stays null,
                // and drawing then skips this skin.
                d.skin.frame = d.skin.frameName
                                   ? static_cast<FrameData*>(FindNamedNodeData(kFrame, d.skin.frameName, model))
                                   : nullptr;
                break;
            default: break;
        }
        if (result == -1) return -1;
    }
    // Sets are done in a second walk because their lengths come from the animations' lengths,
    // which the first walk computes whatever the node order.
    for (ModelNode* node = record->firstNode; node; node = node->nextInModel)
        if (node->type == kAnimationSet && PrepareSet(node, model) == -1) return -1;
    return 0;
}

}  // namespace movra::model
