// Fuzz target: any bytes as a palette file (read as a BMP colour table or a
// PNG's PLTE chunk through the data-file functions).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/screen.h"

namespace {

std::string TempPath() {
    static std::string path = [] {
        char templ[] = "/tmp/movra-fuzz-palette-XXXXXX";
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        return std::string(templ);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(TempPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    uint8_t colors[1024];
    ReadPaletteFile(TempPath().c_str(), colors);
    return 0;
}
