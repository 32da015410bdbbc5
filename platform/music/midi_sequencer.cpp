// The MCI sequencer device over FluidSynth. Its synth is made at the first
// open and kept (the SoundFont loads once); devices come and go on it.
#include "platform/music/midi_sequencer.h"

#include <strings.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/music/midi_file.h"
#include "platform/music/midi_synth.h"
#include "platform/music/music_mix.h"
#include "platform/system/file.h"

namespace platform {

namespace {

struct SequencerDevice {
    std::shared_ptr<const MidiFileInfo> file;
    bool playing = false;
    bool atEnd = false;
    uintptr_t notifyWindow = 0;
    bool notify = false;
};

struct Sequencer {
    std::unique_ptr<MidiSynth> synth;
    std::map<MCIDEVICEID, SequencerDevice> devices;
    MCIDEVICEID nextId = 1;
    MCIDEVICEID current = 0;  // the device whose song the synth plays
};

Sequencer& Seq() {
    static Sequencer s;
    return s;
}

MCIERROR Open(uintptr_t flags, MCI_OPEN_PARMSA* p) {
    if (!p) return MCIERR_MISSING_PARAMETER;
    if (!(flags & MCI_OPEN_TYPE) || !p->lpstrDeviceType || strcasecmp(p->lpstrDeviceType, "sequencer") != 0)
        return MCIERR_INVALID_DEVICE_NAME;
    if (!(flags & MCI_OPEN_ELEMENT) || !p->lpstrElementName) return MCIERR_MISSING_PARAMETER;
    std::string host = PathToHost(p->lpstrElementName);
    if (host.empty()) return MCIERR_FILE_NOT_FOUND;
    auto info = std::make_shared<MidiFileInfo>();
    std::string why;
    if (!ReadMidiFilePath(host, info.get(), &why))
        return why == "cannot open" ? MCIERR_FILE_NOT_FOUND : MCIERR_INVALID_FILE;
    Sequencer& s = Seq();
    if (!s.synth) {
        auto synth = MidiSynth::Create(MusicMixRate());
        if (!synth) return MCIERR_HARDWARE;
        s.synth = std::move(synth);
        AttachMusicSource(s.synth.get());
    }
    MCIDEVICEID id = s.nextId++;
    if (s.nextId == 0) s.nextId = 1;
    s.devices[id].file = std::move(info);
    p->wDeviceID = id;
    return 0;
}

void StopSynthFor(Sequencer& s, MCIDEVICEID id) {
    if (s.current != id) return;
    std::lock_guard<std::mutex> hold(MusicLock());
    s.synth->Stop();
    s.current = 0;
}

MCIERROR Play(MCIDEVICEID id, SequencerDevice& d, uintptr_t flags, MCI_PLAY_PARMS* p) {
    if ((flags & (MCI_FROM | MCI_NOTIFY)) && !p) return MCIERR_MISSING_PARAMETER;
    if ((flags & MCI_FROM) && p->dwFrom != 0) return MCIERR_UNSUPPORTED_FUNCTION;
    if (flags & MCI_TO) return MCIERR_UNSUPPORTED_FUNCTION;
    Sequencer& s = Seq();
    // The end callback reads the notice target on the mixer's thread.
    std::lock_guard<std::mutex> hold(MusicLock());
    bool fromStart = (flags & MCI_FROM) || d.atEnd || s.current != id;
    d.notify = (flags & MCI_NOTIFY) != 0;
    d.notifyWindow = d.notify ? p->dwCallback : 0;
    if (d.playing && !fromStart) return 0;
    // One synth: a device that played on it before has lost it for good.
    if (s.current != id) {
        if (auto other = s.devices.find(s.current); other != s.devices.end()) {
            other->second.playing = false;
            other->second.notify = false;
        }
    }
    bool again = d.atEnd && s.current == id;
    d.playing = true;
    d.atEnd = false;
    s.current = id;
    // The end runs inside the mix (perhaps on the audio thread): it only
    // marks the device and posts the notice.
    SequencerDevice* dev = &d;
    auto onEnd = [dev, id] {
        dev->playing = false;
        dev->atEnd = true;
        if (dev->notify) {
            dev->notify = false;
            PostMusicMessage(dev->notifyWindow, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, intptr_t(id));
        }
    };
    // Played again right after its end (a loop): the last notes ring on into
    // the new start instead of being cut.
    if (again)
        s.synth->Replay(onEnd);
    else
        s.synth->Play(d.file, 0, onEnd);
    return 0;
}

MCIERROR Status(MCIDEVICEID id, SequencerDevice& d, uintptr_t flags, MCI_STATUS_PARMS* p) {
    if (!p || !(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    switch (p->dwItem) {
        case MCI_SEQ_STATUS_PORT: p->dwReturn = MIDI_MAPPER; return 0;
        case MCI_STATUS_LENGTH: p->dwReturn = uintptr_t(std::llround(d.file->lengthSeconds * 1000)); return 0;
        case MCI_STATUS_MODE: {
            std::lock_guard<std::mutex> hold(MusicLock());
            p->dwReturn = d.playing ? MCI_MODE_PLAY : MCI_MODE_STOP;
            return 0;
        }
        case MCI_STATUS_POSITION: {
            std::lock_guard<std::mutex> hold(MusicLock());
            Sequencer& s = Seq();
            double at = d.atEnd ? d.file->lengthSeconds : s.current == id ? s.synth->PositionSeconds() : 0;
            p->dwReturn = uintptr_t(std::llround(at * 1000));
            return 0;
        }
        default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID device, uint32_t message, uintptr_t flags, uintptr_t param) {
    if (message == MCI_OPEN) return Open(flags, reinterpret_cast<MCI_OPEN_PARMSA*>(param));
    Sequencer& s = Seq();
    auto it = s.devices.find(device);
    if (it == s.devices.end()) return MCIERR_INVALID_DEVICE_ID;
    SequencerDevice& d = it->second;
    switch (message) {
        case MCI_PLAY: return Play(device, d, flags, reinterpret_cast<MCI_PLAY_PARMS*>(param));
        case MCI_STOP: {
            StopSynthFor(s, device);
            std::lock_guard<std::mutex> hold(MusicLock());
            d.playing = false;
            d.notify = false;
            return 0;
        }
        case MCI_STATUS: return Status(device, d, flags, reinterpret_cast<MCI_STATUS_PARMS*>(param));
        case MCI_CLOSE: {
            StopSynthFor(s, device);
            {
                std::lock_guard<std::mutex> hold(MusicLock());
                s.devices.erase(it);
            }
            // A notice already on its way would act on whatever plays next.
            DropMusicMessages(MM_MCINOTIFY, intptr_t(device));
            return 0;
        }
        default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

}  // namespace platform
