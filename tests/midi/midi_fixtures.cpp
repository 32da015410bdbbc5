// Fixture builders and the outside measurers (python3-mido, sox).
#include "midi_fixtures.h"

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace midi_test {

// Writes the value as a MIDI variable-length quantity: seven bits per byte, most significant group
// first, with the high bit set on every byte but the last. For example, 200 (0xC8) fills buf with
// 0x48 then 0x81, and the reversed push gives 0x81 0x48. A 32-bit value needs at most five bytes.
Track& Track::Delta(uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) bytes.push_back(buf[--n]);
    return *this;
}

// Each event is preceded by its delta time, so a track is a plain run of delta-event pairs.
Track& Track::Raw(uint32_t delta, std::vector<uint8_t> event) {
    Delta(delta);
    bytes.insert(bytes.end(), event.begin(), event.end());
    return *this;
}

std::vector<uint8_t> Smf(int format, int division, const std::vector<Track>& tracks) {
    // The MThd header has a fixed body length of 6. It holds the format, a one-byte track count in
    // the low byte and the division as a big-endian 16-bit number.
    std::vector<uint8_t> out = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                uint8_t(format),
                                0,
                                uint8_t(tracks.size()),
                                uint8_t(division >> 8),
                                uint8_t(division)};
    for (auto& t : tracks) {
        uint32_t n = uint32_t(t.bytes.size());
        // The chunk length is big-endian and counts only the event bytes, not the 8-byte chunk
        // head.
        const uint8_t head[8] = {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        out.insert(out.end(), head, head + 8);
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    }
    return out;
}

std::vector<uint8_t> Tune(uint32_t leadIn, int beats) {
    Track conductor;
    // The tempo changes from 500000 to 400000 µs per quarter at tick 192. The End delta brings the
    // conductor track to 96*beats+leadIn ticks; with the defaults that is 192 + 480 = 672.
    conductor.Tempo(0, 500000).Tempo(96 * 2, 400000).End(96 * uint32_t(beats) + leadIn - 96 * 2);
    Track music;
    music.Program(0, 0, 0).Program(0, 1, 48);
    uint32_t t = leadIn;
    music.On(leadIn, 0, 60, 110).On(0, 0, 64, 110).On(0, 1, 67, 100);
    // The chord is held for all beats but the last. With the defaults it runs from tick 96 to tick
    // 576, and the music track closes at 672, the same tick as the conductor.
    uint32_t held = 96 * uint32_t(beats - 1);
    music.Off(held, 0, 60).Off(0, 0, 64).Off(0, 1, 67);
    t += held;
    music.End(96 * uint32_t(beats) + leadIn - t);  // a quiet beat to close
    return Smf(1, 96, {conductor, music});
}

std::string TempDir() {
    char templ[] = "/tmp/movra-midi-XXXXXX";
    // mkdtemp fills in the template in place and returns a pointer into templ, so the result is
    // copied into a std::string before templ goes out of scope.
    const char* d = mkdtemp(templ);
    if (!d) throw std::runtime_error("mkdtemp");
    return d;
}

std::string WriteFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    // An empty vector still produces a file, of zero length.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

static std::string Run(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    // A failed popen gives an empty string, which callers treat as unparseable output.
    if (!p) return std::string();
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

MidoTiming MidoTimingOf(const std::string& path) {
    std::string cmd =
        "/usr/bin/python3 -c \"import sys, mido\n"
        "m = mido.MidiFile(sys.argv[1]); t = 0; first = -1\n"
        "for msg in m:\n"
        "    t += msg.time\n"
        "    if first < 0 and msg.type == 'note_on' and msg.velocity > 0: first = t\n"
        "print(repr(m.length), repr(first))\" '" +
        path + "' 2>/dev/null";
    MidoTiming r;
    std::string out = Run(cmd);
    // If python3 or mido fails, the output does not parse as two numbers and both fields become
    // -1. firstNote also stays -1 when the file has no note_on with nonzero velocity.
    if (std::sscanf(out.c_str(), "%lf %lf", &r.length, &r.firstNote) != 2) r.length = r.firstNote = -1;
    return r;
}

void WriteWav(const std::string& path, const std::vector<float>& stereo, int rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    uint32_t data = uint32_t(stereo.size() * 4);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts the 36 header bytes after this field plus the data.
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3);  // IEEE float
    u16(2);
    u32(uint32_t(rate));
    // For two channels of 4-byte floats, the byte rate is rate*8 and the block alignment is 8.
    u32(uint32_t(rate) * 8);
    u16(8);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(data);
    std::fwrite(stereo.data(), 4, stereo.size(), f);
    std::fclose(f);
}

double SoxRmsDb(const std::string& wav, double start, double length) {
    char cmd[1024];
    // sox stat writes its report to stderr, so the command redirects stderr into the captured
    // stream.
    std::snprintf(cmd, sizeof cmd, "sox '%s' -n trim %.6f %.6f stat 2>&1", wav.c_str(), start, length);
    std::string out = Run(cmd);
    const char* at = std::strstr(out.c_str(), "RMS     amplitude:");
    if (!at) throw std::runtime_error("sox stat: " + out);
    double rms = std::atof(at + std::strlen("RMS     amplitude:"));
    // Converts the amplitude to dBFS as 20*log10; an RMS of 0.5 gives about -6.02. Pure silence is
    // reported as -300 to avoid log10(0).
    return rms > 0 ? 20 * std::log10(rms) : -300.0;
}

}  // namespace midi_test
