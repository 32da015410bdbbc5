// Stand-ins for the movie player while it is not built: no movie ever
// plays or needs restoring.
#include "media/media_hooks.h"

int PauseAllGraphMovies(void) { return 0; }
int ResumeAllGraphMovies(void) { return 0; }
int ReleaseAllMovieSurfaces(void) { return 0; }
int ReopenAllMovies(void) { return 0; }
int OpenMovieToGraph(const char*, int*, int*, int) { return -1; }
int CloseMovieOfGraph(int) { return 0; }
int UpdateMovieFrameOfGraph(int) { return 0; }
MovieHandleRecord* GetMovieHandleRecord(int) { return nullptr; }
