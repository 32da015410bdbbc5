// Loader, performance and segments of mode-1 MIDI over FluidSynth.
#include "platform/midi_performance.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/file.h"
#include "platform/midi_synth.h"
#include "platform/music_mix.h"

namespace platform {

struct DirectMusicPerformance::State {
    std::unique_ptr<MidiSynth> synth;
    int32_t masterVolume = 0;
    DirectMusicSegment* current = nullptr;  // the segment the synth plays
    bool segmentPlaying = false;
};

namespace {

// Turns hundredths of a decibel into linear gain as 10^(v/2000): 0 gives 1.0 and -2000 (-20 dB)
// gives 0.1, while DMUS_VOLUME_MIN or below gives silence.
float GainOf(int32_t hundredthsDb) {
    if (hundredthsDb <= DMUS_VOLUME_MIN) return 0.0f;
    return float(std::pow(10.0, hundredthsDb / 2000.0));
}

}  // namespace

HRESULT DirectMusicLoader::SetSearchDirectory(const char* directory) {
    directory_ = directory ? PathToHost(directory) : std::string();
    return S_OK;
}

HRESULT DirectMusicLoader::LoadSegmentFromFile(const char* fileName, DirectMusicSegment** segment) {
    if (!fileName || !segment) return E_INVALIDARG;
    *segment = nullptr;
    std::string name = PathToHost(fileName);
    if (name.empty()) return DMUS_E_LOADER_FAILEDOPEN;
    // A name starting with '/' or a loader with no search directory uses the name as it stands;
    // otherwise the two are joined, e.g. directory "music" and "a.mid" give "music/a.mid".
    std::string path = (name[0] == '/' || directory_.empty()) ? name : directory_ + "/" + name;
    auto info = std::make_shared<MidiFileInfo>();
    std::string why;
    if (!ReadMidiFilePath(path, info.get(), &why))
        return why == "cannot open" ? DMUS_E_LOADER_FAILEDOPEN : DMUS_E_LOADER_FAILEDCREATE;
    auto* s = new DirectMusicSegment;
    s->file_ = std::move(info);
    *segment = s;
    return S_OK;
}

void DirectMusicLoader::Release() { delete this; }

HRESULT DirectMusicPerformance::InitAudio(int rate) {
    // A second InitAudio keeps the existing synth and ignores the rate passed now.
    if (state_) return S_OK;
    auto st = std::make_shared<State>();
    // A rate of zero or below takes the music mix rate.
    st->synth = MidiSynth::Create(rate > 0 ? rate : MusicMixRate());
    if (!st->synth) return E_FAIL;
    state_ = st;
    AttachMusicSource(state_->synth.get());
    return S_OK;
}

HRESULT DirectMusicPerformance::CloseDown() {
    if (!state_) return S_OK;
    DetachMusicSource(state_->synth.get());
    // Segments hold this state only weakly through playingOn_, so their Release afterwards finds
    // nothing to stop.
    state_.reset();  // segments that played here now play nowhere
    return S_OK;
}

HRESULT DirectMusicPerformance::GetMasterVolume(int32_t* hundredthsDb) const {
    if (!state_ || !hundredthsDb) return DMUS_E_NOT_INIT;
    *hundredthsDb = state_->masterVolume;
    return S_OK;
}

HRESULT DirectMusicPerformance::SetMasterVolume(int32_t hundredthsDb) {
    if (!state_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(MusicLock());
    state_->masterVolume = hundredthsDb;
    state_->synth->SetGain(GainOf(hundredthsDb));
    return S_OK;
}

HRESULT DirectMusicPerformance::PlaySegmentEx(DirectMusicSegment* segment) {
    if (!state_) return DMUS_E_NOT_INIT;
    if (!segment) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(MusicLock());
    State* st = state_.get();
    // The infinite-repeat marker becomes -1 for the synth; any other count is capped at 2^30 so it
    // fits an int, e.g. 0xFFFFFFFE becomes 1073741824.
    int repeats = segment->repeats_ == DMUS_SEG_REPEAT_INFINITE ? -1 : int(std::min<uint32_t>(segment->repeats_, 1u << 30));
    st->current = segment;
    // Set before Play so the end callback can clear it; checked again after Play, so a segment
    // that did not start reads as stopped.
    st->segmentPlaying = true;
    st->synth->Play(segment->file_, repeats, [st] { st->segmentPlaying = false; });
    if (!st->synth->IsPlaying()) st->segmentPlaying = false;
    // Remembered weakly so the segment's Release can stop it on this performance.
    segment->playingOn_ = state_;
    return S_OK;
}

HRESULT DirectMusicPerformance::StopEx(DirectMusicSegment* segment) {
    if (!state_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(MusicLock());
    // A null segment stops whatever plays; a segment other than the current one is left alone and
    // the call still returns S_OK.
    if (!segment || segment == state_->current) {
        state_->synth->Stop();
        state_->current = nullptr;
        state_->segmentPlaying = false;
    }
    return S_OK;
}

HRESULT DirectMusicPerformance::IsPlaying(DirectMusicSegment* segment) const {
    if (!state_) return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> hold(MusicLock());
    // S_OK only while the current segment is playing; a null segment asks whether anything plays.
    bool on = state_->segmentPlaying && (!segment || segment == state_->current);
    return on ? S_OK : S_FALSE;
}

void DirectMusicPerformance::Release() {
    CloseDown();
    delete this;
}

HRESULT DirectMusicSegment::SetRepeats(uint32_t repeats) {
    repeats_ = repeats;
    return S_OK;
}

HRESULT DirectMusicSegment::SetParamStandardMidiFile() { return S_OK; }

// Download and Unload do no work beyond checking that the performance has been initialised.
HRESULT DirectMusicSegment::Download(DirectMusicPerformance* performance) {
    return performance && performance->state_ ? S_OK : DMUS_E_NOT_INIT;
}

HRESULT DirectMusicSegment::Unload(DirectMusicPerformance* performance) {
    return performance && performance->state_ ? S_OK : DMUS_E_NOT_INIT;
}

void DirectMusicSegment::Release() {
    // Stops the synth only if the performance is still alive and this segment is still its current
    // one, so the performance holds no pointer to a deleted segment.
    if (auto st = playingOn_.lock()) {
        std::lock_guard<std::mutex> hold(MusicLock());
        if (st->current == this) {
            st->synth->Stop();
            st->current = nullptr;
            st->segmentPlaying = false;
        }
    }
    delete this;
}

DirectMusicLoader* CreateDirectMusicLoader() { return new DirectMusicLoader; }
DirectMusicPerformance* CreateDirectMusicPerformance() { return new DirectMusicPerformance; }

}  // namespace platform
