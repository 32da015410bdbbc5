// Choosing the music decoder from a file's first bytes.
#include "platform/music/music_source.h"

#include <cstdio>
#include <cstring>

namespace platform {

std::unique_ptr<MusicFileSource> OpenMusicFile(const std::string& hostPath) {
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return nullptr;
    unsigned char head[12] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n >= 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4)) return OpenWaveMusic(hostPath);
    if (n >= 4 && !std::memcmp(head, "OggS", 4)) return OpenOggMusic(hostPath);
    // MPEG audio: an ID3v2 tag or a frame sync right at the start.
    if (n >= 3 && (!std::memcmp(head, "ID3", 3) || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0)))
        return OpenMpegMusic(hostPath);
    return nullptr;
}

}  // namespace platform
