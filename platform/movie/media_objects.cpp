// Filter graphs, multimedia streams, samples and events over the movie
// decoder and the music voice.
#include "platform/movie/media_objects.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/host/host.h"
#include "platform/movie/av_audio_source.h"
#include "platform/movie/av_container.h"
#include "platform/movie/movie_decoder.h"
#include "platform/music/music_mix.h"
#include "platform/music/music_voice.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"

namespace platform {

namespace {

// Number of MediaObject and MediaEvent instances alive, read by LiveMediaObjects.
std::atomic<int> g_live{0};
// One flag per MediaFault, set through FailMediaStep; each marked step returns its failure code
// instead of working.
bool g_faults[int(MediaFault::Count)];
// When not zero, replaces the code of a music graph's completion event in GetEvent.
int32_t g_musicEndEvent = 0;

// The host's clock in 100 ns.
int64_t Now() {
    int64_t frequency = 0, count = 0;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    if (frequency <= 0) return 0;
    // Counter ticks are scaled through a 128-bit product, so count times 10,000,000 cannot
    // overflow; e.g. 6,000,000 ticks at 3,000,000 Hz give 20,000,000 (two seconds).
    return int64_t((__int128)count * 10000000 / frequency);
}

// On a virtual clock a frame still decoding is waited for, so that what is
// shown depends on the clock alone.
bool WaitForDecoder() { return CurrentHost().virtualClock; }

}  // namespace

void FailMediaStep(MediaFault step, bool fail) { g_faults[int(step)] = fail; }
// Clears every fault, the end event code and the decoder's frame hold, so each run starts from
// defaults.
void ResetMediaFaults() {
    std::fill(std::begin(g_faults), std::end(g_faults), false);
    g_musicEndEvent = 0;
    HoldDecodedFramesUntilSeek(false);
}
void EndMusicWithEvent(int32_t code) { g_musicEndEvent = code; }
bool MediaStepFails(MediaFault step) { return g_faults[int(step)]; }
int LiveMediaObjects() { return g_live.load(); }

// Counts into g_live as MediaEvent does, so LiveMediaObjects sees both kinds.
MediaObject::MediaObject() { ++g_live; }
MediaObject::~MediaObject() { --g_live; }

// ---- a movie's playback: its decoder, its sound and its clock -----------------

class MoviePlayback {
public:
    std::unique_ptr<MovieDecoder> decoder;
    std::unique_ptr<MusicVoice> sound;
    // Stop time used when there is no decoder; the open calls set it from the decoder.
    int64_t stop = 0;
    // Counted up by every Seek; samples compare it with their own copy to notice a seek and forget
    // an end.
    int seeks = 0;

    ~MoviePlayback() {
        // The voice leaves the mix before the decoder's thread is joined.
        sound.reset();
        decoder.reset();
    }

    // Movie time in 100 ns: base_ plus the host time since Run, clamped at the stop time, where
    // playback stops and counts as ended. e.g. base_ 0, run 2.5 s ago, stop at 20,000,000: returns
    // 20,000,000 with ended_ set.
    int64_t Time() {
        if (running_) {
            int64_t t = base_ + (Now() - started_);
            // Frames may run past the stated length: on a virtual clock the
            // decoder settles first, so the end is where it is every run.
            if (t >= StopTime() && decoder && WaitForDecoder()) decoder->SettleEnd();
            if (t >= StopTime()) {
                base_ = StopTime();
                running_ = false;
                ended_ = true;
            } else {
                return t;
            }
        }
        return base_;
    }
    int64_t StopTime() const { return decoder ? decoder->StopTime() : stop; }
    void Run() {
        if (running_) return;
        // An ended movie runs again only after a Seek, which clears ended_.
        if (ended_) return;
        PollSoundOutput();  // the sound starts from here, not from the last mix
        // Time counts from the host clock at this moment.
        started_ = Now();
        running_ = true;
        if (sound) sound->Run();
    }
    void Pause() {
        if (!running_) return;
        // Freezes the position at the current time; Time may also mark the end here.
        base_ = Time();
        running_ = false;
        PollSoundOutput();
        if (sound) sound->Pause();
    }
    void Stop() {
        // The position stays where the pause left it; only the sound is stopped.
        Pause();
        if (sound) sound->Stop();
    }
    // Both call Time first, so reaching the stop time is noticed without a separate tick.
    bool Running() { return Time(), running_; }
    bool Ended() { return Time(), ended_; }
    void Seek(int64_t t) {
        t = std::max<int64_t>(t, 0);
        const bool was = running_;
        if (was) Pause();
        // The clock is clamped to the stop time, while the decoder is given the unclamped time.
        base_ = std::min(t, StopTime());
        ended_ = false;
        ++seeks;
        if (decoder) decoder->Seek(t);
        // Sound goes by frames: 15,000,000 (1.5 s) at 44100 Hz is frame 66150.
        if (sound) sound->Seek(t * sound->Rate() / 10000000);
        // Pausing first and running again restarts the host clock from the new base_.
        if (was) Run();
    }
    void SetVolume(int32_t v) {
        if (sound) sound->SetVolume(v);
    }

private:
    // base_ is the movie time at the last pause or seek; started_ is the host time of the last
    // Run.
    bool running_ = false, ended_ = false;
    int64_t base_ = 0, started_ = 0;
};

// ---- events --------------------------------------------------------------------

class MediaEvent {
public:
    bool signalled = false;
    bool manual = true;
    // The sample whose pending update this event completes; WaitForSingleObject polls it.
    StreamSample* waiter = nullptr;
    MediaEvent() { ++g_live; }
    ~MediaEvent() {
        // Clears the sample's link, so the sample does not keep pointing at a deleted event.
        if (waiter) waiter->pending_ = nullptr;
        --g_live;
    }
};

// Security attributes and name are ignored; the event is a plain object, not a system handle.
MediaEvent* CreateEventA(void*, bool manualReset, bool initialState, const char*) {
    auto* e = new MediaEvent;
    e->manual = manualReset;
    e->signalled = initialState;
    return e;
}

// Never blocks, as the timeout is ignored: an unsignalled event with a waiter asks its sample once
// whether the frame is due, and an auto-reset event is cleared by a successful wait.
uint32_t WaitForSingleObject(MediaEvent* e, uint32_t timeoutMs) {
    if (!e) return WAIT_TIMEOUT;
    if (!e->signalled && e->waiter) e->waiter->Check();
    if (!e->signalled) return WAIT_TIMEOUT;
    if (!e->manual) e->signalled = false;
    return WAIT_OBJECT_0;
}

bool SetEvent(MediaEvent* e) {
    if (!e) return false;
    e->signalled = true;
    return true;
}

bool ResetEvent(MediaEvent* e) {
    if (!e) return false;
    e->signalled = false;
    return true;
}

bool CloseHandle(MediaEvent* e) {
    if (!e) return false;
    // The pointer is dangling afterwards.
    delete e;
    return true;
}

// Hands back the same object with one more reference; the QueryDirectDraw4 fault makes it fail.
HRESULT QueryDirectDraw4(DirectDraw* object, DirectDraw** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!object || MediaStepFails(MediaFault::QueryDirectDraw4)) return E_NOINTERFACE;
    object->AddRef();
    *out = object;
    return S_OK;
}

// Hands back the surface itself with one more reference, unless the QuerySurface fault is set.
HRESULT QuerySurfaceInterface(Surface* surface, Surface** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!surface || MediaStepFails(MediaFault::QuerySurface)) return E_NOINTERFACE;
    surface->AddRef();
    *out = surface;
    return S_OK;
}

// ---- the filter graph -----------------------------------------------------------

struct FilterGraph::Music {
    // window and message are where the end is posted; running records the last Run or Pause, which
    // SetPositions needs.
    std::unique_ptr<MusicVoice> voice;
    uintptr_t window = 0;
    uint32_t message = 0;
    bool running = false;

    // Runs or pauses the voice once the sound output has caught up, so that
    // the change lands at what is heard now, not at the last mix.
    void Go(bool run) {
        running = run;
        PollSoundOutput();
        if (run)
            voice->Run();
        else
            voice->Pause();
    }
};

FilterGraph::FilterGraph() = default;
FilterGraph::~FilterGraph() = default;

HRESULT FilterGraph::Create(FilterGraph** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (MediaStepFails(MediaFault::CreateFilterGraph)) return E_FAIL;
    *out = new FilterGraph;
    return S_OK;
}

// Every interface handed out is the graph itself with a reference added; GraphBuilder is the one
// with no fault of its own.
HRESULT FilterGraph::QueryInterface(MediaInterface which, FilterGraph** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    MediaFault fault = MediaFault::Count;
    switch (which) {
        case MediaInterface::GraphBuilder: break;
        case MediaInterface::MediaControl: fault = MediaFault::QueryMediaControl; break;
        case MediaInterface::MediaEventEx: fault = MediaFault::QueryMediaEventEx; break;
        case MediaInterface::MediaSeeking: fault = MediaFault::QueryMediaSeeking; break;
        case MediaInterface::BasicAudio: fault = MediaFault::QueryBasicAudio; break;
        default: return E_NOINTERFACE;
    }
    if (fault != MediaFault::Count && MediaStepFails(fault)) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
}

HRESULT FilterGraph::RenderFile(const char* sjisPath, const char*) {
    if (!sjisPath) return E_POINTER;
    // Checks run in order: fault, a second render, path mapping, then existence, so a missing file
    // reports VFW_E_NOT_FOUND before any decoding is tried.
    if (MediaStepFails(MediaFault::RenderFile)) return VFW_E_CANNOT_RENDER;
    if (music_ || movie_) return E_UNEXPECTED;
    std::string host = PathToHost(sjisPath);
    if (host.empty()) return VFW_E_NOT_FOUND;
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return VFW_E_NOT_FOUND;
    std::fclose(f);
    // The voice opens from the Shift-JIS path itself, not from the host path.
    auto voice = MusicVoice::Open(sjisPath);
    if (!voice) {
        // A file of the table whose sound does not decode renders in part.
        AVFormatContext* ctx = OpenContainer(host);
        if (ctx) {
            CloseContainer(ctx);
            return VFW_S_PARTIAL_RENDER;
        }
        return VFW_E_CANNOT_RENDER;
    }
    music_.reset(new Music);
    music_->voice = std::move(voice);
    // A volume set by put_Volume before this render applies now.
    music_->voice->SetVolume(volume_);
    return S_OK;
}

HRESULT FilterGraph::Run() {
    if (movie_) movie_->Run();
    if (music_) music_->Go(true);
    return S_OK;
}

HRESULT FilterGraph::Pause() {
    if (movie_) movie_->Pause();
    if (music_) music_->Go(false);
    return S_OK;
}

HRESULT FilterGraph::Stop() {
    if (movie_) movie_->Stop();
    if (music_) {
        // No longer running, so a later SetPositions does not start the voice again.
        music_->running = false;
        music_->voice->Stop();
    }
    return S_OK;
}

HRESULT FilterGraph::SetPositions(int64_t* current, uint32_t currentFlags, int64_t*, uint32_t) {
    // Only absolute positioning of the current position seeks; every other request, and the stop
    // position, is accepted and ignored.
    if ((currentFlags & 3) != AM_SEEKING_AbsolutePositioning || !current) return S_OK;
    if (movie_) movie_->Seek(*current);
    if (music_) {
        MusicVoice& v = *music_->voice;
        // The position in 100 ns becomes a sound frame; a negative one counts as 0.
        v.Seek(std::max<int64_t>(*current, 0) * v.Rate() / 10000000);
        // A running graph goes on from there, also after its end.
        if (music_->running) v.Run();
    }
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(int64_t* out) {
    if (!out) return E_POINTER;
    *out = movie_ ? movie_->Time() : 0;
    return S_OK;
}

HRESULT FilterGraph::GetStopPosition(int64_t* out) {
    if (!out) return E_POINTER;
    *out = movie_ ? movie_->StopTime() : 0;
    return S_OK;
}

HRESULT FilterGraph::put_Volume(int32_t volume) {
    // Hundredths of a decibel, -10000 to 0; kept for a later RenderFile.
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    volume_ = volume;
    if (movie_) movie_->SetVolume(volume);
    if (music_) music_->voice->SetVolume(volume);
    return S_OK;
}

HRESULT FilterGraph::GetEvent(int32_t* code, intptr_t* p1, intptr_t* p2, int32_t) {
    if (!code) return E_POINTER;
    if (p1) *p1 = 0;
    if (p2) *p2 = 0;
    // E_ABORT below means no event is waiting, or there is no music.
    if (music_ && music_->voice->GetEvent(code)) {
        if (*code == EC_COMPLETE_CODE && g_musicEndEvent) *code = g_musicEndEvent;
        return S_OK;
    }
    return E_ABORT;
}

HRESULT FilterGraph::FreeEventParams(int32_t, intptr_t, intptr_t) { return S_OK; }

HRESULT FilterGraph::SetNotifyWindow(uintptr_t window, uint32_t message, intptr_t) {
    // Without music the window and message are not kept.
    if (!music_) return S_OK;
    music_->window = window;
    music_->message = message;
    music_->voice->SetNotify(window, message);
    // An end that came before the window was known is announced now.
    if (window && message && music_->voice->HasEvents()) PostMusicMessage(window, message, 0, 0);
    return S_OK;
}

// ---- the multimedia stream --------------------------------------------------------

MultiMediaStream::MultiMediaStream() = default;
MultiMediaStream::~MultiMediaStream() {
    if (stream_) stream_->Release();
    if (graph_) {
        // Detaches the movie from the graph, which may outlive this stream through its own
        // references.
        graph_->movie_.reset();
        graph_->Release();
    }
    if (directDraw_) directDraw_->Release();
}

HRESULT MultiMediaStream::Create(MultiMediaStream** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (MediaStepFails(MediaFault::CreateMultiMediaStream)) return E_FAIL;
    *out = new MultiMediaStream;
    return S_OK;
}

HRESULT MultiMediaStream::Initialize(int streamType, uint32_t, FilterGraph* graph) {
    // Only read streams, and only once.
    if (MediaStepFails(MediaFault::Initialize) || streamType != STREAMTYPE_READ || initialized_) return E_FAIL;
    if (graph) {
        graph->AddRef();
        graph_ = graph;
    } else if (FilterGraph::Create(&graph_) < 0) {
        return E_FAIL;
    }
    initialized_ = true;
    return S_OK;
}

HRESULT MultiMediaStream::AddMediaStream(DirectDraw* directDraw, MediaPurpose purpose, uint32_t, MediaStream** out) {
    if (out) *out = nullptr;
    if (!initialized_) return E_UNEXPECTED;
    // At most one video and one audio stream; any purpose other than primary video counts as
    // audio.
    if (purpose == MediaPurpose::PrimaryVideo) {
        if (MediaStepFails(MediaFault::AddVideoStream) || video_) return E_FAIL;
        video_ = true;
        if (directDraw) {
            directDraw->AddRef();
            // Kept for the stream's own surfaces, which CreateSample makes when given none.
            directDraw_ = directDraw;
        }
    } else {
        if (MediaStepFails(MediaFault::AddAudioStream) || audio_) return E_FAIL;
        audio_ = true;
    }
    return S_OK;
}

HRESULT MultiMediaStream::Opened(HRESULT result) { return result; }

HRESULT MultiMediaStream::OpenFile(const char* sjisPath, uint32_t) {
    if (!sjisPath) return E_POINTER;
    if (!initialized_ || movie_) return E_UNEXPECTED;
    if (MediaStepFails(MediaFault::OpenFile)) return VFW_E_CANNOT_RENDER;
    std::string host = PathToHost(sjisPath);
    if (host.empty()) return VFW_E_NOT_FOUND;
    OpenResult why;
    auto decoder = MovieDecoder::Open(host, &why);
    // A file that opens but does not render fully gives VFW_S_PARTIAL_RENDER; every other failure
    // gives VFW_E_NOT_FOUND.
    if (!decoder) return why == OpenResult::PartialRender ? VFW_S_PARTIAL_RENDER : VFW_E_NOT_FOUND;
    auto movie = std::make_shared<MoviePlayback>();
    // Sound plays only when an audio stream was added and the file has audio.
    if (audio_ && decoder->HasAudio()) {
        // Its own reader of the file, its time 0 at the first picture.
        movie->sound = MusicVoice::FromSource(OpenAvMusic(host, decoder->Origin()));
        // The movie is not kept when its sound cannot be opened.
        if (!movie->sound) return VFW_S_PARTIAL_RENDER;
    }
    movie->stop = decoder->StopTime();
    movie->decoder = std::move(decoder);
    // The stream, its graph and every sample share this playback object.
    movie_ = movie;
    graph_->movie_ = movie;
    return S_OK;
}

// From memory there is no sound, whatever streams were added.
HRESULT MultiMediaStream::OpenMemory(const uint8_t* data, size_t size) {
    if (!initialized_ || movie_) return E_UNEXPECTED;
    OpenResult why;
    auto decoder = MovieDecoder::OpenMemory(data, size, &why);
    if (!decoder) return why == OpenResult::PartialRender ? VFW_S_PARTIAL_RENDER : VFW_E_NOT_FOUND;
    auto movie = std::make_shared<MoviePlayback>();
    movie->stop = decoder->StopTime();
    movie->decoder = std::move(decoder);
    movie_ = movie;
    graph_->movie_ = movie;
    return S_OK;
}

HRESULT MultiMediaStream::GetMediaStream(MediaPurpose purpose, MediaStream** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (MediaStepFails(MediaFault::GetMediaStream) || purpose != MediaPurpose::PrimaryVideo || !video_ || !movie_)
        return E_FAIL;
    // One stream object is made on the first request and shared by later calls, each with its own
    // reference.
    if (!stream_) stream_ = new MediaStream(movie_, directDraw_);
    stream_->AddRef();
    *out = stream_;
    return S_OK;
}

HRESULT MultiMediaStream::SetState(int state) {
    if (!movie_) return E_UNEXPECTED;
    // Any other state stops the movie, keeping its position.
    if (state == STREAMSTATE_RUN)
        movie_->Run();
    else
        movie_->Stop();
    return S_OK;
}

HRESULT MultiMediaStream::GetState(int* out) {
    if (!out) return E_POINTER;
    // Paused through the graph's control the stream still counts as running;
    // at its stop position it has stopped.
    *out = movie_ && !movie_->Ended() ? STREAMSTATE_RUN : STREAMSTATE_STOP;
    return S_OK;
}

HRESULT MultiMediaStream::GetTime(int64_t* out) {
    if (!out) return E_POINTER;
    if (!movie_) return E_UNEXPECTED;
    *out = movie_->Time();
    return S_OK;
}

HRESULT MultiMediaStream::Seek(int64_t time) {
    if (!movie_) return E_UNEXPECTED;
    movie_->Seek(time);
    return S_OK;
}

// ---- the video stream ----------------------------------------------------------------

MediaStream::MediaStream(std::shared_ptr<MoviePlayback> movie, DirectDraw* directDraw)
    : movie_(std::move(movie)), directDraw_(directDraw) {
    if (directDraw_) directDraw_->AddRef();
}

MediaStream::~MediaStream() {
    if (directDraw_) directDraw_->Release();
}

HRESULT MediaStream::QueryInterface(MediaInterface which, MediaStream** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (which == MediaInterface::AMMediaStream && MediaStepFails(MediaFault::QueryAMMediaStream)) return E_NOINTERFACE;
    if (which == MediaInterface::DirectDrawMediaStream && MediaStepFails(MediaFault::QueryDirectDrawMediaStream))
        return E_NOINTERFACE;
    if (which != MediaInterface::MediaStream && which != MediaInterface::AMMediaStream &&
        which != MediaInterface::DirectDrawMediaStream)
        return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
}

HRESULT MediaStream::GetFormat(SurfaceDesc* current, Palette** palette, SurfaceDesc* desired, uint32_t* flags) {
    if (MediaStepFails(MediaFault::GetFormat)) return E_FAIL;
    if (palette) *palette = nullptr;
    if (flags) *flags = 0;
    // Sizes are 0 when the movie has no picture; flags are added to, not replaced.
    const MovieDecoder& d = *movie_->decoder;
    for (SurfaceDesc* s : {current, desired}) {
        if (!s) continue;
        s->flags |= DDSD_WIDTH | DDSD_HEIGHT;
        s->width = d.HasVideo() ? uint32_t(d.Width()) : 0;
        s->height = d.HasVideo() ? uint32_t(d.Height()) : 0;
    }
    return S_OK;
}

namespace {

// The frame layout that writes a surface of this format; -1 when none does.
int LayoutOf(const PixelFormat& f) {
    // FourCC formats are tested first, then RGB by bit count and masks; any other format has no
    // layout.
    if (f.flags & DDPF_FOURCC) {
        if (f.fourCC == 0x59565955u) return int(FrameLayout::UYVY);  // 'UYVY'
        if (f.fourCC == 0x32595559u) return int(FrameLayout::YUY2);  // 'YUY2'
        return -1;
    }
    if (!(f.flags & DDPF_RGB)) return -1;
    if (f.rgbBitCount == 24 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF)
        return int(FrameLayout::BGR24);
    if (f.rgbBitCount == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF)
        return int(FrameLayout::BGRX32);
    if (f.rgbBitCount == 16 && f.redMask == 0xF800 && f.greenMask == 0x7E0 && f.blueMask == 0x1F)
        return int(FrameLayout::RGB565);
    if (f.rgbBitCount == 16 && f.redMask == 0x7C00 && f.greenMask == 0x3E0 && f.blueMask == 0x1F)
        return int(FrameLayout::RGB555);
    if (f.rgbBitCount == 16 && f.redMask == 0xF00 && f.greenMask == 0xF0 && f.blueMask == 0xF)
        return int(FrameLayout::RGB444);
    return -1;
}

}  // namespace

HRESULT MediaStream::CreateSample(Surface* surface, const RECT*, uint32_t, StreamSample** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    MovieDecoder& d = *movie_->decoder;
    // Only a movie with a picture gives samples.
    if (MediaStepFails(MediaFault::CreateSample) || !d.HasVideo()) return E_FAIL;
    if (surface) {
        surface->AddRef();
    } else {
        // The stream's own surface, in the display's format (24-bit RGB on an
        // 8-bit display, whose palette the copy into a graph maps to).
        if (!directDraw_) return E_FAIL;
        SurfaceDesc mode{};
        mode.size = sizeof mode;
        // A format set by SetFormat is used in place of the display's.
        if (hasOwnFormat_)
            mode.pixelFormat = ownFormat_;
        else if (directDraw_->GetDisplayMode(&mode) != DD_OK)
            return E_FAIL;
        SurfaceDesc desc{};
        desc.size = sizeof desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.width = uint32_t(d.Width());
        desc.height = uint32_t(d.Height());
        desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.pixelFormat = mode.pixelFormat;
        // An 8-bit mode or one without a layout gives 24-bit RGB in BGR24 order.
        if (mode.pixelFormat.rgbBitCount <= 8 || LayoutOf(mode.pixelFormat) < 0)
            desc.pixelFormat = PixelFormat{sizeof(PixelFormat), DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
        if (directDraw_->CreateSurface(&desc, &surface) != DD_OK) return E_FAIL;
    }
    PixelFormat format{};
    format.size = sizeof format;
    surface->GetPixelFormat(&format);
    int layout = LayoutOf(format);
    // Also refuses a surface whose format has no layout or that is smaller than the frames; the
    // reference taken above is dropped.
    if (layout < 0 || surface->Width() < d.Width() || surface->Height() < d.Height()) {
        surface->Release();
        return E_FAIL;
    }
    // The decoder produces frames in the chosen layout from here on; the sample keeps the surface
    // reference.
    d.Start(FrameLayout(layout));
    *out = new StreamSample(movie_, surface, layout);
    return S_OK;
}

HRESULT MediaStream::SetFormat(const SurfaceDesc* format, Palette*) {
    if (!format || !(format->flags & DDSD_PIXELFORMAT)) return E_INVALIDARG;
    // Formats of 8 bits or fewer are accepted with no layout, as CreateSample replaces them with
    // 24-bit RGB.
    if (LayoutOf(format->pixelFormat) < 0 && format->pixelFormat.rgbBitCount > 8) return E_INVALIDARG;
    ownFormat_ = format->pixelFormat;
    hasOwnFormat_ = true;
    return S_OK;
}

HRESULT MediaStream::GetTimePerFrame(int64_t* out) {
    if (!out) return E_POINTER;
    *out = movie_->decoder->FrameTime();
    return S_OK;
}

// ---- samples --------------------------------------------------------------------------

StreamSample::StreamSample(std::shared_ptr<MoviePlayback> movie, Surface* surface, int layout)
    : movie_(std::move(movie)), surface_(surface), layout_(layout) {}

StreamSample::~StreamSample() {
    // Detaches a pending event, so it no longer polls this sample.
    if (pending_) pending_->waiter = nullptr;
    if (surface_) surface_->Release();
}

HRESULT StreamSample::GetSurface(Surface** out, RECT* rect) {
    if (MediaStepFails(MediaFault::GetSurface)) return E_FAIL;
    if (out) {
        surface_->AddRef();
        *out = surface_;
    }
    if (rect) *rect = RECT{0, 0, movie_->decoder->Width(), movie_->decoder->Height()};
    return S_OK;
}

// Converts the newest due frame straight into the surface, restoring a lost
// one first.
bool StreamSample::TakeFrame(int64_t time) {
    DecodedFrame frame;
    // False when no frame is due at `time`; on a virtual clock the decoder is waited for.
    if (!movie_->decoder->TakeDue(time, WaitForDecoder(), &frame)) return false;
    // A lost surface is restored before it is locked.
    if (surface_->IsLost() != DD_OK) surface_->Restore();
    SurfaceDesc desc{};
    desc.size = sizeof desc;
    if (surface_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) == DD_OK) {
        movie_->decoder->Convert(frame, static_cast<uint8_t*>(desc.surface), desc.pitch);
        surface_->Unlock(nullptr);
    }
    return true;
}

HRESULT StreamSample::Update(uint32_t, MediaEvent* event, void*, uintptr_t) {
    // Each sample has at most one update pending.
    if (pending_) return MS_E_BUSY;
    // A seek since the last update clears a reported end.
    if (seeks_ != movie_->seeks) {
        seeks_ = movie_->seeks;
        ended_ = false;
    }
    if (ended_) return MS_S_ENDOFSTREAM;
    const int64_t t = movie_->Time();
    if (TakeFrame(t)) return S_OK;
    // The end is reported only when no frame is left and the clock has reached the stop time; a
    // gap between frames stays pending.
    if (movie_->decoder->NextTime(WaitForDecoder()) == INT64_MIN && t >= movie_->StopTime()) {
        ended_ = true;
        return MS_S_ENDOFSTREAM;
    }
    // Without an event the caller calls Update again; with one, WaitForSingleObject polls Check.
    if (event) {
        pending_ = event;
        event->waiter = this;
    }
    return MS_S_PENDING;
}

// A pending update completes when its frame is due (written now, on the
// caller's thread) or when the stream has ended (the next update says so).
bool StreamSample::Check() {
    // The same test as Update, run when the event is waited on; on success the event is signalled
    // and both links are cleared.
    if (!pending_) return false;
    const int64_t t = movie_->Time();
    bool done = TakeFrame(t);
    if (!done && movie_->decoder->NextTime(WaitForDecoder()) == INT64_MIN && t >= movie_->StopTime()) {
        ended_ = true;
        done = true;
    }
    if (!done) return false;
    MediaEvent* e = pending_;
    pending_ = nullptr;
    e->waiter = nullptr;
    e->signalled = true;
    return true;
}

}  // namespace platform
