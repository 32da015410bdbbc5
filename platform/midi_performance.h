// Mode-1 MIDI: the loader, the performance and segments. The performance owns
// a FluidSynth synth mixed into the sound output; a segment is a loaded MIDI
// file that plays on it, once or repeating, with the master volume in
// hundredths of a decibel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/midi_file.h"

namespace platform {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = int32_t(0x88781170u);
constexpr HRESULT DMUS_E_LOADER_FAILEDCREATE = int32_t(0x88781171u);
constexpr HRESULT DMUS_E_NOT_INIT = int32_t(0x88781185u);
constexpr uint32_t DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFFu;
constexpr int32_t DMUS_VOLUME_MIN = -10000;

class DirectMusicPerformance;
class DirectMusicSegment;

class DirectMusicLoader {
public:
    // Relative file names are looked up here (Shift-JIS path); the cache is kept.
    HRESULT SetSearchDirectory(const char* directory);
    // Reads and checks the file; DMUS_E_LOADER_FAILEDOPEN when it is missing,
    // DMUS_E_LOADER_FAILEDCREATE when it is not a MIDI file.
    HRESULT LoadSegmentFromFile(const char* fileName, DirectMusicSegment** segment);
    void Release();

private:
    std::string directory_;  // host path, empty for the current directory
};

class DirectMusicPerformance {
public:
    // Makes the synth at `rate`; fails when no SoundFont or synth can be had.
    HRESULT InitAudio(int rate);
    HRESULT CloseDown();
    HRESULT GetMasterVolume(int32_t* hundredthsDb) const;
    HRESULT SetMasterVolume(int32_t hundredthsDb);
    HRESULT PlaySegmentEx(DirectMusicSegment* segment);
    // segment null: every segment.
    HRESULT StopEx(DirectMusicSegment* segment);
    // S_OK while the segment plays, S_FALSE when not.
    HRESULT IsPlaying(DirectMusicSegment* segment) const;
    void Release();

    struct State;
    std::shared_ptr<State> state_;
};

class DirectMusicSegment {
public:
    HRESULT SetRepeats(uint32_t repeats);
    HRESULT SetParamStandardMidiFile();
    HRESULT Download(DirectMusicPerformance* performance);
    HRESULT Unload(DirectMusicPerformance* performance);
    void Release();  // stops it wherever it plays
    double LengthSeconds() const { return file_->lengthSeconds; }

private:
    friend class DirectMusicLoader;
    friend class DirectMusicPerformance;
    std::shared_ptr<const MidiFileInfo> file_;
    uint32_t repeats_ = 0;
    std::weak_ptr<DirectMusicPerformance::State> playingOn_;
};

DirectMusicLoader* CreateDirectMusicLoader();
DirectMusicPerformance* CreateDirectMusicPerformance();

}  // namespace platform
