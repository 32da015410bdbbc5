// The records of a loaded model: the table slot's record, the node tree an X
// file becomes, each node type's data, and the chain of blocks that owns
// every array and text of the model.
#pragma once
#include <cstdint>

#include "movra.h"

namespace movra::model {

// Slots run from 0 to 999; GetModel returns null for any number outside that range.
constexpr int kModelSlots = 1000;
// A node holds at most this many references, and FindNodeData and CollectNodeData search them up
// to referenceCount, after the node's children.
constexpr int kMaxReferences = 10;

// The values run consecutively from 2. kTemplateNames is indexed by them, and LookUpTemplate
// answers 0, which no type uses, for an unknown name.
enum NodeType : int32_t {
    kCoords2d = 2,
    kMatrix4x4,
    kColorRGBA,
    kColorRGB,
    kMaterial,
    kTextureFilename,
    kMeshFace,
    kMeshTextureCoords,
    kMeshNormals,
    kMeshMaterialList,
    kMesh,
    kFrameTransformMatrix,
    kFrame,
    kFloatKeys,
    kTimedFloatKeys,
    kAnimationKey,
    kAnimationOptions,
    kAnimation,
    kAnimationSet,
    kXSkinMeshHeader,
    kSkinWeights,
};
constexpr int kFirstType = kCoords2d, kLastType = kSkinWeights;
extern const char* const kTemplateNames[kLastType + 1];

// count is the number of corners. Only faces of 3 or 4 corners are drawn, and only the first count
// indices, at most 4, are checked against the vertex count.
struct MeshFace {
    uint32_t count;
    uint32_t index[4];
};
struct TextureFilenameData {
    char* fileName;
    int32_t graph;
};
struct MaterialData {
    float face[4];
    float power;
    float specular[3];
    float emissive[3];
    TextureFilenameData* texture;
};
// uv is read as two floats per vertex, at 2*i and 2*i+1, and PrepareMesh refuses a count below the
// mesh's vertex count.
struct TextureCoordsData {
    uint32_t count;
    float* uv;
};
struct NormalsData {
    uint32_t normalCount;
    Vector3* normals;
    uint32_t faceCount;
    MeshFace* faces;
    // transformed holds normalCount entries, and drawing refills them on every draw.
    Vector3* transformed;
};
struct MaterialListData {
    uint32_t materialCount;
    uint32_t faceIndexCount;
    uint32_t* faceIndexes;
    MaterialData** materials;
};
struct FrameTransformData {
    Matrix4 matrix;
};
struct AnimationData;
struct FrameData {
    AnimationData* animation;
    FrameTransformData* transform;
    Matrix4 world;
    uint32_t visitedPass;  // the frame pass that last walked down from it
    uint32_t worldPass;    // the frame pass that last set world
};
struct SkinWeightsData {
    char* frameName;
    uint32_t count;
    uint32_t* indices;
    float* weights;
    Matrix4 offset;
    FrameData* frame;
};
// transformed has vertexCount entries and drawVertices has drawCount: 3 per triangle face and 6
// per quad. PrepareModel fills texCoords, normals, materialList and skins from the node's children
// or references, and a parent Frame sets frame.
struct MeshData {
    uint32_t vertexCount;
    Vector3* vertices;
    uint32_t faceCount;
    MeshFace* faces;
    TextureCoordsData* texCoords;
    NormalsData* normals;
    MaterialListData* materialList;
    uint32_t skinCount;
    SkinWeightsData** skins;
    FrameData* frame;
    Vector3* transformed;
    uint32_t drawCount;
    WorldVertex* drawVertices;
};
struct FloatKeysData {
    uint32_t count;
    float* values;
};
// The time of a list's last key is taken as that list's end when the animation length is worked
// out.
struct TimedKey {
    uint32_t time;
    uint32_t count;
    float* values;
};
struct AnimationKeyData {
    uint32_t keyType;  // 0 rotation, 1 scale, 2 position, 4 matrix
    uint32_t keyCount;
    TimedKey* keys;
};
struct AnimationOptionsData {
    int32_t openClosed, positionQuality;
};
// length is the largest last-key time over all its key lists, and frame is the Frame it drives, or
// null.
struct AnimationData {
    uint32_t keyCount;
    AnimationKeyData** keys;
    FrameData* frame;
    uint32_t length;
};
struct AnimationSetData {
    int32_t length;
    uint32_t animationCount;
    AnimationData** animations;
};
struct SkinHeaderData {
    uint16_t maxPerVertex, maxPerFace, bones;
};

union NodeData {
    MaterialData material;
    TextureFilenameData texture;
    MeshFace face;
    TextureCoordsData texCoords;
    NormalsData normals;
    MaterialListData materialList;
    MeshData mesh;
    FrameTransformData transform;
    FrameData frame;
    FloatKeysData floatKeys;
    TimedKey timedKeys;
    AnimationKeyData key;
    AnimationOptionsData options;
    AnimationData animation;
    AnimationSetData set;
    SkinHeaderData skinHeader;
    SkinWeightsData skin;
};

// name points into the same allocation, right after the node, so one free releases both. data is
// read through the member that matches type.
struct ModelNode {
    int32_t type;
    char* name;
    ModelNode* parent;
    ModelNode* firstChild;
    ModelNode* lastChild;
    ModelNode* nextSibling;
    int32_t referenceCount;
    ModelNode* references[kMaxReferences];
    // nextInModel links every node of the model in creation order, with a parent always before its
    // children; PrepareModel and DrawModel walk it.
    ModelNode* nextInModel;
    NodeData data;
};

// Each block heads one AllocModelMemory allocation. The caller gets the bytes right after it, and
// FreeModelMemory releases the whole chain at once.
struct ChainBlock {
    ChainBlock* next;
};

struct ModelRecord {
    int32_t playing;
    AnimationSetData* currentSet;
    float time;
    int32_t playMode;
    // firstNode is the root Frame that CreateModel adds.
    ModelNode* firstNode;
    ModelNode* lastNode;
    ChainBlock* firstBlock;
    ChainBlock* lastBlock;
};

ModelRecord* GetModel(int slot);  // null for an empty slot or one out of range
int CreateModel();
ModelNode* AddModelNode(int type, const char* name, ModelNode* parent, int model);
// Returns null for an empty slot, a failed malloc or a request above 2^40 bytes; the memory lives
// until FreeModelMemory or DeleteModel.
void* AllocModelMemory(uint64_t bytes, int model);
void FreeModelMemory(int model);
void* FindNodeData(int type, ModelNode* node);
// With a null array only the count is written. With a null count only the array is filled, and it
// must already hold that many entries.
void CollectNodeData(int type, uint32_t* count, void** array, ModelNode* node);
void* FindNamedNodeData(int type, const char* name, int model);
int LookUpTemplate(const char* name);  // type, or 0

int ParseXFile(const char* bytes, uint32_t size, int model);
// Must run after ParseXFile and succeed before the model is drawn; it returns -1 at the first
// corrupt or unallocatable node.
int PrepareModel(int model);
void RunFramePass(ModelRecord* record);

}  // namespace movra::model
