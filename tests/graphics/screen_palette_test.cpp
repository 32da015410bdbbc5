// The eight-bit palette: the built-in colours, entry access with clamping
// and range checks, and palettes read from BMP and PNG files made by PIL or
// written here byte by byte.
#include "support/screen_fixture.h"

using namespace screentest;
namespace pf = platform;

namespace {

// Runs Debian's python3 with PIL in the test's directory.
void Python(const std::string& program) {
    // The script is written into the working directory, so the images it saves land there too,
    // where the tests later open them by bare name.
    std::string path = "make.py";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(program.c_str(), f);
    std::fclose(f);
    // Inside a void helper, a failed ASSERT returns from the helper only, so the caller continues.
    ASSERT_EQ(std::system("/usr/bin/python3 make.py"), 0);
}

// Colour i of the files: (i * 7 % 256, 255 - i, i * 3 % 256).
const char* kMakeFiles = R"(
from PIL import Image
def pal(n):
    p = []
    for i in range(n):
        p += [i * 7 % 256, 255 - i, i * 3 % 256]
    return p
im = Image.new('P', (4, 4)); im.putpalette(pal(256)); im.save('full.bmp')
im = Image.new('P', (4, 4)); im.putpalette(pal(16)); im.save('sixteen8.png', bits=8)
im = Image.new('P', (4, 4)); im.putpalette(pal(16)); im.save('sixteen4.png')
Image.new('RGB', (4, 4), (9, 9, 9)).save('rgb.bmp')
)";

struct Rgb {
    int r, g, b;
};
// Mirrors pal() in kMakeFiles, so entry i of a loaded file can be checked directly; for example, i
// = 10 gives (70, 245, 30).
Rgb FileColor(int i) { return Rgb{i * 7 % 256, 255 - i, i * 3 % 256}; }

// Reads the stored entry through the public getter; the -1 start makes any channel the getter
// leaves unwritten stand out.
Rgb Kept(int i) {
    Rgb c{-1, -1, -1};
    GetPaletteEntry(i, &c.r, &c.g, &c.b);
    return c;
}
// Reads the palette object the screen is shown with, which changes only when the stored entries
// are applied or loaded.
Rgb Shown(int i) {
    const pf::PaletteEntry& e = GScreen.Palette->Entries()[i];
    return Rgb{e.red, e.green, e.blue};
}
bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
std::ostream& operator<<(std::ostream& o, Rgb c) { return o << c.r << "," << c.g << "," << c.b; }

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}

}  // namespace

TEST_F(Screen, BuiltInPaletteAndEntryAccess) {
    Start(false, 32, 640, 480, 8);
    const std::vector<std::pair<int, Rgb>> rows = {
        {0, {0, 0, 0}},         {1, {14, 0, 0}},        {2, {0, 7, 28}},      {16, {0, 0, 139}},
        {44, {0, 0, 237}},      {46, {48, 48, 48}},     {62, {63, 63, 63}},   {85, {79, 79, 79}},
        {160, {128, 128, 128}}, {191, {159, 159, 159}}, {200, {253, 150, 0}}, {255, {255, 255, 255}}};
    // Spot checks of the built-in table at fixed indices.
    for (const auto& [i, c] : rows) EXPECT_EQ(Shown(i), c) << i;
    int greys = 0;
    for (int i = 0; i < 256; ++i) {
        Rgb c = Shown(i);
        greys += c.r == c.g && c.g == c.b;
        // Compares each entry with every earlier one, so any two equal colours among the 256 fail.
        for (int j = 0; j < i; ++j) ASSERT_FALSE(Shown(j) == c) << i << " repeats " << j;
    }
    EXPECT_EQ(greys, 7);
    // Nearest colours come from the kept entries.
    EXPECT_EQ(RgbToScreenColor(253, 150, 0), 200);
    // Channels are taken uncut; none of the entries comes within the search's
    // starting distance of a colour this far out, so entry 0 stands.
    EXPECT_EQ(RgbToScreenColor(300, 300, 300), 255);
    EXPECT_EQ(RgbToScreenColor(2000000000, 2000000000, 2000000000), 0);
    EXPECT_EQ(RgbToScreenColor(-2000000000, 5, 5), 0);

    // Channels are clamped rather than rejected: 300 becomes 255 and -5 becomes 0, and the call
    // still returns 0.
    EXPECT_EQ(SetPaletteEntry(3, 300, -5, 128), 0);
    EXPECT_EQ(Kept(3), (Rgb{255, 0, 128}));
    EXPECT_FALSE(Shown(3) == (Rgb{255, 0, 128}));  // not applied yet
    EXPECT_EQ(SetPaletteEntry(256, 0, 0, 0), -1);
    EXPECT_EQ(SetPaletteEntry(-1, 0, 0, 0), -1);
    EXPECT_EQ(GetPaletteEntry(256, nullptr, nullptr, nullptr), -1);
    // Null output pointers are accepted for an index in range.
    EXPECT_EQ(GetPaletteEntry(3, nullptr, nullptr, nullptr), 0);
    ApplyScreenPalette();
    EXPECT_EQ(Shown(3), (Rgb{255, 0, 128}));
}

TEST_F(Screen, PaletteOperationsDoNothingAtOtherDepths) {
    Start(false, 32, 640, 480, 16);
    // At 16 bits there is no palette, so setting and applying quietly succeed while a file load
    // reports failure.
    EXPECT_EQ(GScreen.Palette, nullptr);
    EXPECT_EQ(SetPaletteEntry(3, 1, 2, 3), 0);
    EXPECT_EQ(ApplyScreenPalette(), 0);
    EXPECT_EQ(LoadPaletteFromFile("anything.bmp"), -1);
}

TEST_F(Screen, PalettesFromFiles) {
    Python(kMakeFiles);
    Start(false, 32, 640, 480, 8);
    Rgb before = Shown(99);
    // Each call below breaks one range rule: 1 + 256 and 250 + 7 both pass 256, and the start,
    // count and destination may not be negative.
    EXPECT_EQ(LoadPaletteFromFileRange("full.bmp", 0, 256, 1), -1);
    EXPECT_EQ(LoadPaletteFromFileRange("full.bmp", 250, 7, 0), -1);
    EXPECT_EQ(LoadPaletteFromFileRange("full.bmp", -1, 5, 0), -1);
    EXPECT_EQ(LoadPaletteFromFileRange("full.bmp", 0, -1, 0), -1);
    EXPECT_EQ(LoadPaletteFromFileRange("full.bmp", 0, 5, -2), -1);
    EXPECT_EQ(LoadPaletteFromFile("missing.png"), -1);
    // A rejected load leaves the shown palette as it was.
    EXPECT_EQ(Shown(99), before);

    // Copies file entries 10 to 14 into slots 100 to 104 and applies them at once.
    ASSERT_EQ(LoadPaletteFromFileRange("full.bmp", 10, 5, 100), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Kept(100 + i), FileColor(10 + i));
        EXPECT_EQ(Shown(100 + i), FileColor(10 + i));
    }
    EXPECT_EQ(Shown(99), before);

    ASSERT_EQ(LoadPaletteFromFile("sixteen8.png"), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Shown(i), FileColor(i)) << i;
    // A 16-colour PNG fills only the first 16 slots and leaves the rest black.
    for (int i = 16; i < 256; ++i) EXPECT_EQ(Shown(i), (Rgb{0, 0, 0})) << i;

    ASSERT_EQ(LoadPaletteFromFile("full.bmp"), 0);
    EXPECT_EQ(Shown(255), FileColor(255));
    // A 24-bit BMP and a PNG of another depth load as black.
    for (const char* name : {"rgb.bmp", "sixteen4.png"}) {
        // Reloading the full palette first means that black at entry 5 proves the next load
        // overwrote it.
        ASSERT_EQ(LoadPaletteFromFile("full.bmp"), 0);
        ASSERT_EQ(LoadPaletteFromFile(name), 0) << name;
        EXPECT_EQ(Shown(5), (Rgb{0, 0, 0})) << name;
    }
}

TEST_F(Screen, BmpColourTableFollowsItsOwnHeaderSize) {
    // A 124-byte header naming three colours: the table starts after it.
    std::string bmp = "BM";
    // The total is a 14-byte file header, a 124-byte info header, 12 bytes for three colour
    // entries and 4 bytes of pixels.
    Put32(bmp, 14 + 124 + 12 + 4);
    Put32(bmp, 0);
    // The offset to the pixel data, which is 150.
    Put32(bmp, 14 + 124 + 12);
    std::string info;
    Put32(info, 124);
    Put32(info, 2);
    Put32(info, 2);
    // One plane and eight bits per pixel.
    info += char(1), info += char(0), info += char(8), info += char(0);
    Put32(info, 0);
    Put32(info, 4);
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, 3);  // colours used
    Put32(info, 0);
    // Filler up to the declared header size; a reader that assumed a 40-byte header would take
    // these bytes as colours.
    info.resize(124, '\x55');  // masks, colour space and profile fields
    bmp += info;
    // Table entries are stored blue, green, red, reserved, so the bytes 10, 20, 30 read back as
    // (30, 20, 10).
    for (int i = 0; i < 3; ++i) bmp += char(10 + i), bmp += char(20 + i), bmp += char(30 + i), bmp += char(0);
    bmp += std::string(4, '\0');
    FILE* f = std::fopen("v5.bmp", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bmp.data(), 1, bmp.size(), f);
    std::fclose(f);
    Start(false, 32, 640, 480, 8);
    ASSERT_EQ(LoadPaletteFromFile("v5.bmp"), 0);
    EXPECT_EQ(Shown(0), (Rgb{30, 20, 10}));
    EXPECT_EQ(Shown(2), (Rgb{32, 22, 12}));
    // Slots past the three colours in use load as black.
    EXPECT_EQ(Shown(3), (Rgb{0, 0, 0}));
    EXPECT_EQ(Shown(255), (Rgb{0, 0, 0}));
}

TEST_F(Screen, PaletteIsRebuiltByAModeChange) {
    Start(false, 32, 640, 480, 8);
    SetPaletteEntry(200, 1, 1, 1);
    ApplyScreenPalette();
    ASSERT_EQ(RequestScreenMode(800, 600, 8, -1), 0);
    // The mode change brings back the built-in colour of entry 200 and drops the value set before
    // it.
    EXPECT_EQ(Shown(200), (Rgb{253, 150, 0}));
}
