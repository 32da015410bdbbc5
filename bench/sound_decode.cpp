// Decoding 60 s of MP3 and of Ogg Vorbis whole into memory: DecodeSoundFile
// (recognise, read, convert through the compression stream) against what a
// user would call directly, libmpg123's file reader and libvorbisfile.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "movra.h"

namespace {

const std::string& Dir() {
    // Made once on first use: a temporary directory, or /tmp if that fails, holding a 60 s, 44.1
    // kHz, 16-bit stereo sweep and tone from sox, encoded at 160 kbit/s by lame and at quality 5
    // by oggenc. If a tool fails only a message is printed.
    static std::string dir = [] {
        char tmpl[] = "/tmp/movra-bench-sound-XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        std::string cmd = "cd " + d +
                          " && sox -n -r 44100 -c 2 -b 16 src.wav synth 60 sine 220-4000 sine 330 vol 0.4 2>/dev/null"
                          " && lame --quiet -b 160 src.wav a.mp3 && oggenc -Q -q 5 -o a.ogg src.wav";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not make the sound files\n");
        return d;
    }();
    return dir;
}

void BM_DecodeSoundFile(benchmark::State& state, const char* name) {
    std::string path = Dir() + "/" + name;
    int64_t bytes = 0;
    for (auto _ : state) {
        void* data = nullptr;
        WAVEFORMATEX* format = nullptr;
        // Decodes the whole file into memory for the caller, which frees data and format with
        // free; the returned counts are summed as the bytes processed.
        int n = DecodeSoundFile(path.c_str(), &data, &format, 1, nullptr);
        if (n <= 0) state.SkipWithError("decode failed");
        bytes += n;
        std::free(data);
        std::free(format);
    }
    state.SetBytesProcessed(bytes);
}

void BM_Mpg123Direct(benchmark::State& state) {
    std::string path = Dir() + "/a.mp3";
    mpg123_init();
    int64_t bytes = 0;
    for (auto _ : state) {
        mpg123_handle* h = mpg123_new(nullptr, nullptr);
        mpg123_open(h, path.c_str());
        std::vector<unsigned char> out;
        unsigned char buf[65536];
        size_t done = 0;
        int r;
        // Reading goes on after MPG123_OK or MPG123_NEW_FORMAT, and also while bytes came back
        // with any other code, so a last chunk returned together with the end code is still kept.
        while ((r = mpg123_read(h, buf, sizeof buf, &done)) == MPG123_OK || r == MPG123_NEW_FORMAT || done)
            out.insert(out.end(), buf, buf + done), done = 0;
        bytes += int64_t(out.size());
        mpg123_close(h);
        mpg123_delete(h);
    }
    state.SetBytesProcessed(bytes);
}

void BM_VorbisfileDirect(benchmark::State& state) {
    std::string path = Dir() + "/a.ogg";
    int64_t bytes = 0;
    for (auto _ : state) {
        OggVorbis_File vf;
        if (ov_fopen(path.c_str(), &vf) != 0) state.SkipWithError("open failed");
        // Room for every sample frame at 4 bytes: 2 channels of 16 bits, as ov_read is asked for
        // below with little-endian, 2-byte, signed words.
        std::vector<char> out(size_t(ov_pcm_total(&vf, -1)) * 4);
        size_t at = 0;
        int section;
        long r;
        while (at < out.size() &&
               (r = ov_read(&vf, out.data() + at, int(std::min<size_t>(4096, out.size() - at)), 0, 2, 1, &section)) > 0)
            at += size_t(r);
        bytes += int64_t(at);
        ov_clear(&vf);
    }
    state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(BM_DecodeSoundFile, mp3, "a.mp3")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpg123Direct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSoundFile, ogg, "a.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisfileDirect)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
