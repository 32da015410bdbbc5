// The MCI "sequencer" device: opens a Standard MIDI File by element name,
// answers status queries (output port: the MIDI mapper), plays it on its own
// FluidSynth synth mixed into the sound output, and posts MM_MCINOTIFY to the
// callback window when a play reaches the file's end.
#pragma once
#include <cstdint>

namespace platform {

using MCIERROR = uint32_t;
using MCIDEVICEID = uint32_t;

constexpr uint32_t MCI_OPEN = 0x0803;
constexpr uint32_t MCI_CLOSE = 0x0804;
constexpr uint32_t MCI_PLAY = 0x0806;
constexpr uint32_t MCI_STOP = 0x0808;
constexpr uint32_t MCI_STATUS = 0x0814;

constexpr uintptr_t MCI_NOTIFY = 0x1;
constexpr uintptr_t MCI_WAIT = 0x2;
constexpr uintptr_t MCI_FROM = 0x4;
constexpr uintptr_t MCI_TO = 0x8;
constexpr uintptr_t MCI_STATUS_ITEM = 0x100;
constexpr uintptr_t MCI_OPEN_ELEMENT = 0x200;
constexpr uintptr_t MCI_OPEN_TYPE = 0x2000;

constexpr uint32_t MCI_STATUS_LENGTH = 0x1;    // milliseconds
constexpr uint32_t MCI_STATUS_POSITION = 0x2;  // milliseconds
constexpr uint32_t MCI_STATUS_MODE = 0x4;
constexpr uint32_t MCI_SEQ_STATUS_PORT = 0x4003;
constexpr uint32_t MCI_MODE_STOP = 525;
constexpr uint32_t MCI_MODE_PLAY = 526;
constexpr uint32_t MIDI_MAPPER = 0xFFFF;

constexpr uint32_t MM_MCINOTIFY = 0x3B9;
constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 0x1;

constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_HARDWARE = 262;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
constexpr MCIERROR MCIERR_INVALID_FILE = 296;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;

struct MCI_OPEN_PARMSA {
    uintptr_t dwCallback;
    MCIDEVICEID wDeviceID;
    const char* lpstrDeviceType;
    const char* lpstrElementName;  // Shift-JIS path
    const char* lpstrAlias;
};

struct MCI_STATUS_PARMS {
    uintptr_t dwCallback;
    uintptr_t dwReturn;
    uint32_t dwItem;
    uint32_t dwTrack;
};

struct MCI_PLAY_PARMS {
    uintptr_t dwCallback;  // the window to notify
    uint32_t dwFrom;       // milliseconds; only 0 is supported
    uint32_t dwTo;
};

// 0 on success, an MCIERR_ code otherwise. Single-threaded callers.
MCIERROR mciSendCommandA(MCIDEVICEID device, uint32_t message, uintptr_t flags, uintptr_t param);

}  // namespace platform
