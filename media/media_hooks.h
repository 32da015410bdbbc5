// What the movie player (media/) lets the others call: what the graphics core
// sees of a movie, and the movie graphs around surface loss.
// Called by the graphics core and the Direct3D back end.
#pragma once
#include <cstdint>

#include "movra.h"

namespace platform {
class Surface;
}  // namespace platform

// What the graphics core and the Direct3D half see of a movie: the six
// things they read (and SurfaceType, which a frame copied into a software
// graph sets to 2). The rest of the movie's record is the player's own
// (media/movie_table.h).
struct MovieFrameSource {
    int SurfaceType;  // 1 frames on a hardware overlay, 2 on a 24-bit RGB sample surface of its own, 0 the stream's
    int VideoWidth, VideoHeight;
    platform::Surface* Surfaces[2];    // the overlay (type 1), then the sample surface of the other types
    platform::Surface* SampleSurface;  // the surface frames are copied from
    ColorFormat SampleFormat;
};

int PauseAllGraphMovies(void);
int ResumeAllGraphMovies(void);
int ReleaseAllMovieSurfaces(void);
int ReopenAllMovies(void);
int OpenMovieToGraph(const char* file, int* width, int* height, int surfaceType);
int CloseMovieOfGraph(int graph);
int CloseMovieHandle(int movie);  // a movie no graph holds yet
int UpdateMovieFrameOfGraph(int graph);
MovieFrameSource* GetMovieFrameSource(int movie);
// The graph a movie was opened for (pieces cut from it share the movie).
void SetMovieOwnerGraph(int movie, int graph);
