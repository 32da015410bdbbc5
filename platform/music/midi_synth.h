// A FluidSynth synthesizer with a General MIDI SoundFont, playing one song at
// a time on a player whose clock is the samples it renders. The song's end is
// the file's own end (our timing), not the player's status, which stays
// "playing" through the release tails.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/music/midi_file.h"
#include "platform/music/music_mix.h"

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_player_t fluid_player_t;

namespace platform {

// The SoundFont: $MOVRA_SOUNDFONT, else Debian's General MIDI ones.
std::string FindSoundFont();

class MidiSynth : public MusicSource {
public:
    // The synth the SoundFont loader made ahead (soundfont_loader.h) when it
    // has one for this SoundFont, else one made now; null (and a reason)
    // when the SoundFont cannot be loaded.
    static std::unique_ptr<MidiSynth> Create(int rate, std::string* why = nullptr);
    // Always makes a new one, loading the SoundFont whole.
    static std::unique_ptr<MidiSynth> Make(int rate, std::string* why = nullptr);
    ~MidiSynth() override;

    const std::string& SoundFontPath() const { return font_; }

    // The calls below expect MusicLock() held when the synth is attached.
    // Starts `file` from its beginning; `repeats` more plays follow (-1 for
    // ever). `onEnd` runs, inside the render, when the last play ends.
    void Play(std::shared_ptr<const MidiFileInfo> file, int repeats, std::function<void()> onEnd);
    // Starts the song that just ended again, its last notes still ringing,
    // as a replay from the end notice should sound.
    void Replay(std::function<void()> onEnd);
    void Stop();  // silences at once
    bool IsPlaying() const { return player_ != nullptr; }
    void SetGain(float gain);  // linear, 0 silent
    double PositionSeconds() const;

    void MixInto(float* out, int frames, int rate) override;
    // Renders (replacing) for benchmarks and checks that do without a mixer.
    void Render(float* out, int frames);

private:
    MidiSynth() = default;
    void SetRate(int rate);
    bool StartPlayer();
    void EndOfPlay();
    void Flush();

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    std::string font_;
    int rate_ = 44100;
    float gain_ = 1.0f;
    std::shared_ptr<const MidiFileInfo> file_;
    int repeats_ = 0;
    int64_t pos_ = 0;       // frames rendered in the current play
    int64_t endFrame_ = 0;  // the file's end in frames
    int64_t tailLeft_ = 0;  // frames still rendered after the end
    int chorusVoices_ = 3;  // the chorus as made, set again at every start
    double chorusSpeed_ = 0.3;
    std::function<void()> onEnd_;
};

}  // namespace platform
