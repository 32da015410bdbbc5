// The container table and the opening of a file by it.
#include "platform/movie/av_container.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// True when `text` lies at offset `at`; false when the buffer is too short to hold it.
bool Is(const uint8_t* p, size_t size, size_t at, const char* text) {
    size_t n = std::strlen(text);
    return size >= at + n && !std::memcmp(p + at, text, n);
}

// An MPEG audio frame header: sync bits set, a layer field other than zero and a version field
// other than its reserved value; ADTS headers carry layer zero and fail here.
bool IsMpegAudioSync(const uint8_t* p, size_t size) {
    return size >= 2 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && ((p[1] >> 1) & 3) != 0 && ((p[1] >> 3) & 3) != 1;
}

// ADTS sync with the layer bits at zero, which IsMpegAudioSync refuses, so the two tests do not
// overlap.
bool IsAdtsSync(const uint8_t* p, size_t size) { return size >= 2 && p[0] == 0xFF && (p[1] & 0xF6) == 0xF0; }

// Memory files read through a context of our own.
struct MemoryFile {
    // The bytes are only pointed to and never freed here; they must outlive the context, and pos
    // stays within 0..size.
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Copies at most `want` bytes from pos; e.g. size 10 with pos 8 gives 2 bytes, then AVERROR_EOF.
int ReadMemory(void* opaque, uint8_t* buf, int want) {
    auto* m = static_cast<MemoryFile*>(opaque);
    size_t left = m->size - m->pos;
    size_t n = left < size_t(want) ? left : size_t(want);
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buf, m->data + m->pos, n);
    m->pos += n;
    return int(n);
}

// AVSEEK_SIZE reports the size without moving; the force flag is ignored, and targets outside
// 0..size give -1 and leave pos where it was.
int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryFile*>(opaque);
    if (whence == AVSEEK_SIZE) return int64_t(m->size);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = int64_t(m->pos); break;
        case SEEK_END: base = int64_t(m->size); break;
        default: return -1;
    }
    int64_t to = base + offset;
    if (to < 0 || to > int64_t(m->size)) return -1;
    m->pos = size_t(to);
    return to;
}

// Opens with the named demuxer instead of probing, so the table alone decides the format; the
// whitelist allows only the file protocol for what the demuxer opens.
AVFormatContext* OpenWith(const char* demuxer, const char* path, AVIOContext* io) {
    const AVInputFormat* format = av_find_input_format(demuxer);
    if (!format) return nullptr;
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return nullptr;
    if (io) {
        // The custom-IO flag keeps avformat_close_input from freeing pb; CloseContainer reads the
        // same flag to free it and its MemoryFile.
        ctx->pb = io;
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&ctx, path, format, &options);
    av_dict_free(&options);
    if (r < 0) return nullptr;  // frees the context
    // Reading the stream information fills in the codec parameters that decoders are later opened
    // from.
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

// Tests each row in order and returns the first match, so order decides between rows that could
// overlap: the RIFF rows are told apart at offset 8, and ADTS is tried before MPEG audio. MIDI
// matches with a null demuxer, so it is recognised but never opened.
ContainerMatch MatchContainer(const uint8_t* p, size_t size) {
    struct Row {
        bool (*test)(const uint8_t*, size_t);
        const char* demuxer;
        ContainerKind kind;
    };
    static const Row kTable[] = {
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "RIFF") && Is(p, n, 8, "AVI "); }, "avi",
         ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) {
             static const uint8_t g[8] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
             return n >= 8 && !std::memcmp(p, g, 8);
         },
         "asf", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) { return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA; },
         "mpeg", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) { return n >= 377 && p[0] == 0x47 && p[188] == 0x47 && p[376] == 0x47; },
         "mpegts", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) { return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB3; },
         "mpegvideo", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) { return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB0; },
         "m4v", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) {
             return n >= 5 && p[0] == 0 && p[1] == 0 &&
                    ((p[2] == 0 && p[3] == 1 && ((p[4] & 0x1F) == 7 || (p[4] & 0x1F) == 9)) ||
                     (p[2] == 1 && ((p[3] & 0x1F) == 7 || (p[3] & 0x1F) == 9)));
         },
         "h264", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) {
             // Box types at offset 4, after the 4-byte box size.
             return Is(p, n, 4, "ftyp") || Is(p, n, 4, "moov") || Is(p, n, 4, "mdat") || Is(p, n, 4, "wide") ||
                    Is(p, n, 4, "free");
         },
         "mov", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) {
             return n >= 4 && p[0] == 0x1A && p[1] == 0x45 && p[2] == 0xDF && p[3] == 0xA3;
         },
         "matroska", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "OggS"); }, "ogg", ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "FLV") && n >= 4 && p[3] == 1; }, "flv",
         ContainerKind::Movie},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "RIFF") && Is(p, n, 8, "WAVE"); }, "wav",
         ContainerKind::AudioOnly},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "fLaC"); }, "flac", ContainerKind::AudioOnly},
        {[](const uint8_t* p, size_t n) { return IsAdtsSync(p, n); }, "aac", ContainerKind::AudioOnly},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "ID3") || IsMpegAudioSync(p, n); }, "mp3",
         ContainerKind::AudioOnly},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "FORM") && (Is(p, n, 8, "AIFF") || Is(p, n, 8, "AIFC")); },
         "aiff", ContainerKind::AudioOnly},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, ".snd"); }, "au", ContainerKind::AudioOnly},
        {[](const uint8_t* p, size_t n) { return Is(p, n, 0, "MThd") || (Is(p, n, 0, "RIFF") && Is(p, n, 8, "RMID")); },
         nullptr, ContainerKind::Midi},
    };
    for (const Row& row : kTable)
        if (row.test(p, size)) return {row.demuxer, row.kind};
    // No row matched: a null demuxer and kind None.
    return {};
}

AVFormatContext* OpenContainer(const std::string& hostPath, bool* midiOut) {
    if (midiOut) *midiOut = false;
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return nullptr;
    // 400 bytes cover every row, the transport-stream one needing 377; a shorter file is matched
    // on the n bytes it holds.
    uint8_t head[400] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    ContainerMatch m = MatchContainer(head, n);
    // Set before the demuxer check below, so a MIDI file reports itself while the call returns
    // null.
    if (m.kind == ContainerKind::Midi && midiOut) *midiOut = true;
    if (!m.demuxer) return nullptr;
    // The logging level is process-wide in libavutil and is set to quiet here.
    av_log_set_level(AV_LOG_QUIET);
    return OpenWith(m.demuxer, hostPath.c_str(), nullptr);
}

AVFormatContext* OpenContainerFromMemory(const uint8_t* data, size_t size) {
    ContainerMatch m = MatchContainer(data, size);
    if (!m.demuxer) return nullptr;
    av_log_set_level(AV_LOG_QUIET);
    // The MemoryFile and the 4096-byte buffer go to the IO context; on success CloseContainer
    // frees both with it.
    auto* file = new MemoryFile{data, size, 0};
    const int kBuffer = 4096;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBuffer, 0, file, ReadMemory, nullptr, SeekMemory) : nullptr;
    if (!io) {
        av_free(buffer);
        delete file;
        return nullptr;
    }
    // An empty path, as the bytes come through io.
    AVFormatContext* ctx = OpenWith(m.demuxer, "", io);
    if (!ctx) {
        // On failure OpenWith has already freed the context, so io, its buffer and the MemoryFile
        // are freed here; io->buffer is freed rather than the first pointer since libavformat may
        // replace the buffer.
        av_freep(&io->buffer);
        avio_context_free(&io);
        delete file;
    }
    return ctx;
}

AVCodecContext* OpenStreamDecoder(const AVStream* stream, int threads) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return nullptr;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) {
        avcodec_free_context(&codec);
        return nullptr;
    }
    // Timestamps of decoded frames then come in the stream's time base, which the audio source
    // rescales from.
    codec->pkt_timebase = stream->time_base;
    if (threads) codec->thread_count = threads;
    // avcodec_free_context sets codec to null, so a decoder that does not open returns null.
    if (avcodec_open2(codec, decoder, nullptr) < 0) avcodec_free_context(&codec);
    return codec;
}

void CloseContainer(AVFormatContext* ctx) {
    if (!ctx) return;
    // Taken before closing, as the context is gone afterwards; only custom IO, built by
    // OpenContainerFromMemory, is freed by hand.
    AVIOContext* io = (ctx->flags & AVFMT_FLAG_CUSTOM_IO) ? ctx->pb : nullptr;
    avformat_close_input(&ctx);
    if (io) {
        delete static_cast<MemoryFile*>(io->opaque);
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

}  // namespace platform
