// Files that movies and music may be opened from: one table of containers,
// each recognised by its own bytes and opened with its own demuxer, so that
// no file is taken for something it only happens to resemble.
#pragma once
#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVStream;

namespace platform {

enum class ContainerKind { None, Movie, AudioOnly, Midi };

struct ContainerMatch {
    const char* demuxer = nullptr;  // libavformat's short name; null when none
    ContainerKind kind = ContainerKind::None;
};

// Looks at a file's first bytes (as many as given, 64 or more for a sure
// answer). AAC in ADTS frames is told from MPEG audio by the layer bits.
ContainerMatch MatchContainer(const uint8_t* head, size_t size);

// Opens a UTF-8 path with the demuxer its bytes name and reads the stream
// information; null when the file is missing, matches no container or does
// not open. `midiOut`, when given, is set for a MIDI file (which is not opened).
AVFormatContext* OpenContainer(const std::string& hostPath, bool* midiOut = nullptr);

// The same over bytes in memory (the whole file).
AVFormatContext* OpenContainerFromMemory(const uint8_t* data, size_t size);
void CloseContainer(AVFormatContext* ctx);

// A decoder opened on a stream's parameters, its packets timed in the
// stream's time base; `threads` other than 0 sets its thread count. Null
// when no decoder takes the codec or it does not open.
AVCodecContext* OpenStreamDecoder(const AVStream* stream, int threads = 0);

}  // namespace platform
