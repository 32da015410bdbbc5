// FluidSynth behind the MIDI devices: settings, SoundFont, player restarts at
// the file's end for gapless repeats, and rendering into the music mix.
#include "platform/music/midi_synth.h"

#include <fluidsynth.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/music/soundfont_loader.h"

namespace platform {

namespace {

// Base loudness of General MIDI music against full-scale sounds.
constexpr float kBaseGain = 0.6f;
// How long notes and effects ring on after a file's end.
constexpr double kTailSeconds = 3.0;

// Receives FluidSynth's log messages and drops them; SilenceFluidLog installs it for all five
// levels.
void QuietLog(int, const char*, void*) {}

// Make calls this for every synth, but call_once installs the handlers only once per process.
void SilenceFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, QuietLog, nullptr);
    });
}

}  // namespace

// A non-empty MOVRA_SOUNDFONT wins without being checked. Otherwise the first readable file of the
// fixed list is returned. An empty string means none was found, which Make reports as "no
// SoundFont".
std::string FindSoundFont() {
    if (const char* env = std::getenv("MOVRA_SOUNDFONT"); env && *env) return env;
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                          "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"}) {
        if (access(p, R_OK) == 0) return p;
    }
    return std::string();
}

// A synth handed over by TakeLoadedSynth is only brought to the requested rate. A rate of 0 or
// below keeps the synth's own rate. Otherwise a new synth is built with Make.
std::unique_ptr<MidiSynth> MidiSynth::Create(int rate, std::string* why) {
    if (std::unique_ptr<MidiSynth> ahead = TakeLoadedSynth()) {
        if (rate > 0 && rate != ahead->rate_) ahead->SetRate(rate);
        return ahead;
    }
    return Make(rate, why);
}

// Every failure returns null. An early return frees whatever was already made, through the
// destructor of the unique_ptr.
std::unique_ptr<MidiSynth> MidiSynth::Make(int rate, std::string* why) {
    SilenceFluidLog();
    std::string font = FindSoundFont();
    if (font.empty()) {
        if (why) *why = "no SoundFont";
        return nullptr;
    }
    std::unique_ptr<MidiSynth> s(new MidiSynth);
    s->font_ = font;
    // A rate of 0 or below falls back to 44100.
    s->rate_ = rate > 0 ? rate : 44100;
    s->settings_ = new_fluid_settings();
    if (!s->settings_) return nullptr;
    fluid_settings_setnum(s->settings_, "synth.sample-rate", s->rate_);
    // With a sample clock, the player advances only as frames are rendered, so bursts of rendering
    // stay in step with the song. Because reset-synth is 0, a restart through StartPlayer keeps
    // the synth's programs and the notes still ringing.
    fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    fluid_settings_setint(s->settings_, "player.reset-synth", 0);
    fluid_settings_setint(s->settings_, "synth.threadsafe-api", 0);  // MusicLock() guards it
    fluid_settings_setint(s->settings_, "synth.cpu-cores", 1);
    fluid_settings_setnum(s->settings_, "synth.gain", kBaseGain);
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_) {
        if (why) *why = "synthesizer not created";
        return nullptr;
    }
    AddSoundFontFileFunctions(s->synth_, s->settings_);
    // The chorus values as built are kept, so that Play can set them again and restart the chorus
    // sweep.
    fluid_synth_get_chorus_group_nr(s->synth_, 0, &s->chorusVoices_);
    fluid_synth_get_chorus_group_speed(s->synth_, 0, &s->chorusSpeed_);
    if (fluid_synth_sfload(s->synth_, font.c_str(), 1) == FLUID_FAILED) {
        if (why) *why = "SoundFont not loaded: " + font;
        return nullptr;
    }
    return s;
}

// The player is freed before the synth it drives, and the synth before the settings it was made
// from.
MidiSynth::~MidiSynth() {
    if (player_) delete_fluid_player(player_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

// Any old player is replaced by a fresh one on the same synth, fed the file's bytes from memory;
// file_ must be set. On failure player_ stays null, which Render treats as no play.
bool MidiSynth::StartPlayer() {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    fluid_player_t* p = new_fluid_player(synth_);
    if (!p) return false;
    if (fluid_player_add_mem(p, file_->smf.data(), file_->smf.size()) != FLUID_OK || fluid_player_play(p) != FLUID_OK) {
        delete_fluid_player(p);
        return false;
    }
    player_ = p;
    pos_ = 0;
    return true;
}

// Stop clears file_ and onEnd_, so the new values are stored only after it.
void MidiSynth::Play(std::shared_ptr<const MidiFileInfo> file, int repeats, std::function<void()> onEnd) {
    Stop();
    fluid_synth_system_reset(synth_);  // programs and controllers of the last song go
    // What still rings in the effects is rendered away unheard, and setting
    // the chorus anew restarts its sweep, so every play sounds alike.
    Flush();
    fluid_synth_set_chorus_group_nr(synth_, -1, chorusVoices_);
    fluid_synth_set_chorus_group_speed(synth_, -1, chorusSpeed_);

    file_ = std::move(file);
    repeats_ = repeats;
    onEnd_ = std::move(onEnd);
    // For example, 12.5 s at 44100 gives 551250 frames.
    endFrame_ = int64_t(std::llround(file_->lengthSeconds * rate_));
    // With endFrame_ at 0, each pass of Render's loop would restart the player without rendering a
    // frame, and a repeat count of -1 would never finish.
    if (endFrame_ < 64) repeats_ = 0;  // a file without length cannot repeat
    tailLeft_ = 0;
    // After a failed start onEnd never runs.
    if (!StartPlayer()) {
        file_.reset();
        onEnd_ = nullptr;
    }
}

// EndOfPlay keeps file_, so this works after an end. There is no system reset or Flush here, so
// the tail rings on into the new start.
void MidiSynth::Replay(std::function<void()> onEnd) {
    if (!file_) return;
    repeats_ = 0;
    onEnd_ = std::move(onEnd);
    if (!StartPlayer()) onEnd_ = nullptr;
}

// Up to two seconds (2 * rate_ frames) are rendered into a discarded buffer, 2048 frames at a
// time. It stops at the first block whose peak is under 1e-5. At 44100 that is at most 44 blocks.
void MidiSynth::Flush() {
    static float scratch[2 * 2048];
    for (int done = 0; done < 2 * rate_; done += 2048) {
        fluid_synth_write_float(synth_, 2048, scratch, 0, 2, scratch, 1, 2);
        float peak = 0;
        for (float v : scratch) peak = std::max(peak, std::fabs(v));
        if (peak < 1e-5f) break;
    }
}

// all_sounds_off cuts even the release phases. Clearing onEnd_ means a stopped play never reports
// an end.
void MidiSynth::Stop() {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    fluid_synth_all_sounds_off(synth_, -1);
    tailLeft_ = 0;  // a stop is silence at once, effects included
    onEnd_ = nullptr;
    file_.reset();
}

// A negative gain clamps to 0. The applied gain is kBaseGain times the given one, so 0.5 gives
// 0.3.
void MidiSynth::SetGain(float gain) {
    gain_ = std::max(0.0f, gain);
    fluid_synth_set_gain(synth_, kBaseGain * gain_);
}

// pos_ restarts at 0 with each repeat. For example, 88200 frames at 44100 reads 2.0.
double MidiSynth::PositionSeconds() const { return double(pos_) / rate_; }

// A repeat count of -1 is never decremented, so the play loops for ever. If a restart fails, the
// play ends as below.
void MidiSynth::EndOfPlay() {
    if (repeats_ != 0) {
        if (repeats_ > 0) --repeats_;
        if (StartPlayer()) return;
    }
    // The file is over: what still sounds fades out with its release.
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    // Unlike Stop, this lets notes fade through their release.
    fluid_synth_all_notes_off(synth_, -1);
    // At 44100 this is 132300 frames.
    tailLeft_ = int64_t(kTailSeconds * rate_);
    // The callback is taken out before it runs, so it runs once, and a callback that installs a
    // new one through Play or Replay keeps it.
    auto done = std::move(onEnd_);
    onEnd_ = nullptr;
    if (done) done();
}

// Writes 2 * frames floats into out, replacing its contents. Blocks are split at endFrame_: with
// pos_ 551000, endFrame_ 551250 and 512 frames, 250 frames are rendered, then EndOfPlay runs, then
// 262 more frames follow from the restart or as tail.
void MidiSynth::Render(float* out, int frames) {
    if (!player_ && tailLeft_ <= 0) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    // The tail is counted down by the whole request at once.
    if (!player_) tailLeft_ -= frames;
    while (frames > 0) {
        int chunk = frames;
        if (player_) {
            if (pos_ >= endFrame_) {
                EndOfPlay();
                // After a restart pos_ is 0 again. After an end player_ is null, so the rest of
                // the block renders as tail.
                continue;
            }
            chunk = int(std::min<int64_t>(chunk, endFrame_ - pos_));
        }
        fluid_synth_write_float(synth_, chunk, out, 0, 2, out, 1, 2);
        if (player_) pos_ += chunk;
        out += 2 * chunk;
        frames -= chunk;
    }
    // A play that ends on this block's last frame reports now, not a block late.
    if (player_ && pos_ >= endFrame_) EndOfPlay();
}

void MidiSynth::SetRate(int rate) {
    rate_ = rate;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(synth_, float(rate));
#pragma GCC diagnostic pop
    if (file_) endFrame_ = int64_t(std::llround(file_->lengthSeconds * rate_));
}

// An idle synth renders nothing. Render replaces its output, so each 512-frame piece goes through
// a separate buffer and is then added to the output.
void MidiSynth::MixInto(float* out, int frames, int rate) {
    if (!player_ && tailLeft_ <= 0) return;
    if (rate != rate_ && rate > 0) SetRate(rate);
    float block[2 * 512];
    while (frames > 0) {
        int n = std::min(frames, 512);
        Render(block, n);
        for (int i = 0; i < 2 * n; ++i) out[i] += block[i];
        out += 2 * n;
        frames -= n;
    }
}

}  // namespace platform
