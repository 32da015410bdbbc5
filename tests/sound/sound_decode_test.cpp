// Whole-source decoding: WAVE files read exactly as Python's wave module
// reads them, the RIFF chunk walk on hand-made files, MPEG frame headers,
// MP3 and Ogg Vorbis against ffmpeg, the other WAVE codecs against sox, and
// conversion to a target rate against a numpy model.
#include <cstdlib>

#include "sound/sound_source.h"
#include "sound_fixture.h"
#include "support/system_files.h"

using namespace sound_test;

namespace {

// Holds copies of what one decode produced; size stays -1 and bytes stay empty when the decoder
// refuses the file, so tests compare size against -1 directly.
struct Decoded {
    int size = -1;
    std::string bytes;
    WAVEFORMATEX format{};
};

// Runs the whole-file decoder, optionally converting to target, and copies the PCM and the format
// out. The decoder's buffers are released here with std::free, so the returned value never points
// into them. On a refusal the format pointer must still be null; data is freed either way.
Decoded Decode(const std::string& file, const WAVEFORMATEX* target = nullptr) {
    Decoded d;
    void* data = nullptr;
    WAVEFORMATEX* format = nullptr;
    d.size = DecodeSoundFile(file.c_str(), &data, &format, 1, target);
    if (d.size >= 0) {
        d.bytes.assign(static_cast<char*>(data), size_t(d.size));
        d.format = *format;
    } else {
        EXPECT_EQ(format, nullptr);
    }
    std::free(data);
    std::free(format);
    return d;
}

// The parser's result on a file: the size, the format and where it left the
// stream.
struct Parsed {
    int size = -1;
    platform::MPEGLAYER3WAVEFORMAT format{};
    // Stays -1 when parsing fails; otherwise the byte offset the parser left the memory stream at,
    // e.g. 0 when audio opens the data and 148 after the ID3v2 tag below.
    long position = -1;
};

// Parses bytes held in a memory stream through the stream's ops table. The 30-byte format is an
// 18-byte WAVEFORMATEX plus the 12 extra bytes its cbSize reports, so it is read as
// MPEGLAYER3WAVEFORMAT. The position is taken before the stream is closed.
Parsed ParseMpeg(const std::string& bytes) {
    Parsed p;
    MemoryStream* m = OpenMemoryStream(bytes.data(), int(bytes.size()));
    StreamSourceDescriptor s{*GetMemoryStreamOps(), m};
    WAVEFORMATEX* f = nullptr;
    int formatSize = 0;
    p.size = ParseMpegAudioSource(&s, &f, &formatSize);
    if (p.size >= 0) {
        EXPECT_EQ(formatSize, 30);
        p.format = *reinterpret_cast<platform::MPEGLAYER3WAVEFORMAT*>(f);
        p.position = TellMemoryStream(m);
    }
    std::free(f);
    CloseMemoryStream(m);
    return p;
}

// `count` frames of `length` bytes each starting with `header`.
std::string Frames(const std::string& header, int length, int count, const std::string& inside = "", int at = 0) {
    // length must be at least header.size(), or the unsigned subtraction wraps. The frame is
    // zero-padded, then inside overwrites bytes from offset at, so a second sync word can be
    // planted mid-frame.
    std::string frame = header + std::string(size_t(length) - header.size(), '\0');
    if (!inside.empty()) frame.replace(size_t(at), inside.size(), inside);
    std::string all;
    for (int i = 0; i < count; ++i) all += frame;
    return all;
}

// For 128 kbit/s at 44100 Hz the layer III frame length is 144 × 128000 / 44100 = 417.96,
// truncated to 417 bytes, which is why the tests build 417-byte frames.
const std::string kLayer3("\xFF\xFB\x90\x00", 4);    // MPEG-1 layer III, 128 kbit/s, 44100 Hz, stereo
// Keeps the sync bits but names a reserved layer, so a parser that lands on it must reject the
// frame; tests plant it where a wrong frame length or an unskipped tag would land.
const std::string kBadLayer("\xFF\xF9\x90\x00", 4);  // layer bits 00: reserved

}  // namespace

class SoundDecodeTest : public SoundTest {
protected:
    // Every test here needs the library running, so it is started after SoundTest::SetUp has made
    // the working directory and chosen window mode.
    void SetUp() override {
        SoundTest::SetUp();
        Start();
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
};

TEST_F(SoundDecodeTest, WaveFilesDecodeExactlyAsPythonReadsThem) {
    // The two generated files add unsigned 8-bit mono and signed 16-bit stereo to the system and
    // game files.
    ASSERT_EQ(Shell("sox -n -b 8 -r 22050 -c 1 " + Path("u8.wav") + " synth 0.3 sine 440 2>/dev/null"), 0);
    ASSERT_EQ(Shell("sox -n -b 16 -r 32000 -c 2 " + Path("s16.wav") + " synth 0.4 sine 300 sine 500 2>/dev/null"), 0);
    for (std::string file :
         {std::string("/usr/share/sounds/alsa/Front_Center.wav"),
          std::string(MOVRA_SOURCE_DIR "/Resource/sound/coin.wav"), Path("u8.wav"), Path("s16.wav")}) {
        SCOPED_TRACE(file);
        // Files under /usr come from a distribution package, so the test stops with a clear
        // failure when the package is absent instead of failing the comparison.
        if (file.rfind("/usr/", 0) == 0) {
            ASSERT_TRUE(systemfiles::Installed(file, "alsa-utils"));
        }
        // The reference prints channels, sample width in bytes, rate and frame count, and writes
        // the raw frames to ref.raw; the decoded size must equal their product, e.g. s16.wav: 0.4
        // s × 32000 = 12800 frames × 2 channels × 2 bytes = 51200.
        std::istringstream info(Reference("wav " + file + " " + Path("ref.raw")));
        int channels = 0, width = 0, rate = 0, frames = 0;
        info >> channels >> width >> rate >> frames;
        ASSERT_GT(frames, 0);
        Decoded d = Decode(file);
        ASSERT_EQ(d.size, frames * channels * width);
        EXPECT_EQ(d.bytes, ReadFile(Path("ref.raw")));
        // Format tag 1 is WAVE PCM; 8-bit data stays 8-bit, so the bits are width × 8.
        EXPECT_EQ(d.format.wFormatTag, 1);
        EXPECT_EQ(d.format.nChannels, channels);
        EXPECT_EQ(int(d.format.nSamplesPerSec), rate);
        EXPECT_EQ(d.format.wBitsPerSample, width * 8);
    }
}

TEST_F(SoundDecodeTest, RiffChunkWalk) {
    const std::string pcm = "\x01\x02\x03\x04\x05\x06";
    struct Case {
        const char* what;
        std::string file;
        int size;  // -1: refused
    } cases[] = {
        {"LIST and an odd chunk with its pad byte skipped",
         Riff(Chunk("fmt ", FmtPcm(1, 8000, 16)) + Chunk("LIST", "INFOabcd") + Chunk("junk", "xyz") +
              Chunk("data", pcm)),
         6},
        {"chunk before fmt", Riff(Chunk("LIST", "INFO") + Chunk("fmt ", FmtPcm(1, 8000, 16)) + Chunk("data", pcm)), -1},
        {"RIFF form other than WAVE", Riff(Chunk("fmt ", FmtPcm(1, 8000, 16)) + Chunk("data", pcm), "AVI "), -1},
        {"no data chunk", Riff(Chunk("fmt ", FmtPcm(1, 8000, 16)) + Chunk("LIST", "INFO")), -1},
        {"fmt cut short", Riff("fmt " + Le32(16) + FmtPcm(1, 8000, 16).substr(0, 10)), -1},
        {"data size past the end", Riff(Chunk("fmt ", FmtPcm(1, 8000, 16)) + "data" + Le32(1000) + pcm), 6},
        {"data size over 2^31", Riff(Chunk("fmt ", FmtPcm(1, 8000, 16)) + "data" + Le32(0xFFFFFFF0u) + pcm), 6},
        {"skip size over 2^31",
         Riff(Chunk("fmt ", FmtPcm(1, 8000, 16)) + "LIST" + Le32(0xFFFFFFF0u) + Chunk("data", pcm)), -1},
    };
    // Each case is written to disk and decoded; a loaded file must yield the leading size bytes of
    // pcm. A chunk before fmt and a form other than WAVE are refused, odd bodies are followed past
    // their pad byte, a data size beyond the file or above 2^31 is cut to the 6 bytes present, and
    // an oversized skip length fails the walk.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("t.wav"), c.file);
        Decoded d = Decode(Path("t.wav"));
        EXPECT_EQ(d.size, c.size);
        if (c.size > 0) {
            EXPECT_EQ(d.bytes, pcm.substr(0, size_t(c.size)));
        }
    }
    // A 16-byte fmt chunk gives an 18-byte format with cbSize 0.
    std::string file = Riff(Chunk("fmt ", FmtPcm(2, 11025, 8)) + Chunk("data", pcm));
    // Probing a memory stream, instead of decoding, exposes the format size and where the stream
    // is left.
    MemoryStream* m = OpenMemoryStream(file.data(), int(file.size()));
    StreamSourceDescriptor s{*GetMemoryStreamOps(), m};
    WAVEFORMATEX* f = nullptr;
    int formatSize = 0;
    // Returns the data length, 6; the format is the 16 fmt bytes plus a 2-byte cbSize.
    EXPECT_EQ(ProbeSoundSource(&s, &f, &formatSize, nullptr, nullptr), 6);
    EXPECT_EQ(formatSize, 18);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cbSize, 0);
    EXPECT_EQ(f->nChannels, 2);
    // data is the last chunk and its 6-byte body is even, so no pad follows and the first data
    // byte sits at file.size() - 6.
    EXPECT_EQ(TellMemoryStream(m), long(file.size() - 6));  // at the first data byte
    std::free(f);
    CloseMemoryStream(m);
}

TEST_F(SoundDecodeTest, MpegFrameHeaders) {
    // 128 kbit/s at 44100 Hz without padding: 417-byte frames.
    Parsed p = ParseMpeg(Frames(kLayer3, 417, 8));
    // Eight back-to-back frames: the size counts the frame bytes, 417 × 8 = 3336.
    ASSERT_EQ(p.size, 417 * 8);
    EXPECT_EQ(p.format.wfx.wFormatTag, 0x55);
    EXPECT_EQ(p.format.wfx.nChannels, 2);
    EXPECT_EQ(p.format.wfx.nSamplesPerSec, 44100u);
    // 128 kbit/s is 128000 / 8 = 16000 bytes per second.
    EXPECT_EQ(p.format.wfx.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(p.format.wfx.nBlockAlign, 1);
    EXPECT_EQ(p.format.wfx.cbSize, 12);
    EXPECT_EQ(p.format.nBlockSize, 421);
    EXPECT_EQ(p.format.nFramesPerBlock, 1);
    EXPECT_EQ(p.format.nCodecDelay, 1393);
    // With no leading tag the stream is left at the first frame, offset 0.
    EXPECT_EQ(p.position, 0);

    // An ID3v2.4 tag with a footer: the audio starts 20 bytes past its size.
    std::string tagBody = std::string(128, '\0');
    tagBody.replace(0, 4, kBadLayer);
    // The body is 128 bytes and the footer 10, so the first frame follows at 10 + 128 + 10 = 148;
    // the bad header opening the body fails the parse if the tag is scanned rather than skipped.
    std::string id3 = std::string("ID3\x04\x00\x10\x00\x00\x01\x00", 10) + tagBody + std::string(10, '\0');
    p = ParseMpeg(id3 + Frames(kLayer3, 417, 4));
    EXPECT_EQ(p.position, 148);
    // An ID3v1 tag: the walk keeps off the last 128 bytes.
    std::string v1 = "TAG" + std::string(125, '\0');
    v1.replace(10, 4, kBadLayer);
    // The bad header sits inside the last 128 bytes and is never read, so the four frames parse.
    EXPECT_GT(ParseMpeg(Frames(kLayer3, 417, 4) + v1).size, 0);
    // One stray zero byte between the frames and the tag is no frame header, so the walk fails
    // before reaching the tag and the file is refused.
    EXPECT_EQ(ParseMpeg(Frames(kLayer3, 417, 4) + std::string(1, '\0') + v1).size, -1);

    // MPEG-2 layer II, 64 kbit/s at 22050 Hz: 417 bytes (1152 samples), not 208.
    std::string layer2("\xFF\xF5\x80\xC0", 4);
    // A bad header at offset 208 of every frame breaks a 208-byte frame length, so success shows
    // the parser steps 417 bytes.
    p = ParseMpeg(Frames(layer2, 417, 6, kBadLayer, 208));
    ASSERT_GT(p.size, 0);
    EXPECT_EQ(p.format.wfx.nChannels, 1);
    EXPECT_EQ(p.format.wfx.nSamplesPerSec, 22050u);
    EXPECT_EQ(p.format.nBlockSize, 421);

    struct Refused {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"MPEG-2.5", Frames("\xFF\xE3\x90\x00", 417, 4)},
        {"free format (bit-rate index 0)", Frames("\xFF\xFB\x00\x00", 417, 4)},
        {"bit-rate index 15", Frames("\xFF\xFB\xF0\x00", 417, 4)},
        {"sample-rate index 3", Frames("\xFF\xFB\x9C\x00", 417, 4)},
        {"a bad header in the walk", Frames(kLayer3, 417, 3) + Frames(kBadLayer, 417, 1) + Frames(kLayer3, 417, 2)},
        {"no header at all", std::string(2000, '\x11')},
    };
    // Every input must be refused outright, including a bad frame after three good ones, so the
    // parser cannot stop early and accept the good prefix.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ParseMpeg(r.bytes).size, -1);
    }
}

TEST_F(SoundDecodeTest, Mp3AndOggAgreeWithFfmpeg) {
    // One generated stereo source feeds three encodings: 192 kbit/s stereo MP3, 64 kbit/s mono MP3
    // resampled to 22050 Hz, and Ogg Vorbis.
    ASSERT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 " + Path("src.wav") +
                    " synth 1.5 sine 220-3000 sine 440 vol 0.5 2>/dev/null && lame --quiet -b 192 " + Path("src.wav") +
                    " " + Path("a.mp3") + " && lame --quiet -m m -b 64 --resample 22.05 " + Path("src.wav") + " " +
                    Path("m.mp3") + " && oggenc -Q -q 6 -o " + Path("a.ogg") + " " + Path("src.wav")),
              0);
    struct Case {
        std::string file;
        int channels, rate;
    } cases[] = {
        {Path("a.mp3"), 2, 44100},
        {Path("m.mp3"), 1, 22050},
        {Path("a.ogg"), 2, 44100},
        {"/usr/share/sounds/freedesktop/stereo/bell.oga", 2, 44100},
        {"/usr/share/sounds/freedesktop/stereo/complete.oga", 2, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.file.rfind("/usr/", 0) == 0) {
            ASSERT_TRUE(systemfiles::Installed(c.file, "sound-theme-freedesktop"));
        }
        Decoded d = Decode(c.file);
        ASSERT_GT(d.size, 0);
        // Compressed sources decode to 16-bit PCM with the source's own channels and rate.
        EXPECT_EQ(d.format.wFormatTag, 1);
        EXPECT_EQ(d.format.nChannels, c.channels);
        EXPECT_EQ(int(d.format.nSamplesPerSec), c.rate);
        EXPECT_EQ(d.format.wBitsPerSample, 16);
        WriteFile(Path("ours.raw"), d.bytes);
        // ffmpeg writes interleaved signed 16-bit little-endian samples, the same shape as ours.
        ASSERT_EQ(Shell("ffmpeg -v quiet -y -i " + c.file + " -f s16le -acodec pcm_s16le " + Path("ref.raw")), 0);
        // The reference aligns both files and reports offset, SNR in dB and frames compared;
        // unlike the WAVE codecs, the offset is left unchecked here.
        Agreement a = Compare(Path("ours.raw"), Path("ref.raw"), c.channels);
        EXPECT_GE(a.snr, 60.0);
        int refFrames = int(ReadFile(Path("ref.raw")).size()) / (2 * c.channels);
        // At least 97% of ffmpeg's frames must be compared, e.g. 1.5 s at 44100 Hz is 66150
        // frames, so at least 64165.
        EXPECT_GE(a.frames, refFrames * 97 / 100);
    }
}

TEST_F(SoundDecodeTest, WaveCodecsAgreeWithSox) {
    struct Case {
        const char* encoding;
        double minSnr;
    } cases[] = {{"a-law", 200}, {"u-law", 200}, {"ima-adpcm", 50}, {"ms-adpcm", 50}, {"gsm-full-rate", 40}};
    // One second at 8000 Hz mono is 8000 frames, of which at least 7800 must line up below.
    ASSERT_EQ(Shell("sox -n -r 8000 -c 1 -b 16 " + Path("src.wav") + " synth 1 sine 300-2000 vol 0.6 2>/dev/null"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string coded = Path("coded.wav");
        ASSERT_EQ(Shell(std::string("sox ") + Path("src.wav") + " -e " + c.encoding + " " + coded + " 2>/dev/null"), 0);
        // sox decodes its own coded file as the reference, so the comparison measures agreement of
        // decoders, not codec loss.
        ASSERT_EQ(Shell("sox " + coded + " -t raw -e signed -b 16 " + Path("ref.raw") + " 2>/dev/null"), 0);
        Decoded d = Decode(coded);
        ASSERT_GT(d.size, 0);
        EXPECT_EQ(d.format.wBitsPerSample, 16);
        EXPECT_EQ(d.format.nSamplesPerSec, 8000u);
        WriteFile(Path("ours.raw"), d.bytes);
        Agreement a = Compare(Path("ours.raw"), Path("ref.raw"), 1);
        // Offset 0: our decode must start on the same sample as sox's.
        EXPECT_EQ(a.offset, 0);
        // A-law and u-law must match almost exactly; the adaptive and GSM decoders get lower
        // floors.
        EXPECT_GE(a.snr, c.minSnr);
        EXPECT_GE(a.frames, 7800);
    }
}

TEST_F(SoundDecodeTest, PcmWithATargetOfAnotherShapeIsConverted) {
    ASSERT_EQ(Shell("sox -n -r 22050 -c 1 -b 16 " + Path("src.wav") + " synth 0.5 sine 700 vol 0.7 2>/dev/null"), 0);
    Reference("wav " + Path("src.wav") + " " + Path("src.raw"));
    Decoded same = Decode(Path("src.wav"));
    WAVEFORMATEX target = same.format;
    // A target equal to the file's own format must leave the bytes unchanged.
    Decoded unchanged = Decode(Path("src.wav"), &target);
    EXPECT_EQ(unchanged.bytes, same.bytes);

    target.nSamplesPerSec = 44100;
    // Mono 16-bit at 44100 Hz needs 44100 × 2 = 88200 bytes per second.
    target.nAvgBytesPerSec = 88200;
    Decoded up = Decode(Path("src.wav"), &target);
    ASSERT_GT(up.size, 0);
    EXPECT_EQ(up.format.nSamplesPerSec, 44100u);
    Reference("interp " + Path("src.raw") + " " + Path("model.raw") + " 0.5 1");
    std::string model = ReadFile(Path("model.raw"));
    // Our output may be up to 4 bytes, two samples, shorter than the model, but no more.
    ASSERT_GE(up.bytes.size() + 4, model.size());
    size_t n = std::min(up.bytes.size(), model.size()) / 2;
    int worst = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each byte pair is a little-endian signed 16-bit sample; the uint8_t casts keep sign
        // extension out of the low byte.
        int a = int16_t(uint8_t(up.bytes[2 * i]) | uint8_t(up.bytes[2 * i + 1]) << 8);
        int b = int16_t(uint8_t(model[2 * i]) | uint8_t(model[2 * i + 1]) << 8);
        worst = std::max(worst, std::abs(a - b));
    }
    // Every sample must lie within one step of the numpy interpolation.
    EXPECT_LE(worst, 1);
}
