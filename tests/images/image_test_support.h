// Shared helpers of the image tests: PIL's decoding of a picture (the
// independent reference), our decoding through the dispatcher, and a
// comparison that knows how many bits each of our channels keeps.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>

#include <string>
#include <vector>

#include "movra.h"

namespace imgtest {

struct Rgba {
    int width = 0, height = 0;
    bool ok = false;
    std::vector<uint8_t> bytes;  // R, G, B, A per pixel
};

// PIL's pictures of every file in one run of /usr/bin/python3.
std::vector<Rgba> ReferenceDecode(const std::vector<std::string>& files);
Rgba ReferenceDecode(const std::string& file);

// Where the committed fixtures and Debian's test pictures live.
std::string Fixture(const std::string& name);
std::string PixbufTestImage(const std::string& name);
// Success for a committed fixture; for one of Debian's test pictures, its
// package's check (missing or empty fails, naming the package).
::testing::AssertionResult PictureThere(const std::string& path, bool mayBeEmpty = false);
// Every file of one of the test pictures' folders (at least one).
::testing::AssertionResult PixbufTestFolder(const std::string& name, std::vector<std::string>* files);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
int CountOf(const std::string& text, const std::string& what);
std::vector<std::string> FilesIn(const std::string& dir);  // full paths, hidden files left out
std::string TempPath(const std::string& name);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Empty when the picture matches the reference; otherwise the first
// mismatch. Channels narrower than 8 bits compare their top bits; alpha is
// compared only when the picture has a real alpha channel (not the 8-bit
// grey format, whose alpha is its grey level) and `alpha` asks for it.
std::string Compare(const GraphImage& image, const Rgba& reference, bool alpha = true, int tolerance = 0);

}  // namespace imgtest
