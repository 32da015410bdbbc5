// Music files without a MIDI device: one piece at a time on the platform's
// music voice, its events announced to the main window as message 0x522,
// looping by rewinding on completion; plus the media start-up and shutdown
// hooks and pause/resume for focus changes.
#include <cmath>
#include <memory>

#include "media/media_window.h"
#include "movra.h"
#include "platform/music/music_mix.h"
#include "platform/music/music_voice.h"

namespace {

constexpr uint32_t kGraphEventMessage = 0x522;

struct FilterGraphMusic {
    std::unique_ptr<platform::MusicVoice> voice;
    int loaded = 0;
    int playType = 0;
};

FilterGraphMusic& Music() {
    static FilterGraphMusic m;
    return m;
}

void Release() {
    FilterGraphMusic& m = Music();
    if (m.voice) m.voice->Stop();
    m.voice.reset();
    m.loaded = 0;
}

}  // namespace

int PlayMusicByFilterGraph(const char* fileName, int playType) {
    Release();
    FilterGraphMusic& m = Music();
    m.voice = platform::MusicVoice::Open(fileName);
    if (!m.voice) {
        Release();
        return WriteAppLogFormat("ミュージックファイル %s の演奏に失敗しました", fileName ? fileName : "");
    }
    m.voice->SetNotify(movra::media::NotifyWindow(), kGraphEventMessage);
    m.loaded = 1;
    m.playType = playType;
    m.voice->Run();
    if (playType == 0) {
        while (Music().loaded && PumpMessages() == 0) platform::PollSoundOutput();
    }
    return 0;
}

int StopFilterGraphMusic(void) {
    Release();
    return 0;
}

int IsFilterGraphMusicPlaying(void) { return Music().loaded; }

int SetFilterGraphMusicVolume(int volume) {
    FilterGraphMusic& m = Music();
    if (!m.loaded || !m.voice) return 0;
    int32_t level = volume == 255 ? 0 : -10000 + int32_t(std::trunc(volume * 39.0625));
    m.voice->SetVolume(level);
    return 0;
}

int PauseFilterGraphMusic(void) {
    FilterGraphMusic& m = Music();
    if (m.loaded && m.voice) m.voice->Pause();
    return 0;
}

int ResumeFilterGraphMusic(void) {
    FilterGraphMusic& m = Music();
    if (m.loaded && m.voice) m.voice->Run();
    return 0;
}

int HandleFilterGraphMusicEvent(void) {
    FilterGraphMusic& m = Music();
    for (int i = 0; i < 10 && m.voice; ++i) {
        int32_t code;
        if (!m.voice->GetEvent(&code)) break;
        if (code != platform::EC_COMPLETE && code != platform::EC_USERABORT && code != platform::EC_ERRORABORT) continue;
        if (m.playType == 3 && code == platform::EC_COMPLETE) {
            m.voice->Rewind();
            m.voice->Run();
        } else {
            Release();
        }
    }
    return 0;
}

int StartUpMediaPlayback(void) { return 0; }

int ShutDownMediaPlayback(void) {
    StopFilterGraphMusic();
    return 1;
}
