// The X-file cursor, numbers, reader and loader on small hand-written
// bodies: the cases the format description works through, and the inputs it
// leaves open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "model/model_data.h"
#include "model/xfile_numbers.h"
#include "model/xfile_tokenizer.h"
#include "model_fixture.h"

namespace {

using namespace movra::model;

XTokenizer Text(const char* body) {
    XTokenizer t{};
    InitXTokenizer(&t, body, 0, kDefaultDelimiters, int64_t(std::strlen(body)), false, false);
    return t;
}

TEST(XCursor, TextTokensCommentsAndPeeks) {
    char out[64];
    XTokenizer t = Text("  \r\n// a comment\n\tword;");
    ASSERT_EQ(ReadXToken(&t, out, sizeof out), 0);
    EXPECT_STREQ(out, "word");

    for (auto op :
         {+[](XTokenizer* c) {
              char o[8];
              return ReadXToken(c, o, sizeof o);
          },
          +[](XTokenizer* c) { return SkipXTextBlock(c); }, +[](XTokenizer* c) { return SkipToXDelimiter(c, ";"); }}) {
        XTokenizer c = Text("  // runs to the end");
        EXPECT_EQ(op(&c), -1);
    }

    t = Text("Frame{ x }");
    ASSERT_EQ(ReadXTokenWith(&t, out, sizeof out, "{"), 0);
    EXPECT_STREQ(out, "Frame");
    EXPECT_EQ(t.data[t.position], '{');
    EXPECT_STREQ(t.delimiters, kDefaultDelimiters);

    t = Text(" abc def");
    char again[64];
    PeekXTokenWith(&t, out, sizeof out, "");
    PeekXTokenWith(&t, again, sizeof again, "");
    EXPECT_STREQ(out, "abc");
    EXPECT_STREQ(again, "abc");

    // A long word is cut to the buffer, and wholly consumed.
    t = Text("abcdefghij;next");
    ASSERT_EQ(ReadXToken(&t, out, 5), 0);
    EXPECT_STREQ(out, "abcd");
    ReadXToken(&t, out, sizeof out);
    EXPECT_STREQ(out, "next");
}

std::vector<uint8_t> Token(int code, const std::vector<uint8_t>& rest = {}) {
    std::vector<uint8_t> b;
    b.reserve(2 + rest.size());
    b.push_back(uint8_t(code));
    b.push_back(0);
    for (uint8_t x : rest) b.push_back(x);
    return b;
}
std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts)
        for (uint8_t x : p) out.push_back(x);
    return out;
}

TEST(XCursor, BinaryTokenSizes) {
    std::vector<uint8_t> five = {'a', 'b', 'c', 'd', 'e'};
    const struct {
        std::vector<uint8_t> bytes;
        bool doubles;
        uint32_t size;
    } cases[] = {
        {Token(1, Cat({U32(5), five})), false, 11},
        {Token(2, Cat({U32(5), five, {0x14, 0}})), false, 13},
        {Token(7, Cat({U32(3), std::vector<uint8_t>(12)})), false, 18},
        {Token(7, Cat({U32(3), std::vector<uint8_t>(24)})), true, 30},
        {Token(10), false, 2},
        {Token(11), false, 2},
    };
    for (const auto& c : cases) {
        XTokenizer t{};
        std::vector<uint8_t> data = Cat({c.bytes, Token(11)});
        InitXTokenizer(&t, data.data(), 0, kDefaultDelimiters, int64_t(data.size()), true, c.doubles);
        ASSERT_EQ(SkipXBinToken(&t), 0);
        EXPECT_EQ(t.position, c.size);
    }
    // A length running past the data is the end of the data.
    std::vector<uint8_t> cut = Token(6, Cat({U32(1000), U32(1)}));
    XTokenizer t{};
    InitXTokenizer(&t, cut.data(), 0, kDefaultDelimiters, int64_t(cut.size()), true, false);
    EXPECT_EQ(XBinCodeAt(&t), -1);
    EXPECT_EQ(SkipXBinToken(&t), -1);
    EXPECT_TRUE(AtXEnd(&t));

    std::vector<uint8_t> list = Token(6, Cat({U32(1), U32(7)}));
    InitXTokenizer(&t, list.data(), 0, kDefaultDelimiters, int64_t(list.size()), true, false);
    char name[16];
    EXPECT_EQ(ReadXBinName(&t, name, sizeof name), -1);
    EXPECT_EQ(t.position, 0u);

    std::vector<uint8_t> block =
        Cat({Token(10), Token(1, Cat({U32(1), {'x'}})), Token(10), Token(11), Token(11), Token(3, U32(9))});
    InitXTokenizer(&t, block.data(), 0, kDefaultDelimiters, int64_t(block.size()), true, false);
    EXPECT_EQ(SkipXBinBlock(&t), 0);
    EXPECT_EQ(t.position, 2u + 7 + 2 + 2 + 2);
}

TEST(XNumbers, TextNumbers) {
    const struct {
        const char* text;
        float value;
    } floats[] = {
        {"1.5", 1.5f}, {"-2.25e2", -225}, {"+3", 3},     {".5", 0.5f},
        {"7.", 7},     {"1e", 1},         {"4;x", 4},    {"0x10", 0},
        {"inf", 0},    {"nan", 0},        {"-", 0},      {"+-3", 0},
        {"abc", 0},    {"1e-400", 0},     {"0.1", 0.1f}, {"123456789012345678901234567890", 1.2345679e29f},
    };
    for (auto c : floats) EXPECT_EQ(ParseXFloat(c.text), c.value) << c.text;
    EXPECT_EQ(ParseXFloat("1e400"), HUGE_VALF);
    EXPECT_EQ(ParseXFloat("-1e39"), -HUGE_VALF);
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {
        {"42", 42},
        {"-7", -7},
        {"+8", 8},
        {"12abc", 12},
        {"x", 0},
        {"0x10", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"2147483648", INT32_MAX},
    };
    for (auto c : ints) EXPECT_EQ(ParseXInteger(c.text), c.value) << c.text;
}

TEST(TextScanners, WordsTokensAndBlocks) {
    char out[32];
    const char* line = "alpha beta  gamma";
    ASSERT_EQ(ReadWordBackward(line + 12, 100, out), 0);  // at "gamma"
    EXPECT_STREQ(out, "beta");
    EXPECT_EQ(ReadWordBackward(line + 12, 3, out), -1);  // the limit before the word
    ASSERT_EQ(ReadWordBackward(line + 12, 5, out), 0);   // the limit inside it cuts it
    EXPECT_STREQ(out, "ta");
    const char* two = "one\ntwo three";
    EXPECT_EQ(ReadWordBackward(two + 8, 100, out), 0);
    EXPECT_STREQ(out, "two");
    EXPECT_EQ(ReadWordBackward(two + 4, 100, out), -1);  // a line feed before the word

    char text[] = ",,a,b;;c";
    EXPECT_STREQ(SplitNextToken(text, ",;"), "a");
    EXPECT_STREQ(SplitNextToken(nullptr, ",;"), "b");
    EXPECT_STREQ(SplitNextToken(nullptr, ",;"), "c");
    EXPECT_EQ(SplitNextToken(nullptr, ",;"), nullptr);

    const char* blocks = "x { a { b } c } tail";
    EXPECT_STREQ(FindBlockEnd(blocks), " tail");
    EXPECT_EQ(FindBlockEnd("no block\xFF{}"), nullptr);
    EXPECT_EQ(FindBlockEnd("no block at all"), nullptr);
    const char* open = "{ {";
    EXPECT_EQ(FindBlockEnd(open), open + 4);  // stops at the NUL, just past it
}

class XReader : public modeltest::ModelTest {
protected:
    int Load(const std::string& body, const std::string& header = "xof 0303txt 0032") {
        std::ofstream("m.x", std::ios::binary) << header << body;
        return LoadXFileModel("m.x");
    }
    ModelNode* Node(int m, int type, int nth = 0) {
        for (ModelNode* n = GetModel(m)->firstNode; n; n = n->nextInModel)
            if (n->type == type && nth-- == 0) return n;
        return nullptr;
    }
};

TEST_F(XReader, NamesCaseReferencesAndDeclarations) {
    int m = Load(
        "template Frame { <3d82ab46-62da-11cf-ab39-0020af71e433> [...] }\n"
        "FRAME Alpha{ }\nframe beta { { alpha } { Alpha } { Later } }\nFrame Later {}\n"
        "ColorRGB { 1.0; 0.5; 0.0;; }\nFrame After {}\n");
    ASSERT_GE(m, 0);
    ModelNode* alpha = Node(m, kFrame, 1);
    ModelNode* beta = Node(m, kFrame, 2);
    ASSERT_TRUE(alpha && beta);
    EXPECT_STREQ(alpha->name, "Alpha");
    EXPECT_STREQ(beta->name, "beta");
    ASSERT_EQ(beta->referenceCount, 1);
    EXPECT_EQ(beta->references[0], alpha);
    EXPECT_EQ(alpha->references[0], beta);
    EXPECT_EQ(modeltest::CountOf(Log(), "間接参照が失敗しました\n"), 2);
    // The colour's values stay inside its block: the frame after it is read.
    ASSERT_NE(Node(m, kFrame, 4), nullptr);
    EXPECT_STREQ(Node(m, kFrame, 4)->name, "After");
    EXPECT_NE(Node(m, kColorRGB), nullptr);
}

TEST_F(XReader, ElevenReferencesFail) {
    std::string body = "Frame F {}\nFrame G {";
    for (int i = 0; i < 11; ++i) body += " { F }";
    EXPECT_EQ(Load(body + " }"), -1);
    EXPECT_NE(Log().find("間接参照の数が多すぎます\n"), std::string::npos);
}

TEST_F(XReader, EarlyEndAndStrayBraces) {
    int m = Load("} Frame A { Frame B { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,3,4,5,1;; }");
    ASSERT_GE(m, 0);
    EXPECT_NE(Log().find("予期しない EOF です\n"), std::string::npos);
    ModelNode* t = Node(m, kFrameTransformMatrix);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->data.transform.matrix.m[13], 4);
    EXPECT_EQ(t->parent->parent, Node(m, kFrame, 1));
}

TEST_F(XReader, DeepNestingIsSteppedOver) {
    std::string body;
    for (int i = 0; i < 60; ++i) body += "Frame { ";
    for (int i = 0; i < 60; ++i) body += "} ";
    int m = Load(body + "Frame Next {}");
    ASSERT_GE(m, 0);
    int frames = 0;
    for (ModelNode* n = GetModel(m)->firstNode; n; n = n->nextInModel) frames += n->type == kFrame;
    EXPECT_EQ(frames, 1 + 39 + 1);
    EXPECT_GE(DrawModel(m), 0);
}

TEST_F(XReader, FacesBeyondFourAndEmptyCountsAndStrings) {
    int m = Load(
        "Mesh { 6; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;, 2;1;0;;\n"
        "3; 5;0,1,2,3,4;, 3;0,1,2;, 4;0,1,5,4;;\n"
        "MeshMaterialList { 0; 0;; }\n"
        "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"\"; } }\n"
        "Frame After {} }");
    ASSERT_GE(m, 0);
    const MeshData& mesh = Node(m, kMesh)->data.mesh;
    EXPECT_EQ(mesh.faces[0].count, 5u);
    EXPECT_EQ(mesh.faces[1].index[2], 2u);
    EXPECT_EQ(mesh.drawCount, 9u);  // the five-cornered face is not drawn
    EXPECT_STREQ(Node(m, kTextureFilename)->data.texture.fileName, "");
    EXPECT_NE(Node(m, kFrame, 1), nullptr);
    std::vector<modeltest::DrawCall> d = DrawOnce(m);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertices[4].x, 1);  // quad 0,1,5,4 as (0,1,5), (0,5,4)
    EXPECT_EQ(d[0].vertices[5].x, 2);
    EXPECT_EQ(d[0].vertices[8].y, 0);
    EXPECT_EQ(d[0].material.ambient.r, 1);  // an empty list: white
}

TEST_F(XReader, MaterialListCountsItsMaterials) {
    const char* material = "Material Red { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n";
    std::string mesh = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { ";
    EXPECT_GE(Load(material + mesh + "2; 1; 0;; { Red } Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } } }"), 0);
    EXPECT_EQ(Load(material + mesh + "2; 1; 0;; { Red } } }"), -1);
    EXPECT_EQ(Load(material + mesh + "1; 1; 0;; { Red } { Red } } }"), -1);
    EXPECT_EQ(modeltest::CountOf(Log(), "Error da;dupoiwau3"), 2);
}

// The interpolation's worked numbers, read off the animated frame's world.
TEST_F(XReader, KeyInterpolationWorkedNumbers) {
    int m = Load(
        "Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1;; } }\n"
        "Frame A { { B } } Frame B { { A } }\n"
        "AnimationSet Same { Animation { { F } AnimationKey { 0; 2; 0;4;1,0,0,0;;, 100;4;1,0,0,0;;; } } }\n"
        "AnimationSet Turn { Animation { { F } AnimationKey { 0; 2; 0;4;1,0,0,0;;, 100;4;0.70710678,0,0,0.70710678;;; "
        "} }\n"
        "  Animation { AnimationKey { 0; 1; 0;4;1,0,0,0;;; } } }\n"
        "AnimationSet Single { Animation { { F } AnimationKey { 2; 1; 57;3;4,5,6;;; } } }\n"
        "AnimationSet Empty { Animation { { F } AnimationKey { 2; 0; } } }\n");
    ASSERT_GE(m, 0);
    const Matrix4& w = Node(m, kFrame, 1)->data.frame.world;
    auto at = [&](const char* set, float clock) {
        EXPECT_EQ(SetModelAnimation(m, set, 0), 0);
        AdvanceModelAnimation(m, clock);
        EXPECT_EQ(DrawModel(m), 0);
    };
    // Equal keys: the dot product is held at 0.988888, so the quaternion
    // grows by (sin(θ/2) + sin(θ/2)) / sin θ at s = 0.5 and m15 by its square.
    at("Same", 50);
    double theta = std::acos(0.988888), k = 2 * std::sin(theta / 2) / std::sin(theta);
    EXPECT_NEAR(w.m[15], k * k, 1e-5);
    EXPECT_NEAR(k, 1.0028, 1e-4);
    EXPECT_NEAR(w.m[12] / w.m[15], 1, 1e-6);  // no position key: the static translation
    at("Turn", 50);                           // half way to a quarter turn about z: an eighth
    EXPECT_NEAR(w.m[0], std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(w.m[1], -std::sqrt(0.5), 1e-5);
    at("Turn", 130);  // past the last key: the last key
    EXPECT_NEAR(w.m[1], -1, 1e-5);
    at("Turn", -50);  // before the first: s = -0.5, not held
    EXPECT_NEAR(w.m[1], std::sqrt(0.5), 1e-5);
    at("Single", 3);  // one key holds its value at any time
    EXPECT_EQ(w.m[12], 4);
    EXPECT_EQ(w.m[14], 6);
    at("Empty", 3);
    EXPECT_EQ(w.m[12], 1);
    EXPECT_EQ(GetModel(m)->currentSet->length, 0);
    EXPECT_EQ(SetModelAnimation(m, "Turn", 3), 0);
    EXPECT_EQ(GetModel(m)->currentSet->length, 100);
}

// A frame that the walk meets through a reference before its own parent
// (A is visited first and C refers to it, so A's way down leads to C) still
// hangs under its parent as the parent stands in the same draw. Expected
// matrices worked by hand from the FrameTransformMatrix values: R turns a
// quarter about z (x goes to y), so C = TC x TB, D = TD x TC x TB.
TEST_F(XReader, FrameReachedThroughAReferenceTakesItsParentOfThisDraw) {
    const std::string body =
        "Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,7,1;; } }\n"
        "Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;; }\n"
        "  Frame C { FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 1,2,3,1;; } { A }\n"
        "    Mesh { 3; 1;0;0;, 0;1;0;, 0;0;0;; 1; 3;0,1,2;; }\n"
        "    Frame D { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; } } } }\n"
        "AnimationSet Move { Animation { { B } AnimationKey { 2; 2; 0;3;100,0,0;;, 100;3;200,0,0;;; } } }\n";
    int m = Load(body);
    ASSERT_GE(m, 0);
    ASSERT_STREQ(Node(m, kFrame, 3)->name, "C");
    const Matrix4& c = Node(m, kFrame, 3)->data.frame.world;
    const Matrix4& d = Node(m, kFrame, 4)->data.frame.world;
    auto expect = [&](const Matrix4& w, float x, float y, float z, const char* what) {
        const float turn[12] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(w.m[i], turn[i]) << what << " m" << i;
        EXPECT_EQ(w.m[12], x) << what;
        EXPECT_EQ(w.m[13], y) << what;
        EXPECT_EQ(w.m[14], z) << what;
        EXPECT_EQ(w.m[15], 1) << what;
    };
    // Static: B moves by (10,20,30); C's own (1,2,3) comes first; D's (5,0,0)
    // is turned to (0,5,0) by C. The first draw already has them right.
    std::vector<modeltest::DrawCall> drawn = DrawOnce(m);
    expect(c, 11, 22, 33, "C, first draw");
    expect(d, 11, 27, 33, "D, first draw");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertices[0].x, 11);  // (1,0,0) turned to (0,1,0), then moved
    EXPECT_EQ(drawn[0].vertices[0].y, 23);
    EXPECT_EQ(drawn[0].vertices[0].z, 33);
    // B animated by position keys: (100,0,0) at 0, (150,0,0) at 50, and each
    // draw follows B as it is now, not as the draw before left it.
    ASSERT_EQ(SetModelAnimation(m, "Move", 0), 0);
    DrawOnce(m);
    expect(c, 101, 2, 3, "C at 0");
    AdvanceModelAnimation(m, 50);
    drawn = DrawOnce(m);
    expect(c, 151, 2, 3, "C at 50");
    expect(d, 151, 7, 3, "D at 50");
    EXPECT_EQ(drawn[0].vertices[0].x, 151);
    EXPECT_EQ(drawn[0].vertices[0].y, 3);
    StopModelAnimation(m);
    DrawOnce(m);
    expect(c, 11, 22, 33, "C stopped");
}

TEST_F(XReader, BinaryMaterialOfTenValues) {
    auto name = [](const std::string& s) {
        return Token(1, Cat({U32(uint32_t(s.size())), std::vector<uint8_t>(s.begin(), s.end())}));
    };
    std::vector<uint8_t> floats = Token(7, Cat({U32(10), std::vector<uint8_t>(40, 0x3F)}));
    std::vector<uint8_t> body =
        Cat({name("Material"), name("M"), Token(10), floats, Token(11), name("Frame"), Token(10), Token(11)});
    int m = Load(std::string(body.begin(), body.end()), "xof 0303bin 0032");
    ASSERT_GE(m, 0);
    EXPECT_NE(Log().find("Error dfa;dhnnn"), std::string::npos);
    const MaterialData& d = Node(m, kMaterial)->data.material;
    EXPECT_EQ(d.face[0], 0);
    EXPECT_EQ(d.power, 0);
    EXPECT_NE(Node(m, kFrame, 1), nullptr);  // the rejected list is stepped over at block level
}

TEST_F(XReader, LoaderFoldersAndFailures) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    std::ofstream("sub/m.x") << "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;"
                                " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;"
                                " TextureFilename { \"missing.png\"; } } } }";
    std::ofstream("sub/bad.x") << "not an x file at all";
    std::ofstream("short.x") << "xof 0303txt";
    char before[260], after[260];
    GetDataDirectory(before);
    EXPECT_GE(LoadXFileModel("sub/m.x"), 0);
    EXPECT_NE(Log().find("テクスチャー missing.png のロードに失敗しました\n"), std::string::npos);
    EXPECT_EQ(LoadXFileModel("sub/bad.x"), -1);
    EXPECT_EQ(LoadXFileModel("short.x"), -1);
    EXPECT_EQ(LoadXFileModel("sub/none.x"), -1);
    EXPECT_NE(Log().find("モデルファイル sub/none.x が開けませんでした\n"), std::string::npos);
    EXPECT_EQ(LoadXFileModel((std::string(300, 'd') + "/m.x").c_str()), -1);
    // The second byte of a double-byte character may equal '\\': it is no
    // separator ("\xE8\xA1\xA8" is the UTF-8 name of the same character).
    std::ofstream("\xE8\xA1\xA8.x") << "xof 0303txt 0032 Frame {}";
    EXPECT_GE(LoadXFileModel("\x95\x5C.x"), 0);
    GetDataDirectory(after);
    EXPECT_STREQ(before, after);
    EXPECT_EQ(modeltest::CountOf(Log(), "Ｘファイルではありません\n"), 2);

    // No current directory to come back to: the folder is never entered, -1.
    static int sets = 0;
    DataFileFuncs funcs{};
    funcs.GetDirectory = [](char*) { return 0; };
    funcs.SetDirectory = [](const char* path) { return sets += std::strcmp(path, "sub/") == 0, 1; };
    SetDataFileFuncs(&funcs);
    EXPECT_EQ(LoadXFileModel("sub/m.x"), -1);
    EXPECT_EQ(sets, 0);
    SetDataFileFuncs(nullptr);
}

}  // namespace
