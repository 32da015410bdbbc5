// Plays a movie in a graph drawn every frame, then once more through the
// full-screen player, scaled and centred. Prints how long each took, so that
// a check can hold it against the movie's length. Not run by ctest; run it
// under Xvfb with MOVRA_HOST=sdl (tools/check-movie-window.sh does).
// Arguments: the movie file and the full-screen scale (0 skips that part).
#include <cstdio>
#include <cstdlib>

#include "movra.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ChangeWindowMode(1);
    SetWindowCaption("movie window");
    if (StartUpLibrary() == -1) return 1;
    const int movie = LoadFileIntoGraph(argv[1]);
    if (movie == -1) return ShutDownLibrary(), 3;
    ChangeDrawScreen(-2);
    int start = GetMsCounter(0);
    StartGraphMovie(movie);
    while (PumpMessages() == 0 && GetGraphMovieState(movie) == 1) {
        ClearDrawTargets();
        DrawGraph(0, 0, movie, 0);
        PresentScreen();
    }
    std::printf("graph %d ms\n", GetMsCounter(0) - start);
    DeleteGraphHandle(movie, 1);
    start = GetMsCounter(0);
    if (argc > 2 && std::atoi(argv[2]) > 0) PlayMovieFullScreen(argv[1], std::atoi(argv[2]), 1);
    std::printf("full screen %d ms\n", GetMsCounter(0) - start);
    return ShutDownLibrary();
}
