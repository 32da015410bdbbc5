// Sound of any file of the container table through libavcodec, as a music
// source: interleaved 16-bit at the stream's rate, mono or stereo, placed on a
// timeline whose zero the opener chooses (a movie's first picture), with
// silence where the sound starts later and sample-exact seeking.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/music/music_source.h"

struct AVFormatContext;

namespace platform {

// Null when the file has no first audio stream that decodes. `origin100ns`
// is the container time (100 ns units) that becomes time 0; INT64_MIN takes
// the audio stream's own start.
std::unique_ptr<MusicFileSource> OpenAvMusic(const std::string& hostPath, int64_t origin100ns = INT64_MIN);
// The same over a context already opened (taken over; closed with the source).
std::unique_ptr<MusicFileSource> OpenAvMusicFrom(AVFormatContext* ctx, int64_t origin100ns = INT64_MIN);

}  // namespace platform
