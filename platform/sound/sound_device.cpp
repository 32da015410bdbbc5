// The sound device and its buffers over the software mixer. Every call takes
// the mixer's lock and first lets the host catch the output up, so what a
// call sees (cursors, status) is what has been played.
#include "platform/sound/sound_device.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/host/headless_audio.h"
#include "platform/host/host_audio.h"
#include "platform/music/music_mix.h"
#include "platform/sound/sound_mix.h"

namespace platform {

namespace {

// One instance for the process holds the single device. buffers owns every SoundBuffer, and each
// secondary's Voice through it.
struct DeviceState {
    SoundDevice* device = nullptr;
    std::vector<SoundBuffer*> buffers;  // every buffer alive, the primary included
    MixFormat output;                   // the primary format
    bool outputOpen = false;
};

DeviceState& SoundDeviceState() {
    static DeviceState d;
    return d;
}

// The lock member is initialized before the constructor body runs, so CatchUp runs under the mixer
// lock, which is held until the Held goes out of scope.
struct Held {
    std::lock_guard<std::mutex> hold{SoundMixLock()};
    Held() { CurrentHostAudio().CatchUp(); }
};

// Example of consistent fields: 22050 Hz stereo 16-bit needs block align 4 and 88200 bytes per
// second.
bool ValidPcm(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f->nChannels < 1 || f->nChannels > 2) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
    if (f->nSamplesPerSec < DSBFREQUENCY_MIN || f->nSamplesPerSec > DSBFREQUENCY_MAX) return false;
    // Fields that disagree are refused, as a device does.
    if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return false;
    // Compared in 64 bits so the product of rate and block align cannot wrap.
    return uint64_t(f->nAvgBytesPerSec) == uint64_t(f->nSamplesPerSec) * f->nBlockAlign;
}

// Volume, pan and frequency: each is there only on a buffer made with its
// control flag, and a value out of its range is refused.
template <typename T>
SoundResult SetControl(Voice* v, uint32_t flag, bool inRange, T Voice::*field, T value) {
    // A missing control flag is reported before a bad value, so an out-of-range value on a buffer
    // without the control gives DSERR_CONTROLUNAVAIL.
    if (!v || !(v->flags & flag)) return DSERR_CONTROLUNAVAIL;
    if (!inRange) return DSERR_INVALIDPARAM;
    Held held;
    v->*field = value;
    return DS_OK;
}

template <typename T, typename Read>
SoundResult GetControl(const Voice* v, uint32_t flag, T* out, Read read) {
    // A null output pointer is refused before the control flag is checked.
    if (!out) return DSERR_INVALIDPARAM;
    if (!v || !(v->flags & flag)) return DSERR_CONTROLUNAVAIL;
    Held held;
    *out = read(*v);
    return DS_OK;
}

// What the host output pulls: one mixed block in the primary format, with
// the mixer's lock held by the host.
void PullMixed(void* out, int frames) { MixOutput(out, frames, SoundDeviceState().output); }

// Opens (or reopens) the host output; never called with the mixer lock held,
// since closing an SDL device waits for its callback.
bool OpenOutput(const MixFormat& format) {
    // On failure outputOpen stays false, but output keeps the new format. The music mix rate
    // follows only a successful open.
    DeviceState& d = SoundDeviceState();
    if (d.outputOpen) CurrentHostAudio().Close();
    d.output = format;
    HostAudioFeed feed;
    feed.Pull = PullMixed;
    feed.Lock = SoundMixLock;
    d.outputOpen = CurrentHostAudio().Open(HostAudioFormat{format.rate, format.channels, format.bits}, feed);
    if (d.outputOpen) SetMusicMixRate(format.rate);
    return d.outputOpen;
}

}  // namespace

struct DeviceFactory {
    static SoundDevice* Make() { return new SoundDevice; }
};

namespace {

// Only one device may exist at a time. The host output is opened before the device is allocated,
// so a failed open leaves nothing to release.
SoundResult MakeDevice(SoundDevice** out, const MixFormat& format) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (SoundFaultState().failDevice) return DSERR_NODRIVER;
    DeviceState& d = SoundDeviceState();
    if (d.device) return DSERR_ALLOCATED;
    if (!OpenOutput(format)) return DSERR_NODRIVER;
    d.device = DeviceFactory::Make();
    *out = d.device;
    return DS_OK;
}

// Counts one buffer creation or lock down; true when this one is to fail.
bool TakeFault(int& countdown) {
    if (countdown <= 0) return false;
    return --countdown == 0;
}

}  // namespace

SoundResult DirectSoundCreate(const void* guid, SoundDevice** device) {
    // Only the default device is supported, so any GUID is refused; the default output is 22050 Hz
    // stereo 8-bit.
    if (guid) return DSERR_INVALIDPARAM;
    return MakeDevice(device, MixFormat{22050, 2, 8});
}

SoundResult CreatePerformanceDevice(SoundDevice** device, int rate) {
    if (rate < int(DSBFREQUENCY_MIN) || rate > int(DSBFREQUENCY_MAX)) return DSERR_INVALIDPARAM;
    return MakeDevice(device, MixFormat{rate, 2, 16});
}

// Reports the primary driver with a null GUID, then each host output with a pointer to its name as
// the GUID. It stops as soon as the callback returns false.
SoundResult DirectSoundEnumerateA(DSENUMCALLBACKA callback, void* context) {
    if (!callback) return DSERR_INVALIDPARAM;
    if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
    std::string module = CurrentHostAudio().name;
    for (const std::string& name : CurrentHostAudio().Outputs())
        if (!callback(&name, name.c_str(), module.c_str(), context)) break;
    return DS_OK;
}

// ---- device -------------------------------------------------------------

SoundResult SoundDevice::SetCooperativeLevel(void*, uint32_t level) {
    // The window handle is ignored; only the level is checked.
    return level >= DSSCL_NORMAL && level <= 3 ? DS_OK : DSERR_INVALIDPARAM;
}

// dwSize must match exactly. Mono and 8-bit are always reported, while stereo and 16-bit follow
// the caps in the fault state.
SoundResult SoundDevice::GetCaps(DSCAPS* caps) {
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    const headless::SoundCaps& c = SoundFaultState().caps;
    std::memset(caps, 0, sizeof *caps);
    caps->dwSize = sizeof(DSCAPS);
    uint32_t f = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARY8BIT | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARY8BIT |
                 DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER;
    if (c.stereo) f |= DSCAPS_PRIMARYSTEREO | DSCAPS_SECONDARYSTEREO;
    if (c.sixteenBit) f |= DSCAPS_PRIMARY16BIT | DSCAPS_SECONDARY16BIT;
    caps->dwFlags = f;
    caps->dwMinSecondarySampleRate = uint32_t(c.minRate);
    caps->dwMaxSecondarySampleRate = uint32_t(c.maxRate);
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
}

SoundResult SoundDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!desc || desc->dwSize < sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (TakeFault(SoundFaultState().bufferCountdown)) return DSERR_OUTOFMEMORY;
    DeviceState& d = SoundDeviceState();
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // A primary buffer carries no size or format, and only one may exist until it is released;
        // it gets no Voice.
        if (desc->dwBufferBytes || desc->lpwfxFormat || primaryMade_) return DSERR_INVALIDPARAM;
        auto* b = new SoundBuffer;
        b->device_ = this;
        b->primary_ = true;
        primaryMade_ = true;
        std::lock_guard<std::mutex> hold(SoundMixLock());
        d.buffers.push_back(b);
        *out = b;
        return DS_OK;
    }
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!ValidPcm(f)) return DSERR_BADFORMAT;
    // Secondary buffers of every shape are mixed in software whatever the
    // output takes.
    if (desc->dwBufferBytes < 4 || desc->dwBufferBytes > 0x0FFFFFFF || desc->dwBufferBytes < f->nBlockAlign)
        return DSERR_INVALIDPARAM;
    // The Voice is allocated without throwing, and the bad_alloc from filling its data is caught,
    // so an allocation failure returns DSERR_OUTOFMEMORY instead of throwing.
    auto* v = new (std::nothrow) Voice;
    if (!v) return DSERR_OUTOFMEMORY;
    try {
        // A new buffer is silent: zero for 16 bits, the mid value for 8.
        v->data.assign(desc->dwBufferBytes, f->wBitsPerSample == 8 ? 0x80 : 0x00);
    } catch (const std::bad_alloc&) {
        delete v;
        return DSERR_OUTOFMEMORY;
    }
    v->format = *f;
    v->format.cbSize = 0;
    v->flags = desc->dwFlags;
    // Only whole frames play: 1001 bytes at block align 4 give 250 frames, and the last byte is
    // never mixed.
    v->frames = desc->dwBufferBytes / f->nBlockAlign;
    auto* b = new SoundBuffer;
    b->device_ = this;
    b->voice_ = v;
    // The voice joins the mixer and the buffer joins the list under one lock, so the mixer never
    // sees one without the other.
    std::lock_guard<std::mutex> hold(SoundMixLock());
    AddVoice(v);
    d.buffers.push_back(b);
    ++buffers_;
    *out = b;
    return DS_OK;
}

// Frees every buffer and voice under the mixer lock, then closes the host output after the lock is
// released, as closing waits for the callback that takes that lock.
void SoundDevice::Release() {
    DeviceState& d = SoundDeviceState();
    if (d.device != this) return;
    {
        std::lock_guard<std::mutex> hold(SoundMixLock());
        for (SoundBuffer* b : d.buffers) {
            if (b->voice_) {
                RemoveVoice(b->voice_);
                delete b->voice_;
            }
            delete b;
        }
        d.buffers.clear();
    }
    if (d.outputOpen) CurrentHostAudio().Close();
    d.outputOpen = false;
    d.device = nullptr;
    delete this;
}

// ---- buffers ------------------------------------------------------------

SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** r1, uint32_t* n1, void** r2, uint32_t* n2,
                              uint32_t flags) {
    // Both regions are cleared before any check, so every error leaves them empty. A range past
    // the end wraps to the start: size 1000, offset 900 and 300 bytes give 100 bytes at 900 and
    // 200 at 0, which requires r2 and n2.
    if (!r1 || !n1) return DSERR_INVALIDPARAM;
    *r1 = nullptr, *n1 = 0;
    if (r2) *r2 = nullptr;
    if (n2) *n2 = 0;
    if (!voice_) return DSERR_INVALIDCALL;
    Held held;
    uint32_t size = uint32_t(voice_->data.size());
    if (flags & DSBLOCK_ENTIREBUFFER) offset = 0, bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // The injected fault is taken only after the arguments pass.
    if (TakeFault(SoundFaultState().lockCountdown)) return DSERR_GENERIC;
    uint32_t first = std::min(bytes, size - offset);
    *r1 = voice_->data.data() + offset;
    *n1 = first;
    if (first < bytes) {
        if (!r2 || !n2) return DSERR_INVALIDPARAM;
        *r2 = voice_->data.data();
        *n2 = bytes - first;
    }
    return DS_OK;
}

// Writes went straight into the voice's data through Lock, so this only checks that each region
// lies inside it; a null region must have length zero.
SoundResult SoundBuffer::Unlock(void* r1, uint32_t n1, void* r2, uint32_t n2) {
    if (!voice_) return DSERR_INVALIDCALL;
    Held held;
    const uint8_t* lo = voice_->data.data();
    const uint8_t* hi = lo + voice_->data.size();
    auto inside = [&](void* p, uint32_t n) {
        auto* q = static_cast<uint8_t*>(p);
        return !p ? n == 0 : (q >= lo && q <= hi && n <= size_t(hi - q));
    };
    return inside(r1, n1) && inside(r2, n2) ? DS_OK : DSERR_INVALIDPARAM;
}

// The play cursor is left where it is; only looping and the playing state change.
SoundResult SoundBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
    if (primary_) return DS_OK;  // the output always runs
    if (!voice_) return DSERR_INVALIDCALL;
    Held held;
    voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
    voice_->playing = true;
    return DS_OK;
}

SoundResult SoundBuffer::Stop() {
    if (!voice_) return DS_OK;
    Held held;
    voice_->playing = false;
    return DS_OK;
}

// The primary buffer always reports playing and looping. For a secondary, Poll and CatchUp run
// first so a voice that has just finished reads as stopped.
SoundResult SoundBuffer::GetStatus(uint32_t* status) {
    if (!status) return DSERR_INVALIDPARAM;
    *status = 0;
    if (!voice_) {
        *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    Held held;
    CurrentHostAudio().Poll();
    CurrentHostAudio().CatchUp();
    if (voice_->playing) *status = DSBSTATUS_PLAYING | (voice_->looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

SoundResult SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    if (!voice_) return DSERR_INVALIDCALL;
    Held held;
    CurrentHostAudio().Poll();
    CurrentHostAudio().CatchUp();
    const Voice& v = *voice_;
    uint32_t align = v.format.nBlockAlign;
    uint32_t size = v.frames * align;
    // position is fixed point with whole frames in its top 32 bits; the frame is wrapped into the
    // buffer and turned into bytes.
    uint32_t p = uint32_t(v.position >> 32) % v.frames * align;
    if (play) *play = p;
    if (write) {
        // Data just ahead of the play cursor is already on its way out.
        uint32_t hz = v.frequency ? v.frequency : v.format.nSamplesPerSec;
        // The lead is about 1/64 second. At 22050 Hz with block align 4 it is (344 + 1) * 4 = 1380
        // bytes, and it is 0 while stopped.
        uint32_t lead = v.playing ? (hz / 64 + 1) * align : 0;
        *write = (p + lead) % size;
    }
    return DS_OK;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t position) {
    if (!voice_) return DSERR_INVALIDCALL;
    Held held;
    // The byte offset is rounded down to a frame, and the fractional part of the position is
    // cleared.
    uint32_t frame = position / voice_->format.nBlockAlign;
    if (frame >= voice_->frames) return DSERR_INVALIDPARAM;
    voice_->position = uint64_t(frame) << 32;
    return DS_OK;
}

SoundResult SoundBuffer::SetVolume(int32_t volume) {
    return SetControl(voice_, DSBCAPS_CTRLVOLUME, volume >= DSBVOLUME_MIN && volume <= DSBVOLUME_MAX, &Voice::volume,
                      volume);
}

SoundResult SoundBuffer::GetVolume(int32_t* volume) {
    return GetControl(voice_, DSBCAPS_CTRLVOLUME, volume, [](const Voice& v) { return v.volume; });
}

SoundResult SoundBuffer::SetPan(int32_t pan) {
    return SetControl(voice_, DSBCAPS_CTRLPAN, pan >= DSBPAN_LEFT && pan <= DSBPAN_RIGHT, &Voice::pan, pan);
}

SoundResult SoundBuffer::GetPan(int32_t* pan) {
    return GetControl(voice_, DSBCAPS_CTRLPAN, pan, [](const Voice& v) { return v.pan; });
}

SoundResult SoundBuffer::SetFrequency(uint32_t hz) {
    // The value is stored as given. A stored 0 reads back in GetFrequency as the buffer's own
    // format rate.
    bool inRange = hz == DSBFREQUENCY_ORIGINAL || (hz >= DSBFREQUENCY_MIN && hz <= DSBFREQUENCY_MAX);
    return SetControl(voice_, DSBCAPS_CTRLFREQUENCY, inRange, &Voice::frequency, hz);
}

SoundResult SoundBuffer::GetFrequency(uint32_t* hz) {
    return GetControl(voice_, DSBCAPS_CTRLFREQUENCY, hz,
                      [](const Voice& v) { return v.frequency ? v.frequency : v.format.nSamplesPerSec; });
}

SoundResult SoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    // Only the primary has a settable format. It must also be within the device caps, and setting
    // it reopens the host output.
    if (!primary_) return DSERR_INVALIDCALL;
    if (!ValidPcm(format)) return DSERR_BADFORMAT;
    const headless::SoundCaps& caps = SoundFaultState().caps;
    if ((!caps.stereo && format->nChannels == 2) || (!caps.sixteenBit && format->wBitsPerSample == 16))
        return DSERR_BADFORMAT;
    return OpenOutput(MixFormat{int(format->nSamplesPerSec), format->nChannels, format->wBitsPerSample})
               ? DS_OK
               : DSERR_GENERIC;
}

SoundResult SoundBuffer::GetFormat(WAVEFORMATEX* format) {
    if (!format) return DSERR_INVALIDPARAM;
    // A secondary returns a copy of its own format, whose cbSize was cleared on creation. The
    // primary's format is built from the current output.
    if (!primary_) {
        *format = voice_->format;
        return DS_OK;
    }
    const MixFormat& m = SoundDeviceState().output;
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = uint16_t(m.channels);
    format->nSamplesPerSec = uint32_t(m.rate);
    format->wBitsPerSample = uint16_t(m.bits);
    format->nBlockAlign = uint16_t(m.BlockAlign());
    format->nAvgBytesPerSec = uint32_t(m.rate * m.BlockAlign());
    format->cbSize = 0;
    return DS_OK;
}

void SoundBuffer::Release() {
    DeviceState& d = SoundDeviceState();
    std::lock_guard<std::mutex> hold(SoundMixLock());
    auto it = std::find(d.buffers.begin(), d.buffers.end(), this);
    // A buffer not in the list is left alone.
    if (it == d.buffers.end()) return;
    d.buffers.erase(it);
    if (voice_) {
        RemoveVoice(voice_);
        delete voice_;
        --device_->buffers_;
    } else {
        // Releasing the primary lets CreateSoundBuffer make a new one.
        device_->primaryMade_ = false;
    }
    delete this;
}

}  // namespace platform
