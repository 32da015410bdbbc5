// Test support: temp directory, reference rendering through PIL.
#include "font_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "graphics/screen.h"
#include "movra.h"
#include "platform/display.h"
#include "platform/host/headless.h"

namespace fonttest {

std::vector<uint8_t> RunReference(const std::string& program) {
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

void FontSystem::StartAt(int bits) {
    char tmpl[] = "/tmp/movra_font_XXXXXX";
    dir_ = mkdtemp(tmpl);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Other test programs may be running the library at the same time.
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    SetDoubleStartAllowed(1);
    platform::ResetDisplayDevice();
    platform::headless::SetDesktop(1024, 768, 32);
    ChangeWindowMode(0);
    RequestScreenMode(640, 480, bits, 0);
    ASSERT_EQ(StartUpLibrary(), 0);
    ASSERT_EQ(GetScreenBitsPerPixel(), bits);
    UseFontTextureCache(1);
    SetFontCacheCellCount(0);
    ChangeDefaultFontFace(nullptr, 1);
    ChangeDefaultFontStyle(-1);
    ChangeDefaultFontSize(-1);
    ChangeDefaultFontThickness(-1);
    ASSERT_EQ(StartUpFontSystem(), 0);
}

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
        d.pixelFormat.redMask = 0xF800, d.pixelFormat.greenMask = 0x07E0, d.pixelFormat.blueMask = 0x001F;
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

void FontSystem::TearDown() {
    ShutDownFontSystem();
    ShutDownLibrary();
    platform::ResetDisplayDevice();
    std::string cmd = "rm -rf " + dir_;
    std::system(cmd.c_str());
}

std::string FontSystem::ReadLog() {
    std::ifstream in(dir_ + "/AppLog.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace fonttest
