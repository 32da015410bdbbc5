// A movie file's first video stream decoded on a thread of its own, a few
// frames ahead, as the codec's pictures. The frame due is converted by
// libswscale straight into the memory that shows it, in that surface's pixel
// layout, by the caller. Times are in 100 ns from the first picture. Only
// the library thread calls the public functions.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform {

struct PictureFree {
    void operator()(AVFrame* picture) const;
};

// A decoded picture and its time, owned.
struct DecodedFrame {
    int64_t time = 0;
    std::unique_ptr<AVFrame, PictureFree> picture;
};

// The threads the video codec decodes with (libavcodec's thread count).
constexpr int kMovieCodecThreads = 1;

// A control for tests, a fault on purpose: while on, every decoder thread
// that has decoded a frame in its course holds it until the next seek is
// posted, and a seek waits until the frame under way is held. The frame
// begun before the seek then meets it every time, as it may by chance.
void HoldDecodedFramesUntilSeek(bool on);

// The layouts frames are delivered in.
enum class FrameLayout { BGR24, BGRX32, RGB565, RGB555, RGB444, UYVY, YUY2 };
int BytesPerPixel(FrameLayout layout);

enum class OpenResult { Ok, NotFound, PartialRender };

class MovieDecoder {
public:
    static std::unique_ptr<MovieDecoder> Open(const std::string& hostPath, OpenResult* result);
    // The same over a whole file in memory (kept by the caller while open).
    static std::unique_ptr<MovieDecoder> OpenMemory(const uint8_t* data, size_t size, OpenResult* result);
    ~MovieDecoder();

    bool HasVideo() const { return videoStream_ >= 0; }
    bool HasAudio() const { return audioStream_ >= 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int64_t FrameTime() const { return frameTime_; }
    // The end of the longest stream; grows to the last frame's end when the
    // container did not know it.
    int64_t StopTime() const;
    // Waits until the decoder has reached the end or holds all the frames
    // it keeps ready: what StopTime says is then settled by the frames taken
    // alone, not by how far the thread has got.
    void SettleEnd();
    // The container time of the first picture (the sound's origin).
    int64_t Origin() const { return origin_; }

    // Starts the thread; frames are converted into `layout`.
    void Start(FrameLayout layout);
    // From now on frames begin with the newest one at or before `time`.
    // Returns once the decoder has found it.
    void Seek(int64_t time);

    // The newest frame at or before `time` that has not been taken, older
    // ones dropped; false when none is ready. With `wait` (a virtual clock)
    // it waits for the decoder until it knows.
    bool TakeDue(int64_t time, bool wait, DecodedFrame* out);
    // Writes a taken frame at this size into `pixels` (rows `pitch` bytes
    // apart) in the layout given to Start.
    void Convert(const DecodedFrame& frame, uint8_t* pixels, int pitch);
    // The time of the next frame waiting, INT64_MAX when none is known yet
    // (`wait` waits for the decoder), INT64_MIN at the end of the stream.
    int64_t NextTime(bool wait);

private:
    MovieDecoder() = default;
    bool OpenStreams(OpenResult* result);
    void Run();
    int64_t StatedEnd(bool guessed) const;
    int64_t ScanEnd(AVFormatContext* other);
    bool DecodeOne(AVFrame* into);  // false at the end
    bool SeekTo(int64_t time, AVFrame* frame, DecodedFrame* out, bool* atEnd);
    bool Keep(AVFrame* picture, int64_t time, DecodedFrame* out);
    int64_t TimeOf(AVFrame* f);
    int64_t Rescaled(int64_t stamp) const;  // a video stamp in 100 ns
    // What a caller that waits for frames waits for (lock_ held): a few
    // frames queued, a full queue, the end, or a held frame.
    bool Ready() const;

    AVFormatContext* ctx_ = nullptr;
    std::function<AVFormatContext*()> reopen_;  // the same bytes opened again
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* held_ = nullptr;  // decoded, not yet queued: the first picture, or the one after a seek's
    int64_t heldTime_ = 0;
    bool heldValid_ = false;
    // The conversion (the library thread's alone), the pictures it was made
    // for, and the colour space and range it was last set to.
    SwsContext* sws_ = nullptr;
    int swsWidth_ = 0, swsHeight_ = 0, swsFormat_ = -1;
    const SwsContext* swsSet_ = nullptr;
    int swsSpace_ = -1;
    bool swsFull_ = false;
    int videoStream_ = -1, audioStream_ = -1;
    int width_ = 0, height_ = 0;
    int64_t frameTime_ = 0;
    int64_t origin_ = 0;
    int64_t shift_ = 0;  // taken off the stamps since the last seek
    int64_t knownStop_ = 0;
    int64_t prevTime_ = INT64_MIN;
    bool demuxEnded_ = false, drained_ = false;
    FrameLayout layout_ = FrameLayout::BGR24;

    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<DecodedFrame> queue_;
    bool ended_ = false;     // no frames after the queue
    bool refilling_ = true;  // the thread fills the queue (up to kFramesAhead)
    bool quit_ = false;
    bool seekWanted_ = false;
    // Counts the seeks posted: a frame whose decoding began under an older
    // count comes from the position before the latest seek and is dropped.
    uint64_t generation_ = 0;
    bool holding_ = false;  // the thread holds a decoded frame (the test control)
    int64_t seekTo_ = 0;
    int64_t lastEnd_ = 0;   // end of the last frame decoded
    int64_t lastTime_ = 0;  // time of the last frame decoded
};

}  // namespace platform
