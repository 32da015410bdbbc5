// Fuzz target: any bytes as a MIDI file, opened on the MCI sequencer and as a
// mode-1 segment, each rendered for two seconds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/music/midi_segment.h"
#include "platform/music/midi_sequencer.h"
#include "platform/music/music_mix.h"

namespace {

std::string TempPath() {
    // Created once per process with mkstemp; the descriptor is closed and only the path is reused,
    // and "wb" truncates the file on every run.
    static std::string path = [] {
        char templ[] = "/tmp/movra-fuzz-midi-XXXXXX";
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        return std::string(templ);
    }();
    return path;
}

void RenderSeconds(double seconds) {
    std::vector<float> block(2 * 1024);
    // Blocks of 1024 stereo frames, with a shorter last one: 2 s is 88200 frames, 86 full blocks
    // and 136 more.
    for (int frames = int(seconds * 44100); frames > 0; frames -= 1024) {
        // The block is zeroed before every mix call.
        std::fill(block.begin(), block.end(), 0.0f);
        platform::MixMusicSources(block.data(), std::min(frames, 1024), 44100);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Only sets a soundfont path when none is in the environment.
    if (!std::getenv("MOVRA_SOUNDFONT")) setenv("MOVRA_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = TempPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    // Nothing is written for empty input, which leaves an empty file.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    // Opened by device type "sequencer" with the temporary file as its element.
    platform::MCI_OPEN_PARMSA open{0, 0, "sequencer", path.c_str(), nullptr};
    if (platform::mciSendCommandA(0, platform::MCI_OPEN, platform::MCI_OPEN_TYPE | platform::MCI_OPEN_ELEMENT,
                                  uintptr_t(&open)) == 0) {
        platform::MCI_PLAY_PARMS play{0, 0, 0};
        platform::mciSendCommandA(open.wDeviceID, platform::MCI_PLAY, platform::MCI_FROM, uintptr_t(&play));
        RenderSeconds(2.0);
        // Closed only on the path where the open succeeded.
        platform::mciSendCommandA(open.wDeviceID, platform::MCI_CLOSE, 0, 0);
    }

    platform::MusicSegment* segment = nullptr;
    // Tried whatever the sequencer result was, on the same file.
    if (platform::LoadMusicSegment(nullptr, path.c_str(), &segment) == platform::kSegmentOk) {
        // Repeating forever means only RenderSeconds bounds how long it plays.
        segment->SetRepeats(platform::kSegmentRepeatForever);
        platform::PlayMusicSegment(segment);
        RenderSeconds(2.0);
        platform::ReleaseMusicSegment(segment);
    }
    return 0;
}
