// Sound start-up and shutdown: the device in either mode, the beep tone and
// the silent buffer that loops while sound is up, and the device report.
#include "sound/sound_system.h"

#include <cmath>
#include <cstring>

#include "movra.h"
#include "platform/music/soundfont_loader.h"
#include "sound/sound_handle.h"
#include "sound/sound_hooks.h"

namespace pf = platform;

// One shared state, made on the first call. Every function in the sound files reads and writes it
// through this accessor.
SoundSystemState& SoundState() {
    static SoundSystemState s;
    return s;
}

namespace {

// Beep and silent buffers are both static buffers. Only the beep buffer asks for pan and volume
// control.
constexpr uint32_t kBeepFlags = pf::DSBCAPS_STATIC | pf::DSBCAPS_CTRLPAN | pf::DSBCAPS_CTRLVOLUME;
constexpr uint32_t kSilentFlags = pf::DSBCAPS_STATIC | pf::DSBCAPS_GLOBALFOCUS;

// The block align is whole bytes per frame. For example, Pcm(2, 44100, 16) gives nBlockAlign 4 and
// nAvgBytesPerSec 176400. cbSize stays 0 from the value-initialisation.
pf::WAVEFORMATEX Pcm(int channels, int rate, int bits) {
    pf::WAVEFORMATEX f{};
    f.wFormatTag = pf::WAVE_FORMAT_PCM;
    f.nChannels = uint16_t(channels);
    f.nSamplesPerSec = uint32_t(rate);
    f.wBitsPerSample = uint16_t(bits);
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return f;
}

// Makes a buffer of `bytes` bytes of PCM in `format` on the device; false, with
// `buffer` null, when the device refuses it.
bool CreatePcmBuffer(pf::WAVEFORMATEX format, uint32_t flags, uint32_t bytes, pf::SoundBuffer*& buffer) {
    pf::DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    if (SoundState().device->CreateSoundBuffer(&desc, &buffer) == pf::DS_OK) return true;
    buffer = nullptr;
    return false;
}

// Takes null calmly and clears the pointer, so a later shutdown or a mode-0 retry never releases
// the same object twice.
template <typename T>
void ReleaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

const char* Ok(uint32_t flags, uint32_t flag) { return (flags & flag) ? "OK" : "NO"; }

// Adapts the enumeration callback shape to SoundDeviceEnumCallback, which writes one log line per
// device.
int EnumLine(const void*, const char* description, const char* module, void*) {
    return SoundDeviceEnumCallback(nullptr, description, module, nullptr);
}

// Reads the caps once and logs them as an indented block inside the start-up log. Rates are
// divided by 1000 and memory by 1024, so 48000 Hz prints as 48.00KHz.
void DeviceReport() {
    SoundSystemState& s = SoundState();
    IndentAppLog();
    pf::DSCAPS caps{};
    caps.dwSize = sizeof caps;
    s.device->GetCaps(&caps);
    WriteAppLog("DirectSound デバイスを列挙します\n");
    IndentAppLog();
    pf::DirectSoundEnumerateA(EnumLine, nullptr);
    OutdentAppLog();
    WriteAppLogFormat("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ",
                      caps.dwMaxSecondarySampleRate / 1000.0, caps.dwMinSecondarySampleRate / 1000.0);
    WriteAppLogFormat("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n", caps.dwTotalHwMemBytes / 1024.0,
                      caps.dwFreeHwMemBytes / 1024.0);
    WriteAppLog("利用可能サンプリング精度\n");
    WriteAppLogFormat(" プライマリ １６bit = %s  ８bit = %s ", Ok(caps.dwFlags, pf::DSCAPS_PRIMARY16BIT),
                      Ok(caps.dwFlags, pf::DSCAPS_PRIMARY8BIT));
    WriteAppLogFormat(" セカンダリ １６bit = %s  ８bit = %s \n", Ok(caps.dwFlags, pf::DSCAPS_SECONDARY16BIT),
                      Ok(caps.dwFlags, pf::DSCAPS_SECONDARY8BIT));
    WriteAppLog("利用可能チャンネル\n");
    WriteAppLogFormat(" プライマリ MONO = %s  STEREO = %s ", Ok(caps.dwFlags, pf::DSCAPS_PRIMARYMONO),
                      Ok(caps.dwFlags, pf::DSCAPS_PRIMARYSTEREO));
    WriteAppLogFormat(" セカンダリ MONO = %s  STEREO = %s \n", Ok(caps.dwFlags, pf::DSCAPS_SECONDARYMONO),
                      Ok(caps.dwFlags, pf::DSCAPS_SECONDARYSTEREO));
    OutdentAppLog();
}

// Mode 1: the performance makes the device. -1 ends start-up; 1 asks for a
// retry in mode 0.
int StartPerformance() {
    SoundSystemState& s = SoundState();
    WriteAppLog("DirectSound8 の初期化を行います\n");
    if (pf::CreateMusicLoader(&s.loader) != 0) {
        WriteAppLog("DirectMusicLoader8 オブジェクトの作成に失敗しました\n");
        WriteAppLog("前バージョンでの初期化処理に移ります\n");
        s.deviceMode = 0;
        return 1;
    }
    if (pf::CreateMusicPerformance(&s.performance) != 0) {
        WriteAppLog("DirectMusicPerformance オブジェクトの作成に失敗しました\n");
        ReleaseAndClear(s.loader);
        return -1;
    }
    if (s.performance->InitAudio(&s.device, 2, 44100) != 0) {
        WriteAppLog("DirectMusicPerformanceオブジェクトの初期化に失敗しました\n");
        s.device = nullptr;
        ReleaseAndClear(s.performance);
        ReleaseAndClear(s.loader);
        return -1;
    }
    // The performance's master volume is read once here and kept in the shared state.
    s.performance->GetMasterVolume(&s.masterVolume);
    return 0;
}

int StartDevice() {
    SoundSystemState& s = SoundState();
    WriteAppLog("DirectSound の初期化を行います\n");
    if (pf::DirectSoundCreate(nullptr, &s.device) != pf::DS_OK) {
        WriteAppLog("DirectSoundの初期化に失敗しました\n");
        s.device = nullptr;
        return -1;
    }
    // The platform has no desktop window of its own; the level is what counts.
    if (s.device->SetCooperativeLevel(nullptr, pf::DSSCL_PRIORITY) != pf::DS_OK) {
        WriteAppLog("DirectSoundの協調レベルの設定に失敗しました\n");
        ReleaseAndClear(s.device);
        return -1;
    }
    pf::DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = pf::DSBCAPS_PRIMARYBUFFER;
    if (s.device->CreateSoundBuffer(&desc, &s.primaryBuffer) != pf::DS_OK) {
        WriteAppLog("DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
        s.primaryBuffer = nullptr;
        ReleaseAndClear(s.device);
        return -1;
    }
    pf::DSCAPS caps{};
    caps.dwSize = sizeof caps;
    s.device->GetCaps(&caps);
    // The primary format comes from the caps. For example, stereo and 16-bit with a maximum rate
    // of 48000 gives 2 channels, 16 bits and 44100 Hz. A maximum of 22050 is kept as 22050.
    int channels = (caps.dwFlags & pf::DSCAPS_PRIMARYSTEREO) ? 2 : 1;
    int bits = (caps.dwFlags & pf::DSCAPS_PRIMARY16BIT) ? 16 : 8;
    int rate = int(caps.dwMaxSecondarySampleRate > 44100 ? 44100 : caps.dwMaxSecondarySampleRate);
    pf::WAVEFORMATEX format = Pcm(channels, rate, bits);
    // A refused format is only logged. Start-up still succeeds and the primary buffer keeps the
    // device's own format.
    if (s.primaryBuffer->SetFormat(&format) != pf::DS_OK)
        WriteAppLog("DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n");
    return 0;
}

void StartSilentBuffer() {
    SoundSystemState& s = SoundState();
    // 400 bytes is 100 frames of 16-bit stereo. Zero bytes are silence for signed 16-bit PCM.
    if (!CreatePcmBuffer(Pcm(2, 44100, 16), kSilentFlags, 400, s.silentBuffer)) {
        WriteAppLog("無音バッファの作成に失敗しました");
        return;
    }
    void *r1, *r2;
    uint32_t n1, n2;
    if (s.silentBuffer->Lock(0, 400, &r1, &n1, &r2, &n2, 0) != pf::DS_OK) {
        WriteAppLog("無音バッファのロックに失敗しました");
        ReleaseAndClear(s.silentBuffer);
        return;
    }
    // A lock can come back as two regions, so both are zeroed before the buffer starts looping. It
    // keeps looping until ShutDownDirectSound stops it.
    std::memset(r1, 0, n1);
    if (r2) std::memset(r2, 0, n2);
    s.silentBuffer->Unlock(r1, n1, r2, n2);
    s.silentBuffer->Play(0, 0, pf::DSBPLAY_LOOPING);
}

// A failed beep buffer takes the whole device down, together with what was
// made for it (the primary buffer, or the mode-1 loader and performance).
void DropDeviceAfterBeepFailure() {
    // The performance is closed down before it is released. Afterwards the device is null, so
    // IsSoundDown is true and StartUpDirectSound skips the silent buffer, the report and the
    // SoundFont load.
    SoundSystemState& s = SoundState();
    if (s.performance) {
        s.performance->CloseDown();
        ReleaseAndClear(s.performance);
    }
    ReleaseAndClear(s.loader);
    ReleaseAndClear(s.primaryBuffer);
    ReleaseAndClear(s.device);
}

}  // namespace

// Accepts 1 to 44100 Hz. The 88200-byte buffer holds one second of 16-bit mono at 44100 Hz, which
// is 44100 samples.
int CreateBeepBuffer(int frequency) {
    SoundSystemState& s = SoundState();
    if (!s.device || frequency <= 0 || frequency > 44100) return -1;
    if (!CreatePcmBuffer(Pcm(1, 44100, 16), kBeepFlags, 88200, s.beepBuffer)) {
        WriteAppLog("ビープ用DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
        DropDeviceAfterBeepFailure();
        return -1;
    }
    void *r1, *r2;
    uint32_t n1, n2;
    // A failed lock still returns 0, with the beep buffer left in place.
    if (s.beepBuffer->Lock(0, 88200, &r1, &n1, &r2, &n2, 0) != pf::DS_OK) return 0;
    // c is the number of samples per cycle, and k % period restarts the phase after each whole
    // period. For frequency 8000, c is 5.5125 and period is 5. The phase steps by 2π/5.5125 for
    // five samples and then wraps, so the tone repeats every 5 samples. The amplitude of 32764
    // stays inside int16.
    const double c = 44100.0 / frequency;
    const int period = int(c);
    for (int k = 0; k < 44100; ++k) {
        int16_t v = int16_t(32764.0 * std::sin(2.0 * M_PI * (k % period) / c));
        uint32_t at = uint32_t(k) * 2;
        // Byte offset `at` goes into the first region while it fits, and otherwise into the second
        // region at at - n1.
        auto* dst = at < n1 ? static_cast<uint8_t*>(r1) + at : static_cast<uint8_t*>(r2) + (at - n1);
        std::memcpy(dst, &v, 2);
    }
    s.beepBuffer->Unlock(r1, n1, r2, n2);
    return 0;
}

int StartUpDirectSound(void) {
    SoundSystemState& s = SoundState();
    // An already running device is refused, so start-up never runs twice without a shutdown in
    // between.
    if (s.device) return -1;
    if (s.deviceMode == 1) {
        int r = StartPerformance();
        if (r == 1) return StartUpDirectSound();
        if (r != 0) return -1;
    } else if (s.deviceMode == 0) {
        if (StartDevice() != 0) return -1;
    } else {
        return -1;
    }
    // The beep failure path can clear the device, which is why each of the following steps checks
    // s.device again.
    CreateBeepBuffer(8000);
    if (s.device) StartSilentBuffer();
    s.loadDataType = 0;
    s.oggSampleWidth = 2;
    if (s.device) DeviceReport();
    WriteAppLog("DirectSound の初期化は正常に終了しました\n");
    DeleteAllSoundHandles(0);
    // The SoundFont starts loading now, so that the first MIDI open finds it.
    if (s.device) pf::StartSoundFontLoad();
    return 0;
}

int ShutDownDirectSound(void) {
    SoundSystemState& s = SoundState();
    if (!s.device) return -1;
    // Handles go first while the device still exists. The performance is stopped and closed, and
    // buffers are stopped before they are released. The device goes last. deviceMode is left as it
    // is for the next start-up.
    DeleteAllSoundHandles(0);
    pf::StopSoundFontLoad();
    if (s.performance) {
        s.performance->StopEx(nullptr);
        s.performance->CloseDown();
        ReleaseAndClear(s.performance);
    }
    ReleaseAndClear(s.loader);
    if (s.primaryBuffer) s.primaryBuffer->Stop();
    ReleaseAndClear(s.primaryBuffer);
    if (s.silentBuffer) s.silentBuffer->Stop();
    ReleaseAndClear(s.silentBuffer);
    ReleaseAndClear(s.beepBuffer);
    ReleaseAndClear(s.device);
    WriteAppLog("DirectSound の終了処理は正常に終了しました\n");
    return 0;
}

int SelectSoundDeviceMode(int mode) {
    SoundSystemState& s = SoundState();
    // Asking for the current mode does nothing. While sound is down only the mode is stored. While
    // sound is up, sound is restarted in the new mode and the start-up result is returned.
    if (mode == s.deviceMode) return 0;
    if (mode != 0 && mode != 1) return -1;
    s.deviceMode = mode;
    if (!s.device) return 0;
    ShutDownDirectSound();
    return StartUpDirectSound();
}

// Null while sound is down.
void* GetDirectSoundObject(void) { return SoundState().device; }

int PlayBeep(void) {
    SoundSystemState& s = SoundState();
    if (!s.device || !s.beepBuffer) return -1;
    uint32_t status = 0;
    if (s.beepBuffer->GetStatus(&status) != pf::DS_OK) return -1;
    // A beep that is already playing is not restarted; the call returns -1 instead. Otherwise the
    // beep plays from its start and loops until StopBeep.
    if (status & pf::DSBSTATUS_PLAYING) return -1;
    s.beepBuffer->SetCurrentPosition(0);
    return s.beepBuffer->Play(0, 0, pf::DSBPLAY_LOOPING) == pf::DS_OK ? 0 : -1;
}

int StopBeep(void) {
    SoundSystemState& s = SoundState();
    if (!s.device) return -1;
    // Having no beep buffer, for example after a failed lock or creation, counts as already
    // stopped.
    if (!s.beepBuffer) return 0;
    uint32_t status = 0;
    if (s.beepBuffer->GetStatus(&status) != pf::DS_OK) return -1;
    if (status & pf::DSBSTATUS_PLAYING) s.beepBuffer->Stop();
    return 0;
}

int SoundDeviceEnumCallback(const void*, const char* description, const char* module, void*) {
    // Null strings are logged as empty. Returning 1 lets the enumeration go on to the next device.
    WriteAppLogFormat("モジュール名:%15s  ドライバ記述:%s ", module ? module : "", description ? description : "");
    return 1;
}
