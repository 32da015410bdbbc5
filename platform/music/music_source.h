// Music files decoded for the music voice: RIFF WAVE (PCM and float), MPEG
// audio through libmpg123 and Ogg Vorbis through libvorbisfile, each giving
// interleaved 16-bit samples at the file's own rate and channel count.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MusicFileSource {
public:
    virtual ~MusicFileSource() = default;
    // Up to `frames` frames into `out`; fewer only at the end, 0 after it.
    virtual int Read(int16_t* out, int frames) = 0;
    virtual bool Rewind() = 0;
    // Goes to frame `frame` of the file; the plain way decodes up to it.
    virtual bool Seek(int64_t frame) {
        if (!Rewind()) return false;
        int16_t scratch[2048];
        while (frame > 0) {
            int got = Read(scratch, int(frame < 1024 ? frame : 1024));
            if (got <= 0) break;
            frame -= got;
        }
        return true;
    }
    int rate = 0;
    int channels = 0;  // 1 or 2
};

// Picks the decoder by the file's first bytes: WAVE PCM and float, MPEG audio
// layers I to III and Ogg Vorbis have decoders of their own, everything else
// of the container table (and what those refuse) goes to libavcodec; null
// when none takes it.
std::unique_ptr<MusicFileSource> OpenMusicFile(const std::string& hostPath);

// Each decoder's own opener; null when the file does not open with it.
std::unique_ptr<MusicFileSource> OpenWaveMusic(const std::string& hostPath);
std::unique_ptr<MusicFileSource> OpenMpegMusic(const std::string& hostPath);
std::unique_ptr<MusicFileSource> OpenOggMusic(const std::string& hostPath);
std::unique_ptr<MusicFileSource> OpenMidiMusic(const std::string& hostPath);

// What those openers share: a new source of type S (with a member
// `bool Open(const std::string&)`) opened on the file.
template <class S>
std::unique_ptr<MusicFileSource> OpenMusicSource(const std::string& hostPath) {
    auto source = std::make_unique<S>();
    if (!source->Open(hostPath)) return nullptr;
    return source;
}

}  // namespace platform
