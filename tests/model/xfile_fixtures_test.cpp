// Models written by make_xfiles.py, in text and in binary with 32- and
// 64-bit floats: what drawing hands the device against the script's own
// working of the same arithmetic, the animation, refused and damaged copies,
// truncated copies and the model table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "graphics/graph_table.h"
#include "model/model_data.h"
#include "model_fixture.h"

namespace {

using modeltest::DrawCall;
using modeltest::Fixture;
using Row = std::array<double, 8>;

// draws maps a key to one row per vertex, each row x, y, z, nx, ny, nz, u, v as ExpectDrawn reads
// it; damaged maps a damaged copy's name to the template its log message names, or "-".
struct Expected {
    std::map<std::string, std::vector<Row>> draws;
    std::map<std::string, std::string> damaged;
};

// expected.txt is parsed once, on first use, into a function-local static. Each record opens with
// kind, key and a third word: for a damaged record that word is the template, for any other kind
// it is the vertex count, followed by eight numbers per vertex.
const Expected& Expect() {
    static const Expected e = [] {
        Expected r;
        std::ifstream in(Fixture("expected.txt"));
        std::string kind, key, arg;
        while (in >> kind >> key >> arg) {
            if (kind == "damaged") {
                r.damaged[key] = arg;
                continue;
            }
            std::vector<Row>& rows = r.draws[key];
            // Sizing the rows first makes the loop below read exactly count times eight numbers
            // before the next record starts.
            rows.resize(std::stoul(arg));
            for (Row& row : rows)
                for (double& v : row) in >> v;
        }
        return r;
    }();
    return e;
}

// Checks one draw call against the worked rows of key, vertex by vertex; the counts must agree
// before any value is read.
void ExpectDrawn(const DrawCall& call, const std::string& key) {
    const std::vector<Row>& rows = Expect().draws.at(key);
    ASSERT_EQ(call.vertices.size(), rows.size()) << key;
    for (size_t i = 0; i < rows.size(); ++i) {
        const WorldVertex& v = call.vertices[i];
        const float got[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
        // The tolerance is relative: a value of 2 may be off by 1e-4 * 3 = 0.0003.
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(got[k], rows[i][k], 1e-4 * (1 + std::fabs(rows[i][k])))
                << key << " vertex " << i << " value " << k;
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }
    EXPECT_EQ(call.type, 4);
    EXPECT_EQ(call.trans, 0);
}

void ExpectColour(const ColorValue4& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// Text comes first: EncodingsReadTheSameNumbers compares the other two against index 0.
const char* const kEncodings[] = {"text", "bin32", "bin64"};

class XFileFixtures : public modeltest::ModelTest {
protected:
    // For example "rigid" and "bin32" give rigid_bin32.x in the fixture directory.
    std::string Path(const std::string& model, const std::string& encoding) {
        return Fixture(model + "_" + encoding + ".x");
    }
};

TEST_F(XFileFixtures, EveryEncodingDrawsTheWorkedOutTriangles) {
    for (const char* enc : kEncodings) {
        SCOPED_TRACE(enc);
        int rigid = LoadXFileModel(Path("rigid", enc).c_str());
        int skinned = LoadXFileModel(Path("skinned", enc).c_str());
        int plain = LoadXFileModel(Path("plain", enc).c_str());
        ASSERT_GE(rigid, 0);
        ASSERT_GE(skinned, 0);
        ASSERT_GE(plain, 0);

        std::vector<DrawCall> d = DrawOnce(rigid);
        ASSERT_EQ(d.size(), 1u);
        ExpectDrawn(d[0], "rigid");
        // The list's first material is the child "Blue" (children before
        // references), with the texture from the model's folder.
        const MaterialParams& m = d[0].material;
        ExpectColour(m.diffuse, 1, 1, 1, 1);
        ExpectColour(m.ambient, 0, 0, 1, 1);
        ExpectColour(m.specular, 0.25f, 0.5f, 0.75f, 1);
        ExpectColour(m.emissive, 0.1f, 0.2f, 0.3f, 1);
        EXPECT_FLOAT_EQ(m.power, 8);
        ASSERT_NE(d[0].texture, nullptr);
        int w = 0, h = 0;
        // QueryGraphSize gives 0 on success; only the width is checked.
        EXPECT_EQ(QueryGraphSize(GetGraphHandleFromRecord(d[0].texture), &w, &h), 0);
        EXPECT_EQ(w, 2);

        d = DrawOnce(skinned);
        ASSERT_EQ(d.size(), 1u);
        ExpectDrawn(d[0], "skinned");
        // No material list: plain white, no texture.
        ExpectColour(d[0].material.ambient, 1, 1, 1, 1);
        ExpectColour(d[0].material.specular, 0, 0, 0, 1);
        ExpectColour(d[0].material.emissive, 0, 0, 0, 1);
        EXPECT_EQ(d[0].material.power, 0);
        EXPECT_EQ(d[0].texture, nullptr);

        d = DrawOnce(plain);
        ASSERT_EQ(d.size(), 1u);
        ExpectDrawn(d[0], "plain");
        // Emptying the model and graph tables before the next encoding lets each pass load into
        // fresh slots with fresh textures.
        ShutDownModelSystem();
        DeleteAllGraphHandles(0);
    }
}

// The three encodings must agree bit for bit, not within a tolerance, after the same 33 ticks of
// Walk.
TEST_F(XFileFixtures, EncodingsReadTheSameNumbers) {
    std::vector<std::vector<DrawCall>> drawn;
    for (const char* enc : kEncodings) {
        int m = LoadXFileModel(Path("skinned", enc).c_str());
        ASSERT_EQ(SetModelAnimation(m, "Walk", 0), 0);
        AdvanceModelAnimation(m, 33);
        drawn.push_back(DrawOnce(m));
    }
    // Index 0 is text, so each binary encoding is compared against it.
    for (size_t e = 1; e < drawn.size(); ++e) {
        ASSERT_EQ(drawn[e].size(), 1u);
        ASSERT_EQ(drawn[e][0].vertices.size(), drawn[0][0].vertices.size());
        EXPECT_EQ(std::memcmp(drawn[e][0].vertices.data(), drawn[0][0].vertices.data(),
                              drawn[0][0].vertices.size() * sizeof(WorldVertex)),
                  0)
            << kEncodings[e];
    }
}

TEST_F(XFileFixtures, AnimationPlaysStopsAndLoops) {
    for (const char* enc : kEncodings) {
        SCOPED_TRACE(enc);
        int m = LoadXFileModel(Path("skinned", enc).c_str());
        ASSERT_GE(m, 0);
        ASSERT_EQ(SetModelAnimation(m, "Walk", 0), 0);
        // Times add up: 25 and then 45 more give the 70 in the second key's name.
        AdvanceModelAnimation(m, 25);
        ExpectDrawn(DrawOnce(m)[0], "skinned_walk_25");
        AdvanceModelAnimation(m, 45);
        ExpectDrawn(DrawOnce(m)[0], "skinned_walk_70");
        // Stopping returns the model to the pose it has with no animation.
        StopModelAnimation(m);
        ExpectDrawn(DrawOnce(m)[0], "skinned");

        // One matrix key holds Bone2 at (5, 5, 5) under Bone1's (2, 0, 0):
        // vertex 1 is half (4, 0, 0) and half (2 - 1 + 7, 5, 5).
        ASSERT_EQ(SetModelAnimation(m, "Hold", 0), 0);
        // With the set's one key, any time shows that key's pose; 1000 ticks is simply far along.
        AdvanceModelAnimation(m, 1000);
        const WorldVertex v = DrawOnce(m)[0].vertices[1];
        EXPECT_NEAR(v.x, 6, 1e-5);
        EXPECT_NEAR(v.y, 2.5, 1e-5);
        EXPECT_NEAR(v.z, 2.5, 1e-5);

        // Mode 3 wraps only strictly past the set's length (160).
        movra::model::ModelRecord* r = movra::model::GetModel(m);
        ASSERT_EQ(SetModelAnimation(m, "Walk", 3), 0);
        EXPECT_EQ(r->currentSet->length, 160);
        // 150 then 10 lands exactly on the length, which is not yet a wrap.
        AdvanceModelAnimation(m, 150);
        AdvanceModelAnimation(m, 10);
        EXPECT_EQ(r->time, 160);
        // Half a tick past the length wraps time to 0, not to the 0.5 left over.
        AdvanceModelAnimation(m, 0.5f);
        EXPECT_EQ(r->time, 0);
        // Setting the set again starts time from 0; in mode 0 it runs on past the length: 150 + 20
        // = 170.
        ASSERT_EQ(SetModelAnimation(m, "Walk", 0), 0);
        AdvanceModelAnimation(m, 150);
        AdvanceModelAnimation(m, 20);
        EXPECT_EQ(r->time, 170);

        // Set names match case-sensitively, so "walk" is refused with -1 and logged.
        EXPECT_EQ(SetModelAnimation(m, "walk", 0), -1);
        EXPECT_NE(Log().find("指定のアニメーションデータ walk がありませんでした\n"), std::string::npos);
        ShutDownModelSystem();
    }
}

TEST_F(XFileFixtures, CompressedBodiesAreRefused) {
    for (const char* name : {"plain_tzip.x", "plain_bzip.x"}) {
        // The log is read whole, so in the second pass the finds may also match text from the
        // first.
        EXPECT_EQ(LoadXFileModel(Fixture(name).c_str()), -1) << name;
        std::string log = Log();
        EXPECT_NE(log.find("Ｘファイルではありません\n"), std::string::npos);
        EXPECT_NE(log.find("Ｘファイル " + Fixture(name) + " の読み込みに失敗しました\n"), std::string::npos);
    }
    // Refused loads take no slot: the next good load gets slot 0.
    EXPECT_EQ(LoadXFileModel(Fixture("plain_text.x").c_str()), 0);
}

TEST_F(XFileFixtures, DamagedCopiesAreRefused) {
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(Expect().damaged.empty());
    for (const auto& [name, templateName] : Expect().damaged)
        for (const char* enc : {"text", "bin32"}) {
            std::string path = Fixture("damaged_" + name + "_" + enc + ".x");
            EXPECT_EQ(LoadXFileModel(path.c_str()), -1) << path;
            // "-" marks copies whose refusal has no template message to look for.
            if (templateName != "-") {
                EXPECT_NE(Log().find("Ｘファイルの " + templateName + " データが壊れています"), std::string::npos)
                    << path;
            }
        }
    std::string log = Log();
    // The huge counts never reach an allocation: the reader's own text.
    EXPECT_NE(log.find("Error wwww0l;asf"), std::string::npos);
    EXPECT_NE(log.find("Error 0kkkl;sf"), std::string::npos);
    EXPECT_EQ(log.find("メモリアドレス保存データ"), std::string::npos);
    EXPECT_EQ(LoadXFileModel(Fixture("plain_text.x").c_str()), 0);
}

TEST_F(XFileFixtures, TruncatedCopiesLoadSafelyOrFail) {
    // Copies go into a folder of their own, beside a copy of blue.bmp so a textured prefix finds
    // its picture as the full fixture does.
    std::string dir = dir_ + "/cut";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::vector<uint8_t> bmp = modeltest::ReadBytes(Fixture("blue.bmp"));
    modeltest::WriteBytes(dir + "/blue.bmp", bmp);
    for (const char* model : {"rigid", "skinned"})
        for (const char* enc : kEncodings) {
            std::vector<uint8_t> whole = modeltest::ReadBytes(Path(model, enc));
            int loaded = 0;
            // Every third prefix from the empty file up, stopping short of the whole file.
            for (size_t n = 0; n < whole.size(); n += 3) {
                std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
                modeltest::WriteBytes(dir + "/m.x", cut);
                int m = LoadXFileModel((dir + "/m.x").c_str());
                // A refused prefix is allowed; one that loads must then animate, draw and delete
                // without failing.
                if (m == -1) continue;
                ++loaded;
                // The result is not checked: a prefix, or the rigid model, may hold no Walk set.
                SetModelAnimation(m, "Walk", 3);
                AdvanceModelAnimation(m, 50);
                DrawModel(m);
                EXPECT_EQ(DeleteModel(m), 0);
                // Textures loaded with this prefix are dropped before the next one.
                DeleteAllGraphHandles(0);
            }
            EXPECT_GT(loaded, 0) << model << " " << enc;
        }
}

TEST_F(XFileFixtures, ThousandSlotsLowestFirst) {
    std::string path = Fixture("plain_text.x");
    // Slots fill in order from 0 to 999 with the same file.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(LoadXFileModel(path.c_str()), i);
    EXPECT_EQ(LoadXFileModel(path.c_str()), -1);
    EXPECT_NE(Log().find("モデルデータの数がいっぱいです\n"), std::string::npos);
    EXPECT_EQ(DeleteModel(7), 0);
    EXPECT_EQ(DeleteModel(3), 0);
    EXPECT_EQ(DeleteModel(3), -1);
    // Freed slots are reused lowest first: 3 before 7, though 7 was freed first.
    EXPECT_EQ(LoadXFileModel(path.c_str()), 3);
    EXPECT_EQ(LoadXFileModel(path.c_str()), 7);
    // -1, exactly 1000 and far past it are all out of range for every call.
    for (int slot : {-1, 1000, 5000})
        EXPECT_TRUE(DeleteModel(slot) == -1 && DrawModel(slot) == -1 && SetModelAnimation(slot, "a", 0) == -1 &&
                    StopModelAnimation(slot) == -1 && AdvanceModelAnimation(slot, 1) == -1);
    // Shutting down frees every slot: deletes then fail and the next load gets slot 0 again.
    EXPECT_EQ(ShutDownModelSystem(), 0);
    for (int slot : {0, 500, 999}) EXPECT_EQ(DeleteModel(slot), -1);
    EXPECT_EQ(LoadXFileModel(path.c_str()), 0);
}

}  // namespace
