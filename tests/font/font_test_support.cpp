// Test support: temp directory, reference rendering through PIL.
#include "font_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "font/font_cache.h"
#include "graphics/draw_backend.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "movra.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "platform/text/gdi_text.h"
#include "support/system_files.h"

namespace fonttest {

// Selects the font's GDI object into a memory DC and reads its text metrics. The em size is the
// cell height minus internal leading. The DC is deleted before returning.
Metrics MetricsOf(int font) {
    platform::gdi::HDC dc = platform::gdi::CreateCompatibleDC(nullptr);
    platform::gdi::SelectObject(dc, GetFontHandleRecord(font)->Font);
    platform::gdi::TEXTMETRICA tm{};
    platform::gdi::GetTextMetricsA(dc, &tm);
    platform::gdi::DeleteDC(dc);
    return {tm.tmAscent, tm.tmHeight - tm.tmInternalLeading};
}

// PIL's rendering, one glyph at a time at the pen positions given, so that
// the comparison is about glyph pixels, not about rounding of advances.
std::vector<uint8_t> PilGlyphs(const std::vector<std::string>& utf8, const std::vector<int>& pens, int ppem, int ascent,
                               int w, int h, const char* mode, const std::string& fontFile) {
    // Each glyph's UTF-8 bytes go in as hex, so the generated Python source holds only ASCII and
    // never needs quoting. A trailing comma after the last tuple is valid in a Python list.
    std::string list;
    for (size_t i = 0; i < utf8.size(); ++i) {
        std::string hex;
        for (unsigned char ch : utf8[i]) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", ch);
            hex += b;
        }
        list += "(" + std::to_string(pens[i]) + ", '" + hex + "'),";
    }
    // Each glyph is drawn alone on a blank layer, anchored at its pen on the baseline y = ascent.
    // Each layer is merged by per-pixel maximum, so overlapping edges never add up. The result is
    // w * h bytes, one per pixel.
    std::string prog =
        "import sys\nfrom PIL import Image, ImageDraw, ImageFont, ImageChops\n"
        "f = ImageFont.truetype('" +
        (fontFile.empty() ? DefaultFaceFile() : fontFile) + "', " + std::to_string(ppem) +
        ")\n"
        "im = Image.new('L', (" +
        std::to_string(w) + ", " + std::to_string(h) +
        "), 0)\n"
        "for x, hx in [" +
        list +
        "]:\n"
        "    g = Image.new('L', im.size, 0)\n"
        "    d = ImageDraw.Draw(g)\n"
        "    d.fontmode = '" +
        mode +
        "'\n"
        "    d.text((x, " +
        std::to_string(ascent) +
        "), bytes.fromhex(hx).decode('utf-8'), fill=255, font=f, anchor='ls')\n"
        "    im = ImageChops.lighter(im, g)\n"
        "open(sys.argv[1], 'wb').write(im.tobytes())\n";
    return fonttest::RunReference(prog);
}

// Splits the title into characters with their pens from our own cell widths.
void TitleGlyphs(int font, std::vector<std::string>* utf8, std::vector<int>* pens) {
    // Both arrays list the same 17 characters in the same order. Pens are the running sum of the
    // Shift-JIS widths measured with the font itself, so the reference uses our advances.
    const char* sj[] = {"\x83\x6B", "\x83\x7D", "\x83\x8D", "\x83\x4C", "\x83\x79", "\x81\x49", " ", "S", "c",
                        "o",        "r",        "e",        " ",        "1",        "2",        "3", "4"};
    const char* u8s[] = {u8"ヌ", u8"マ", u8"ロ", u8"キ", u8"ペ", u8"！", " ", "S", "c",
                         "o",    "r",    "e",    " ",    "1",    "2",    "3", "4"};
    int pen = 0;
    for (size_t i = 0; i < sizeof sj / sizeof sj[0]; ++i) {
        utf8->push_back(u8s[i]);
        pens->push_back(pen);
        pen += MeasureStringWithFont(sj[i], -1, font, 0);
    }
}

// Draws a 1 x 1 part at screen depth and deletes it either way. Only a 0 result from the draw
// counts as a built drawer.
bool GraphDrawerBuilt() {
    SurfaceCreateFormat format{0, 0, 1, 1, 0, uint8_t(GetScreenBitsPerPixel())};
    int part = AddBmpData(1, 1, 0, 0, -1, nullptr, 0, 0, &format);
    int drawn = G_DDraw_DrawGraph(0, 0, part, 0);
    DeleteImagePart(part);
    return drawn == 0;
}

std::vector<uint8_t> RunReference(const std::string& program) {
    // mkstemp creates and opens the script file. The output path is that name plus ".out". The
    // result is empty when no temp file can be made or python exits non-zero. Both files are
    // removed afterwards.
    char scriptPath[] = "/tmp/movra_font_ref_XXXXXX";
    int fd = mkstemp(scriptPath);
    if (fd < 0) return {};
    std::string outPath = std::string(scriptPath) + ".out";
    FILE* f = fdopen(fd, "w");
    std::fputs(program.c_str(), f);
    std::fclose(f);
    std::string cmd = "/usr/bin/python3 " + std::string(scriptPath) + " " + outPath;
    int rc = std::system(cmd.c_str());
    std::vector<uint8_t> data;
    if (rc == 0) {
        std::ifstream in(outPath, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(scriptPath);
    std::remove(outPath.c_str());
    return data;
}

std::string DefaultFaceFile() { return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"; }

std::string MinchoFaceFile() { return "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"; }

::testing::AssertionResult FacesInstalled() {
    ::testing::AssertionResult gothic = systemfiles::Installed(DefaultFaceFile(), "fonts-ipafont-gothic");
    return gothic ? systemfiles::Installed(MinchoFaceFile(), "fonts-ipafont-mincho") : gothic;
}

// The temp directory becomes the working directory, so AppLog.txt is written there for ReadLog.
// The desktop is 1024 x 768 x 32, and the test screen is a 640 x 480 full screen at the bits asked
// for.
void FontSystem::StartAt(int bits, int layout16) {
    ASSERT_TRUE(FacesInstalled());
    char tmpl[] = "/tmp/movra_font_XXXXXX";
    dir_ = mkdtemp(tmpl);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Other test programs may be running the library at the same time.
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    SetDoubleStartAllowed(1);
    platform::ResetDisplayDevice();
    if (layout16 == 555) platform::SetDisplay555(true);
    if (layout16 == 444) platform::SetDisplay444(true);
    platform::headless::SetDesktop(1024, 768, 32);
    // The expectations are the DIB cache's and the software path's
    // arithmetic; the 3D device's texture cache has suites of its own.
    ChangeUse3DFlag(0);
    ChangeWindowMode(0);
    RequestScreenMode(640, 480, bits, 0);
    ASSERT_EQ(StartUpLibrary(), 0);
    ASSERT_EQ(GetScreenBitsPerPixel(), bits);
    // These suites check the DIB cache's cells and pixels; texture caches,
    // which fonts take while the 3D device runs, are checked with the
    // Direct3D half (tests/d3d).
    UseFontTextureCache(0);
    // Earlier tests change the defaults. Resetting them with 0, null and -1 before start-up gives
    // every test the same default font.
    SetFontCacheCellCount(0);
    ChangeDefaultFontFace(nullptr, 1);
    ChangeDefaultFontStyle(-1);
    ChangeDefaultFontSize(-1);
    ChangeDefaultFontThickness(-1);
    ASSERT_EQ(StartUpFontSystem(), 0);
}

// A 16-bit surface takes its masks from the screen's colour format, so it matches the 565, 555 or
// 444 layout. 32 bits uses fixed 8-8-8 masks. Returns null when there is no DirectDraw object or
// creation fails.
void* NewSurface(int width, int height, int bits) {
    platform::SurfaceDesc d{};
    d.size = sizeof d;
    d.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT | platform::DDSD_PIXELFORMAT;
    d.width = uint32_t(width);
    d.height = uint32_t(height);
    d.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
    d.pixelFormat.size = sizeof d.pixelFormat;
    d.pixelFormat.rgbBitCount = uint32_t(bits);
    if (bits == 8) {
        d.pixelFormat.flags = platform::DDPF_PALETTEINDEXED8 | platform::DDPF_RGB;
    } else if (bits == 16) {
        d.pixelFormat.flags = platform::DDPF_RGB;
        const ColorFormat& f = GScreen.ScreenColorFormat;
        d.pixelFormat.redMask = f.RedMask, d.pixelFormat.greenMask = f.GreenMask, d.pixelFormat.blueMask = f.BlueMask;
    } else {
        d.pixelFormat.flags = platform::DDPF_RGB;
        d.pixelFormat.redMask = 0xFF0000, d.pixelFormat.greenMask = 0xFF00, d.pixelFormat.blueMask = 0xFF;
    }
    platform::Surface* s = nullptr;
    if (!GScreen.DirectDrawObject || GScreen.DirectDrawObject->CreateSurface(&d, &s) != platform::DD_OK) return nullptr;
    return s;
}

void ReleaseSurface(void* surface) {
    if (surface) static_cast<platform::Surface*>(surface)->Release();
}

uint8_t* SurfacePixels(void* surface, int* pitch) {
    auto* s = static_cast<platform::Surface*>(surface);
    *pitch = s->Pitch();
    return s->MutablePixels();
}

// Fonts are shut down before the library and the display reset, then the working directory is
// deleted.
void FontSystem::TearDown() {
    ShutDownFontSystem();
    ShutDownLibrary();
    platform::ResetDisplayDevice();
    std::string cmd = "rm -rf " + dir_;
    std::system(cmd.c_str());
}

// Reads the whole log. The string is empty when the file does not exist.
std::string FontSystem::ReadLog() {
    std::ifstream in(dir_ + "/AppLog.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace fonttest
