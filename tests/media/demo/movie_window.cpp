// Plays a movie in a graph drawn every frame, then once more through the
// full-screen player, scaled and centred. Prints how long each took, so that
// a check can hold it against the movie's length. Not run by ctest; run it
// under Xvfb with MOVRA_HOST=sdl (tools/check-movie-window.sh does).
// Arguments: the movie file and the full-screen scale (0 skips that part).
//
// With a third argument "seek" and a time in ms: plays the graph to 2.5 s,
// draws it as its next frame falls due, seeks at once to that time and goes on playing for 0.35 s; then
// pauses and keeps drawing the still graph for 3 s. Prints the moment of
// the seek (ms of the real-time clock) for the check to look at every
// screenshot after it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movra.h"

namespace {

void Show(int movie) {
    ClearDrawTargets();
    DrawGraph(0, 0, movie, 0);
    PresentScreen();
}

long long WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int SeekRun(int movie, int to) {
    StartGraphMovie(movie);
    while (PumpMessages() == 0 && GetGraphMovieTime(movie) < 2500) Show(movie);
    // The draw takes the next frame as it falls due, and the decoder goes on
    // to another: the seek comes while it is busy with it.
    const int frame = GetGraphMovieFrame(movie);
    while (PumpMessages() == 0 && GetGraphMovieFrame(movie) == frame) {}
    ClearDrawTargets();
    DrawGraph(0, 0, movie, 0);
    SeekGraphMovie(movie, to);
    std::printf("seek at %lld ms\n", WallMs());
    PresentScreen();
    while (PumpMessages() == 0 && GetGraphMovieTime(movie) < to + 350) Show(movie);
    PauseGraphMovie(movie);
    const int paused = GetMsCounter(0);
    while (PumpMessages() == 0 && GetMsCounter(0) - paused < 3000) Show(movie);
    std::printf("shown at %d ms of the movie\n", GetGraphMovieTime(movie));
    DeleteGraphHandle(movie, 1);
    return ShutDownLibrary();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ChangeWindowMode(1);
    SetWindowCaption("movie window");
    if (StartUpLibrary() == -1) return 1;
    const int movie = LoadFileIntoGraph(argv[1]);
    if (movie == -1) return ShutDownLibrary(), 3;
    ChangeDrawScreen(-2);
    if (argc > 4 && std::strcmp(argv[3], "seek") == 0) return SeekRun(movie, std::atoi(argv[4]));
    int start = GetMsCounter(0);
    StartGraphMovie(movie);
    while (PumpMessages() == 0 && GetGraphMovieState(movie) == 1) Show(movie);
    std::printf("graph %d ms\n", GetMsCounter(0) - start);
    DeleteGraphHandle(movie, 1);
    start = GetMsCounter(0);
    if (argc > 2 && std::atoi(argv[2]) > 0) PlayMovieFullScreen(argv[1], std::atoi(argv[2]), 1);
    std::printf("full screen %d ms\n", GetMsCounter(0) - start);
    return ShutDownLibrary();
}
