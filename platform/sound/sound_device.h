// The sound device and its buffers: one device per process, PCM buffers of
// 8 or 16 bits and one or two channels that the software mixer plays into the
// host's audio output (SDL2, or the headless capture). The calls keep the
// shape the sound subsystem expects: results are 0 or a negative error code,
// positions and sizes are bytes, volume and pan are hundredths of a decibel.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/results.h"

namespace platform {

// The public header owns the wave format (programs pass raw formats in).
using ::WAVEFORMATEX;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

using SoundResult = HRESULT;
constexpr SoundResult DS_OK = S_OK;
constexpr SoundResult DSERR_GENERIC = E_FAIL;
constexpr SoundResult DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr SoundResult DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr SoundResult DSERR_CONTROLUNAVAIL = int32_t(0x8878001Eu);
constexpr SoundResult DSERR_INVALIDCALL = int32_t(0x88780032u);
constexpr SoundResult DSERR_BADFORMAT = int32_t(0x88780064u);
constexpr SoundResult DSERR_NODRIVER = int32_t(0x88780078u);
constexpr SoundResult DSERR_ALLOCATED = int32_t(0x8878000Au);

// Buffer capabilities asked for at creation.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_STATIC = 0x2;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;

// Device capability flags.
constexpr uint32_t DSCAPS_PRIMARYMONO = 0x1;
constexpr uint32_t DSCAPS_PRIMARYSTEREO = 0x2;
constexpr uint32_t DSCAPS_PRIMARY8BIT = 0x4;
constexpr uint32_t DSCAPS_PRIMARY16BIT = 0x8;
constexpr uint32_t DSCAPS_CONTINUOUSRATE = 0x10;
constexpr uint32_t DSCAPS_EMULDRIVER = 0x20;
constexpr uint32_t DSCAPS_SECONDARYMONO = 0x100;
constexpr uint32_t DSCAPS_SECONDARYSTEREO = 0x200;
constexpr uint32_t DSCAPS_SECONDARY8BIT = 0x400;
constexpr uint32_t DSCAPS_SECONDARY16BIT = 0x800;

struct DSCAPS {  // 96 bytes
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwMinSecondarySampleRate;
    uint32_t dwMaxSecondarySampleRate;
    uint32_t dwPrimaryBuffers;
    uint32_t hardwareMixing[12];  // no hardware voices: all zero
    uint32_t dwTotalHwMemBytes;
    uint32_t dwFreeHwMemBytes;
    uint32_t dwMaxContigFreeHwMemBytes;
    uint32_t dwUnlockTransferRateHwBuffers;
    uint32_t dwPlayCpuOverheadSwBuffers;
    uint32_t dwReserved1;
    uint32_t dwReserved2;
};
static_assert(sizeof(DSCAPS) == 96, "device caps are 96 bytes");

struct DSBUFFERDESC {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;  // 0 for the primary buffer
    uint32_t dwReserved;
    const WAVEFORMATEX* lpwfxFormat;  // null for the primary buffer
};

struct Voice;
class SoundDevice;

class SoundBuffer {
public:
    // Two regions: [offset, end of buffer) and, when the range wraps, from 0.
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                     uint32_t* bytes2, uint32_t flags);
    SoundResult Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2);
    SoundResult Play(uint32_t reserved1, uint32_t priority, uint32_t flags);
    SoundResult Stop();
    SoundResult GetStatus(uint32_t* status);
    SoundResult GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor);
    SoundResult SetCurrentPosition(uint32_t position);
    SoundResult SetVolume(int32_t hundredthsDb);
    SoundResult GetVolume(int32_t* hundredthsDb);
    SoundResult SetPan(int32_t pan);
    SoundResult GetPan(int32_t* pan);
    SoundResult SetFrequency(uint32_t hz);
    SoundResult GetFrequency(uint32_t* hz);
    // Primary buffer only: the output format.
    SoundResult SetFormat(const WAVEFORMATEX* format);
    SoundResult GetFormat(WAVEFORMATEX* format);
    void Release();

private:
    friend class SoundDevice;
    SoundBuffer() = default;
    ~SoundBuffer() = default;
    Voice* voice_ = nullptr;  // null for the primary buffer
    SoundDevice* device_ = nullptr;
    bool primary_ = false;
};

class SoundDevice {
public:
    SoundResult SetCooperativeLevel(void* window, uint32_t level);
    SoundResult CreateSoundBuffer(const DSBUFFERDESC* description, SoundBuffer** buffer);
    SoundResult GetCaps(DSCAPS* caps);
    void Release();

private:
    friend struct DeviceFactory;
    friend class SoundBuffer;
    SoundDevice() = default;
    ~SoundDevice() = default;
    int buffers_ = 0;
    bool primaryMade_ = false;
};

// The default device (the guid must be null). One device at a time.
SoundResult DirectSoundCreate(const void* guid, SoundDevice** device);
// The device a mode-1 performance creates: output opened at once at `rate`,
// 16-bit stereo.
SoundResult CreatePerformanceDevice(SoundDevice** device, int rate);

// Lists the outputs: the default device first (null guid), then the host's
// own outputs. The callback returns nonzero to go on.
using DSENUMCALLBACKA = int (*)(const void* guid, const char* description, const char* module, void* context);
SoundResult DirectSoundEnumerateA(DSENUMCALLBACKA callback, void* context);

}  // namespace platform
