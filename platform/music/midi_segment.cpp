// Segments of mode-1 MIDI and the segment synth they play on.
#include "platform/music/midi_segment.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/music/midi_synth.h"
#include "platform/music/music_mix.h"
#include "platform/system/file.h"

namespace platform {

namespace {

// Keeps one segment synth for the whole program, made on the first play at the music mix rate,
// attached as a music source and then kept. Loading reads and rewrites a MIDI file into a
// MidiFileInfo shared with the new MusicSegment. Play, stop, query and volume change the shared
// state under MusicLock. An end callback clears the playing flag when the file runs out. The gain
// is stored even before the synth exists and is applied when it is made.
struct SegmentSynth {
    std::unique_ptr<MidiSynth> synth;
    MusicSegment* current = nullptr;
    bool playing = false;
    float gain = 1.0f;
};

SegmentSynth& Segments() {
    static SegmentSynth s;
    return s;
}

// Turns hundredths of a decibel into amplitude as 10^(dB/20); for example -600 gives about 0.50,
// and anything at or below -10000 gives exactly silence.
float GainOf(int32_t hundredthsDb) {
    if (hundredthsDb <= kMusicVolumeMin) return 0.0f;
    return float(std::pow(10.0, hundredthsDb / 2000.0));
}

}  // namespace

int32_t LoadMusicSegment(const char* directory, const char* fileName, MusicSegment** segment) {
    if (!fileName || !segment) return kSegmentFailedOpen;
    *segment = nullptr;
    std::string name = PathToHost(fileName);
    if (name.empty()) return kSegmentFailedOpen;
    std::string dir = directory ? PathToHost(directory) : std::string();
    // A name starting with '/' is used as it stands, as is any name when there is no directory;
    // otherwise "bgm" and "a.mid" give "bgm/a.mid".
    std::string path = (name[0] == '/' || dir.empty()) ? name : dir + "/" + name;
    auto info = std::make_shared<MidiFileInfo>();
    std::string why;
    // Only the reason "cannot open" maps to kSegmentFailedOpen; every parse reason gives
    // kSegmentFailedCreate.
    if (!ReadMidiFilePath(path, info.get(), &why))
        return why == "cannot open" ? kSegmentFailedOpen : kSegmentFailedCreate;
    auto* s = new MusicSegment;
    s->file_ = std::move(info);
    *segment = s;
    return kSegmentOk;
}

int32_t PlayMusicSegment(MusicSegment* segment) {
    if (!segment) return kSegmentFailedOpen;
    SegmentSynth& ss = Segments();
    if (!ss.synth) {
        auto synth = MidiSynth::Create(MusicMixRate());
        if (!synth) return kSegmentNoSynth;
        synth->SetGain(ss.gain);
        ss.synth = std::move(synth);
        AttachMusicSource(ss.synth.get());
    }
    std::lock_guard<std::mutex> hold(MusicLock());
    // Repeat forever becomes -1; other counts are capped at 2^30 so they fit in an int.
    int repeats =
        segment->repeats_ == kSegmentRepeatForever ? -1 : int(std::min<uint32_t>(segment->repeats_, 1u << 30));
    ss.current = segment;
    ss.playing = true;
    SegmentSynth* at = &ss;
    ss.synth->Play(segment->file_, repeats, [at] { at->playing = false; });
    // If Play left the synth idle, the flag is cleared at once.
    if (!ss.synth->IsPlaying()) ss.playing = false;
    return kSegmentOk;
}

int32_t StopMusicSegment(MusicSegment* segment) {
    SegmentSynth& ss = Segments();
    if (!ss.synth) return kSegmentOk;
    std::lock_guard<std::mutex> hold(MusicLock());
    // Null stops whatever is playing; a segment that is not the current one changes nothing.
    if (!segment || segment == ss.current) {
        ss.synth->Stop();
        ss.current = nullptr;
        ss.playing = false;
    }
    return kSegmentOk;
}

int32_t IsMusicSegmentPlaying(MusicSegment* segment) {
    SegmentSynth& ss = Segments();
    std::lock_guard<std::mutex> hold(MusicLock());
    return ss.playing && segment && segment == ss.current ? kSegmentOk : kSegmentFalse;
}

void ReleaseMusicSegment(MusicSegment* segment) {
    if (!segment) return;
    StopMusicSegment(segment);
    delete segment;
}

void SetMusicSegmentVolume(int32_t hundredthsDb) {
    SegmentSynth& ss = Segments();
    std::lock_guard<std::mutex> hold(MusicLock());
    ss.gain = GainOf(hundredthsDb);
    if (ss.synth) ss.synth->SetGain(ss.gain);
}

}  // namespace platform
