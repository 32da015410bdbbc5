// The dispatcher and its neighbours: reader order, user loader lists,
// replaced data-file functions, mirroring, alpha pictures, GraphImage and
// DIB conversions, single pixels and DIB sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/image_load.h"
#include "image_test_support.h"

using namespace imgtest;

namespace {

// A user loader that records its calls and makes a 2 x 1 picture (or
// declines when told to).
struct LoaderLog {
    // Counts the loader's calls since the last SetUp, which the tests use to see which lists the
    // dispatcher reached.
    int calls = 0;
    // While false the loader returns -1 straight away, so the dispatcher has to go on to the next
    // loader.
    bool accept = false;
    // Offset that TellDataFile reported when the file loader was entered; it stays -1 until that
    // loader runs.
    long positionSeen = -1;
};
// The loaders are plain function pointers with no user data, so their logs live in globals that
// SetUp resets for every test.
LoaderLog g_full, g_stream, g_file;

// Builds a 2 x 1 top-down (height -1) 24-bit DIB with a 40-byte header in a 44-byte block. The
// pixel bytes are BGR, so pixel 1 (44 55 66) reads as 0x665544. Its 6-byte row is padded to 8
// bytes. The caller frees both blocks with std::free.
void MakeDib(BITMAPINFO** header, void** bits) {
    *header = static_cast<BITMAPINFO*>(std::calloc(1, 44));
    (*header)->bmiHeader = BITMAPINFOHEADER{40, 2, -1, 1, 24, 0, 0, 0, 0, 0, 0};
    auto* px = static_cast<uint8_t*>(std::calloc(1, 8));
    px[0] = 0x11, px[1] = 0x22, px[2] = 0x33, px[3] = 0x44, px[4] = 0x55, px[5] = 0x66;
    *bits = px;
}

// Kind 1 asks for a DIB and gets MakeDib's 2 x 1 picture. Any other kind fills the GraphImage
// directly with a 1 x 1 24-bit pixel whose byte 2, red in this byte order, is 0xAB. A 1-wide
// answer therefore shows that this loader answered.
int FullLoader(intptr_t, int, int, int kind, GraphImage* image, BITMAPINFO** header, void** bits) {
    ++g_full.calls;
    if (!g_full.accept) return -1;
    if (kind == 1) {
        MakeDib(header, bits);
        return 0;
    }
    SetColorFormat24Bit(&image->format);
    image->width = 1, image->height = 1, image->pitch = 4;
    image->pixels = std::calloc(1, 4);
    static_cast<uint8_t*>(image->pixels)[2] = 0xAB;
    return 0;
}
// Answers only with a DIB; the dispatcher must turn it into whatever the caller asked for.
int StreamLoader(intptr_t, int, int, BITMAPINFO** header, void** bits) {
    ++g_stream.calls;
    if (!g_stream.accept) return -1;
    MakeDib(header, bits);
    return 0;
}
// Records the file offset before it decides, so that a declining loader still shows where the
// dispatcher left the file.
int FileLoader(intptr_t file, BITMAPINFO** header, void** bits) {
    ++g_file.calls;
    g_file.positionSeen = TellDataFile(reinterpret_cast<void*>(file));
    if (!g_file.accept) return -1;
    MakeDib(header, bits);
    return 0;
}
// A loader that moves the file and declines: the next one must see offset 0.
int MovingFileLoader(intptr_t file, BITMAPINFO**, void**) {
    // Reads 5 of the 64 bytes and ignores the count, moving the offset away from 0.
    char skip[5];
    ReadDataFile(skip, 1, 5, reinterpret_cast<void*>(file));
    return -1;
}

// Registers one loader of each kind and writes a 64-byte file of 0x5A bytes, which the tests
// expect no built-in reader to accept.
class UserLoaders : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets before registering so that each test counts from zero.
        g_full = g_stream = g_file = LoaderLog{};
        ASSERT_EQ(AddUserFullImageLoader(FullLoader), 0);
        ASSERT_EQ(AddUserStreamImageLoader(StreamLoader), 0);
        ASSERT_EQ(AddUserFileImageLoader(FileLoader), 0);
        unknown = TempPath("unknown.bin");
        WriteFileBytes(unknown, std::vector<uint8_t>(64, 0x5A));
    }
    void TearDown() override {
        RemoveUserFullImageLoader(FullLoader);
        RemoveUserStreamImageLoader(StreamLoader);
        RemoveUserFileImageLoader(FileLoader);
        // Restores the default data-file functions that one test replaces; TearDown still runs
        // when an ASSERT ends the test early.
        SetDataFileFuncs(nullptr);
        std::remove(unknown.c_str());
    }
    std::string unknown;
};

}  // namespace

// A list holds ten loaders, refuses null and duplicates, and reuses a removed loader's slot.
TEST(LoaderLists, AddAndRemoveRules) {
    using Loader = UserFileImageLoader;
    // The eleven lambdas have different bodies so that their converted function pointers are all
    // different.
    Loader loaders[11] = {
        [](intptr_t, BITMAPINFO**, void**) { return 0; }, [](intptr_t, BITMAPINFO**, void**) { return 1; },
        [](intptr_t, BITMAPINFO**, void**) { return 2; }, [](intptr_t, BITMAPINFO**, void**) { return 3; },
        [](intptr_t, BITMAPINFO**, void**) { return 4; }, [](intptr_t, BITMAPINFO**, void**) { return 5; },
        [](intptr_t, BITMAPINFO**, void**) { return 6; }, [](intptr_t, BITMAPINFO**, void**) { return 7; },
        [](intptr_t, BITMAPINFO**, void**) { return 8; }, [](intptr_t, BITMAPINFO**, void**) { return 9; },
        [](intptr_t, BITMAPINFO**, void**) { return 10; }};
    EXPECT_EQ(AddUserFileImageLoader(nullptr), -1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(AddUserFileImageLoader(loaders[i]), 0) << i;
    EXPECT_EQ(AddUserFileImageLoader(loaders[10]), -1);  // all ten slots taken
    // Removing a loader that was never added fails rather than doing nothing silently.
    EXPECT_EQ(RemoveUserFileImageLoader(loaders[10]), -1);
    EXPECT_EQ(RemoveUserFileImageLoader(loaders[3]), 0);
    EXPECT_EQ(AddUserFileImageLoader(loaders[4]), -1);  // already listed
    EXPECT_EQ(AddUserFileImageLoader(loaders[10]), 0);  // takes the freed slot
    // Loader 3 is already gone and its -1 is ignored; this leaves the list empty for later tests.
    for (int i = 0; i < 11; ++i) RemoveUserFileImageLoader(loaders[i]);
    EXPECT_EQ(RemoveUserFileImageLoader(loaders[0]), -1);
}

// All three loaders decline here, so each list is tried exactly once and the result is -1.
TEST_F(UserLoaders, TriedAfterTheReadersInListOrder) {
    GraphImage image{};
    EXPECT_EQ(LoadImageToGraphImage(unknown.c_str(), nullptr, 0, 0, &image, 0), -1);
    EXPECT_EQ(g_full.calls, 1);
    EXPECT_EQ(g_stream.calls, 1);
    EXPECT_EQ(g_file.calls, 1);
    // Offset 0 shows the file was rewound after the built-in readers probed it.
    EXPECT_EQ(g_file.positionSeen, 0);

    // A built-in format never reaches the lists.
    ASSERT_EQ(LoadImageToGraphImage(Fixture("bmp_24bit.bmp").c_str(), nullptr, 0, 0, &image, 0), 0);
    FreeGraphImage(&image);
    // The count stays at 1: a picture that a built-in reader accepts never reaches a user loader.
    EXPECT_EQ(g_full.calls, 1);

    // The stream loader's DIB becomes a GraphImage of the same pixels.
    g_stream.accept = true;
    // The stream loader now accepts, so the file loader further on is not called, as the check
    // below confirms.
    ASSERT_EQ(LoadImageToGraphImage(unknown.c_str(), nullptr, 0, 0, &image, 0), 0);
    EXPECT_EQ(image.width, 2);
    // Pixel 1 comes from the DIB's bytes 44 55 66 in BGR order; the mask removes any alpha byte.
    EXPECT_EQ(GetGraphImagePixel(&image, 1, 0), 0xFF665544u & 0xFFFFFFu);
    FreeGraphImage(&image);
    EXPECT_EQ(g_file.calls, 1);

    // The full loader answers in the kind it was asked for.
    g_full.accept = true;
    BITMAPINFO* header = nullptr;
    void* bits = nullptr;
    // The fifth argument, 1, asks for a DIB. The full loader now accepts, and with kind 1 it
    // returns MakeDib's 2 x 1 picture.
    ASSERT_EQ(LoadImageWithConversion(unknown.c_str(), nullptr, 0, 0, 1, 0, nullptr, &header, &bits), 0);
    EXPECT_EQ(header->bmiHeader.biWidth, 2);
    // The header and bits came from calloc in MakeDib, so they are freed with std::free.
    std::free(header);
    std::free(bits);
    // The stream loader still accepts, yet the 1 x 1 0xAB0000 answer shows that the full loader
    // was asked first.
    ASSERT_EQ(LoadImageToGraphImage(unknown.c_str(), nullptr, 0, 0, &image, 0), 0);
    EXPECT_EQ(GetGraphImagePixel(&image, 0, 0), 0xAB0000u);
    FreeGraphImage(&image);
}

TEST_F(UserLoaders, DecliningLoaderIsFollowedByASeekBack) {
    // A captureless lambda converts to UserStreamImageLoader. It reads 7 bytes only when it is
    // given a file, then declines.
    UserStreamImageLoader moving = [](intptr_t f, int, int fromMemory, BITMAPINFO**, void**) {
        char skip[7];
        if (!fromMemory) ReadDataFile(skip, 1, 7, reinterpret_cast<void*>(f));
        return -1;
    };
    ASSERT_EQ(AddUserStreamImageLoader(moving), 0);
    ASSERT_EQ(AddUserFileImageLoader(MovingFileLoader), 0);
    RemoveUserFileImageLoader(FileLoader);
    // Removing FileLoader and adding it again puts it after MovingFileLoader, so it sees whatever
    // that loader left behind.
    ASSERT_EQ(AddUserFileImageLoader(FileLoader), 0);  // after the moving one now
    GraphImage image{};
    EXPECT_EQ(LoadImageToGraphImage(unknown.c_str(), nullptr, 0, 0, &image, 0), -1);
    // FileLoader still sees offset 0 after 7 bytes and then 5 bytes were read, so the dispatcher
    // seeks back after each declining loader.
    EXPECT_EQ(g_file.positionSeen, 0);
    // TearDown removes only the fixture's three loaders, so the two added here are removed by
    // hand.
    RemoveUserFileImageLoader(MovingFileLoader);
    RemoveUserStreamImageLoader(moving);
}

TEST_F(UserLoaders, ReplacedDataFileFunctionsSkipTheListsForFilesOnly) {
    // Only Open is set; the other members stay zero from value-initialisation.
    DataFileFuncs funcs{};
    funcs.Open = [](const char* path) -> void* { return std::fopen(path, "rb"); };
    ASSERT_EQ(SetDataFileFuncs(&funcs), 0);
    ASSERT_EQ(IsDataFileFuncsDefault(), 0);
    GraphImage image{};
    EXPECT_EQ(LoadImageToGraphImage(unknown.c_str(), nullptr, 0, 0, &image, 0), -1);
    // With replaced functions, a file path reaches none of the lists.
    EXPECT_EQ(g_full.calls + g_stream.calls + g_file.calls, 0);
    std::vector<uint8_t> junk(64, 0x5A);
    // From memory, the full and stream lists are still tried while the file list is skipped.
    EXPECT_EQ(LoadImageToGraphImage(nullptr, junk.data(), int(junk.size()), 1, &image, 0), -1);
    EXPECT_EQ(g_full.calls, 1);
    EXPECT_EQ(g_stream.calls, 1);
    EXPECT_EQ(g_file.calls, 0);
    // Built-in readers still read through the replaced functions.
    ASSERT_EQ(LoadImageToGraphImage(Fixture("tga_t2_top.tga").c_str(), nullptr, 0, 0, &image, 0), 0);
    FreeGraphImage(&image);
}

// The final argument 1 of the loaders asks for each row to be mirrored.
TEST(Dispatcher, MirrorsLeftToRight) {
    // 3 x 1 BGRA picture with pixels A, B, C.
    uint8_t file[16 + 12] = {'B', 'G', 'R', 'A', 8, 8, 8, 8, 3, 0, 0, 0, 1, 0,
                             0,   0,   1,   1,   1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    GraphImage image{};
    // After mirroring, x 0 holds the old C (0x03030303) and x 2 holds A.
    ASSERT_EQ(LoadImageToGraphImage(nullptr, file, sizeof file, 1, &image, 1), 0);
    EXPECT_EQ(GetGraphImagePixel(&image, 0, 0), 0x03030303u);
    EXPECT_EQ(GetGraphImagePixel(&image, 1, 0), 0x02020202u);
    EXPECT_EQ(GetGraphImagePixel(&image, 2, 0), 0x01010101u);
    FreeGraphImage(&image);
    // Asked for as a DIB: 24-bit top-down rows of 12 bytes (9 rounded up).
    BITMAPINFO* header = nullptr;
    void* bits = nullptr;
    // Kind 1 (DIB) with mirroring. The row is 3 x 3 = 9 bytes padded to 12. Byte 0 is the first
    // byte of the old C, and byte 8 is the last byte of the old A.
    ASSERT_EQ(LoadImageWithConversion(nullptr, file, sizeof file, 1, 1, 1, nullptr, &header, &bits), 0);
    EXPECT_EQ(header->bmiHeader.biBitCount, 24);
    // A negative height marks the DIB's rows as top-down.
    EXPECT_EQ(header->bmiHeader.biHeight, -1);
    EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 3);
    EXPECT_EQ(static_cast<uint8_t*>(bits)[8], 1);
    std::free(header);
    std::free(bits);
}

// The last-dot rule puts "_a" before the final dot of the whole path. The first-dot rule puts it
// before the first dot, even one in a directory name. A name with no dot gets "_a" appended, and a
// leading dot gets "_a" put in front of it.
TEST(Dispatcher, AlphaPictureNames) {
    struct {
        const char* name;
        const char* lastDot;
        const char* firstDot;
    } cases[] = {{"chara.png", "chara_a.png", "chara_a.png"},
                 {"data.old/chara.png", "data.old/chara_a.png", "data_a.old/chara.png"},
                 {"chara", "chara_a", "chara_a"},
                 {"a.b.png", "a.b_a.png", "a_a.b.png"},
                 {".png", "_a.png", "_a.png"}};
    for (auto& c : cases) {
        char out[256];
        ASSERT_EQ(AlphaFileNameLastDot(c.name, out, sizeof out), 0);
        EXPECT_STREQ(out, c.lastDot);
        ASSERT_EQ(AlphaFileNameFirstDot(c.name, out, sizeof out), 0);
        EXPECT_STREQ(out, c.firstDot);
    }
    // 254 characters plus "_a" and the terminator need 257 bytes and do not fit in 256; 253
    // characters fill the buffer exactly.
    std::string longName(254, 'x');
    char out[256];
    EXPECT_EQ(AlphaFileNameLastDot(longName.c_str(), out, sizeof out), -1);  // no room for "_a"
    EXPECT_EQ(AlphaFileNameLastDot(longName.substr(0, 253).c_str(), out, sizeof out), 0);
}

TEST(Dispatcher, LoadsTheAlphaFileBesideThePicture) {
    std::string dir = TempPath("alpha");
    std::string main = dir + ".face.bmp", alpha = dir + ".face_a.bmp";
    // The temp names hold a '.' before "face": the last-dot rule must pick "face.bmp"'s.
    WriteFileBytes(main, ReadFileBytes(Fixture("bmp_24bit.bmp")));
    GraphImage image{}, alphaImage{};
    // 1 means the picture loaded but no alpha file was found. The picture still has to be freed.
    EXPECT_EQ(LoadImageWithAlphaFile(main.c_str(), nullptr, 0, 0, nullptr, 0, 0, &image, &alphaImage, 0), 1);
    FreeGraphImage(&image);
    WriteFileBytes(alpha, ReadFileBytes(Fixture("bmp_8bit.bmp")));
    // With the alpha file present the result is 0, and both pictures need freeing.
    EXPECT_EQ(LoadImageWithAlphaFile(main.c_str(), nullptr, 0, 0, nullptr, 0, 0, &image, &alphaImage, 0), 0);
    EXPECT_EQ(alphaImage.width, image.width);
    FreeGraphImage(&image);
    FreeGraphImage(&alphaImage);
    std::vector<uint8_t> bytes = ReadFileBytes(alpha);
    // The alpha block is only the first 10 bytes of a BMP. The main picture still loads and the
    // result is 1.
    EXPECT_EQ(LoadImageWithAlphaFile(nullptr, bytes.data(), int(bytes.size()), 1, bytes.data(), 10, 1, &image,
                                     &alphaImage, 0),
              1);  // a broken alpha block is no failure
    FreeGraphImage(&image);
    std::remove(main.c_str());
    std::remove(alpha.c_str());
}

// GetGraphImagePixel returns each channel placed at the top of its own byte. An 8-bit grey level
// is repeated into all four bytes, giving 0x40404040.
TEST(GraphImagePixels, ChannelsLeftAlignedInTheirBytes) {
    uint8_t grey = 0x40;
    GraphImage g{};
    SetColorFormat8Bit(&g.format);
    g.width = g.height = 1, g.pitch = 1, g.pixels = &grey;
    EXPECT_EQ(GetGraphImagePixel(&g, 0, 0), 0x40404040u);
    uint16_t white555 = 0x7FFF;
    GraphImage h{};
    ColorFormatFromMasks(&h.format, 16, 0x7C00, 0x03E0, 0x001F, 0);
    h.width = h.height = 1, h.pitch = 2, h.pixels = &white555;
    // 0x7FFF has 31 in each 5-bit field. It comes out as 0xF8, a plain shift by 3 with no repeated
    // bits, and alpha stays 0.
    EXPECT_EQ(GetGraphImagePixel(&h, 0, 0), 0x00F8F8F8u);
    // A 24-bit picture's last pixel is read without touching the byte after it.
    auto* px = static_cast<uint8_t*>(std::malloc(3));
    px[0] = 1, px[1] = 2, px[2] = 3;
    GraphImage c{};
    SetColorFormat24Bit(&c.format);
    c.width = c.height = 1, c.pitch = 3, c.pixels = px;
    EXPECT_EQ(GetGraphImagePixel(&c, 0, 0), 0x030201u);
    EXPECT_EQ(GetGraphImagePixel(&c, 1, 0), 0u);
    // FreeGraphImage frees px and sets pixels to null; later reads return 0.
    FreeGraphImage(&c);
    EXPECT_EQ(c.pixels, nullptr);
    EXPECT_EQ(GetGraphImagePixel(&c, 0, 0), 0u);
}

// Compression 3 means bit fields. Two 16-bit pixels make a 4-byte row, already aligned, so the
// DIB's own memory is used: the result is 0 and pixels equals bits.
TEST(DibConversions, TopDownBitFieldsAreUsedInPlace) {
    struct {
        BITMAPINFOHEADER h;
        uint32_t masks[3];
    } info{{40, 2, -2, 1, 16, 3, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
    uint16_t bits[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    GraphImage image{};
    ASSERT_EQ(BitmapInfoToGraphImage(reinterpret_cast<BITMAPINFO*>(&info), bits, &image, 0), 0);
    EXPECT_EQ(image.pixels, static_cast<void*>(bits));
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pitch, 4);
    // The 5-bit red field 31 reads as 0xF8 and the 6-bit green field 63 as 0xFC: plain shifts.
    EXPECT_EQ(GetGraphImagePixel(&image, 0, 0), 0xF80000u);
    EXPECT_EQ(GetGraphImagePixel(&image, 1, 0), 0x00FC00u);
    // Passing 1 forces a copy, which is reported by returning 1.
    ASSERT_EQ(BitmapInfoToGraphImage(reinterpret_cast<BITMAPINFO*>(&info), bits, &image, 1), 1);
    EXPECT_NE(image.pixels, static_cast<void*>(bits));
    FreeGraphImage(&image);
}

TEST(DibConversions, PalettedAndSixteenBitDibsBecomeTwentyFourBitRows) {
    // A bottom-up 8-bit DIB: the rows come out flipped through the palette.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[256];
    } info{};
    info.h = BITMAPINFOHEADER{40, 3, 2, 1, 8, 0, 0, 0, 0, 0, 0};
    // RGBQUAD is ordered blue, green, red, so entry 1 reads as 0x302010.
    info.table[1] = RGBQUAD{0x10, 0x20, 0x30, 0};
    info.table[2] = RGBQUAD{0x40, 0x50, 0x60, 0};
    // Three one-byte pixels plus one padding byte per row. The bottom row is stored first, so y 0
    // holds index 2 (0x605040).
    uint8_t bits[8] = {1, 1, 1, 0, 2, 2, 2, 0};  // bottom row first
    GraphImage image{};
    ASSERT_EQ(BitmapInfoToGraphImage(reinterpret_cast<BITMAPINFO*>(&info), bits, &image, 0), 1);
    EXPECT_EQ(image.format.BitsPerPixel, 24);
    EXPECT_EQ(GetGraphImagePixel(&image, 0, 0), 0x605040u);
    EXPECT_EQ(GetGraphImagePixel(&image, 2, 1), 0x302010u);
    FreeGraphImage(&image);
    // Plain 16 bits is 5-5-5 and each channel widens by repeating its top bits.
    BITMAPINFOHEADER h16{40, 3, 1, 1, 16, 0, 0, 0, 0, 0, 0};
    // A 6-byte row padded to 8. 0x0200 has 16 in the green field.
    uint16_t px[4] = {0x7C00, 0x0200, 0x0001, 0};
    ASSERT_EQ(BitmapInfoToGraphImage(reinterpret_cast<BITMAPINFO*>(&h16), px, &image, 0), 1);
    EXPECT_EQ(GetGraphImagePixel(&image, 0, 0), 0xFF0000u);
    EXPECT_EQ(GetGraphImagePixel(&image, 1, 0), 0x008400u);  // 16 of 31: 0x80 | 0x04
    EXPECT_EQ(GetGraphImagePixel(&image, 2, 0), 0x000008u);  // 1 of 31: 0x08 | 0x00
    FreeGraphImage(&image);
}

// A 32-bit picture is copied into 24-bit DIB rows, which returns 1. Each row of 13 pixels is 39
// bytes padded to 40.
TEST(DibConversions, GraphImageToDibRowsAndSharing) {
    GraphImage image{};
    ASSERT_EQ(LoadImageToGraphImage(Fixture("src_rgba.png").c_str(), nullptr, 0, 0, &image, 0), 0);
    ASSERT_EQ(image.format.BitsPerPixel, 32);
    // Two headers' worth of space for the DIB header and anything written after it.
    BITMAPINFO header[2];
    void* bits = nullptr;
    ASSERT_EQ(GraphImageToBitmapInfo(&image, header, &bits, 0), 1);
    EXPECT_EQ(header->bmiHeader.biHeight, -image.height);
    const uint8_t* row1 = static_cast<uint8_t*>(bits) + 40;  // 13 x 3 rounded up to 40
    uint32_t p = GetGraphImagePixel(&image, 0, 1);
    // DIB rows are BGR, so byte 0 is the pixel's low (blue) byte and byte 2 is red.
    EXPECT_EQ(row1[0], p & 0xFF);
    EXPECT_EQ(row1[2], (p >> 16) & 0xFF);
    std::free(bits);
    FreeGraphImage(&image);
    // A 24-bit picture whose pitch is already the DIB's is shared.
    ASSERT_EQ(LoadImageToGraphImage(Fixture("bmp_24bit.bmp").c_str(), nullptr, 0, 0, &image, 0), 0);
    // A 24-bit picture whose pitch already matches needs no copy. The result is 0 and bits is the
    // GraphImage's own memory, so only FreeGraphImage frees it.
    ASSERT_EQ(GraphImageToBitmapInfo(&image, header, &bits, 0), 0);
    EXPECT_EQ(bits, image.pixels);
    FreeGraphImage(&image);
}

// The second argument asks for mirroring and the third is an optional target format that may be
// rewritten.
TEST(DibGraphs, SectionFormatsFollowTheTarget) {
    std::string file = Fixture("bmp_24bit.bmp");
    int w = 0, h = 0, bpp = 0;
    void* bits = nullptr;
    void* plain = CreateDIBGraphFromFile(file.c_str(), 0, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(GetDIBGraphBits(plain, &w, &h, &bits, &bpp), 0);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(bpp, 24);
    GraphImage ref{};
    ASSERT_EQ(LoadImageToGraphImage(file.c_str(), nullptr, 0, 0, &ref, 0), 0);
    // The section's bits match the loader's rows byte for byte over the whole pitch.
    EXPECT_EQ(std::memcmp(bits, ref.pixels, size_t(ref.pitch) * ref.height), 0);

    // Mirrored: each row reversed.
    void* mirrored = CreateDIBGraphFromFile(file.c_str(), 1, nullptr);
    ASSERT_EQ(GetDIBGraphBits(mirrored, &w, &h, &bits, &bpp), 0);
    const uint8_t* m = static_cast<uint8_t*>(bits);
    const uint8_t* r = static_cast<uint8_t*>(ref.pixels);
    // After mirroring, the last pixel of row 0 (x 12, at byte 36) holds the reference's first
    // pixel.
    EXPECT_EQ(std::memcmp(m + 3 * 12, r, 3), 0);
    DeleteDIBGraph(mirrored);

    // 32-bit target with a 24-bit picture: a 24-bit section, target rewritten.
    ColorFormat target{};
    ColorFormatFromMasks(&target, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    void* s32 = CreateDIBGraphFromFile(file.c_str(), 0, &target);
    ASSERT_EQ(GetDIBGraphBits(s32, &w, &h, &bits, &bpp), 0);
    EXPECT_EQ(bpp, 24);
    EXPECT_EQ(target.BitsPerPixel, 24);
    DeleteDIBGraph(s32);

    // 16-bit 5-6-5 target: a bit-field section with those masks, truncated channels.
    ColorFormatFromMasks(&target, 16, 0xF800, 0x07E0, 0x001F, 0);
    void* s16 = CreateDIBGraphFromFile(file.c_str(), 0, &target);
    ASSERT_EQ(GetDIBGraphBits(s16, &w, &h, &bits, &bpp), 0);
    EXPECT_EQ(bpp, 16);
    uint16_t v = static_cast<uint16_t*>(bits)[1];
    uint32_t p = GetGraphImagePixel(&ref, 1, 0);
    // Pixel 1 of row 0 keeps only the top 5, 6 and 5 bits of red, green and blue, with no
    // rounding.
    EXPECT_EQ(v, ((p >> 19) & 31) << 11 | ((p >> 10) & 63) << 5 | ((p >> 3) & 31));
    DeleteDIBGraph(s16);
    DeleteDIBGraph(plain);
    FreeGraphImage(&ref);
    // A missing file gives null instead of a section.
    EXPECT_EQ(CreateDIBGraphFromFile("/nonexistent/file.bmp", 0, nullptr), nullptr);
}
