// What the movie player (media/) lets the others call: the movie record the
// graphics core reads and writes, and the movie graphs around surface loss.
// Called by the graphics core and the Direct3D back end.
#pragma once
#include <cstdint>

#include "movra.h"

namespace platform {
class Surface;
class DirectDraw;
class FilterGraph;
class MultiMediaStream;
class MediaStream;
class StreamSample;
class MediaEvent;
}  // namespace platform

// A movie's record. The graphics core and the Direct3D back end read the
// first six fields; the rest is the movie player's own.
struct MovieHandleRecord {
    int SurfaceType;  // 1 frames on a hardware overlay, 2 on a 24-bit RGB sample surface of its own, 0 the stream's
    int VideoWidth, VideoHeight;
    platform::Surface* Surfaces[2];    // the overlay (type 1), then the sample surface of the other types
    platform::Surface* SampleSurface;  // the surface frames are copied from
    ColorFormat SampleFormat;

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
int PauseAllGraphMovies(void);
int ResumeAllGraphMovies(void);
int ReleaseAllMovieSurfaces(void);
int ReopenAllMovies(void);
int OpenMovieToGraph(const char* file, int* width, int* height, int surfaceType);
int CloseMovieOfGraph(int graph);
int CloseMovieHandle(int movie);  // a movie no graph holds yet
int UpdateMovieFrameOfGraph(int graph);
MovieHandleRecord* GetMovieHandleRecord(int movie);
