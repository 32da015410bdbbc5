// Stand-ins for the movie and music-file player while it is not built: no
// movie or filter-graph music ever plays.
#include "core/subsystem_hooks.h"

int StartUpMediaPlayback(void) { return 0; }
int ShutDownMediaPlayback(void) { return 1; }
int PauseFilterGraphMusic(void) { return 0; }
int ResumeFilterGraphMusic(void) { return 0; }
int PauseAllGraphMovies(void) { return 0; }
int ResumeAllGraphMovies(void) { return 0; }
int ReleaseAllMovieSurfaces(void) { return 0; }
int ReopenAllMovies(void) { return 0; }
int HandleFilterGraphMusicEvent(void) { return 0; }
int OpenMovieToGraph(const char*, int*, int*, int) { return -1; }
int CloseMovieOfGraph(int) { return 0; }
int UpdateMovieFrameOfGraph(int) { return 0; }
MovieHandleRecord* GetMovieHandleRecord(int) { return nullptr; }
