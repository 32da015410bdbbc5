// Shared by the font tests: a fresh working directory with the log, the
// library started headless at a chosen depth, display surfaces to draw on,
// and the reference renderer (PIL over the same font file).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

// "ヌマロキペ！ Score 1234" in Shift-JIS, and the same in UTF-8.
inline const char kTitle[] = "\x83\x6B\x83\x7D\x83\x8D\x83\x4C\x83\x79\x81\x49 Score 1234";
inline const char kTitleUtf8[] = u8"ヌマロキペ！ Score 1234";

struct Metrics {
    int ascent, ppem;
};
// The font's ascent and em size in pixels, as the text layer reports them.
Metrics MetricsOf(int font);

// PIL's rendering of a file's glyphs ("1" one-bit, "L" grey), one glyph at a
// time at the pens given, on a w x h grey image; the default face's file
// when `fontFile` is empty.
std::vector<uint8_t> PilGlyphs(const std::vector<std::string>& utf8, const std::vector<int>& pens, int ppem, int ascent,
                               int w, int h, const char* mode, const std::string& fontFile = "");
// The title's characters with their pens from the font's own cell widths.
void TitleGlyphs(int font, std::vector<std::string>* utf8, std::vector<int>* pens);

// The drawing-part form copies through the software graph drawer; while that
// drawer is not linked in, its stand-in refuses every part.
bool GraphDrawerBuilt();
#define REQUIRE_GRAPH_DRAWER() \
    if (!fonttest::GraphDrawerBuilt()) GTEST_SKIP() << "software graph drawer not linked in"

// Runs a Python program (Debian's python3 with PIL) that writes raw bytes to
// the path given as its first argument; returns those bytes.
std::vector<uint8_t> RunReference(const std::string& program);

// Path of the IPA Gothic file, which draws the default face.
std::string DefaultFaceFile();
// Path of the IPA Mincho file.
std::string MinchoFaceFile();
// Both IPA faces, which the tests draw with (found by name through
// fontconfig, or opened by PIL); fails naming the package of a missing one.
::testing::AssertionResult FacesInstalled();

// An off-screen system-memory surface of the display at 8, 16 (in the
// screen's layout) or 32 bits; release it with Release().
void* NewSurface(int width, int height, int bits);
void ReleaseSurface(void* surface);
// Its pixel rows, read or written directly.
uint8_t* SurfacePixels(void* surface, int* pitch);

// A fixture with the library started headless, full screen 640 x 480 at
// `bits`; 16-bit screens in the layout 565, 555 or 444.
class FontSystem : public ::testing::Test {
protected:
    void StartAt(int bits, int layout16 = 565);
    void SetUp() override { StartAt(32); }
    void TearDown() override;
    std::string ReadLog();
    std::string dir_;
};

}  // namespace fonttest
