// Ogg Vorbis music through libvorbisfile, 16-bit little-endian output.
#include <vorbis/vorbisfile.h>

#include "platform/music/music_source.h"

namespace platform {

namespace {

// Decodes through libvorbisfile into little-endian, signed 16-bit words.
class OggMusic : public MusicFileSource {
public:
    // open_ is set right after ov_fopen, so a file refused by the later checks in Open is still
    // cleared.
    ~OggMusic() override {
        if (open_) ov_clear(&vf_);
    }
    bool Open(const std::string& path) {
        if (ov_fopen(path.c_str(), &vf_) != 0) return false;
        open_ = true;
        vorbis_info* vi = ov_info(&vf_, -1);
        if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate <= 0) return false;
        rate = int(vi->rate);
        channels = vi->channels;
        return true;
    }
    // Negative results from ov_read are retried, up to 8 per call, before the stream is given up.
    // A chained section with another channel count ends the stream, and the bytes of that read are
    // not counted.
    int Read(int16_t* out, int frames) override {
        int want = frames * channels * 2, done = 0, failures = 0;
        char* dst = reinterpret_cast<char*>(out);
        while (done < want && !ended_) {
            int section = 0;
            // The arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples.
            long got = ov_read(&vf_, dst + done, want - done, 0, 2, 1, &section);
            if (got > 0) {
                vorbis_info* vi = ov_info(&vf_, section);
                if (!vi || vi->channels != channels) {  // a chained stream of another shape ends here
                    ended_ = true;
                    break;
                }
                done += int(got);
            } else if (got == 0 || ++failures > 8) {
                ended_ = true;  // the end, or a stream too damaged to go on
            }
        }
        return done / (channels * 2);
    }
    // Seeks back to byte 0 of the stream and allows reading again.
    bool Rewind() override {
        ended_ = false;
        return ov_raw_seek(&vf_, 0) == 0;
    }

private:
    OggVorbis_File vf_{};
    bool open_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<MusicFileSource> OpenOggMusic(const std::string& hostPath) {
    return OpenMusicSource<OggMusic>(hostPath);
}

}  // namespace platform
