// MIDI music: one tune at a time, on the MCI sequencer in device mode 0 and
// as a segment on the performance in mode 1, with files neither can open
// handed to the music-file player. Stop and state look at every player that
// may be open, whatever the device mode is now: a mode switch leaves the old
// mode's music running, and it must still be possible to stop it.
#include <cmath>
#include <string>

#include "movra.h"
#include "platform/music/midi_segment.h"
#include "platform/music/midi_sequencer.h"
#include "platform/music/music_mix.h"
#include "platform/music/sound_performance.h"
#include "sound/sound_system.h"

namespace {

namespace pf = platform;

uintptr_t NoticeWindow() { return reinterpret_cast<uintptr_t>(GetLibraryWindow()); }

// A name used as it is, not joined to the data directory: one rooted at '/'
// or '\', or one with a drive colon ("C:\...").
bool IsFullPath(const char* name) { return name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':'); }

std::string DataDirectory() {
    char dir[1024] = {};
    if (GetDataDirectory(dir) <= 0) dir[0] = '\0';
    dir[sizeof dir - 1] = '\0';
    return dir;
}

// Stops, unloads and frees the loaded segment, with or without the
// performance it was played on (a mode switch may have closed that one).
void ReleaseSegment() {
    SoundSystemState& m = SoundState();
    if (!m.segment) return;
    if (m.performance) {
        m.performance->StopEx(m.segment);
        m.performance->Unload(m.segment);
    }
    pf::ReleaseMusicSegment(m.segment);
    m.segment = nullptr;
}

// The end of a sequencer play: replay while looping, else close.
void ReplayOrClose() {
    SoundSystemState& m = SoundState();
    if (!m.midiPlaying) return;
    if (m.loopFlag) {
        pf::MCI_PLAY_PARMS play{NoticeWindow(), 0, 0};
        if (pf::mciSendCommandA(m.mciDeviceId, pf::MCI_PLAY, pf::MCI_NOTIFY | pf::MCI_FROM, uintptr_t(&play)) == 0)
            return;
    }
    pf::mciSendCommandA(m.mciDeviceId, pf::MCI_CLOSE, 0, 0);
    m.mciDeviceId = 0;
    m.midiPlaying = 0;
}

bool SequencerStillPlaying() {
    pf::MCI_STATUS_PARMS status{0, 0, pf::MCI_STATUS_MODE, 0};
    return pf::mciSendCommandA(SoundState().mciDeviceId, pf::MCI_STATUS, pf::MCI_STATUS_ITEM, uintptr_t(&status)) ==
               0 &&
           status.dwReturn == pf::MCI_MODE_PLAY;
}

int StartOnSequencer(const char* fileName, int playType) {
    SoundSystemState& m = SoundState();
    std::string element = IsFullPath(fileName) ? std::string(fileName) : DataDirectory() + "\\" + fileName;
    pf::MCI_OPEN_PARMSA open{0, 0, "sequencer", element.c_str(), nullptr};
    if (pf::mciSendCommandA(0, pf::MCI_OPEN, pf::MCI_OPEN_TYPE | pf::MCI_OPEN_ELEMENT, uintptr_t(&open)) != 0)
        return PlayMusicByFilterGraph(fileName, playType);
    m.mciDeviceId = open.wDeviceID;
    pf::MCI_STATUS_PARMS status{0, 0, pf::MCI_SEQ_STATUS_PORT, 0};
    if (pf::mciSendCommandA(m.mciDeviceId, pf::MCI_STATUS, pf::MCI_STATUS_ITEM, uintptr_t(&status)) != 0 ||
        (status.dwReturn & 0xFFFF) != pf::MIDI_MAPPER) {
        pf::mciSendCommandA(m.mciDeviceId, pf::MCI_CLOSE, 0, 0);
        m.mciDeviceId = 0;
        return WriteAppLog("ＭＩＤＩ演奏開始処理でエラーが起きました\n");
    }
    pf::MCI_PLAY_PARMS play{NoticeWindow(), 0, 0};
    if (pf::mciSendCommandA(m.mciDeviceId, pf::MCI_PLAY, pf::MCI_NOTIFY, uintptr_t(&play)) != 0) {
        pf::mciSendCommandA(m.mciDeviceId, pf::MCI_CLOSE, 0, 0);
        m.mciDeviceId = 0;
        return WriteAppLog("ＭＩＤＩ演奏に失敗しました\n");
    }
    m.midiPlaying = 1;
    return 0;
}

int StartAsSegment(const char* fileName, int playType) {
    SoundSystemState& m = SoundState();
    if (!m.loader || !m.performance) return PlayMusicByFilterGraph(fileName, playType);
    m.loader->SetSearchDirectory(DataDirectory().c_str());
    if (m.loader->LoadObjectFromFile(fileName, &m.segment) != pf::kSegmentOk) {
        m.segment = nullptr;
        return PlayMusicByFilterGraph(fileName, playType);
    }
    if (playType == 3) m.segment->SetRepeats(pf::kSegmentRepeatForever);
    m.performance->Download(m.segment);
    // Without a synthesizer (no SoundFont) no MIDI file can sound: the
    // music-file player then reports the failure.
    if (m.performance->PlaySegmentEx(m.segment) != pf::kSegmentOk) {
        ReleaseSegment();
        return PlayMusicByFilterGraph(fileName, playType);
    }
    return 0;
}

int MusicState() {
    SoundSystemState& m = SoundState();
    int state = IsFilterGraphMusicPlaying();
    if (m.midiPlaying) state = 1;
    // The performance answers for its segment; one left from an earlier
    // performance is asked directly.
    if (m.segment) {
        int32_t r = m.performance ? m.performance->IsPlaying(m.segment) : pf::IsMusicSegmentPlaying(m.segment);
        if (r == pf::kSegmentOk) state = 1;
    }
    return state;
}

}  // namespace

int StartMidiMusic(const char* fileName, int playType) {
    if (IsSoundDown()) return -1;
    if (!fileName) return -1;
    StopMidiMusic();
    SetMidiMusicVolume(255);
    int result =
        SoundState().deviceMode == 1 ? StartAsSegment(fileName, playType) : StartOnSequencer(fileName, playType);
    SoundSystemState& m = SoundState();
    // The music-file player has taken it (and waited, for play type 0), or
    // nothing plays.
    if (result != 0 || (!m.midiPlaying && !m.segment)) return result;
    m.loopFlag = playType == 3 ? 1 : 0;
    if (playType == 0) {
        // The tune counts as started at once: a file that ends in its first
        // block would otherwise never be seen playing and the wait never end.
        while (MusicState() && PumpMessages() == 0) pf::PollSoundOutput();
        ReleaseSegment();
    }
    return 0;
}

int StopMidiMusic(void) {
    StopFilterGraphMusic();
    SoundSystemState& m = SoundState();
    m.loopFlag = 0;
    ReleaseSegment();
    if (m.midiPlaying) {
        ReplayOrClose();
        for (int i = 0; i < 5; ++i) PumpMessages();
    }
    return !IsSoundDown() ? 0 : -1;
}

int IsMidiMusicPlaying(void) {
    if (IsSoundDown()) return -1;
    return MusicState();
}

int HandleMidiMciNotify(void) {
    // A notice that arrives while the sequencer still plays belongs to an
    // earlier play; acting on it would cut the present one short.
    if (SoundState().midiPlaying && !SequencerStillPlaying()) ReplayOrClose();
    return 0;
}

int SetMidiMusicVolume(int volume) {
    if (IsSoundDown()) return -1;
    SetFilterGraphMusicVolume(volume);
    if (SoundState().deviceMode == 1) {
        int32_t master = SoundState().masterVolume;
        int32_t level = volume == 255 ? master : int32_t(std::trunc((master + 10000.0) * volume / 256)) - 10000;
        if (SoundState().performance) SoundState().performance->SetMasterVolume(level);
    }
    return 0;
}
