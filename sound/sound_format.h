// The one check of a wave format where it enters the sound handles: what a
// reader or a decoder reports of a source, and the PCM that sound buffers
// are made of. A format read from a file is input: one that fails is refused
// with a log line naming the field, never handed to the device.
#pragma once
#include <cstdint>

#include "movra.h"

// A source may be PCM of any width and channel count the converter takes
// (8, 16, 24 or 32 bits), or compressed (one or two channels); a buffer is
// PCM of one or two channels of 8 or 16 bits. Both need a rate the mixer
// plays and PCM fields that agree (block align = channels x bits / 8,
// average bytes = rate x block align).
enum class FormatUse { Source, Buffer };

// True when the format is fit for `use`; otherwise writes one log line that
// names the field at fault and returns false.
bool CheckSoundFormat(const WAVEFORMATEX* format, FormatUse use);
// The same test without a log line.
bool IsSoundFormatFit(const WAVEFORMATEX* format, FormatUse use);

// The most bytes of PCM one sound may hold: the largest buffer the device
// makes. Decoding that would give more fails.
constexpr int64_t kMaxSoundBytes = 0x0FFFFFFF;
