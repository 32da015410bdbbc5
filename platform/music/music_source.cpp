// Choosing the music decoder from a file's first bytes.
#include "platform/music/music_source.h"

#include <cstdio>
#include <cstring>

#include "platform/movie/av_audio_source.h"

namespace platform {

std::unique_ptr<MusicFileSource> OpenMusicFile(const std::string& hostPath) {
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return nullptr;
    unsigned char head[12] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    std::unique_ptr<MusicFileSource> own;
    if (n >= 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4))
        own = OpenWaveMusic(hostPath);
    else if (n >= 4 && !std::memcmp(head, "OggS", 4))
        own = OpenOggMusic(hostPath);
    // MPEG audio: an ID3v2 tag or a frame sync whose layer bits are not 00
    // (00 is AAC in ADTS frames).
    else if (n >= 3 &&
             (!std::memcmp(head, "ID3", 3) || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0)))
        own = OpenMpegMusic(hostPath);
    else if ((n >= 4 && !std::memcmp(head, "MThd", 4)) ||
             (n >= 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "RMID", 4)))
        return OpenMidiMusic(hostPath);
    if (own) return own;
    return OpenAvMusic(hostPath);
}

}  // namespace platform
