// Decoding a file's first audio stream to 16-bit frames on a timeline.
#include "platform/movie/av_audio_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/movie/av_container.h"

namespace platform {

namespace {

// Silence is capped at one minute because the buffer that holds it is allocated in one piece.
constexpr int64_t kMaxGapFrames = 48000 * 60;  // silence put in for a hole, at most a minute

// Holds decoded 16-bit audio in pcm_, of which have_ frames from at_ on are still unread; pos_ is
// the timeline frame the next Read hands out. Read drains pcm_ and calls Decode when it is empty,
// and Decode places each new frame on the timeline by its timestamp, so the frames Read returns
// stay contiguous from pos_.
class AvMusic : public MusicFileSource {
public:
    // Frees what Open built, then closes the container, which the source owns from Open on.
    ~AvMusic() override {
        swr_free(&swr_);
        av_channel_layout_uninit(&inLayout_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        CloseContainer(ctx_);
    }

    bool Open(AVFormatContext* ctx, int64_t origin) {
        // Stored before any check, so that a failed Open still has the destructor close the
        // context.
        ctx_ = ctx;
        stream_ = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream_ < 0) {
            // The first audio stream counts, whatever its codec.
            for (unsigned i = 0; i < ctx->nb_streams && stream_ < 0; ++i)
                if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream_ = int(i);
            if (stream_ < 0) return false;
        }
        codec_ = OpenStreamDecoder(ctx->streams[stream_]);
        if (!codec_) return false;
        if (codec_->sample_rate <= 0 || codec_->sample_rate > 384000 || codec_->ch_layout.nb_channels <= 0)
            return false;
        // The stream's rate becomes the output rate unchanged: Take converts sample format and
        // layout only, never rate.
        rate = codec_->sample_rate;
        // Anything above one channel is mixed down to stereo by the converter Take builds for this
        // count.
        channels = codec_->ch_layout.nb_channels == 1 ? 1 : 2;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return false;
        origin_ = origin;
        if (origin == INT64_MIN) {
            // Music starts at its first sound, whatever delay the coder keeps
            // before it.
            originFromFirst_ = true;
            origin_ = 0;
            // Decodes the first frame now, so Take takes its timestamp as origin_; that frame
            // lands at timeline 0 and stays in pcm_ for the first Read.
            Decode();
        }
        return true;
    }

    // Returns fewer than `frames` only when decoding stops; e.g. asked for 1024 with 300 buffered,
    // it copies those 300, then decodes and copies the rest from the next frames.
    int Read(int16_t* out, int frames) override {
        int done = 0;
        while (done < frames) {
            if (have_ > 0) {
                int take = int(std::min<int64_t>(have_, frames - done));
                std::memcpy(out + size_t(done) * channels, pcm_.data() + size_t(at_) * channels,
                            size_t(take) * channels * 2);
                at_ += take;
                have_ -= take;
                done += take;
                pos_ += take;
                continue;
            }
            if (!Decode()) break;
        }
        return done;
    }

    bool Rewind() override { return Seek(0); }

    bool Seek(int64_t frame) override {
        if (frame < 0) frame = 0;
        // The frame becomes container time in 100 ns, then stream ticks: frame 48000 at 48000 Hz
        // with origin 0 is 10,000,000, which is 90000 in a 1/90000 time base.
        int64_t t = origin_ + av_rescale(frame, 10000000, rate);
        AVStream* s = ctx_->streams[stream_];
        int64_t ts = av_rescale_q(t, {1, 10000000}, s->time_base);
        // When that seek fails, the file restarts at byte 0, and Take drops the frames that lie
        // before pos_.
        if (av_seek_frame(ctx_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(ctx_, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_);
        ended_ = drained_ = false;
        have_ = at_ = 0;
        // Forgets the running position, so a first frame without a timestamp starts at pos_.
        nextKnown_ = false;
        pos_ = frame;
        return true;
    }

private:
    // Decodes one frame into pcm_, trimmed or padded to the timeline at pos_.
    bool Decode() {
        // Returns false once the input has ended and the decoder is drained; frames Take refuses
        // are passed over and decoding goes on.
        for (;;) {
            int r = avcodec_receive_frame(codec_, frame_);
            if (r == 0) {
                bool ok = Take();
                av_frame_unref(frame_);
                if (ok) return true;
                continue;
            }
            if (r == AVERROR_EOF || drained_) return false;
            if (r != AVERROR(EAGAIN)) {
                // A frame that does not decode is skipped; the next packet goes on.
            }
            // After the last packet, a null packet asks the decoder once for the frames it still
            // holds.
            if (ended_) {
                avcodec_send_packet(codec_, nullptr);
                drained_ = true;
                continue;
            }
            int rr = av_read_frame(ctx_, packet_);
            if (rr < 0) {
                ended_ = true;
                continue;
            }
            // Packets of other streams are dropped.
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    bool Take() {
        // Refused: empty frames and frames at another rate, as the converter keeps the rate as it
        // is.
        if (frame_->nb_samples <= 0 || frame_->sample_rate != rate) return false;
        // The converter is built again whenever the sample format or channel layout of the frames
        // changes.
        if (!swr_ || frame_->format != inFormat_ || av_channel_layout_compare(&frame_->ch_layout, &inLayout_)) {
            swr_free(&swr_);
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, channels);
            if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, rate, &frame_->ch_layout,
                                    AVSampleFormat(frame_->format), rate, 0, nullptr) < 0 ||
                swr_init(swr_) < 0) {
                swr_free(&swr_);
                return false;
            }
            inFormat_ = frame_->format;
            av_channel_layout_uninit(&inLayout_);
            av_channel_layout_copy(&inLayout_, &frame_->ch_layout);
        }
        int n = frame_->nb_samples;
        pcm_.resize(size_t(n) * channels);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
        int got = swr_convert(swr_, dst, n, const_cast<const uint8_t**>(frame_->extended_data), n);
        if (got <= 0) return false;
        // Where this frame lies on the timeline.
        int64_t start = nextFrame_;
        if (originFromFirst_) {
            originFromFirst_ = false;
            if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
                origin_ = av_rescale_q(frame_->best_effort_timestamp, ctx_->streams[stream_]->time_base, {1, 10000000});
        }
        if (frame_->best_effort_timestamp != AV_NOPTS_VALUE) {
            AVStream* s = ctx_->streams[stream_];
            int64_t t = av_rescale_q(frame_->best_effort_timestamp, s->time_base, {1, 10000000}) - origin_;
            // e.g. a frame 0.5 s after the origin at 44100 Hz starts at frame 22050.
            start = av_rescale(t, rate, 10000000);
        } else if (!nextKnown_) {
            start = pos_;
        }
        nextFrame_ = start + got;
        nextKnown_ = true;
        at_ = 0;
        have_ = got;
        // With pos_ at 20000, a start of 22050 puts 2050 frames of silence before it; with pos_ at
        // 23000, its first 950 frames are skipped instead, and a frame lying wholly before pos_ is
        // refused.
        if (start > pos_) {
            // A hole (or sound that begins after the picture): silence first.
            int64_t gap = std::min(start - pos_, kMaxGapFrames);
            std::vector<int16_t> padded(size_t(gap + got) * channels, 0);
            std::memcpy(padded.data() + size_t(gap) * channels, pcm_.data(), size_t(got) * channels * 2);
            pcm_.swap(padded);
            have_ = gap + got;
        } else if (start < pos_) {
            int64_t drop = pos_ - start;
            if (drop >= got) {
                have_ = 0;
                return false;
            }
            at_ = drop;
            have_ = got - drop;
        }
        return true;
    }

    AVFormatContext* ctx_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* swr_ = nullptr;
    int inFormat_ = -1;
    AVChannelLayout inLayout_{};
    int stream_ = -1;
    int64_t origin_ = 0;
    std::vector<int16_t> pcm_;
    int64_t at_ = 0, have_ = 0;
    int64_t pos_ = 0;  // frames handed out, on the timeline
    int64_t nextFrame_ = 0;
    bool nextKnown_ = false;
    bool ended_ = false, drained_ = false;
    bool originFromFirst_ = false;
};

}  // namespace

// Null on a null context or a failed Open; after a failed Open the context is already closed.
std::unique_ptr<MusicFileSource> OpenAvMusicFrom(AVFormatContext* ctx, int64_t origin100ns) {
    if (!ctx) return nullptr;
    std::unique_ptr<AvMusic> m(new AvMusic);
    if (!m->Open(ctx, origin100ns)) return nullptr;  // the source closes the context
    return m;
}

std::unique_ptr<MusicFileSource> OpenAvMusic(const std::string& hostPath, int64_t origin100ns) {
    // Also null when the file does not open as a container, including MIDI files.
    return OpenAvMusicFrom(OpenContainer(hostPath), origin100ns);
}

}  // namespace platform
