// The model tests' fixture: the library started headless in a directory of
// its own, the fixtures of make_xfiles.py written once per program, and a
// recorder in slots 23 (world primitives) and 52 (material) of both halves
// of the back-end table, which is what drawing a model hands the device.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/draw_backend.h"
#include "movra.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

namespace modeltest {

struct DrawCall {
    std::vector<WorldVertex> vertices;
    int type = 0;
    GraphRecord* texture = nullptr;
    int trans = 0;
    MaterialParams material{};
};

struct Recorded {
    std::vector<DrawCall> draws;
    MaterialParams material{};
};
Recorded& Record();

// The directory the fixtures are written to (once), and one of its files.
const std::string& FixtureDir();
std::string Fixture(const std::string& name);
std::string SampleDir();  // Debian's sample X files
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The log, read as the Shift-JIS bytes it holds.
int CountOf(const std::string& text, const std::string& what);

class ModelTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads, draws once and gives back what was drawn.
    std::vector<DrawCall> DrawOnce(int model);

private:
    DrawBackend saved_[2];
};

}  // namespace modeltest
