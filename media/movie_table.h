// The movie table: 100 records addressed by movie handles (kind 3), and the
// building and dropping of a record's media objects.
#pragma once
#include "core/handle_table.h"
#include "media/media_hooks.h"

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
