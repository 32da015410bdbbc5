// Arbitrary bytes as the game's inverted picture form: served as
// "Resource/image/fuzz.img" through data-file functions over memory (no
// ".bmp" exists) and loaded into four cells, then every graph deleted.
#include <cstdint>
#include <cstring>

#include "fuzz_library.h"
#include "game/game_resources.h"
#include "movra.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

void* OpenFuzzFile(const char* path) {
    size_t length = std::strlen(path);
    if (length < 4 || std::strcmp(path + length - 4, ".img") != 0) return nullptr;
    return OpenMemoryStream(g_data, int(g_size));
}

struct Setup {
    Setup() {
        StartLibraryForFuzzing("game_image");
        EnableAppLog(0);
        DataFileFuncs funcs{OpenFuzzFile,     CloseMemoryStream, TellMemoryStream, SeekMemoryStream,
                            ReadMemoryStream, EofMemoryStream,   nullptr,          nullptr};
        SetDataFileFuncs(&funcs);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup s;
    if (size > (1u << 22)) return 0;
    g_data = data;
    g_size = size;
    int handles[4];
    LoadGameImage("fuzz", 4, 2, 2, 3, 2, handles);
    DeleteAllGraphHandles(0);
    return 0;
}
