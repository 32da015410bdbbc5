// The movie decoder thread and its frame queue.
#include "platform/movie/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/movie/av_container.h"

namespace platform {

namespace {

// The thread keeps up to kFramesAhead pictures ready; once woken it fills the
// queue, and it is woken again only when no more than kRefillAt are left, so
// that it runs for a few frames at a time rather than once for every frame.
constexpr size_t kFramesAhead = 8;
constexpr size_t kRefillAt = 4;
constexpr int kMaxSide = 16384;
constexpr AVRational k100ns = {1, 10000000};

std::atomic<bool> g_holdUntilSeek{false};

AVPixelFormat PixelFormatOf(FrameLayout layout) {
    switch (layout) {
        case FrameLayout::BGR24: return AV_PIX_FMT_BGR24;
        case FrameLayout::BGRX32: return AV_PIX_FMT_BGR0;
        case FrameLayout::RGB565: return AV_PIX_FMT_RGB565LE;
        case FrameLayout::RGB555: return AV_PIX_FMT_RGB555LE;
        case FrameLayout::RGB444: return AV_PIX_FMT_RGB444LE;
        case FrameLayout::UYVY: return AV_PIX_FMT_UYVY422;
        case FrameLayout::YUY2: return AV_PIX_FMT_YUYV422;
    }
    return AV_PIX_FMT_BGR24;
}

// a - b, held at the ends of the range (stamps of damaged files are anything).
int64_t Less(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b > 0 ? INT64_MIN : INT64_MAX;
}

bool IsYuvLayout(FrameLayout layout) { return layout == FrameLayout::UYVY || layout == FrameLayout::YUY2; }

bool IsFullRange(const AVFrame* f) {
    if (f->color_range == AVCOL_RANGE_JPEG) return true;
    if (f->color_range == AVCOL_RANGE_MPEG) return false;
    switch (f->format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: return true;
        default: return false;
    }
}

}  // namespace

void HoldDecodedFramesUntilSeek(bool on) { g_holdUntilSeek = on; }

int BytesPerPixel(FrameLayout layout) {
    switch (layout) {
        case FrameLayout::BGR24: return 3;
        case FrameLayout::BGRX32: return 4;
        default: return 2;
    }
}

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const std::string& hostPath, OpenResult* result) {
    *result = OpenResult::NotFound;
    AVFormatContext* ctx = OpenContainer(hostPath);
    if (!ctx) return nullptr;
    std::unique_ptr<MovieDecoder> d(new MovieDecoder);
    d->ctx_ = ctx;
    d->reopen_ = [hostPath] { return OpenContainer(hostPath); };
    if (!d->OpenStreams(result)) return nullptr;
    return d;
}

std::unique_ptr<MovieDecoder> MovieDecoder::OpenMemory(const uint8_t* data, size_t size, OpenResult* result) {
    *result = OpenResult::NotFound;
    AVFormatContext* ctx = OpenContainerFromMemory(data, size);
    if (!ctx) return nullptr;
    std::unique_ptr<MovieDecoder> d(new MovieDecoder);
    d->ctx_ = ctx;
    d->reopen_ = [data, size] { return OpenContainerFromMemory(data, size); };
    if (!d->OpenStreams(result)) return nullptr;
    return d;
}

MovieDecoder::~MovieDecoder() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    sws_freeContext(sws_);
    av_frame_free(&held_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    CloseContainer(ctx_);
}

bool MovieDecoder::OpenStreams(OpenResult* result) {
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
        AVCodecParameters* p = ctx_->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && videoStream_ < 0 &&
            !(ctx_->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            videoStream_ = int(i);
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && audioStream_ < 0) audioStream_ = int(i);
    }
    if (videoStream_ < 0 && audioStream_ < 0) return false;
    // A stream that counts but cannot be decoded renders the file in part only.
    *result = OpenResult::PartialRender;
    if (audioStream_ >= 0 && !avcodec_find_decoder(ctx_->streams[audioStream_]->codecpar->codec_id)) return false;
    packet_ = av_packet_alloc();
    if (!packet_) return false;
    // A container that does not state its length (an elementary stream, a
    // length guessed from the bit rate) is read through once for it: the
    // stop position is known from the start, as the end of playing needs.
    const bool guessed = ctx_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    const int64_t scannedEnd = StatedEnd(guessed) == INT64_MIN && reopen_ ? ScanEnd(reopen_()) : INT64_MIN;
    if (videoStream_ >= 0) {
        AVStream* s = ctx_->streams[videoStream_];
        codec_ = OpenStreamDecoder(s, kMovieCodecThreads);
        if (!codec_) return false;
        AVRational rate = s->avg_frame_rate;
        frameTime_ = rate.num > 0 && rate.den > 0 ? av_rescale(10000000, rate.den, rate.num) : 0;
        held_ = av_frame_alloc();
        if (!held_ || !DecodeOne(held_)) return false;
        if (held_->width <= 0 || held_->height <= 0 || held_->width > kMaxSide || held_->height > kMaxSide)
            return false;
        width_ = held_->width;
        height_ = held_->height;
        origin_ = held_->best_effort_timestamp != AV_NOPTS_VALUE
                      ? av_rescale_q(held_->best_effort_timestamp, s->time_base, k100ns)
                      : 0;
    } else {
        AVStream* s = ctx_->streams[audioStream_];
        origin_ = s->start_time != AV_NOPTS_VALUE ? av_rescale_q(s->start_time, s->time_base, k100ns) : 0;
    }
    // The stop: where the longest stream ends.
    const int64_t end = scannedEnd != INT64_MIN ? scannedEnd : StatedEnd(guessed);
    knownStop_ = end == INT64_MIN ? 0 : std::max<int64_t>(end - origin_, 0);
    prevTime_ = INT64_MIN;
    if (held_) {
        heldTime_ = TimeOf(held_);
        heldValid_ = true;
        lastEnd_ = heldTime_ + frameTime_;
    }
    *result = OpenResult::Ok;
    return true;
}

// The end of the longest stream as the container states it (100 ns,
// container time); INT64_MIN when it states none. A length guessed from
// the bit rate is no length.
int64_t MovieDecoder::StatedEnd(bool guessed) const {
    if (guessed) return INT64_MIN;
    int64_t end = INT64_MIN;
    for (int i : {videoStream_, audioStream_}) {
        if (i < 0) continue;
        AVStream* s = ctx_->streams[i];
        if (s->duration == AV_NOPTS_VALUE || s->duration <= 0) continue;
        int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        end = std::max(end, av_rescale_q(start + s->duration, s->time_base, k100ns));
    }
    if (end == INT64_MIN && ctx_->duration > 0) {
        int64_t start = ctx_->start_time != AV_NOPTS_VALUE ? ctx_->start_time : 0;
        end = av_rescale_q(start + ctx_->duration, {1, AV_TIME_BASE}, k100ns);
    }
    return end;
}

// Reads every packet of the two streams from a second opening of the same
// bytes (the first stays where it is) for the latest end (100 ns, container
// time); INT64_MIN when no packet has a time.
int64_t MovieDecoder::ScanEnd(AVFormatContext* other) {
    int64_t end = INT64_MIN;
    if (!other) return end;
    while (av_read_frame(other, packet_) >= 0) {
        const int i = packet_->stream_index;
        if ((i == videoStream_ || i == audioStream_) && unsigned(i) < other->nb_streams &&
            (packet_->pts != AV_NOPTS_VALUE || packet_->dts != AV_NOPTS_VALUE)) {
            const int64_t at = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
            const int64_t length = packet_->duration > 0 ? packet_->duration : 0;
            if (at <= INT64_MAX / 4 && at >= INT64_MIN / 4 && length <= INT64_MAX / 4)
                end = std::max(end, av_rescale_q(at + length, other->streams[i]->time_base, k100ns));
        }
        av_packet_unref(packet_);
    }
    CloseContainer(other);
    return end;
}

// Decodes the next picture of the video stream; packets that do not decode
// are passed over.
bool MovieDecoder::DecodeOne(AVFrame* into) {
    for (;;) {
        int r = avcodec_receive_frame(codec_, into);
        if (r == 0) {
            if (into->width > 0 && into->height > 0) return true;
            av_frame_unref(into);
            continue;
        }
        if (r == AVERROR_EOF || drained_) return false;
        if (demuxEnded_) {
            avcodec_send_packet(codec_, nullptr);
            drained_ = true;
            continue;
        }
        if (av_read_frame(ctx_, packet_) < 0) {
            demuxEnded_ = true;
            continue;
        }
        if (packet_->stream_index == videoStream_) avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
    }
}

int64_t MovieDecoder::Rescaled(int64_t stamp) const {
    return av_rescale_q(stamp, ctx_->streams[videoStream_]->time_base, k100ns);
}

// Best-effort time from the first picture; a frame without one, or one that
// would go back, follows the previous by a frame time.
int64_t MovieDecoder::TimeOf(AVFrame* f) {
    int64_t t;
    if (f->best_effort_timestamp != AV_NOPTS_VALUE) {
        t = Less(Less(Rescaled(f->best_effort_timestamp), origin_), shift_);
        if (prevTime_ != INT64_MIN && t <= prevTime_) t = prevTime_ + std::max<int64_t>(frameTime_, 1);
    } else {
        t = prevTime_ == INT64_MIN ? 0 : prevTime_ + frameTime_;
    }
    if (prevTime_ == INT64_MIN && t < 0) t = 0;
    prevTime_ = t;
    return t;
}

void PictureFree::operator()(AVFrame* picture) const { av_frame_free(&picture); }

void MovieDecoder::Convert(const DecodedFrame& frame, uint8_t* pixels, int pitch) {
    AVFrame* src = frame.picture.get();
    const int rowBytes = width_ * BytesPerPixel(layout_);
    // Made again only for pictures of another size or format. (The library's
    // own cache of contexts would make one for every frame converted to a
    // layout with an unused byte, which it keeps as an alpha layout.)
    if (src && (!sws_ || src->width != swsWidth_ || src->height != swsHeight_ || src->format != swsFormat_)) {
        sws_freeContext(sws_);
        sws_ = sws_getContext(src->width, src->height, AVPixelFormat(src->format), width_, height_,
                              PixelFormatOf(layout_), SWS_BICUBIC, nullptr, nullptr, nullptr);
        swsWidth_ = src->width;
        swsHeight_ = src->height;
        swsFormat_ = src->format;
        swsSet_ = nullptr;
    }
    if (!src || !sws_) {
        for (int y = 0; y < height_; ++y) std::memset(pixels + size_t(y) * size_t(pitch), 0, size_t(rowBytes));
        return;
    }
    int space = SWS_CS_ITU601;
    switch (src->colorspace) {
        case AVCOL_SPC_BT709: space = SWS_CS_ITU709; break;
        case AVCOL_SPC_FCC: space = SWS_CS_FCC; break;
        case AVCOL_SPC_SMPTE240M: space = SWS_CS_SMPTE240M; break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: space = SWS_CS_BT2020; break;
        default: break;
    }
    // The conversion's tables are made anew by each setting: set only when
    // the context, the colour space or the range changed.
    const bool full = IsFullRange(src);
    if (sws_ != swsSet_ || space != swsSpace_ || full != swsFull_) {
        const int* coefficients = sws_getCoefficients(space);
        const bool yuvOut = IsYuvLayout(layout_);
        sws_setColorspaceDetails(sws_, coefficients, full ? 1 : 0, coefficients, yuvOut ? 0 : 1, 0, 1 << 16, 1 << 16);
        swsSet_ = sws_;
        swsSpace_ = space;
        swsFull_ = full;
    }
    uint8_t* dst[4] = {pixels, nullptr, nullptr, nullptr};
    int dstPitch[4] = {pitch, 0, 0, 0};
    sws_scale(sws_, src->data, src->linesize, 0, src->height, dst, dstPitch);
}

int64_t MovieDecoder::StopTime() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_) return std::max(knownStop_, lastEnd_);
    return knownStop_ > 0 ? knownStop_ : INT64_MAX;
}

void MovieDecoder::SettleEnd() {
    std::unique_lock<std::mutex> hold(lock_);
    if (!thread_.joinable()) return;
    changed_.wait(hold, [&] { return quit_ || ended_ || holding_ || (!seekWanted_ && !refilling_); });
}

void MovieDecoder::Start(FrameLayout layout) {
    if (thread_.joinable() || !HasVideo()) return;
    layout_ = layout;
    thread_ = std::thread([this] { Run(); });
}

void MovieDecoder::Seek(int64_t time) {
    if (!HasVideo()) return;
    std::unique_lock<std::mutex> hold(lock_);
    // Under the test control a frame under way (or about to be begun) is
    // first held, so that this seek meets it.
    if (g_holdUntilSeek && thread_.joinable() && !ended_ && refilling_)
        changed_.wait(hold, [&] { return quit_ || holding_ || ended_; });
    queue_.clear();
    refilling_ = true;
    seekWanted_ = true;
    seekTo_ = std::max<int64_t>(time, 0);
    ++generation_;
    ended_ = false;
    changed_.notify_all();
    if (thread_.joinable()) changed_.wait(hold, [&] { return !seekWanted_ || quit_; });
}

void MovieDecoder::Run() {
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        changed_.notify_all();
    }
    while (frame) {
        int64_t seekTo = -1;
        uint64_t generation = 0;
        DecodedFrame out;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [&] { return quit_ || seekWanted_ || (!ended_ && refilling_); });
            if (quit_) break;
            if (seekWanted_) seekTo = seekTo_;
            generation = generation_;
        }
        bool have = false, atEnd = false;
        if (seekTo >= 0) {
            have = SeekTo(seekTo, frame, &out, &atEnd);
        } else if (heldValid_) {
            have = Keep(held_, heldTime_, &out);
            heldValid_ = false;
        } else if (DecodeOne(frame)) {
            have = Keep(frame, TimeOf(frame), &out);
        } else {
            atEnd = true;
        }
        const int64_t time = out.time;
        std::unique_lock<std::mutex> hold(lock_);
        if (have && seekTo < 0 && g_holdUntilSeek) {
            holding_ = true;
            changed_.notify_all();
            // The control may be switched off meanwhile: looked at now and then.
            while (!quit_ && generation_ == generation && g_holdUntilSeek)
                changed_.wait_for(hold, std::chrono::milliseconds(20));
            holding_ = false;
        }
        // Begun before the latest seek: from the old position, never queued,
        // and its end of stream is no end (the seek starts anew).
        if (generation_ != generation) continue;
        if (seekTo >= 0) seekWanted_ = false;
        if (have) {
            queue_.push_back(std::move(out));
            if (queue_.size() >= kFramesAhead) refilling_ = false;
            lastEnd_ =
                std::max(lastEnd_, time + (frameTime_ > 0 ? frameTime_ : std::max<int64_t>(time - lastTime_, 0)));
            lastTime_ = time;
        }
        if (atEnd && !heldValid_) ended_ = true;
        // A caller waiting for frames waits for a few of them (Ready), so
        // that both threads run a few frames at a time: it is woken once
        // that many are there, or the queue is full, or nothing more comes.
        if (seekTo >= 0 || ended_ || !refilling_ || queue_.size() >= kRefillAt) changed_.notify_all();
    }
    av_frame_free(&frame);
}

// Moves a decoded picture into a frame of the queue-to-be; false when no
// frame could be made for it.
bool MovieDecoder::Keep(AVFrame* picture, int64_t time, DecodedFrame* out) {
    out->time = time;
    out->picture.reset(av_frame_alloc());
    if (!out->picture) {
        av_frame_unref(picture);
        return false;
    }
    av_frame_move_ref(out->picture.get(), picture);
    return true;
}

// Back to the key frame before the time, then forward to the newest picture
// not after it (or the first one, for a time before it); that picture goes
// into `out`, and the one after it is held for the next frame.
bool MovieDecoder::SeekTo(int64_t seekTo, AVFrame* frame, DecodedFrame* out, bool* atEnd) {
    av_frame_unref(held_);
    heldValid_ = false;
    // Some containers land after the time asked for: go back further until
    // the first picture decoded is not later than it. Only from the start of
    // the bytes (the last step) is a later picture taken, as nothing earlier
    // is there.
    //
    // Read from the middle of a program stream, the pictures before the first
    // one with a stamp of its own may carry times guessed from the packets a
    // picture late. There a landing counts only once such a picture has come
    // by the time sought; its stamp holds, and the picture before it is a
    // frame earlier.
    const bool programStream = ctx_->iformat && std::strcmp(ctx_->iformat->name, "mpeg") == 0;
    AVStream* s = ctx_->streams[videoStream_];
    static const int64_t kBackoff[] = {0, 10000000, 30000000, 100000000, -1};
    bool triedZero = false;
    for (int64_t back : kBackoff) {
        if (back >= 0) {
            // Steps that reach before the start all ask for the start.
            const int64_t target = std::max<int64_t>(seekTo - back, 0);
            if (target == 0 && triedZero) continue;
            triedZero = target == 0;
            const int64_t ts = av_rescale_q(origin_ + target, k100ns, s->time_base);
            if (av_seek_frame(ctx_, videoStream_, ts, AVSEEK_FLAG_BACKWARD) < 0) continue;
        } else if (av_seek_frame(ctx_, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD) < 0) {
            av_seek_frame(ctx_, videoStream_, INT64_MIN, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        }
        avcodec_flush_buffers(codec_);
        demuxEnded_ = drained_ = false;
        prevTime_ = INT64_MIN;
        shift_ = 0;
        if (!DecodeOne(frame)) {
            if (back < 0) *atEnd = true;
            continue;
        }
        // From the start of the bytes the first picture is the first of the
        // file, at 0 whatever its stamp says now (an elementary stream read
        // again stamps it by its decoding time, a frame late): the pictures
        // after it keep their distance from it.
        if (back < 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE)
            shift_ = Less(Rescaled(frame->best_effort_timestamp), origin_);
        const int64_t t = TimeOf(frame);
        if (t > seekTo && back >= 0) {
            av_frame_unref(frame);
            continue;
        }
        bool anchored = back < 0 || !programStream || frame->pts != AV_NOPTS_VALUE;
        DecodedFrame candidate;
        if (!Keep(frame, t, &candidate)) return false;
        bool end = false;
        while (candidate.time <= seekTo) {
            if (!DecodeOne(frame)) {
                end = true;
                break;
            }
            int64_t next;
            if (programStream && frame->pts != AV_NOPTS_VALUE && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                next = Less(Less(Rescaled(frame->best_effort_timestamp), origin_), shift_);
                if (next <= candidate.time) candidate.time = Less(next, std::max<int64_t>(frameTime_, 1));
                prevTime_ = next;
                anchored = true;
            } else {
                next = TimeOf(frame);
            }
            if (next <= seekTo) {
                av_frame_unref(candidate.picture.get());
                av_frame_move_ref(candidate.picture.get(), frame);
                candidate.time = next;
                continue;
            }
            av_frame_move_ref(held_, frame);
            heldTime_ = next;
            heldValid_ = true;
            break;
        }
        if (!anchored && !end && back >= 0) {
            av_frame_unref(held_);
            heldValid_ = false;
            continue;
        }
        *atEnd = end;
        *out = std::move(candidate);
        return true;
    }
    return false;
}

bool MovieDecoder::TakeDue(int64_t time, bool wait, DecodedFrame* out) {
    std::unique_lock<std::mutex> hold(lock_);
    bool found = false;
    for (;;) {
        // Frames already due leave the queue as they are passed, so that a
        // clock that jumped past a full queue lets the decoder go on to the
        // one due now.
        if (!seekWanted_) {
            bool took = false;
            while (!queue_.empty() && queue_.front().time <= time) {
                *out = std::move(queue_.front());
                queue_.pop_front();
                found = took = true;
            }
            if (took && !refilling_ && queue_.size() <= kRefillAt) {
                refilling_ = true;
                changed_.notify_all();
            }
        }
        // Known once a frame after `time` is waiting or nothing more comes
        // (also while the thread holds its frame for a seek).
        if (!wait || quit_ || holding_ || (!seekWanted_ && (ended_ || !queue_.empty()))) return found;
        changed_.wait(hold, [&] { return Ready(); });
    }
}

bool MovieDecoder::Ready() const {
    return quit_ || holding_ ||
           (!seekWanted_ && (ended_ || queue_.size() >= kRefillAt || (!queue_.empty() && !refilling_)));
}

int64_t MovieDecoder::NextTime(bool wait) {
    std::unique_lock<std::mutex> hold(lock_);
    if (wait && !(quit_ || holding_ || (!seekWanted_ && (ended_ || !queue_.empty()))))
        changed_.wait(hold, [&] { return Ready(); });
    if (!queue_.empty()) return queue_.front().time;
    return ended_ || !HasVideo() ? INT64_MIN : INT64_MAX;
}

}  // namespace platform
