/*
 * Sets up model tests by building the X-file fixtures once per process with a Python script,
 * bringing up a headless 640 x 480 screen, and replacing the draw backend's primitive and material
 * entries with recorders. After that, DrawModel's output lands in a shared Recorded as a list of
 * DrawCall, each stamped with the material set just before it. TearDown puts the saved table back
 * before the library shuts down. DrawOnce depends on SetUp having installed the recorders.
 */
#include "model_fixture.h"

#include <cstdlib>
#include <fstream>

namespace modeltest {

// A function-local static shared by the recorders and the tests. SetUp resets it for each test, so
// nothing carries over from one test to the next.
Recorded& Record() {
    static Recorded r;
    return r;
}

namespace {

// Copies the count vertices and stamps the material last stored by RecordMaterial, so each call
// records the material in effect when it was drawn. The texture is kept as a pointer only. It
// returns 0 so the drawing code sees success.
int RecordPrimitive(const WorldVertex* v, int count, int type, GraphRecord* texture, int trans) {
    DrawCall c;
    c.vertices.assign(v, v + count);
    c.type = type;
    c.texture = texture;
    c.trans = trans;
    c.material = Record().material;
    Record().draws.push_back(c);
    return 0;
}

int RecordMaterial(const MaterialParams* m) {
    Record().material = *m;
    return 0;
}

}  // namespace

const std::string& FixtureDir() {
    // Runs once, on the first call. If mkdtemp fails, the files go to /tmp. If the script fails,
    // the test gets a failure but the folder is still returned.
    static const std::string dir = [] {
        char tmpl[] = "/tmp/movra-xfiles-XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        std::string cmd = "/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/model/make_xfiles.py '" + d + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "make_xfiles.py failed";
        return d;
    }();
    return dir;
}

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }
std::string SampleDir() { return "/usr/share/assimp/models/X"; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" in "aaa" gives 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void ModelTest::SetUp() {
    // Forces fixture generation before any test in this fixture touches the files.
    FixtureDir();
    TempDirTest::SetUp();
    platform::ResetDisplayDevice();
    platform::headless::SetDesktop(1024, 768, 32);
    ChangeWindowMode(0);
    RequestScreenMode(640, 480, 32, 0);
    ASSERT_EQ(StartUpLibrary(), 0);
    // Saves the whole table, then patches every entry, so drawing through any entry is recorded.
    std::memcpy(saved_, DrawBackendTable, sizeof saved_);
    for (DrawBackend& half : DrawBackendTable) {
        half.DrawWorldPrimitive = RecordPrimitive;
        half.SetMaterial = RecordMaterial;
    }
    // Clears the draws and material left by an earlier test.
    Record() = Recorded{};
}

void ModelTest::TearDown() {
    // Restores the real backend before ShutDownLibrary, so shutdown never runs through the
    // recorders.
    std::memcpy(DrawBackendTable, saved_, sizeof saved_);
    ShutDownLibrary();
    platform::ResetDisplayDevice();
    TempDirTest::TearDown();
}

std::vector<DrawCall> ModelTest::DrawOnce(int model) {
    // Clears first, so the result holds only this model's draws.
    Record().draws.clear();
    EXPECT_EQ(DrawModel(model), 0);
    return Record().draws;
}

}  // namespace modeltest
