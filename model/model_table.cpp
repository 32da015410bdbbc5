// The table of loaded models, their node lists and allocation chains, and
// the public load and delete. A model's folder is the data directory while
// it loads (textures are named relative to it), and the old directory comes
// back whatever happens.
#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "model/model_data.h"
#include "movra.h"
#include "platform/text/text_convert.h"

namespace movra::model {

// Indexed by NodeType. Entries 0 and 1 are null, but LookUpTemplate starts at kFirstType, so they
// never reach strcasecmp.
const char* const kTemplateNames[kLastType + 1] = {
    nullptr,
    nullptr,
    "Coords2d",
    "Matrix4x4",
    "ColorRGBA",
    "ColorRGB",
    "Material",
    "TextureFilename",
    "MeshFace",
    "MeshTextureCoords",
    "MeshNormals",
    "MeshMaterialList",
    "Mesh",
    "FrameTransformMatrix",
    "Frame",
    "FloatKeys",
    "TimedFloatKeys",
    "AnimationKey",
    "AnimationOptions",
    "Animation",
    "AnimationSet",
    "XSkinMeshHeader",
    "SkinWeights",
};

namespace {

// A null entry marks a free slot; g_liveModels counts the others.
ModelRecord* g_models[kModelSlots];
int g_liveModels = 0;

// Puts an item at the end of a list kept by its first and last items and
// linked through the member next.
template <typename T>
void AppendToList(T*& first, T*& last, T* item, T* T::*next) {
    if (last)
        last->*next = item;
    else
        first = item;
    last = item;
}

}  // namespace

ModelRecord* GetModel(int slot) { return (slot < 0 || slot >= kModelSlots) ? nullptr : g_models[slot]; }

// Case-insensitive, with the first match in type order; 0 when nothing matches.
int LookUpTemplate(const char* name) {
    for (int t = kFirstType; t <= kLastType; ++t)
        if (strcasecmp(name, kTemplateNames[t]) == 0) return t;
    return 0;
}

int CreateModel() {
    // This count check guarantees a null entry exists, so the search below stops inside the table
    // at the lowest free slot.
    if (g_liveModels >= kModelSlots) {
        WriteAppLog("モデルデータの数がいっぱいです\n");
        return -1;
    }
    int slot = 0;
    while (g_models[slot]) ++slot;
    auto* record = static_cast<ModelRecord*>(std::calloc(1, sizeof(ModelRecord)));
    if (!record) {
        WriteAppLog("モデルデータを保存するメモリ領域を確保できませんでした");
        return -1;
    }
    // Stored before the root is added, because AddModelNode finds the record through GetModel.
    g_models[slot] = record;
    if (!AddModelNode(kFrame, nullptr, nullptr, slot)) {
        // Every later step needs the root frame: no root, no model.
        std::free(record);
        g_models[slot] = nullptr;
        return -1;
    }
    ++g_liveModels;
    return slot;
}

// The name is copied, and a null name becomes an empty one. Returns null for an empty slot or a
// failed allocation, and then nothing is linked.
ModelNode* AddModelNode(int type, const char* name, ModelNode* parent, int model) {
    ModelRecord* record = GetModel(model);
    if (!record) return nullptr;
    if (!name) name = "";
    size_t length = std::strlen(name);
    // One zeroed block holds the node and its name with the terminator, so all links and counts
    // start as null or 0.
    auto* node = static_cast<ModelNode*>(std::calloc(1, sizeof(ModelNode) + length + 1));
    if (!node) {
        WriteAppLog("モデルオブジェクトのメモリ領域の確保に失敗しました");
        return nullptr;
    }
    node->type = type;
    node->name = reinterpret_cast<char*>(node + 1);
    std::memcpy(node->name, name, length + 1);
    // A frame no pass reaches still places its meshes where they were modelled.
    if (type == kFrame) MatrixToIdentity(&node->data.frame.world);
    if (parent) {
        node->parent = parent;
        AppendToList(parent->firstChild, parent->lastChild, node, &ModelNode::nextSibling);
    }
    // Every node joins the end of the model's list, whether or not it has a parent.
    AppendToList(record->firstNode, record->lastNode, node, &ModelNode::nextInModel);
    return node;
}

void* AllocModelMemory(uint64_t bytes, int model) {
    ModelRecord* record = GetModel(model);
    if (!record) return nullptr;
    // Requests above 2^40 bytes are refused without calling malloc.
    void* raw = bytes > (uint64_t(1) << 40) ? nullptr : std::malloc(sizeof(ChainBlock) + size_t(bytes));
    if (!raw) {
        WriteAppLog("メモリアドレス保存データ＋実際のデータを保存するメモリ領域の確保に失敗しました\n");
        return nullptr;
    }
    auto* block = static_cast<ChainBlock*>(raw);
    block->next = nullptr;
    AppendToList(record->firstBlock, record->lastBlock, block, &ChainBlock::next);
    // The caller's bytes start right after the header.
    return block + 1;
}

// Blocks are only ever freed all together. The record's chain is left empty, so the model can
// allocate again.
void FreeModelMemory(int model) {
    ModelRecord* record = GetModel(model);
    if (!record) return;
    for (ChainBlock* b = record->firstBlock; b;) {
        ChainBlock* next = b->next;
        std::free(b);
        b = next;
    }
    record->firstBlock = record->lastBlock = nullptr;
}

// Children are searched before references, and the first match wins.
void* FindNodeData(int type, ModelNode* node) {
    for (ModelNode* c = node->firstChild; c; c = c->nextSibling)
        if (c->type == type) return &c->data;
    for (int i = 0; i < node->referenceCount; ++i)
        if (node->references[i]->type == type) return &node->references[i]->data;
    return nullptr;
}

// Fills in the same order that FindNodeData searches: children first, then references.
void CollectNodeData(int type, uint32_t* count, void** array, ModelNode* node) {
    uint32_t n = 0;
    for (ModelNode* c = node->firstChild; c; c = c->nextSibling)
        if (c->type == type) {
            if (array) array[n] = &c->data;
            ++n;
        }
    for (int i = 0; i < node->referenceCount; ++i)
        if (node->references[i]->type == type) {
            if (array) array[n] = &node->references[i]->data;
            ++n;
        }
    if (count) *count = n;
}

// Searches the whole model in node order with a case-sensitive compare, unlike LookUpTemplate.
void* FindNamedNodeData(int type, const char* name, int model) {
    ModelRecord* record = GetModel(model);
    if (!record) return nullptr;
    for (ModelNode* n = record->firstNode; n; n = n->nextInModel)
        if (n->type == type && std::strcmp(n->name, name) == 0) return &n->data;
    return nullptr;
}

}  // namespace movra::model

using namespace movra::model;

// Array blocks go first, then every node, then the record; afterwards, any pointer into the
// model's data is dangling.
int DeleteModel(int slot) {
    ModelRecord* record = GetModel(slot);
    if (!record) return -1;
    FreeModelMemory(slot);
    for (ModelNode* n = record->firstNode; n;) {
        ModelNode* next = n->nextInModel;
        std::free(n);
        n = next;
    }
    std::free(record);
    g_models[slot] = nullptr;
    --g_liveModels;
    return 0;
}

int ShutDownModelSystem(void) {
    for (int slot = 0; slot < kModelSlots; ++slot)
        if (g_models[slot]) DeleteModel(slot);
    return 0;
}

namespace {

// Where the folder part of a path ends (after its last separator), or 0.
// Trail bytes of double-byte characters may equal '\\' and are not separators.
size_t FolderLength(const char* path) {
    // For example, "data\\ship.x" gives 5 and "ship.x" gives 0.
    size_t end = 0;
    for (size_t i = 0; path[i]; ++i) {
        // A character of width 2 is stepped over whole, so its second byte is never tested as a
        // separator.
        if (platform::ShiftJisCharWidth(path + i) == 2) {
            ++i;
            continue;
        }
        if (path[i] == '\\' || path[i] == ':' || path[i] == '/') end = i + 1;
    }
    return end;
}

// Whatever path LoadXFileModel leaves by, the destructor closes the file, frees the buffer and
// restores the data directory if it was changed.
struct LoadScope {
    char savedDirectory[260] = {};
    bool directoryChanged = false;
    void* file = nullptr;
    char* buffer = nullptr;
    ~LoadScope() {
        if (file) CloseDataFile(file);
        std::free(buffer);
        if (directoryChanged) SetDataDirectory(savedDirectory);
    }
};

}  // namespace

int LoadXFileModel(const char* path) {
    LoadScope scope;
    const char* fileName = path;
    size_t folder = FolderLength(path);
    if (folder > 0) {
        // The folder plus its terminator must fit the 260-byte buffer below.
        if (folder >= 260) {
            WriteAppLogFormat("モデルファイル %s が開けませんでした", path);
            return -1;
        }
        int got = GetDataDirectory(scope.savedDirectory);
        // The saved directory must also fit its buffer, or it could not be restored.
        if (got <= 0 || got >= 260) {
            WriteAppLogFormat("モデルファイル %s が開けませんでした", path);
            return -1;
        }
        char dir[260];
        std::memcpy(dir, path, folder);
        dir[folder] = '\0';
        SetDataDirectory(dir);
        scope.directoryChanged = true;
        // The rest of the path is opened relative to the new data directory, which later texture
        // loads also use.
        fileName = path + folder;
    }
    scope.file = OpenDataFile(fileName);
    if (!scope.file) {
        WriteAppLogFormat("モデルファイル %s が開けませんでした", path);
        return -1;
    }
    SeekDataFile(scope.file, 0, 2);
    long size = TellDataFile(scope.file);
    SeekDataFile(scope.file, 0, 0);
    // Keeps size + 1 and the uint32_t cast below in range.
    if (size < 0 || size >= 0x7FFFFFFF) {
        WriteAppLogFormat("モデルファイル %s が開けませんでした", path);
        return -1;
    }
    // One extra byte holds the terminator written after the data.
    scope.buffer = static_cast<char*>(std::malloc(size_t(size) + 1));
    if (!scope.buffer) {
        WriteAppLog("モデルファイルのデータを格納するメモリ領域の確保に失敗しました\n");
        return -1;
    }
    // An empty file is not read, and the buffer then holds only the terminator.
    if (size > 0 && ReadDataFile(scope.buffer, size_t(size), 1, scope.file) != 1) {
        WriteAppLogFormat("モデルファイル %s が開けませんでした", path);
        return -1;
    }
    scope.buffer[size] = '\0';
    CloseDataFile(scope.file);
    // Cleared so the scope does not close the file a second time.
    scope.file = nullptr;
    int slot = CreateModel();
    if (slot == -1) {
        WriteAppLog("モデルデータの作成に失敗しました\n");
        return -1;
    }
    // A model the post-pass could not finish is not safe to draw: it fails
    // the load as an unreadable file does.
    if (ParseXFile(scope.buffer, uint32_t(size), slot) == -1 || PrepareModel(slot) == -1) {
        // DeleteModel frees whatever the parse and the post-pass had built.
        DeleteModel(slot);
        WriteAppLogFormat("Ｘファイル %s の読み込みに失敗しました", path);
        return -1;
    }
    return slot;
}
