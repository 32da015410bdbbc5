// Mode-1 music objects: the loader that finds MIDI files by name in its
// search directory, and the performance that plays their segments on the
// segment synth and owns the sound device it creates at InitAudio. Results
// are 0 (S_OK), 1 (S_FALSE) or a negative error code.
#pragma once
#include <cstdint>
#include <string>

#include "platform/music/midi_segment.h"
#include "platform/sound/sound_device.h"

namespace platform {

class MusicLoader {
public:
    // Shift-JIS directory that relative names are looked up in.
    int32_t SetSearchDirectory(const char* directory);
    int32_t LoadObjectFromFile(const char* fileName, MusicSegment** segment);
    void Release();

private:
    friend int32_t CreateMusicLoader(MusicLoader**);
    MusicLoader() = default;
    std::string directory_;
};

class MusicPerformance {
public:
    // Creates the sound device (16-bit stereo output at `rate`) into *device.
    int32_t InitAudio(SoundDevice** device, int channels, int rate);
    int32_t GetMasterVolume(int32_t* hundredthsDb) const;
    int32_t SetMasterVolume(int32_t hundredthsDb);
    int32_t Download(MusicSegment* segment);
    int32_t Unload(MusicSegment* segment);
    int32_t PlaySegmentEx(MusicSegment* segment);
    int32_t StopEx(MusicSegment* segment);     // null: every segment
    int32_t IsPlaying(MusicSegment* segment);  // 0 while it plays, else 1
    int32_t CloseDown();
    void Release();

private:
    friend int32_t CreateMusicPerformance(MusicPerformance**);
    MusicPerformance() = default;
    int32_t masterVolume_ = 0;
    bool initialised_ = false;
};

int32_t CreateMusicLoader(MusicLoader** loader);
int32_t CreateMusicPerformance(MusicPerformance** performance);

}  // namespace platform
