// Shared by the font tests: a fresh working directory with the log, the
// library started headless at a chosen depth, display surfaces to draw on,
// and the reference renderer (PIL over the same font file).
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

// An off-screen system-memory surface of the display at 8, 16 (5-6-5) or 32
// bits; release it with Release().
void* NewSurface(int width, int height, int bits);
void ReleaseSurface(void* surface);
// Its pixel rows, read or written directly.
uint8_t* SurfacePixels(void* surface, int* pitch);

// A fixture with the library started headless, full screen 640 x 480 at `bits`.
class FontSystem : public ::testing::Test {
  protected:
    void StartAt(int bits);
    void SetUp() override { StartAt(32); }
    void TearDown() override;
    std::string ReadLog();
    std::string dir_;
};

}  // namespace fonttest
