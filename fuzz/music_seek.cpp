// Fuzz target: any bytes as a music file of any format the filter graph
// plays (through libavcodec and the decoders of our own), read, sought into
// the middle and back, and rewound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/movie/av_audio_source.h"
#include "platform/music/music_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        char templ[] = "/tmp/movra-fuzz-seek-XXXXXX";
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        return std::string(templ);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (int which = 0; which < 2; ++which) {
        auto source = which == 0 ? platform::OpenAvMusic(path) : platform::OpenMusicFile(path);
        if (!source) continue;
        std::vector<int16_t> pcm(4096 * 2);
        for (int64_t to : {int64_t(0), int64_t(source->rate) / 2, int64_t(source->rate) * 3, int64_t(0)}) {
            source->Seek(to);
            long frames = 0;
            while (frames < 2L * source->rate) {
                int got = source->Read(pcm.data(), 4096);
                if (got <= 0) break;
                frames += got;
            }
        }
        source->Rewind();
        source->Read(pcm.data(), 4096);
    }
    return 0;
}
