// Damaged, truncated and hostile pictures fail cleanly (-1, nothing leaked
// or read outside the data): Debian's damaged test pictures, every fixture
// cut short at many lengths, and headers whose sizes lie.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "graphics/image_load.h"
#include "image_test_support.h"

using namespace imgtest;

namespace {

int LoadBytes(const std::vector<uint8_t>& bytes, GraphImage* image) {
    return LoadImageToGraphImage(nullptr, bytes.empty() ? nullptr : bytes.data(), int(bytes.size()), 1, image, 0);
}

// Whatever a reader makes of damaged data must at least be a whole picture.
void ExpectSaneOrRefused(int result, GraphImage& image) {
    if (result != 0) return;
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
    EXPECT_GE(image.pitch, image.width * image.format.BytesPerPixel);
    // Touch the last byte so that a short buffer shows under the sanitizer.
    volatile uint8_t last = static_cast<uint8_t*>(
        image.pixels)[size_t(image.pitch) * (image.height - 1) + size_t(image.width) * image.format.BytesPerPixel - 1];
    (void)last;
    FreeGraphImage(&image);
}

}  // namespace

TEST(DamagedImages, DebianDamagedPicturesFailCleanly) {
    const std::string base = PixbufTestImage("test-images/");
    // Files no reader may accept.
    for (const char* name :
         {"fail/empty-file.tga", "fail/invalid.1.png", "fail/invalid.2.png", "fail/invalid.3.png", "fail/invalid.4.png",
          "fail/invalid.1.bmp", "fail/bug776694.bmp", "fail/bug777315.bmp", "fail/overflow.tga", "fail/DoS.tga",
          "fail/bug793470-crasher.png", "fail/CVE-2017-2862.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(PictureThere(base + name, true));
        GraphImage image{};
        EXPECT_EQ(LoadImageToGraphImage((base + name).c_str(), nullptr, 0, 0, &image, 0), -1);
    }
    // The rest of the damaged sets: refused or whole, never a crash.
    for (const char* dir : {"test-images/fail", "test-images/randomly-modified"}) {
        std::vector<std::string> files;
        ASSERT_TRUE(PixbufTestFolder(dir, &files));
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            GraphImage image{};
            int r = LoadImageToGraphImage(file.c_str(), nullptr, 0, 0, &image, 0);
            ExpectSaneOrRefused(r, image);
        }
    }
    ASSERT_TRUE(PictureThere(PixbufTestImage("premature-end.png")));
    ASSERT_TRUE(PictureThere(PixbufTestImage("cve-2015-4491.bmp")));
    GraphImage image{};
    ExpectSaneOrRefused(LoadImageToGraphImage(PixbufTestImage("premature-end.png").c_str(), nullptr, 0, 0, &image, 0),
                        image);
    EXPECT_EQ(LoadImageToGraphImage(PixbufTestImage("cve-2015-4491.bmp").c_str(), nullptr, 0, 0, &image, 0), -1);
}

TEST(DamagedImages, EveryFixtureCutShort) {
    for (const std::string& file : FilesIn(std::string(MOVRA_SOURCE_DIR) + "/tests/images/files")) {
        if (file.size() > 3 && file.compare(file.size() - 3, 3, ".py") == 0) continue;
        std::vector<uint8_t> bytes = ReadFileBytes(file);
        for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 8) {
            SCOPED_TRACE(file + " cut at " + std::to_string(cut));
            std::vector<uint8_t> head(bytes.begin(), bytes.begin() + long(cut));
            GraphImage image{};
            int r = LoadBytes(head, &image);
            // Only JPEG (an end marker is put in), run-length BMP (drawn as
            // far as it goes) and TGA files whose footer was cut away may
            // still decode.
            bool mayDecode = file.find(".jpg") != std::string::npos || file.find(".tga") != std::string::npos ||
                             file.find("_rle") != std::string::npos ||
                             file.find("bmp_8bit_v5.bmp") != std::string::npos;  // RLE8 too
            if (!mayDecode) {
                EXPECT_EQ(r, -1);
            }
            ExpectSaneOrRefused(r, image);
        }
    }
}

TEST(DamagedImages, LyingHeadersAreRefused) {
    auto bmp = ReadFileBytes(Fixture("bmp_8bit.bmp"));
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    struct Mutation {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Mutation> cases;
    auto add = [&](const char* what, std::vector<uint8_t> b) { cases.push_back({what, std::move(b)}); };
    {
        auto b = bmp;
        put32(b, 22, 0x80000000u);
        add("BMP height INT_MIN", b);
        b = bmp;
        put32(b, 18, uint32_t(-13));
        add("BMP negative width", b);
        b = bmp;
        put32(b, 18, 70000);
        add("BMP width past 65535", b);
        b = bmp;
        put32(b, 18, 0x40000000);
        add("BMP width overflowing the row size", b);
        b = bmp;
        put16(b, 28, 7);
        add("BMP odd bit count", b);
        b = bmp;
        put32(b, 14, 12);
        add("BMP header size too small", b);
        b = bmp;
        put32(b, 14, 0xFFFFFFF0u);
        add("BMP header size past the file", b);
        b = bmp;
        put32(b, 10, 0xFFFFFF00u);
        add("BMP pixel offset past the file", b);
        b = bmp;
        put32(b, 30, 2);
        add("BMP RLE4 on an 8-bit picture", b);
    }
    auto bgra = ReadFileBytes(Fixture("bgra_8.bgra"));
    {
        auto b = bgra;
        put32(b, 8, 0x40000000);
        put32(b, 12, 0x40000000);
        add("BGRA w*h*4 overflow", b);
        b = bgra;
        put32(b, 12, 200);
        add("BGRA taller than its data", b);
    }
    auto dds = ReadFileBytes(Fixture("dds_xrgb.dds"));
    {
        auto b = dds;
        put32(b, 8, 0x100F);
        put32(b, 20, 4);
        add("DDS pitch below the row", b);
        b = dds;
        put32(b, 88, 12);
        add("DDS odd bit count", b);
        b = dds;
        put32(b, 80, 4);
        put32(b, 84, 99);
        add("DDS unlisted FourCC", b);
        b = dds;
        put32(b, 12, 0x7FFFFFFF);
        add("DDS height overflowing", b);
    }
    auto tga = ReadFileBytes(Fixture("tga_t1_top.tga"));
    {
        auto b = tga;
        put16(b, 3, 200);
        put16(b, 5, 100);
        add("TGA colour map past 256 entries", b);
        b = tga;
        put16(b, 12, 4096);
        add("TGA 4096 wide", b);
        b = tga;
        b[0] = 5;
        add("TGA with an ID field", b);
        b = tga;
        b[2] = 3;
        add("TGA grey type", b);
        b = tga;
        put16(b, 8, 1);
        add("TGA x origin", b);
    }
    auto rle = ReadFileBytes(Fixture("tga_t10_top.tga"));
    {
        auto b = rle;
        b.resize(18 + 6);
        add("TGA run-length data ending early", b);
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        GraphImage image{};
        EXPECT_EQ(LoadBytes(c.bytes, &image), -1);
    }
}

TEST(DamagedImages, TgaLimitsAndFooter) {
    // 4095 x 1 true-colour picture without a footer is read; 4096 is not.
    std::vector<uint8_t> b(18 + 4095 * 3, 0x33);
    const uint8_t head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x0F, 1, 0, 24, 0x20};
    std::memcpy(b.data(), head, 18);
    GraphImage image{};
    ASSERT_EQ(LoadBytes(b, &image), 0);
    EXPECT_EQ(image.width, 4095);
    FreeGraphImage(&image);
    // The extension area's attributes type 3 refuses 24-bit pixels.
    std::vector<uint8_t> ext = ReadFileBytes(Fixture("tga_t2_top.tga"));
    const uint32_t extOffset = uint32_t(ext.size() - 26);
    ext.insert(ext.end() - 26, 495, 0);
    ext[ext.size() - 26 - 1] = 3;
    std::memcpy(&ext[ext.size() - 26], &extOffset, 4);
    EXPECT_EQ(LoadBytes(ext, &image), -1);
    // A 32-bit file without a footer keeps its alpha; 16 bits get none.
    std::vector<uint8_t> t32 = ReadFileBytes(Fixture("tga_t2_32_top.tga"));
    t32.resize(t32.size() - 26);
    ASSERT_EQ(LoadBytes(t32, &image), 0);
    EXPECT_EQ(image.format.AlphaMask, 0xFF000000u);
    FreeGraphImage(&image);
    ASSERT_EQ(LoadBytes(ReadFileBytes(Fixture("tga_16bit_top.tga")), &image), 0);
    EXPECT_EQ(image.format.AlphaWidth, 0);
    FreeGraphImage(&image);
}

TEST(DamagedImages, BitFieldMaskCoveringTheWholePixel) {
    // Found by fuzzing: a red mask of all 32 bits took its width from an
    // undefined bit scan. The top 8 bits of the field are red.
    GraphImage image{};
    ASSERT_EQ(LoadImageToGraphImage(Fixture("bmp_mask_all_ones.bmp").c_str(), nullptr, 0, 0, &image, 0), 0);
    EXPECT_EQ(GetGraphImagePixel(&image, 0, 0), 0x125678u);
    EXPECT_EQ(GetGraphImagePixel(&image, 1, 0), 0xFFFFFFu);
    FreeGraphImage(&image);
}

namespace {

// The process's peak address space, in kB (VmPeak in /proc/self/status).
long PeakAddressSpaceKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 7, "VmPeak:") == 0) return std::stol(line.substr(7));
    return -1;
}

// Loads a PNG whose text chunk claims 1.7 GB at the end of a small file,
// and exits with 0 when it is refused without the peak address space
// growing by anything near that.
void LoadPngClaimingHugeChunkAndExit() {
    std::vector<uint8_t> png = ReadFileBytes(Fixture("png_grey.png"));
    png.resize(8 + 25);  // signature and IHDR
    const uint8_t text[] = {0x6A, 0x79, 0x00, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e', ':'};
    png.insert(png.end(), text, text + sizeof text);
    const long before = PeakAddressSpaceKb();
    GraphImage image{};
    const int result = LoadBytes(png, &image);
    const long grown = PeakAddressSpaceKb() - before;
    std::fprintf(stderr, "result %d, peak grown by %ld kB\n", result, grown);
    std::exit(before > 0 && result == -1 && grown < 256 * 1024 ? 0 : 1);
}

}  // namespace

TEST(DamagedImages, ClaimedChunkLengthIsNotAllocated) {
    // Found by fuzzing: libpng took a buffer of a text chunk's claimed size
    // before finding the data short. Measured in a fresh process, whose peak
    // is its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadPngClaimingHugeChunkAndExit(), ::testing::ExitedWithCode(0), "");
}
