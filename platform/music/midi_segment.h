// Mode-1 MIDI: segments, files loaded by name from a search directory and
// played, once or repeating, on the segment synth (one FluidSynth synth mixed
// into the sound output, made at the first play and kept). Its volume is the
// performance's master volume in hundredths of a decibel.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/music/midi_file.h"
#include "platform/results.h"

namespace platform {

constexpr int32_t kSegmentOk = S_OK;
constexpr int32_t kSegmentFalse = S_FALSE;
constexpr int32_t kSegmentFailedOpen = int32_t(0x88781170u);    // no such file
constexpr int32_t kSegmentFailedCreate = int32_t(0x88781171u);  // not a MIDI file
constexpr int32_t kSegmentNoSynth = E_FAIL;
constexpr uint32_t kSegmentRepeatForever = 0xFFFFFFFFu;
constexpr int32_t kMusicVolumeMin = -10000;

class MusicSegment {
public:
    void SetRepeats(uint32_t repeats) { repeats_ = repeats; }
    double LengthSeconds() const { return file_->lengthSeconds; }

private:
    friend int32_t LoadMusicSegment(const char*, const char*, MusicSegment**);
    friend int32_t PlayMusicSegment(MusicSegment*);
    std::shared_ptr<const MidiFileInfo> file_;
    uint32_t repeats_ = 0;
};

// `directory` (Shift-JIS, may be null or empty) is where relative names are
// looked up.
int32_t LoadMusicSegment(const char* directory, const char* fileName, MusicSegment** segment);
// Plays it from the start on the segment synth, replacing what played there.
int32_t PlayMusicSegment(MusicSegment* segment);
// Stops it when it is the one playing (null: whatever plays).
int32_t StopMusicSegment(MusicSegment* segment);
// kSegmentOk while it plays (until the file's end), else kSegmentFalse.
int32_t IsMusicSegmentPlaying(MusicSegment* segment);
// Stops it where it plays and frees it.
void ReleaseMusicSegment(MusicSegment* segment);
// The segment synth's volume: 0 is full, -10000 and below silent.
void SetMusicSegmentVolume(int32_t hundredthsDb);

}  // namespace platform
