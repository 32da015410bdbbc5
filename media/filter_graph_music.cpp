// Music files on a filter graph: one piece at a time, its events announced to
// the main window as message 0x522, looping by rewinding on its end; plus the
// media start-up and shutdown hooks and pause/resume for focus changes.
#include <cstdint>

#include "media/media_window.h"
#include "movra.h"
#include "platform/movie/media_objects.h"
#include "platform/music/music_mix.h"

namespace pf = platform;

namespace {

constexpr uint32_t kGraphEventMessage = 0x522;

struct FilterGraphMusicState {
    pf::FilterGraph* graph = nullptr;
    pf::FilterGraph* control = nullptr;
    pf::FilterGraph* events = nullptr;
    pf::FilterGraph* seeking = nullptr;
    pf::FilterGraph* audio = nullptr;
    int playing = 0;
    int playType = 0;
};

FilterGraphMusicState& Music() {
    static FilterGraphMusicState m;
    return m;
}

void Drop(pf::FilterGraph*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

int ReleaseFilterGraphMusic(void) {
    FilterGraphMusicState& m = Music();
    if (m.playing && m.events) m.events->SetNotifyWindow(0, 0, 0);
    Drop(m.seeking);
    Drop(m.control);
    Drop(m.graph);
    Drop(m.events);
    Drop(m.audio);
    m.playing = 0;
    return 0;
}

int PlayMusicByFilterGraph(const char* fileName, int playType) {
    FilterGraphMusicState& m = Music();
    if (m.playing) ReleaseFilterGraphMusic();
    bool ok = fileName && pf::FilterGraph::Create(&m.graph) >= 0 &&
              m.graph->QueryInterface(pf::MediaInterface::MediaControl, &m.control) >= 0 &&
              m.graph->QueryInterface(pf::MediaInterface::MediaEventEx, &m.events) >= 0 &&
              m.graph->QueryInterface(pf::MediaInterface::MediaSeeking, &m.seeking) >= 0 &&
              m.graph->QueryInterface(pf::MediaInterface::BasicAudio, &m.audio) >= 0 &&
              // The whole name, however long; a partial rendering is a failure.
              m.graph->RenderFile(fileName, nullptr) == pf::S_OK;
    if (!ok) {
        ReleaseFilterGraphMusic();
        return WriteAppLogFormat("ミュージックファイル %s の演奏に失敗しました", fileName ? fileName : "");
    }
    m.control->Run();
    m.playing = 1;
    m.playType = playType;
    m.events->SetNotifyWindow(movra::media::NotifyWindow(), kGraphEventMessage, 0);
    if (playType == 0) {
        while (PumpMessages() == 0 && Music().playing) pf::PollSoundOutput();
    }
    return 0;
}

int StopFilterGraphMusic(void) { return ReleaseFilterGraphMusic(); }

int IsFilterGraphMusicPlaying(void) { return Music().playing; }
int QueryFilterGraphMusicPlaying(void) { return Music().playing; }

int SetFilterGraphMusicVolume(int volume) {
    FilterGraphMusicState& m = Music();
    if (!m.audio) return 0;
    // In 64 bits: any int volume converts without overflow; the audio
    // refuses what lies outside -10000..0.
    int64_t level = volume == 255 ? 0 : -10000 - int64_t(volume * -39.0625);
    if (level >= INT32_MIN && level <= INT32_MAX) m.audio->put_Volume(int32_t(level));
    return 0;
}

int SeekFilterGraphMusic(int timeMs) {
    FilterGraphMusicState& m = Music();
    if (!m.seeking) return 0;
    int64_t position = int64_t(timeMs) * 10000;
    m.seeking->SetPositions(&position, pf::AM_SEEKING_AbsolutePositioning, nullptr, pf::AM_SEEKING_NoPositioning);
    return 0;
}

int PauseFilterGraphMusic(void) {
    FilterGraphMusicState& m = Music();
    if (m.graph && m.events && m.control && m.seeking) m.control->Pause();
    return 0;
}

int ResumeFilterGraphMusic(void) {
    FilterGraphMusicState& m = Music();
    if (m.graph && m.events && m.control && m.seeking) m.control->Run();
    return 0;
}

int HandleFilterGraphMusicEvent(void) {
    FilterGraphMusicState& m = Music();
    if (!m.events) return 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int32_t code = 0;
        intptr_t p1 = 0, p2 = 0;
        if (m.events->GetEvent(&code, &p1, &p2, 1) != pf::S_OK) continue;
        m.events->FreeEventParams(code, p1, p2);
        switch (code) {
            case pf::EC_COMPLETE_CODE:
            case pf::EC_END_OF_SEGMENT:
                if (m.playType == 3) {
                    // A loop starts again from the beginning, the graph running on.
                    int64_t zero = 0;
                    m.seeking->SetPositions(&zero, pf::AM_SEEKING_AbsolutePositioning, nullptr,
                                            pf::AM_SEEKING_NoPositioning);
                    return 0;
                }
                return ReleaseFilterGraphMusic();
            case pf::EC_USERABORT_CODE:
            case pf::EC_ERRORABORT_CODE:
            case pf::EC_STREAM_ERROR_STOPPED:
            case pf::EC_STREAM_ERROR_STILLPLAYING:
            case pf::EC_ERROR_STILLPLAYING:
                // An error ends even a loop: rewinding a stopped graph would only
                // keep the flag saying playing, in silence.
                return ReleaseFilterGraphMusic();
            default: break;
        }
    }
    return 0;
}

int StartUpMediaPlayback(void) { return 0; }

int ShutDownMediaPlayback(void) {
    ReleaseFilterGraphMusic();
    return 1;
}
