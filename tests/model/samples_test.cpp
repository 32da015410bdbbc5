// Debian's sample X files against libassimp's raw import of the same files:
// drawn vertices, bones, animation sets and their keys, set lengths and the
// bounding boxes of rigid meshes.
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cfloat>
#include <map>

#include "model/model_data.h"
#include "model_fixture.h"

namespace {

using modeltest::SampleDir;

// Key totals of one animation set, summed over all its channels or animations, with the set's
// length; ours and assimp's are compared field by field under the set's name.
struct SetCounts {
    long rotation = 0, scale = 0, position = 0;
    double length = 0;
};
// The box keeps the minimum x, y, z in 0 to 2 and the maximum in 3 to 5; starting at FLT_MAX and
// -FLT_MAX lets the first point set both ends. anyRigid tells whether any boneless mesh fed the
// box at all.
struct Counts {
    long drawn = 0, bones = 0;
    std::map<std::string, SetCounts> sets;
    float box[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool anyRigid = false;
};

void Grow(float* box, float x, float y, float z) {
    const float p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) box[k] = std::min(box[k], p[k]), box[k + 3] = std::max(box[k + 3], p[k]);
}

// Carries the world matrix down the node tree: each node's world is its parent's world times its
// own transformation, and only meshes without bones are placed in the box.
void WalkAssimp(const aiScene* s, const aiNode* n, const aiMatrix4x4& parent, Counts& c) {
    aiMatrix4x4 world = parent * n->mTransformation;
    for (unsigned i = 0; i < n->mNumMeshes; ++i) {
        const aiMesh* m = s->mMeshes[n->mMeshes[i]];
        // Skinned meshes are left out here just as OurCounts leaves out meshes whose skinCount is
        // not 0.
        if (m->mNumBones) continue;
        c.anyRigid = true;
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            aiVector3D p = world * m->mVertices[v];
            Grow(c.box, p.x, p.y, -p.z);  // assimp turns the file's left-handed z round
        }
    }
    for (unsigned i = 0; i < n->mNumChildren; ++i) WalkAssimp(s, n->mChildren[i], world, c);
}

// Imports with no post-processing flags, so faces keep the corner counts the file gives. A failed
// import is reported as a test failure and yields the empty counts.
Counts AssimpCounts(const std::string& path) {
    Counts c;
    const aiScene* s = aiImportFile(path.c_str(), 0);
    EXPECT_NE(s, nullptr) << path << ": " << aiGetErrorString();
    if (!s) return c;
    for (unsigned i = 0; i < s->mNumMeshes; ++i) {
        const aiMesh* m = s->mMeshes[i];
        // A face of n corners counts as a fan of n - 2 triangles: a quad gives 3 * 4 - 6 = 6
        // vertices, a triangle 3.
        for (unsigned f = 0; f < m->mNumFaces; ++f) c.drawn += 3 * long(m->mFaces[f].mNumIndices) - 6;
        c.bones += m->mNumBones;
    }
    for (unsigned i = 0; i < s->mNumAnimations; ++i) {
        const aiAnimation* a = s->mAnimations[i];
        // Sets are keyed by animation name, so two animations of one name would share one tally.
        SetCounts& set = c.sets[a->mName.C_Str()];
        for (unsigned k = 0; k < a->mNumChannels; ++k) {
            set.rotation += a->mChannels[k]->mNumRotationKeys;
            set.scale += a->mChannels[k]->mNumScalingKeys;
            set.position += a->mChannels[k]->mNumPositionKeys;
        }
        set.length = a->mDuration;
    }
    WalkAssimp(s, s->mRootNode, aiMatrix4x4(), c);
    aiReleaseImport(s);
    return c;
}

class Samples : public modeltest::ModelTest {
protected:
    // Ours: what one draw hands the device, and what the model holds.
    Counts OurCounts(int m) {
        Counts c;
        // DrawOnce has to come first: the rigid meshes' transformed vertices read below are the
        // ones this draw wrote.
        for (const modeltest::DrawCall& d : DrawOnce(m)) c.drawn += long(d.vertices.size());
        for (movra::model::ModelNode* n = movra::model::GetModel(m)->firstNode; n; n = n->nextInModel) {
            if (n->type == movra::model::kSkinWeights) ++c.bones;
            if (n->type == movra::model::kAnimationSet) {
                SetCounts& s = c.sets[n->name];
                s.length = n->data.set.length;
                for (uint32_t a = 0; a < n->data.set.animationCount; ++a) {
                    const movra::model::AnimationData& an = *n->data.set.animations[a];
                    for (uint32_t k = 0; k < an.keyCount; ++k) {
                        const movra::model::AnimationKeyData& key = *an.keys[k];
                        // Key types 0, 1 and 2 add to rotation, scale and position; any other key
                        // type is not counted on this side.
                        if (key.keyType <= 2)
                            (key.keyType == 0 ? s.rotation : key.keyType == 1 ? s.scale : s.position) += key.keyCount;
                    }
                }
            }
            if (n->type == movra::model::kMesh && n->data.mesh.skinCount == 0) {
                c.anyRigid = true;
                const movra::model::MeshData& mesh = n->data.mesh;
                for (uint32_t v = 0; v < mesh.vertexCount; ++v)
                    Grow(c.box, mesh.transformed[v].x, mesh.transformed[v].y, mesh.transformed[v].z);
            }
        }
        return c;
    }
    void Compare(const std::string& path) {
        SCOPED_TRACE(path);
        int m = LoadXFileModel(path.c_str());
        ASSERT_GE(m, 0);
        Counts ours = OurCounts(m), theirs = AssimpCounts(path);
        EXPECT_EQ(ours.drawn, theirs.drawn);
        EXPECT_EQ(ours.bones, theirs.bones);
        // Equal counts, together with every assimp name being found in ours below, mean both sides
        // hold the same set names.
        ASSERT_EQ(ours.sets.size(), theirs.sets.size());
        for (const auto& [name, s] : theirs.sets) {
            ASSERT_TRUE(ours.sets.count(name)) << name;
            const SetCounts& o = ours.sets[name];
            EXPECT_EQ(o.rotation, s.rotation) << name;
            EXPECT_EQ(o.scale, s.scale) << name;
            EXPECT_EQ(o.position, s.position) << name;
            EXPECT_EQ(o.length, s.length) << name;
        }
        EXPECT_EQ(ours.anyRigid, theirs.anyRigid);
        // Boxes are compared only when assimp saw a rigid mesh; the check above already requires
        // ours to agree.
        if (!theirs.anyRigid) return;
        // The tolerance grows with the value: at 100 it is 1e-4 * 101 = 0.0101.
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(ours.box[k], theirs.box[k], 1e-4 * (1 + std::fabs(theirs.box[k]))) << k;
    }
};

TEST_F(Samples, UncompressedSamplesMatchAssimp) {
    for (const char* name :
         {"test_cube_text.x", "test_cube_binary.x", "test.x", "TestFormatDetection", "kwxport_test_cubewithvcolors.x",
          "fromtruespace_bin32.x", "anim_test.x", "BCN_Epileptic.X", "Testwuson.X"})
        Compare(SampleDir() + "/" + name);
}

// The globe ships gzipped beside its picture; unpacked next to a copy of the
// picture it loads textured.
TEST_F(Samples, GlobeWithItsTexture) {
    // The globe is read from the installed Irrlicht media folder.
    const std::string media = "/usr/share/doc/libirrlicht-dev/media/";
    gzFile in = gzopen((media + "earth.x.gz").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> bytes;
    char buf[65536];
    // Reads in 64 KiB pieces until gzread gives 0 at the end or a negative value on error.
    for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    gzclose(in);
    // Relative paths land in the test's directory, which the absolute path below names as dir_.
    ASSERT_EQ(mkdir("globe", 0755), 0);
    modeltest::WriteBytes("globe/earth.x", bytes);
    modeltest::WriteBytes("globe/earth.jpg", modeltest::ReadBytes(media + "earth.jpg"));
    Compare(dir_ + "/globe/earth.x");
    // The loader logs this text when a texture fails to load, so its absence means the copied
    // earth.jpg was found beside the model.
    EXPECT_EQ(Log().find("のロードに失敗しました"), std::string::npos);
    // A second load through the relative path, drawn once to check that its single draw call
    // carries a texture.
    int m = LoadXFileModel("globe/earth.x");
    ASSERT_GE(m, 0);
    std::vector<modeltest::DrawCall> d = DrawOnce(m);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].texture, nullptr);
}

TEST_F(Samples, CompressedAndInvalidSamplesGiveMinusOne) {
    for (const std::string& path : {SampleDir() + "/test_cube_compressed.x", SampleDir() + "/OV_GetNextToken",
                                    SampleDir() + "/../invalid/empty.x"})
        EXPECT_EQ(LoadXFileModel(path.c_str()), -1) << path;
    std::string log = Log();
    // Each of the three paths adds both messages once, so exact counts of 3 show none was skipped
    // or repeated.
    EXPECT_EQ(modeltest::CountOf(log, "Ｘファイルではありません\n"), 3);
    EXPECT_EQ(modeltest::CountOf(log, " の読み込みに失敗しました\n"), 3);
}

}  // namespace
