// Movie and music files made by the ffmpeg tool, once per test run: a
// 160 x 120, 25 fps, 2 s picture whose eight blocks spell the frame number in
// binary (frame 25, at 1.0 s, a white flash), with a click at 1.0 s in its
// sound; and what ffmpeg and ffprobe say of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace movietest {

constexpr int kWidth = 160, kHeight = 120, kFrames = 50, kFlashFrame = 25;

struct Container {
    const char* name;
    const char* file;
    bool sound;
};
// AVI, ASF, MPEG program and transport streams, an MPEG elementary stream
// (pictures only), MP4, Matroska, Ogg and FLV.
const std::vector<Container>& Containers();

// The directory holding every file (made on first call).
const std::string& FixtureDir();
std::string FixturePath(const std::string& file);

// The frame number spelled by a BGRX picture (pitch in bytes); -1 for the flash.
int SpelledFrame(const uint8_t* pixels, int pitch, int bytesPerPixel);

// Frame `index` of the file as ffmpeg decodes it (every frame kept), BGR24;
// `through` names a pixel format the picture passes through on the way.
// What ffmpeg and ffprobe say of a fixture is kept beside it for the run.
std::vector<uint8_t> FfmpegFrame(const std::string& file, int index, const std::string& through = "");
// The times (seconds) of the file's pictures as ffprobe reports them, from
// the first one; and the index of the newest picture at or before `t`.
std::vector<double> FfprobeFrameTimes(const std::string& file);
int FrameAt(const std::vector<double>& times, double t);
// The file's duration in seconds as ffprobe reports it, and its end counted
// from its first picture (ffprobe's start and duration, less that picture's time).
double FfprobeDuration(const std::string& file);
double FfprobeEndFromFirstPicture(const std::string& file);

// Music files of each format but MIDI, 1.0 s of a 440 Hz tone.
struct MusicFile {
    const char* name;
    const char* file;
};
const std::vector<MusicFile>& MusicFiles();

}  // namespace movietest
