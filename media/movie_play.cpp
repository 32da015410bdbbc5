// Playing movies into their graphs: the frame update that every draw of a
// movie graph makes, the controls, and the full-screen player.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/graphics_hooks.h"
#include "input/input_hooks.h"
#include "media/movie_table.h"
#include "movra.h"
#include "platform/movie/media_objects.h"

namespace pf = platform;
using namespace movra::media;

namespace {

// The common lookup: -1 for a bad graph or movie handle, 0 (no record) for a
// graph without a movie or a movie whose streams are released.
int Lookup(int graph, MovieHandleRecord** out) {
    *out = nullptr;
    const int movie = GetGraphMovieHandle(graph);
    if (movie == -2) return -1;
    if (movie < 0) return 0;
    MovieHandleRecord* r = GetMovieHandleRecord(movie);
    if (!r) return -1;
    if (!StreamsReleased(r)) *out = r;
    return 0;
}

// The frame goes into the graph the movie was opened for, whichever of the
// graphs sharing it is drawn. A graph whose surfaces are lost takes no
// frame; the sample's frame is owed to it until a draw finds it restored.
void CopyFrame(MovieHandleRecord* r, int drawn) {
    if (r->SurfaceType == 1) return;
    const int target = r->OwnerGraph >= 0 && GetGraphMovieHandle(r->OwnerGraph) >= 0 ? r->OwnerGraph : drawn;
    r->FrameOwed = CopyMovieFrameToGraph(r, target) == 0 ? 0 : 1;
}

// Moves the stream to a position (in 100 ns units); the next draw takes the
// frame there whatever the flip count.
int SeekRecord(MovieHandleRecord* r, int64_t position) {
    r->MultiMediaStream->Seek(position);
    r->LastUpdateFlipCount = -1;
    return 0;
}

}  // namespace

namespace movra::media {

void ShowCurrentFrame(MovieHandleRecord* r) {
    if (r->OwnerGraph < 0 || !r->Sample) return;
    pf::HRESULT result = r->Sample->Update(0, r->FrameEvent, nullptr, 0);
    if (result == pf::S_OK)
        CopyFrame(r, r->OwnerGraph);
    else if (result == pf::MS_S_PENDING)
        r->Pending = 1;
}

}  // namespace movra::media

int UpdateMovieFrameOfGraph(int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    // A frame taken while the graph was lost goes in once it is back, even
    // before the next presented frame.
    if (r->FrameOwed) CopyFrame(r, graph);
    int state = pf::STREAMSTATE_STOP;
    r->MultiMediaStream->GetState(&state);
    if (!(r->Playing == 1 && state == pf::STREAMSTATE_RUN)) return 0;
    if (int64_t(GetFlipCount()) == r->LastUpdateFlipCount) return 0;
    int count = 0;
    bool copy = false;
    if (r->Pending) {
        if (pf::WaitForSingleObject(r->FrameEvent, 0) != pf::WAIT_OBJECT_0) return 0;
        copy = true;
    }
    for (;;) {
        if (!copy) {
            pf::HRESULT result = r->Sample->Update(0, r->FrameEvent, nullptr, 0);
            if (result == pf::MS_S_PENDING) {
                r->Pending = 1;
                return 0;
            }
            if (result != pf::S_OK) {
                r->Playing = 0;
                return 0;
            }
        }
        CopyFrame(r, graph);
        r->LastUpdateFlipCount = int64_t(GetFlipCount());
        pf::ResetEvent(r->FrameEvent);
        r->Pending = 0;
        if (++count != 1) return 0;
        copy = false;
    }
}

int StartGraphMovie(int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    if (r->Playing != 1) {
        r->MultiMediaStream->SetState(pf::STREAMSTATE_RUN);
        r->Playing = 1;
    }
    return 0;
}

int PauseGraphMovie(int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    // The program's own pause holds past the focus coming back.
    r->PausedByFocus = 0;
    if (r->Playing) {
        r->MediaControl->Pause();
        r->Playing = 0;
    }
    return 0;
}

int SeekGraphMovie(int graph, int time) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    return SeekRecord(r, int64_t(time) * 10000);
}

int GetGraphMovieState(int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    int state = pf::STREAMSTATE_RUN;
    int64_t position = 0;
    r->MultiMediaStream->GetState(&state);
    r->MediaSeeking->GetCurrentPosition(&position);
    if (position >= r->StopPosition && state == pf::STREAMSTATE_STOP) r->Playing = 0;
    return r->Playing;
}

int SetGraphMovieVolume(int volume, int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    volume = std::clamp(volume, 0, 10000);
    r->BasicAudio->put_Volume(volume - 10000);
    return 0;
}

int GetGraphMovieTime(int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    int64_t t = 0;
    if (r->MultiMediaStream->GetTime(&t) != pf::S_OK) return -1;
    return int(t / 10000);
}

int GetGraphMovieFrame(int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    int64_t t = 0;
    r->MultiMediaStream->GetTime(&t);
    // A stream without a frame time has no frame numbers.
    if (r->FrameTime == 0) return 0;
    return int(t / r->FrameTime);
}

int SeekGraphMovieToFrame(int graph, int frame) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    return SeekRecord(r, r->FrameTime * frame);
}

int64_t GetGraphMovieFrameTime(int graph) {
    MovieHandleRecord* r;
    int result = Lookup(graph, &r);
    if (!r) return result;
    return r->FrameTime;
}

int PlayMovieFullScreen(const char* fileName, int scale, int noSkip) {
    const int graph = LoadFileIntoGraphEx(fileName, 0, 0, 1);
    if (graph == -1) return 0;
    StartGraphMovie(graph);
    int w = 0, h = 0, sw = 640, sh = 480;
    QueryGraphSize(graph, &w, &h);
    GetScreenResolution(&sw, &sh);
    // Products in 64 bits, kept inside the int range for drawing.
    auto clampInt = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); };
    const int64_t W = int64_t(w) * scale, H = int64_t(h) * scale;
    const int x1 = clampInt((int64_t(sw) - W) >> 1), y1 = clampInt((int64_t(sh) - H) >> 1);
    const int x2 = clampInt(int64_t(x1) + W), y2 = clampInt(int64_t(y1) + H);
    const int saved = GetDrawScreenHandle();
    ChangeDrawScreen(-2);
    while (GetGraphMovieState(graph) == 1) {
        ClearDrawTargets();
        DrawExtendGraph(x1, y1, x2, y2, graph, 0);
        PresentScreen();
        if (PumpMessages() != 0) break;
        if (noSkip == 0 && TestAnyInputDown() != 0) break;
    }
    DeleteGraphHandle(graph, 0);
    ChangeDrawScreen(saved);
    return 0;
}
