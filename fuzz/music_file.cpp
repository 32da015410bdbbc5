// Fuzz target: any bytes as a music file (WAV, MP3, Ogg), decoded to the end
// or for ten seconds, then rewound and read again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/music/music_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        char templ[] = "/tmp/movra-fuzz-music-XXXXXX";
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        return std::string(templ);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto source = platform::OpenMusicFile(path);
    if (!source) return 0;
    std::vector<int16_t> pcm(4096 * 2);
    for (int pass = 0; pass < 2; ++pass) {
        long frames = 0;
        while (frames < 10L * source->rate) {
            int got = source->Read(pcm.data(), 4096);
            if (got <= 0) break;
            frames += got;
        }
        source->Rewind();
    }
    return 0;
}
