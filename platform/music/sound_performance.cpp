// The mode-1 music loader and performance over the segment synth.
#include "platform/music/sound_performance.h"

#include <new>

#include "platform/host/headless_audio.h"

namespace platform {

// *loader is nulled first, so every failure leaves it null; the Loader fault flag forces E_FAIL,
// and a failed nothrow allocation also gives E_FAIL.
int32_t CreateMusicLoader(MusicLoader** loader) {
    if (!loader) return E_FAIL;
    *loader = nullptr;
    if (SoundFaultState().failMusic[int(headless::MusicStep::Loader)]) return E_FAIL;
    *loader = new (std::nothrow) MusicLoader;
    return *loader ? kSegmentOk : E_FAIL;
}

// Same pattern as CreateMusicLoader, with the Performance fault step.
int32_t CreateMusicPerformance(MusicPerformance** performance) {
    if (!performance) return E_FAIL;
    *performance = nullptr;
    if (SoundFaultState().failMusic[int(headless::MusicStep::Performance)]) return E_FAIL;
    *performance = new (std::nothrow) MusicPerformance;
    return *performance ? kSegmentOk : E_FAIL;
}

int32_t MusicLoader::SetSearchDirectory(const char* directory) {
    // A null directory is stored as empty.
    directory_ = directory ? directory : "";
    return kSegmentOk;
}

int32_t MusicLoader::LoadObjectFromFile(const char* fileName, MusicSegment** segment) {
    return LoadMusicSegment(directory_.c_str(), fileName, segment);
}

// Deletes the object; the caller's pointer is dangling afterwards.
void MusicLoader::Release() { delete this; }

// A second call fails until CloseDown clears initialised_. channels is only checked to be positive
// and is not passed on, and a device error is returned unchanged. A master volume set before this
// call is applied here.
int32_t MusicPerformance::InitAudio(SoundDevice** device, int channels, int rate) {
    if (initialised_ || !device) return E_FAIL;
    if (SoundFaultState().failMusic[int(headless::MusicStep::InitAudio)]) return E_FAIL;
    if (channels <= 0) return E_FAIL;
    SoundResult r = CreatePerformanceDevice(device, rate);
    if (r != DS_OK) return r;
    initialised_ = true;
    SetMusicSegmentVolume(masterVolume_);
    return kSegmentOk;
}

int32_t MusicPerformance::GetMasterVolume(int32_t* volume) const {
    if (!volume) return E_FAIL;
    *volume = masterVolume_;
    return kSegmentOk;
}

int32_t MusicPerformance::SetMasterVolume(int32_t volume) {
    masterVolume_ = volume;
    // Applied even before InitAudio; InitAudio applies the stored value again.
    SetMusicSegmentVolume(volume);
    return kSegmentOk;
}

// Nothing is loaded or freed; any non-null segment is accepted.
int32_t MusicPerformance::Download(MusicSegment* segment) { return segment ? kSegmentOk : E_FAIL; }
int32_t MusicPerformance::Unload(MusicSegment* segment) { return segment ? kSegmentOk : E_FAIL; }

int32_t MusicPerformance::PlaySegmentEx(MusicSegment* segment) {
    // Playing needs InitAudio first; StopEx and IsPlaying do not check it.
    if (!initialised_) return E_FAIL;
    return PlayMusicSegment(segment);
}

int32_t MusicPerformance::StopEx(MusicSegment* segment) { return StopMusicSegment(segment); }

int32_t MusicPerformance::IsPlaying(MusicSegment* segment) { return IsMusicSegmentPlaying(segment); }

// Stops every segment and lets InitAudio run again.
int32_t MusicPerformance::CloseDown() {
    StopMusicSegment(nullptr);
    initialised_ = false;
    return kSegmentOk;
}

void MusicPerformance::Release() { delete this; }

}  // namespace platform
