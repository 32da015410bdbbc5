// Shared by the font tests: a fresh working directory with the log, the
// stand-in screen, the reference renderer (PIL over the same font file) and
// Shift-JIS literals spelled as bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

// Runs a Python program (Debian's python3 with PIL) that writes raw bytes to
// the path given as its first argument; returns those bytes.
std::vector<uint8_t> RunReference(const std::string& program);

// Path of the IPA Gothic file, which draws the default face.
std::string DefaultFaceFile();

// A fixture with the font system started on a stand-in screen of `bits`.
class FontSystem : public ::testing::Test {
  protected:
    void StartAt(int bits);
    void SetUp() override { StartAt(32); }
    void TearDown() override;
    std::string ReadLog();
    std::string dir_;
};

}  // namespace fonttest
