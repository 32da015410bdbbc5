// Test support: temp directory, reference rendering through PIL.
#include "font_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "font/graphics_link.h"
#include "movra.h"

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
    ASSERT_EQ(StartUpLibrary(), 0);
    movra::font::link::SetStandInScreen(bits, 640, 480);
    movra::font::link::SetStandInDrawingDisabled(false);
    movra::font::link::SetStandInDirectDraw(true);
    movra::font::link::SetBrightColor(0xFFFFFFFFu);
    UseFontTextureCache(1);
    SetFontCacheCellCount(0);
    ChangeDefaultFontFace(nullptr, 1);
    ChangeDefaultFontStyle(-1);
    ChangeDefaultFontSize(-1);
    ChangeDefaultFontThickness(-1);
    ASSERT_EQ(StartUpFontSystem(), 0);
}

void FontSystem::TearDown() {
    ShutDownFontSystem();
    ShutDownLibrary();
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
