// Test fixtures: small Standard MIDI Files built byte by byte, reference
// timings from python3-mido, and sound levels measured by sox.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace midi_test {

// One track's events; each call appends a delta time and an event.
struct Track {
    std::vector<uint8_t> bytes;
    Track& Delta(uint32_t ticks);
    Track& Raw(uint32_t delta, std::vector<uint8_t> event);
    Track& Tempo(uint32_t delta, uint32_t usPerQuarter) {
        return Raw(delta,
                   {0xFF, 0x51, 3, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)});
    }
    Track& Program(uint32_t delta, int ch, int program) { return Raw(delta, {uint8_t(0xC0 | ch), uint8_t(program)}); }
    Track& On(uint32_t delta, int ch, int note, int vel) {
        return Raw(delta, {uint8_t(0x90 | ch), uint8_t(note), uint8_t(vel)});
    }
    Track& Off(uint32_t delta, int ch, int note) { return Raw(delta, {uint8_t(0x80 | ch), uint8_t(note), 64}); }
    Track& End(uint32_t delta) { return Raw(delta, {0xFF, 0x2F, 0}); }
};

std::vector<uint8_t> Smf(int format, int division, const std::vector<Track>& tracks);

// A format-1 tune: 120 then 150 beats per minute, a chord from `leadInTicks`
// on (division 96), ending with a silent bar. Lasts about `beats` beats.
std::vector<uint8_t> Tune(uint32_t leadInTicks = 96, int beats = 6);

std::string TempDir();
std::string WriteFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes);

// mido's reading of a file: length and the time of the first sounding note.
struct MidoTiming {
    double length = -1;
    double firstNote = -1;
};
MidoTiming MidoTimingOf(const std::string& path);

// Interleaved stereo float capture written as a 32-bit float WAV.
void WriteWav(const std::string& path, const std::vector<float>& stereo, int rate);
// sox's RMS amplitude (stat) of [start, start+length) seconds, in dBFS.
double SoxRmsDb(const std::string& wavPath, double start, double length);

}  // namespace midi_test
