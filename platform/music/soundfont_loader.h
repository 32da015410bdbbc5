// The SoundFont loaded ahead. When sound starts, a thread of the music room
// makes the synth that the first MIDI open takes, SoundFont and all, so that
// the open finds it ready instead of loading it then; the open waits for the
// thread while it still runs. The whole SoundFont is read (see README.md:
// FluidSynth's loading of a preset's samples on selection does not sound the
// same), so no program change ever reads the disk.
#pragma once
#include <cstdint>
#include <memory>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

namespace platform {

class MidiSynth;

// Sound start-up: starts the thread, which makes the synth at the music
// mix's rate of the moment. Nothing happens while the thread runs.
void StartSoundFontLoad();
// Sound shutdown: a load not begun is dropped, one under way is waited for,
// and the thread is joined. A synth made and not taken stays for the next
// start.
void StopSoundFontLoad();
// The synth made ahead for the SoundFont in use, waiting while it is being
// made; null when there is none (nothing started, taken, or failed).
std::unique_ptr<MidiSynth> TakeLoadedSynth();

// Every synth reads its SoundFont through these file functions (plain
// stdio), which count the sample data read.
void AddSoundFontFileFunctions(fluid_synth_t* synth, fluid_settings_t* settings);
// Sample data bytes read from SoundFont files so far, by any synth.
uint64_t SoundFontSampleBytesRead();

}  // namespace platform
