// The movie table: 100 records addressed by movie handles (kind 3), and the
// building and dropping of a record's media objects.
#pragma once
#include "core/handle_table.h"
#include "media/media_hooks.h"

namespace platform {
class DirectDraw;
class FilterGraph;
class MultiMediaStream;
class MediaStream;
class StreamSample;
class MediaEvent;
}  // namespace platform

// A movie's record: what the graphics core sees of it, then the player's own.
struct MovieHandleRecord : MovieFrameSource {
    int CheckId;
    int SampleRect[4];  // left, top, right, bottom
    platform::MultiMediaStream* MultiMediaStream;
    platform::MediaStream* VideoStream;
    platform::MediaStream* AMMediaStream;
    platform::MediaStream* DirectDrawMediaStream;
    platform::StreamSample* Sample;
    platform::DirectDraw* DirectDraw4;
    platform::FilterGraph* GraphBuilder;
    platform::FilterGraph* MediaControl;
    platform::FilterGraph* MediaSeeking;
    platform::FilterGraph* BasicAudio;
    int64_t FrameTime;
    int64_t LastUpdateFlipCount;
    int64_t StopPosition;
    int64_t SavedTime;
    int Playing;
    int PausedByFocus;  // paused by losing the focus, to be resumed when it comes back
    int OwnerGraph;     // the graph the movie was opened for (pieces cut from it share it)
    char* FileName;     // the whole name, kept for re-opening
    platform::MediaEvent* FrameEvent;
    int Pending;
    int FrameOwed;  // the sample holds a frame its graph could not take (lost surfaces)
};
MovieHandleRecord* GetMovieHandleRecord(int movie);

namespace movra::media {

constexpr int kMovieKind = 3;
constexpr int kMovieCapacity = 100;
using MovieTable = movra::HandleTable<MovieHandleRecord, kMovieKind, kMovieCapacity>;
MovieTable& Movies();

// Builds every media object of a movie into `record`: 0, or -1 after logging
// the failing step with everything it obtained released.
int OpenMovieStreams(void* directDraw, MovieHandleRecord* record, const char* fileName, int* width, int* height,
                     int surfaceType);
// Drops every media object and the frame event, keeping the record.
void ReleaseMovieObjects(MovieHandleRecord* record);
// The streams are released (a focus change) when neither surface pointer is set.
inline bool StreamsReleased(const MovieHandleRecord* r) { return !r->Surfaces[0] && !r->Surfaces[1]; }

// The frame at the stream's present time copied once into its graph, for a
// movie re-opened while paused onto restored (empty) surfaces.
void ShowCurrentFrame(MovieHandleRecord* record);

}  // namespace movra::media
