// The other WAVE codecs (MS and IMA ADPCM, A-law, mu-law, GSM 6.10) through
// libavcodec: one packet per block of the format's block align, output as
// interleaved 16-bit PCM at the source's rate and channels.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>

#include "platform/sound/acm_codec.h"

namespace platform {

namespace {

// Maps a WAVE format tag to its libavcodec decoder; any other tag gives AV_CODEC_ID_NONE, which
// IsWaveCodec treats as unsupported and for which avcodec_find_decoder in Open finds nothing.
AVCodecID CodecOf(uint16_t tag) {
    switch (tag) {
        case WAVE_FORMAT_ADPCM: return AV_CODEC_ID_ADPCM_MS;
        case WAVE_FORMAT_IMA_ADPCM: return AV_CODEC_ID_ADPCM_IMA_WAV;
        case WAVE_FORMAT_ALAW: return AV_CODEC_ID_PCM_ALAW;
        case WAVE_FORMAT_MULAW: return AV_CODEC_ID_PCM_MULAW;
        case WAVE_FORMAT_GSM610: return AV_CODEC_ID_GSM_MS;
        default: return AV_CODEC_ID_NONE;
    }
}

class WaveCodecDecoder : public AcmCodec {
public:
    // The three libavcodec free calls accept pointers that are still null, so this also cleans up
    // after an Open that failed part way; freeing the context also frees the extradata Open put on
    // it.
    ~WaveCodecDecoder() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }

    // Sets rate, channel layout, block align and bits per coded sample on the context before
    // avcodec_open2, because these header fields are all the decoder is told about the stream. Any
    // false return leaves the partial allocations to the destructor.
    bool Open(const WAVEFORMATEX* s) {
        src_ = *s;
        const AVCodec* codec = avcodec_find_decoder(CodecOf(s->wFormatTag));
        if (!codec) return false;
        context_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!context_ || !packet_ || !frame_) return false;
        context_->sample_rate = int(s->nSamplesPerSec);
        av_channel_layout_default(&context_->ch_layout, s->nChannels);
        context_->block_align = s->nBlockAlign;
        context_->bits_per_coded_sample = s->wBitsPerSample;
        // The cbSize bytes after the header are copied as extradata, so the caller must pass a
        // source that really extends that far; av_mallocz also zeroes the padding libavcodec
        // expects after extradata.
        if (s->cbSize) {
            context_->extradata = static_cast<uint8_t*>(av_mallocz(s->cbSize + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!context_->extradata) return false;
            std::memcpy(context_->extradata, reinterpret_cast<const uint8_t*>(s) + sizeof(WAVEFORMATEX), s->cbSize);
            context_->extradata_size = s->cbSize;
        }
        return avcodec_open2(context_, codec, nullptr) == 0;
    }

    uint32_t InputBlock() const override { return src_.nBlockAlign; }

    // Allows 10 samples per input byte plus 64 per block, 2 bytes each, for one block more than
    // fit whole. For GSM with block 65, 650 bytes give 11 * 714 * 2 = 15708, against 10 * 640 =
    // 6400 really produced.
    uint64_t OutputBound(uint64_t bytes) const override {
        // GSM packs 320 samples into 65 bytes, the densest of these codecs.
        return (bytes / src_.nBlockAlign + 1) * (uint64_t(src_.nBlockAlign) * 10 + 64) * 2;
    }

    bool Convert(const uint8_t* in, size_t bytes, std::vector<uint8_t>& out) override {
        // Only whole blocks are sent; a trailing partial block is ignored. A block under 64 bytes
        // is batched up to 4096 bytes, e.g. block 3 gives 3 * 1365 = 4095 per packet.
        const size_t block = src_.nBlockAlign;
        // A-law and mu-law blocks are single frames: decode many at once.
        size_t chunk = block < 64 ? block * (4096 / block) : block;
        for (size_t at = 0; at + block <= bytes;) {
            // The loop guarantees at least one whole block remains, so n is never zero.
            size_t n = std::min(chunk, (bytes - at) / block * block);
            if (av_new_packet(packet_, int(n)) < 0) return false;
            std::memcpy(packet_->data, in + at, n);
            int r = avcodec_send_packet(context_, packet_);
            av_packet_unref(packet_);
            if (r < 0 && r != AVERROR(EAGAIN)) return false;
            // Every frame this packet produced is drained before the next packet is sent.
            if (!Receive(out)) return false;
            at += n;
        }
        return true;
    }

private:
    // Receives until the decoder asks for more input or is drained, appending each frame as
    // interleaved 16-bit samples. A frame whose channel count differs from the source, or whose
    // sample format is neither S16 nor S16P, fails the call.
    bool Receive(std::vector<uint8_t>& out) {
        for (;;) {
            int r = avcodec_receive_frame(context_, frame_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            const int ch = frame_->ch_layout.nb_channels, n = frame_->nb_samples;
            if (ch != src_.nChannels) return false;
            size_t at = out.size();
            out.resize(at + size_t(n) * ch * 2);
            auto* o = reinterpret_cast<int16_t*>(out.data() + at);
            if (frame_->format == AV_SAMPLE_FMT_S16) {
                std::memcpy(o, frame_->data[0], size_t(n) * ch * 2);
            } else if (frame_->format == AV_SAMPLE_FMT_S16P) {
                // Planar output has one plane per channel, so sample i of channel c is placed at
                // o[i * ch + c].
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < ch; ++c) o[i * ch + c] = reinterpret_cast<const int16_t*>(frame_->data[c])[i];
            } else {
                return false;
            }
            // Each frame is unreferenced before the decoder fills it again.
            av_frame_unref(frame_);
        }
    }

    WAVEFORMATEX src_{};
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
};

}  // namespace

bool IsWaveCodec(uint16_t tag) { return CodecOf(tag) != AV_CODEC_ID_NONE; }

std::unique_ptr<AcmCodec> MakeWaveCodecDecoder(const WAVEFORMATEX* source) {
    if (!source || !IsWaveCodec(source->wFormatTag)) return nullptr;
    // A zero block align is refused here because InputBlock, OutputBound and Convert all divide by
    // it.
    if (source->nChannels < 1 || source->nChannels > 2 || source->nBlockAlign == 0) return nullptr;
    if (source->nSamplesPerSec < 1000 || source->nSamplesPerSec > 192000) return nullptr;
    auto d = std::make_unique<WaveCodecDecoder>();
    if (!d->Open(source)) return nullptr;
    return d;
}

}  // namespace platform
