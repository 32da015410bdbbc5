// The converters behind the compression streams (private to platform/): each
// turns whole input blocks into PCM, keeping its own state between calls.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/acm.h"

namespace platform {

class AcmCodec {
public:
    virtual ~AcmCodec() = default;
    // Bytes in one unit of input that converts on its own.
    virtual uint32_t InputBlock() const = 0;
    // Converts whole blocks, appending the output; false on broken input.
    virtual bool Convert(const uint8_t* in, size_t bytes, std::vector<uint8_t>& out) = 0;
    // Output bytes that `bytes` of input may give at most (about, for
    // variable-rate sources).
    virtual uint64_t OutputBound(uint64_t bytes) const = 0;
};

// PCM to PCM: 8, 16, 24 or 32 bits, any channel count (to mono or stereo
// from more), any rate (linear interpolation) into 8- or 16-bit output.
std::unique_ptr<AcmCodec> MakePcmConverter(const WAVEFORMATEX& source, const WAVEFORMATEX& destination);
// MPEG audio to 16-bit PCM at the source's rate and channels (libmpg123).
std::unique_ptr<AcmCodec> MakeMpegDecoder(const WAVEFORMATEX& source);
// MS and IMA ADPCM, A-law, mu-law and GSM 6.10 to 16-bit PCM (libavcodec).
std::unique_ptr<AcmCodec> MakeWaveCodecDecoder(const WAVEFORMATEX* source);
bool IsWaveCodec(uint16_t tag);

inline bool IsPcmFormat(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels == 0 || f.nSamplesPerSec == 0) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 && f.wBitsPerSample != 32)
        return false;
    return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

}  // namespace platform
