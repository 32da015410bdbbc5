// The media objects the movie and music players are built from: a filter
// graph (builder, media control, seeking, basic audio and event interfaces in
// one object), a multimedia stream over it, its primary video stream (media,
// stream and DirectDraw-stream interfaces in one object), stream samples on
// display surfaces, and manual-reset events. Reference counted; asking an
// object for another of its interfaces hands back the same object with one
// more reference, as the display's objects do.
//
// Decoding runs on one thread per movie inside the platform layer; samples
// are written into their surfaces only on the calling (library) thread,
// inside Update and WaitForSingleObject. The clock is the host's, so on the
// headless host runs repeat exactly.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/display/display.h"
#include "platform/ref_counted.h"
#include "platform/results.h"

namespace platform {

constexpr HRESULT MS_S_PENDING = 0x40001;
constexpr HRESULT MS_S_NOUPDATE = 0x40002;
constexpr HRESULT MS_S_ENDOFSTREAM = 0x40003;
constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x40242;
constexpr HRESULT E_POINTER = int32_t(0x80004003);
constexpr HRESULT E_ABORT = int32_t(0x80004004);
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFF);
constexpr HRESULT VFW_E_NOT_FOUND = int32_t(0x80040216);
constexpr HRESULT VFW_E_CANNOT_RENDER = int32_t(0x80040218);
constexpr HRESULT MS_E_BUSY = int32_t(0x80040414);

// Stream states and purposes.
constexpr int STREAMSTATE_STOP = 0;
constexpr int STREAMSTATE_RUN = 1;
constexpr int STREAMTYPE_READ = 0;
constexpr uint32_t AMMSF_NOGRAPHTHREAD = 1;
constexpr uint32_t AMMSF_ADDDEFAULTRENDERER = 1;
constexpr uint32_t DDSFF_PROGRESSIVERENDER = 1;
enum class MediaPurpose { PrimaryVideo, PrimaryAudio };

// Seeking flags and the event codes that end a piece.
constexpr uint32_t AM_SEEKING_NoPositioning = 0;
constexpr uint32_t AM_SEEKING_AbsolutePositioning = 1;
constexpr int32_t EC_COMPLETE_CODE = 1;
constexpr int32_t EC_USERABORT_CODE = 2;
constexpr int32_t EC_ERRORABORT_CODE = 3;
constexpr int32_t EC_STREAM_ERROR_STOPPED = 6;
constexpr int32_t EC_STREAM_ERROR_STILLPLAYING = 7;
constexpr int32_t EC_ERROR_STILLPLAYING = 8;
constexpr int32_t EC_END_OF_SEGMENT = 28;

enum class MediaInterface {
    GraphBuilder,
    MediaControl,
    MediaEventEx,
    MediaSeeking,
    BasicAudio,  // the filter graph
    MediaStream,
    AMMediaStream,
    DirectDrawMediaStream,  // a video stream
};

// Faults on purpose, one per step that can fail: the call fails as the
// platform's would. Cleared by ResetMediaFaults.
enum class MediaFault {
    CreateFilterGraph,
    CreateMultiMediaStream,
    Initialize,
    QueryMediaControl,
    QueryMediaEventEx,
    QueryMediaSeeking,
    QueryBasicAudio,
    QueryDirectDraw4,
    AddVideoStream,
    AddAudioStream,
    OpenFile,
    RenderFile,
    GetMediaStream,
    QueryAMMediaStream,
    QueryDirectDrawMediaStream,
    GetFormat,
    CreateSample,
    GetSurface,
    QuerySurface,
    Count
};
void FailMediaStep(MediaFault step, bool fail);
// Music ends with this event in place of EC_COMPLETE (0: that one), as a
// piece whose stream fails or is aborted would end.
void EndMusicWithEvent(int32_t code);
void ResetMediaFaults();
bool MediaStepFails(MediaFault step);

// Objects alive now (graphs, streams, samples, events): zero once every
// movie and piece of music is released.
int LiveMediaObjects();

class MediaObject : public RefCounted<MediaObject> {
protected:
    friend class RefCounted<MediaObject>;
    MediaObject();
    virtual ~MediaObject();
};

class MoviePlayback;
class MediaEvent;
class MultiMediaStream;

class FilterGraph : public MediaObject {
public:
    static HRESULT Create(FilterGraph** out);
    HRESULT QueryInterface(MediaInterface which, FilterGraph** out);

    // Builds the playback of a music file (its sound only). S_OK, or
    // VFW_S_PARTIAL_RENDER / an error.
    HRESULT RenderFile(const char* sjisPath, const char* playList);
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    HRESULT SetPositions(int64_t* current, uint32_t currentFlags, int64_t* stop, uint32_t stopFlags);
    HRESULT GetCurrentPosition(int64_t* out);
    HRESULT GetStopPosition(int64_t* out);
    // Hundredths of a decibel, -10000 (silence) to 0; others refused.
    HRESULT put_Volume(int32_t volume);
    HRESULT GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2, int32_t timeoutMs);
    HRESULT FreeEventParams(int32_t code, intptr_t param1, intptr_t param2);
    HRESULT SetNotifyWindow(uintptr_t window, uint32_t message, intptr_t instanceData);

private:
    friend class MultiMediaStream;
    FilterGraph();
    ~FilterGraph() override;
    struct Music;
    std::unique_ptr<Music> music_;
    std::shared_ptr<MoviePlayback> movie_;
    int32_t volume_ = 0;
};

class MediaStream;

class MultiMediaStream : public MediaObject {
public:
    static HRESULT Create(MultiMediaStream** out);
    HRESULT Initialize(int streamType, uint32_t flags, FilterGraph* graph);
    // A video stream on `directDraw` (its surfaces in the display's format) or
    // the sound through the default renderer.
    HRESULT AddMediaStream(DirectDraw* directDraw, MediaPurpose purpose, uint32_t flags, MediaStream** out);
    // Opens a movie (Shift-JIS name, any length). S_OK, or
    // VFW_S_PARTIAL_RENDER when a stream that counts does not decode, or an
    // error.
    HRESULT OpenFile(const char* sjisPath, uint32_t flags);
    // Memory in place of a file, kept by the caller while the stream lives.
    HRESULT OpenMemory(const uint8_t* data, size_t size);
    HRESULT GetMediaStream(MediaPurpose purpose, MediaStream** out);
    HRESULT SetState(int state);
    HRESULT GetState(int* out);
    HRESULT GetTime(int64_t* out);
    HRESULT Seek(int64_t time);

private:
    MultiMediaStream();
    ~MultiMediaStream() override;
    HRESULT Opened(HRESULT result);
    FilterGraph* graph_ = nullptr;
    DirectDraw* directDraw_ = nullptr;
    bool video_ = false, audio_ = false, initialized_ = false;
    std::shared_ptr<MoviePlayback> movie_;
    MediaStream* stream_ = nullptr;
};

class StreamSample;

class MediaStream : public MediaObject {
public:
    HRESULT QueryInterface(MediaInterface which, MediaStream** out);
    // The video's size in `desired` (0 x 0 for a file without pictures).
    HRESULT GetFormat(SurfaceDesc* current, Palette** palette, SurfaceDesc* desired, uint32_t* flags);
    // A sample on `surface` (null: one the stream makes in the display's
    // format, 24-bit RGB on an 8-bit display).
    HRESULT CreateSample(Surface* surface, const RECT* rect, uint32_t flags, StreamSample** out);
    HRESULT GetTimePerFrame(int64_t* out);
    // The format of the surfaces the stream makes itself (else the display
    // mode's): a window's screen may differ from its desktop.
    HRESULT SetFormat(const SurfaceDesc* format, Palette* palette);

private:
    friend class MultiMediaStream;
    explicit MediaStream(std::shared_ptr<MoviePlayback> movie, DirectDraw* directDraw);
    ~MediaStream() override;
    std::shared_ptr<MoviePlayback> movie_;
    DirectDraw* directDraw_;
    PixelFormat ownFormat_{};
    bool hasOwnFormat_ = false;
};

class StreamSample : public MediaObject {
public:
    HRESULT GetSurface(Surface** out, RECT* rect);
    // S_OK with a new frame in the surface, MS_S_PENDING (the event signalled
    // once the next frame is due, checked by WaitForSingleObject), or
    // MS_S_ENDOFSTREAM after the last.
    HRESULT Update(uint32_t flags, MediaEvent* event, void* apc, uintptr_t apcData);
    // The pending update, looked at by WaitForSingleObject: true when it completed.
    bool Check();

private:
    friend class MediaStream;
    friend class MediaEvent;
    StreamSample(std::shared_ptr<MoviePlayback> movie, Surface* surface, int layout);
    ~StreamSample() override;
    bool TakeFrame(int64_t time);
    std::shared_ptr<MoviePlayback> movie_;
    Surface* surface_;
    int layout_;
    MediaEvent* pending_ = nullptr;
    bool ended_ = false;
    int seeks_ = 0;
};

MediaEvent* CreateEventA(void* attributes, bool manualReset, bool initialState, const char* name);
// 0 when signalled, 0x102 after the time-out.
uint32_t WaitForSingleObject(MediaEvent* event, uint32_t timeoutMs);
bool SetEvent(MediaEvent* event);
bool ResetEvent(MediaEvent* event);
bool CloseHandle(MediaEvent* event);

// The library's DirectDraw object and its surfaces asked for their other
// interfaces: the same object with one more reference.
HRESULT QueryDirectDraw4(DirectDraw* object, DirectDraw** out);
HRESULT QuerySurfaceInterface(Surface* surface, Surface** out);

}  // namespace platform
