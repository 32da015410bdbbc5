// The six readers through the dispatcher, against PIL's decoding of the
// same files: fixtures made by ImageMagick and PIL, and Debian's
// gdk-pixbuf test pictures (damaged ones included).
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/image_load.h"
#include "image_test_support.h"

using namespace imgtest;

namespace {

// Returns the picture by value with the loader's result in *result. The caller frees it after a 0
// result.
GraphImage LoadFile(const std::string& path, int* result) {
    GraphImage image{};
    *result = LoadImageToGraphImage(path.c_str(), nullptr, 0, 0, &image, 0);
    return image;
}

struct Case {
    std::string file;
    bool alpha;                  // compare alpha too
    int tolerance;               // per channel
    std::string reference = "";  // a picture of the expected pixels, when PIL cannot read the file
};

// Checks every file first, then decodes all the references in one ReferenceDecode call, so refs[i]
// lines up with cases[i]. Each case is then loaded from its path and from memory.
void ExpectMatches(const std::vector<Case>& cases) {
    std::vector<std::string> files;
    for (const Case& c : cases) {
        ASSERT_TRUE(PictureThere(c.file));
        ASSERT_TRUE(PictureThere(c.reference.empty() ? c.file : c.reference));
        files.push_back(c.reference.empty() ? c.file : c.reference);
    }
    std::vector<Rgba> refs = ReferenceDecode(files);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        ASSERT_TRUE(refs[i].ok) << "PIL could not read it";
        int result = 0;
        GraphImage image = LoadFile(cases[i].file, &result);
        ASSERT_EQ(result, 0);
        // Compare returns an empty string on a match and a description of the difference
        // otherwise.
        EXPECT_EQ(Compare(image, refs[i], cases[i].alpha, cases[i].tolerance), "");
        // The same bytes from memory decode alike.
        std::vector<uint8_t> bytes = ReadFileBytes(cases[i].file);
        GraphImage fromMemory{};
        ASSERT_EQ(LoadImageToGraphImage(nullptr, bytes.data(), int(bytes.size()), 1, &fromMemory, 0), 0);
        // The pitches must be equal before pitch times height bytes are compared.
        ASSERT_EQ(fromMemory.pitch, image.pitch);
        EXPECT_EQ(std::memcmp(fromMemory.pixels, image.pixels, size_t(image.pitch) * image.height), 0);
        FreeGraphImage(&fromMemory);
        FreeGraphImage(&image);
    }
}

}  // namespace

// The 5-5-5 and 5-6-5 pictures are allowed 7 per channel, the most that the low three bits of a
// widened 5-bit channel can change. RLE4 is checked against src_16.png.
TEST(ImageReaders, BmpEveryDepthMatchesReference) {
    ExpectMatches({{Fixture("bmp_1bit.bmp"), false, 0},
                   {Fixture("bmp_4bit.bmp"), false, 0},
                   {Fixture("bmp_8bit.bmp"), false, 0},
                   {Fixture("bmp_8bit_topdown.bmp"), false, 0},
                   {Fixture("bmp_8bit_v5.bmp"), false, 0},
                   {Fixture("bmp_8bit_v5_plain.bmp"), false, 0},
                   {Fixture("bmp_rle8.bmp"), false, 0},
                   {Fixture("bmp_rle4.bmp"), false, 0, Fixture("src_16.png")},
                   {Fixture("bmp_555.bmp"), false, 7},
                   {Fixture("bmp_565.bmp"), false, 7},
                   {Fixture("bmp_24bit.bmp"), false, 0},
                   {Fixture("bmp_24bit_topdown.bmp"), false, 0},
                   {Fixture("bmp_32bit_v5.bmp"), false, 0},
                   {PixbufTestImage("test-images/reftests/mandatory-bitmasks.bmp"), false, 0,
                    PixbufTestImage("test-images/reftests/mandatory-bitmasks.bmp.ref.png")},
                   {PixbufTestImage("test-images/randomly-modified/valid.1.bmp"), false, 0}});
}

TEST(ImageReaders, BmpGivesTwentyFourBitRows) {
    int result = 0;
    GraphImage image = LoadFile(Fixture("bmp_1bit.bmp"), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(image.format.BitsPerPixel, 24);
    // Even a 1-bit BMP comes out as 24-bit rows: 13 pixels make 39 bytes, padded to 40.
    EXPECT_EQ(image.pitch, 40);  // 13 x 3 rounded up to 4
    FreeGraphImage(&image);
}

TEST(ImageReaders, PngKindsMatchReference) {
    ExpectMatches({{Fixture("png_grey.png"), false, 0},
                   {Fixture("png_grey2bit.png"), false, 0},
                   {Fixture("png_grey_alpha.png"), true, 0},
                   {Fixture("png_grey_trns.png"), true, 0},
                   {Fixture("png_palette_trns.png"), true, 0},
                   {Fixture("png_rgb16.png"), true, 0},
                   {Fixture("png_interlaced.png"), true, 0},
                   {Fixture("src_rgba.png"), true, 0},
                   {PixbufTestImage("test-image.png"), true, 0},
                   {PixbufTestImage("test-images/randomly-modified/valid.1.png"), true, 0}});
}

TEST(ImageReaders, PngFormats) {
    struct {
        const char* file;
        int bits;
        uint32_t alphaMask;
    } cases[] = {{"png_grey.png", 8, 0xFF},  // grey keeps its level as alpha too
                 {"png_grey_alpha.png", 32, 0xFF000000u},
                 {"png_grey_trns.png", 32, 0xFF000000u},
                 {"png_palette_trns.png", 32, 0xFF000000u},
                 {"src_rgb.png", 24, 0},
                 {"src_rgba.png", 32, 0xFF000000u}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        int result = 0;
        GraphImage image = LoadFile(Fixture(c.file), &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(image.format.BitsPerPixel, c.bits);
        EXPECT_EQ(image.format.AlphaMask, c.alphaMask);
        if (c.bits == 8) {
            EXPECT_EQ(image.format.RedMask, 0xFFu);
            uint8_t level = static_cast<uint8_t*>(image.pixels)[0];
            EXPECT_EQ(GetGraphImagePixel(&image, 0, 0), 0x01010101u * level);
        }
        FreeGraphImage(&image);
    }
}

TEST(ImageReaders, JpegKindsMatchReference) {
    // The CMYK picture is allowed a difference of 1 per channel.
    ExpectMatches({{Fixture("jpeg_grey.jpg"), false, 0},
                   {Fixture("jpeg_rgb.jpg"), false, 0},
                   {Fixture("jpeg_progressive.jpg"), false, 0},
                   {Fixture("jpeg_cmyk.jpg"), false, 1},
                   {PixbufTestImage("test-images/reftests/cat.jpg"), false, 0},
                   {PixbufTestImage("test-images/randomly-modified/valid.1.jpeg"), false, 0},
                   {PixbufTestImage("dpi.jpeg"), false, 0},
                   {PixbufTestImage("icc-profile.jpeg"), false, 0}});
}

TEST(ImageReaders, JpegEndingEarlyStillDecodes) {
    ASSERT_TRUE(PictureThere(PixbufTestImage("premature-end.jpg")));
    int result = 0;
    GraphImage image = LoadFile(PixbufTestImage("premature-end.jpg"), &result);
    EXPECT_EQ(result, 0);
    EXPECT_GT(image.width, 0);
    FreeGraphImage(&image);
    // A stream with nothing in it is an error, not an empty picture.
    std::vector<uint8_t> bytes = ReadFileBytes(Fixture("jpeg_rgb.jpg"));
    // A memory stream of length 0 passed straight to the JPEG reader must give -1. The stream is
    // closed through its own ops.
    ImageSource source{*GetMemoryStreamOps(), OpenMemoryStream(bytes.data(), 0)};
    EXPECT_EQ(ReadJpegImage(&source, &image), -1);
    source.ops.Close(source.stream);
}

// Every TGA kind is checked in both row orders with alpha compared, plus one 16-bit picture
// compared without alpha.
TEST(ImageReaders, TgaKindsMatchReference) {
    std::vector<Case> cases;
    for (const char* kind : {"t1", "t2", "t2_32", "t9", "t10"})
        for (const char* orient : {"bottom", "top"})
            cases.push_back({Fixture(std::string("tga_") + kind + "_" + orient + ".tga"), true, 0});
    cases.push_back({Fixture("tga_16bit_top.tga"), false, 0});
    // Debian's pictures of both row directions, against their reference pictures.
    for (const char* kind : {"16bpp", "24bpp", "32bpp", "cmap-8bpp", "cmap-rle-8bpp", "rle-24bpp", "rle-32bpp"})
        for (const char* orient : {"bottom-left", "bottom-right"}) {
            std::string name = std::string("test-images/reftests/tga/gtk-logo-") + kind + "-" + orient + ".tga";
            // Debian's TGA pictures are compared against their .ref.png files.
            cases.push_back({PixbufTestImage(name), false, 0, PixbufTestImage(name + ".ref.png")});
        }
    ExpectMatches(cases);
}

TEST(ImageReaders, TgaRightToLeftComesOutLeftToRight) {
    // Both pictures hold the same pixels; the second stores its rows reversed.
    int a = 0, b = 0;
    GraphImage plain = LoadFile(Fixture("tga_t2_top.tga"), &a);
    GraphImage turned = LoadFile(Fixture("tga_right_to_left.tga"), &b);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 0);
    // Every pixel is compared, so a row that was reversed or left as stored shows at its first
    // wrong x.
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
            ASSERT_EQ(GetGraphImagePixel(&turned, x, y), GetGraphImagePixel(&plain, x, y)) << x << "," << y;
    FreeGraphImage(&plain);
    FreeGraphImage(&turned);
}

TEST(ImageReaders, DdsAndBgraMatchTheirSources) {
    ExpectMatches({{Fixture("dds_argb.dds"), true, 0}, {Fixture("dds_xrgb.dds"), false, 0}});
    // The FourCC forms and the raw format have no other reader: their
    // source pictures are the reference.
    Rgba rgba = ReferenceDecode(Fixture("src_rgba.png"));
    // The FourCC DDS and both BGRA fixtures are compared against src_rgba.png's decode with
    // Compare's default settings.
    for (const char* file : {"dds_fourcc21.dds", "bgra_8.bgra", "bgra_16.bgra"}) {
        SCOPED_TRACE(file);
        int result = 0;
        GraphImage image = LoadFile(Fixture(file), &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(Compare(image, rgba), "");
        FreeGraphImage(&image);
    }
}

TEST(ImageReaders, BgraSixteenBitKeepsHighBytes) {
    // A 16-byte header describing a 1 x 1 picture, then four little-endian 16-bit channels.
    uint8_t file[16 + 8] = {'B', 'G', 'R', 'A', 0x10, 0x10, 0x10, 0x10, 1,    0,    0,    0,
                            1,   0,   0,   0,   0xAA, 0x12, 0xBB, 0x34, 0xCC, 0x56, 0xDD, 0x78};
    GraphImage image{};
    ASSERT_EQ(LoadImageToGraphImage(nullptr, file, sizeof file, 1, &image, 0), 0);
    const uint8_t* p = static_cast<uint8_t*>(image.pixels);
    // Each channel keeps the high byte of its 16-bit value: 0x12AA becomes 0x12.
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x56);
    EXPECT_EQ(p[3], 0x78);
    FreeGraphImage(&image);
}
