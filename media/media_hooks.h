// What the movie player (media/) lets the others call: the movie record the
// graphics core reads and writes, and the movie graphs around surface loss.
// Called by the graphics core and the Direct3D back end.
// Stand-in: core/absent/media.cpp.
#pragma once
#include "movra.h"

namespace platform {
class Surface;
}

struct MovieHandleRecord {
    int SurfaceType;  // 1 frames on a hardware overlay, 2 on a 32-bit sample surface of its own, 0 none
    int VideoWidth, VideoHeight;
    platform::Surface* Surfaces[2];    // the overlay or sample surface first, then the second
    platform::Surface* SampleSurface;  // the surface frames are copied from
    ColorFormat SampleFormat;
};
int PauseAllGraphMovies(void);
int ResumeAllGraphMovies(void);
int ReleaseAllMovieSurfaces(void);
int ReopenAllMovies(void);
int OpenMovieToGraph(const char* file, int* width, int* height, int surfaceType);
int CloseMovieOfGraph(int graph);
int UpdateMovieFrameOfGraph(int graph);
MovieHandleRecord* GetMovieHandleRecord(int movie);
