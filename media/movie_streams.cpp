// Movie handles: opening a movie's streams into its record, closing it, and
// dropping and re-building the streams around focus changes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/graphics_hooks.h"
#include "media/movie_table.h"
#include "movra.h"
#include "platform/movie/media_objects.h"

namespace pf = platform;

namespace movra::media {

MovieTable& Movies() {
    static MovieTable table{};
    return table;
}

namespace {

template <class T>
void Drop(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Every interface of the record, in the order the release goes.
void ReleaseInterfaces(MovieHandleRecord* r) {
    Drop(r->VideoStream);
    Drop(r->DirectDrawMediaStream);
    Drop(r->Sample);
    Drop(r->SampleSurface);
    Drop(r->Surfaces[1]);
    Drop(r->Surfaces[0]);
    Drop(r->AMMediaStream);
    Drop(r->MultiMediaStream);
    Drop(r->DirectDraw4);
}

void ReleaseGraphInterfaces(MovieHandleRecord* r) {
    Drop(r->GraphBuilder);
    Drop(r->MediaControl);
    Drop(r->MediaSeeking);
    Drop(r->BasicAudio);
}

const pf::PixelFormat kRgb24{sizeof(pf::PixelFormat), pf::DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};

}  // namespace

void ReleaseMovieObjects(MovieHandleRecord* r) {
    ReleaseInterfaces(r);
    ReleaseGraphInterfaces(r);
    if (r->FrameEvent) pf::CloseHandle(r->FrameEvent);
    r->FrameEvent = nullptr;
    r->Pending = 0;
    r->FrameOwed = 0;
}

namespace {

// The filter graph and the stream object over it, with a video stream on the
// display object and the default sound renderer. Each part below answers the
// log line of its failure, or null.
const char* BuildStreamGraph(pf::DirectDraw* directDraw, MovieHandleRecord* r, pf::MultiMediaStream** local) {
    if (pf::FilterGraph::Create(&r->GraphBuilder) < 0) return "CLSID_FilterGraph の作成に失敗しました";
    if (pf::MultiMediaStream::Create(local) < 0) return "IAMMultimediaインターフェイスを取得できませんでした！";
    if ((*local)->Initialize(pf::STREAMTYPE_READ, pf::AMMSF_NOGRAPHTHREAD, r->GraphBuilder) < 0)
        return "ストリームを読み取り用にセットアップできませんでした！";
    if (r->GraphBuilder->QueryInterface(pf::MediaInterface::MediaControl, &r->MediaControl) < 0)
        return "IID_IMediaControlインターフェイスの取得に失敗しました";
    // Without graphics there is no display object to ask.
    if (pf::QueryDirectDraw4(directDraw, &r->DirectDraw4) != pf::S_OK)
        return "DirectDraw4オブジェクトを取得できませんでした";
    if ((*local)->AddMediaStream(r->DirectDraw4, pf::MediaPurpose::PrimaryVideo, 0, nullptr) < 0)
        return "プライマリビデオストリームを追加できませんでした！";
    if ((*local)->AddMediaStream(nullptr, pf::MediaPurpose::PrimaryAudio, pf::AMMSF_ADDDEFAULTRENDERER, nullptr) < 0)
        return "デフォルトサウンドレンダラを追加できませんでした！\n";
    return nullptr;
}

// The seeking, audio and video interfaces of the opened file's streams.
const char* TakeStreamInterfaces(MovieHandleRecord* r) {
    if (r->GraphBuilder->QueryInterface(pf::MediaInterface::MediaSeeking, &r->MediaSeeking) < 0)
        return "メディアシーキングインターフェースの取得に失敗しました";
    r->MediaSeeking->GetStopPosition(&r->StopPosition);
    if (r->GraphBuilder->QueryInterface(pf::MediaInterface::BasicAudio, &r->BasicAudio) < 0)
        return "BasicAudio インターフェースの取得に失敗しました";
    if (r->MultiMediaStream->GetMediaStream(pf::MediaPurpose::PrimaryVideo, &r->VideoStream) < 0)
        return "プライマリビデオストリームインターフェイスを取得できませんでした！";
    if (r->VideoStream->QueryInterface(pf::MediaInterface::AMMediaStream, &r->AMMediaStream) < 0)
        return "AMMediaStreamインターフェイスの取得に失敗しました";
    if (r->VideoStream->QueryInterface(pf::MediaInterface::DirectDrawMediaStream, &r->DirectDrawMediaStream) < 0)
        return "DirectDrawメディアストリームインターフェイスを取得できませんでした！";
    return nullptr;
}

// The surface frames of types 1 (an overlay) and 2 (24-bit RGB in system
// memory) land on, in the stream's size; none for type 0.
const char* MakeFrameSurface(MovieHandleRecord* r, int surfaceType, pf::Surface** made) {
    if (surfaceType != 1 && surfaceType != 2) return nullptr;
    pf::SurfaceDesc desired{};
    desired.size = 108;
    uint32_t flags = 0;
    r->DirectDrawMediaStream->GetFormat(nullptr, nullptr, &desired, &flags);
    if (desired.width == 0 || desired.height == 0) return "動画ファイルではない可能性があります！";
    pf::SurfaceDesc desc{};
    desc.size = 108;
    desc.flags = pf::DDSD_CAPS | pf::DDSD_HEIGHT | pf::DDSD_WIDTH | pf::DDSD_PIXELFORMAT;
    desc.width = desired.width;
    desc.height = desired.height;
    if (surfaceType == 1) {
        desc.caps.caps = pf::DDSCAPS_OVERLAY | pf::DDSCAPS_VIDEOMEMORY;
        desc.pixelFormat = *GetOverlayPixelFormat();
    } else {
        desc.caps.caps = pf::DDSCAPS_OFFSCREENPLAIN | pf::DDSCAPS_SYSTEMMEMORY;
        desc.pixelFormat = kRgb24;
    }
    if (r->DirectDraw4->CreateSurface(&desc, made) != pf::DD_OK) {
        *made = nullptr;
        return "DirectDrawSurface オブジェクトの作成に失敗しました";
    }
    return nullptr;
}

// The stream sample over the made surface (or a surface of the stream's own
// when that is refused, type 0 then), and the movie's size and sample format
// read from it.
const char* TakeSample(MovieHandleRecord* r, pf::Surface*& made, int* width, int* height) {
    // The stream's own surfaces take the screen's format.
    if (const pf::PixelFormat* screen = GetScreenPixelFormat()) {
        pf::SurfaceDesc own{};
        own.size = 108;
        own.flags = pf::DDSD_PIXELFORMAT;
        own.pixelFormat = *screen;
        r->DirectDrawMediaStream->SetFormat(&own, nullptr);
    }
    pf::HRESULT made1 = r->DirectDrawMediaStream->CreateSample(made, nullptr, pf::DDSFF_PROGRESSIVERENDER, &r->Sample);
    Drop(made);
    if (made1 < 0) {
        r->SurfaceType = 0;
        if (r->DirectDrawMediaStream->CreateSample(nullptr, nullptr, 0, &r->Sample) < 0)
            return "ストリームサンプルを作成できませんでした！";
    }
    pf::RECT rect{};
    if (r->Sample->GetSurface(&r->SampleSurface, &rect) < 0)
        return "ストリームサンプルからIDirectDrawSurfaceインターフェイスを取得できませんでした！";
    r->SampleRect[0] = rect.left;
    r->SampleRect[1] = rect.top;
    r->SampleRect[2] = rect.right;
    r->SampleRect[3] = rect.bottom;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    r->VideoWidth = w;
    r->VideoHeight = h;
    if (width) *width = w;
    if (height) *height = h;
    pf::Surface** as = r->SurfaceType == 1 ? &r->Surfaces[0] : &r->Surfaces[1];
    if (pf::QuerySurfaceInterface(r->SampleSurface, as) < 0)
        return r->SurfaceType == 1 ? "IDirectDrawSurface7インターフェイスを取得できませんでした！"
                                   : "IDirectDrawSurface4インターフェイスを取得できませんでした！";
    pf::SurfaceDesc desc{};
    desc.size = 124;
    (*as)->GetSurfaceDesc(&desc);
    ColorFormatFromPixelFormat(&desc.pixelFormat, &r->SampleFormat);
    return nullptr;
}

}  // namespace

int OpenMovieStreams(void* directDrawObject, MovieHandleRecord* r, const char* fileName, int* width, int* height,
                     int surfaceType) {
    pf::MultiMediaStream* local = nullptr;
    pf::Surface* made = nullptr;
    const char* failure = nullptr;
    bool fileFailure = false;

    // 1. The surface type this screen can have.
    if (surfaceType == 1 && !GetOverlayPixelFormat()) surfaceType = 2;
    if (surfaceType == 2 && GetScreenBitsPerPixel() == 32) surfaceType = 0;

    do {
        if ((failure = BuildStreamGraph(static_cast<pf::DirectDraw*>(directDrawObject), r, &local))) break;
        // The whole name is kept, however long.
        if (r->FileName != fileName) {
            std::free(r->FileName);
            r->FileName = strdup(fileName);
        }
        if (!r->FileName || local->OpenFile(r->FileName, 0) != pf::S_OK) {
            fileFailure = true;
            break;
        }
        r->MultiMediaStream = local;
        local = nullptr;  // the record owns it now; a later failure releases it once
        if ((failure = TakeStreamInterfaces(r))) break;
        if ((failure = MakeFrameSurface(r, surfaceType, &made))) break;
        r->SurfaceType = surfaceType;
        if ((failure = TakeSample(r, made, width, height))) break;
        r->FrameEvent = pf::CreateEventA(nullptr, true, false, nullptr);
        r->LastUpdateFlipCount = -1;
        r->Pending = 0;
        r->DirectDrawMediaStream->GetTimePerFrame(&r->FrameTime);
        return 0;
    } while (false);

    ReleaseInterfaces(r);
    Drop(local);
    ReleaseGraphInterfaces(r);
    Drop(made);
    if (fileFailure) {
        WriteAppLog("ファイル:");
        WriteAppLog(r->FileName ? r->FileName : fileName);
        return WriteAppLog(" が開けませんでした、終了します");
    }
    return WriteAppLog(failure);
}

}  // namespace movra::media

using namespace movra::media;

MovieHandleRecord* GetMovieHandleRecord(int movie) { return Movies().Lookup(movie); }
MovieFrameSource* GetMovieFrameSource(int movie) { return GetMovieHandleRecord(movie); }
void SetMovieOwnerGraph(int movie, int graph) {
    if (MovieHandleRecord* r = GetMovieHandleRecord(movie)) r->OwnerGraph = graph;
}

int OpenMovieToGraph(const char* fileName, int* width, int* height, int surfaceType) {
    MovieTable& t = Movies();
    int slot = t.FreeSlotFromZero();
    if (slot < 0 || !fileName) return -1;
    auto* r = static_cast<MovieHandleRecord*>(std::calloc(1, sizeof(MovieHandleRecord)));
    if (!r) return WriteAppLog("メモリの確保に失敗しました in OpenMovieToGraph");
    r->OwnerGraph = -1;
    if (OpenMovieStreams(GetDirectDrawObject(), r, fileName, width, height, surfaceType) == -1) {
        std::free(r->FileName);
        std::free(r);
        return WriteAppLog("ムービーファイルオープン処理時にエラーが発生しました");
    }
    r->Playing = 0;
    r->CheckId = t.TakeCheckId();
    return t.Place(slot, r);
}

int CloseMovieHandle(int movie) {
    MovieHandleRecord* r = GetMovieHandleRecord(movie);
    if (!r) return -1;
    // A released movie has no overlay to hide.
    if (r->SurfaceType == 1 && r->Surfaces[0])
        r->Surfaces[0]->UpdateOverlay(nullptr, GetPrimarySurface(), nullptr, pf::DDOVER_HIDE, nullptr);
    ReleaseMovieObjects(r);
    Movies().Vacate(movra::HandleSlot(movie));
    std::free(r->FileName);
    std::free(r);
    return 0;
}

int CloseMovieOfGraph(int graph) {
    const int movie = GetGraphMovieHandle(graph);
    if (movie == -2) return -1;
    if (movie < 0) return 0;
    MovieHandleRecord* r = GetMovieHandleRecord(movie);
    if (!r) return -1;
    // A piece cut from the movie's graph shares the movie; only the graph it
    // was opened for closes it.
    if (r->OwnerGraph >= 0 && r->OwnerGraph != graph) return 0;
    return CloseMovieHandle(movie);
}

int ReleaseAllMovieSurfaces(void) {
    MovieTable& t = Movies();
    for (int i = 0; i < kMovieCapacity; ++i) {
        MovieHandleRecord* r = t.slots[i];
        if (!r || StreamsReleased(r)) continue;
        r->MultiMediaStream->GetTime(&r->SavedTime);
        ReleaseMovieObjects(r);
    }
    return 0;
}

int ReopenAllMovies(void) {
    MovieTable& t = Movies();
    for (int i = 0; i < kMovieCapacity; ++i) {
        MovieHandleRecord* r = t.slots[i];
        if (!r || !StreamsReleased(r)) continue;
        if (OpenMovieStreams(GetDirectDrawObject(), r, r->FileName, nullptr, nullptr, r->SurfaceType) == -1) return -1;
        r->MultiMediaStream->Seek(r->SavedTime);
        if (r->Playing)
            r->MultiMediaStream->SetState(pf::STREAMSTATE_RUN);
        else
            ShowCurrentFrame(r);
    }
    return 0;
}

namespace {

std::vector<int> MovieGraphs() {
    std::vector<int> graphs(64);
    int n = ListMovieGraphs(graphs.data(), int(graphs.size()));
    if (n > int(graphs.size())) {
        graphs.resize(size_t(n));
        n = ListMovieGraphs(graphs.data(), n);
    }
    graphs.resize(size_t(n));
    return graphs;
}

}  // namespace

int PauseAllGraphMovies(void) {
    for (int graph : MovieGraphs()) {
        MovieHandleRecord* r = GetMovieHandleRecord(GetGraphMovieHandle(graph));
        // Pausing clears the mark, as any pause of the program's does; a movie a first focus loss
        // paused keeps it.
        const bool mark = r && !StreamsReleased(r) && (r->Playing || r->PausedByFocus);
        PauseGraphMovie(graph);
        if (mark) r->PausedByFocus = 1;
    }
    return 0;
}

int ResumeAllGraphMovies(void) {
    for (int graph : MovieGraphs()) {
        MovieHandleRecord* r = GetMovieHandleRecord(GetGraphMovieHandle(graph));
        // Only what the focus change paused goes on.
        if (!r || !r->PausedByFocus) continue;
        r->PausedByFocus = 0;
        StartGraphMovie(graph);
    }
    return 0;
}
