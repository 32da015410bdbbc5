// Standard MIDI Files as the synthesizer gets them: every file is parsed and
// written out again in a plain form (explicit status bytes, tempo and end
// meta events only, sane deltas), and its length and first note are timed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MidiFileInfo {
    std::vector<uint8_t> smf;      // the rewritten file, format 1
    int division = 0;              // ticks per quarter note
    uint32_t endTick = 0;          // the last end of track over all tracks
    double lengthSeconds = 0;      // time of endTick under the file's tempo map
    double firstNoteSeconds = -1;  // first note-on with a velocity, -1 when none
};

// Longest file accepted: longer ones are taken as corrupt (a delta time run
// wild) rather than hold a waiting caller for days.
constexpr double kMaxMidiFileSeconds = 3600.0;

// Reads an SMF (or a RIFF RMID wrapping one). False, with a reason, for what
// is not a playable MIDI file.
bool ReadMidiFile(const uint8_t* bytes, size_t size, MidiFileInfo* out, std::string* why = nullptr);
bool ReadMidiFilePath(const std::string& hostPath, MidiFileInfo* out, std::string* why = nullptr);

}  // namespace platform
