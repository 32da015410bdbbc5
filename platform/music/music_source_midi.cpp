// MIDI files as a music source: the file rendered on a FluidSynth synth of
// its own, ending at the file's own end.
#include <algorithm>
#include <cmath>

#include "platform/music/midi_synth.h"
#include "platform/music/music_source.h"

namespace platform {

namespace {

// Each source owns a synth of its own and reports the mix rate in stereo. ended_ is set by the end
// callback, which runs inside Render.
class MidiMusic : public MusicFileSource {
public:
    bool Open(const std::string& path) {
        auto info = std::make_shared<MidiFileInfo>();
        if (!ReadMidiFilePath(path, info.get())) return false;
        file_ = std::move(info);
        // Fails when no SoundFont can be loaded.
        synth_ = MidiSynth::Create(MusicMixRate());
        if (!synth_) return false;
        rate = MusicMixRate();
        channels = 2;
        return Rewind();
    }
    // ended_ is checked only between 512-frame blocks, so the block where the end falls is filled
    // out with tail. Samples are clamped and scaled, so 0.5 becomes 16384. Once the end is
    // reached, later calls return 0.
    int Read(int16_t* out, int frames) override {
        int done = 0;
        float block[2 * 512];
        while (done < frames && !ended_) {
            int n = std::min(frames - done, 512);
            synth_->Render(block, n);
            for (int i = 0; i < 2 * n; ++i)
                out[2 * done + i] = int16_t(std::lround(std::clamp(block[i], -1.0f, 1.0f) * 32767.0f));
            done += n;
        }
        return done;
    }
    bool Rewind() override {
        ended_ = false;
        synth_->Stop();
        // Play plays the file once, with no repeats.
        synth_->Play(file_, 0, [this] { ended_ = true; });
        return true;
    }

private:
    std::shared_ptr<const MidiFileInfo> file_;
    std::unique_ptr<MidiSynth> synth_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<MusicFileSource> OpenMidiMusic(const std::string& hostPath) {
    return OpenMusicSource<MidiMusic>(hostPath);
}

}  // namespace platform
