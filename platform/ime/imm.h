// The input-method layer of the window system: one input context per
// process, fed by the host (the sdl host's text-editing events, or what a
// test injects on the headless host), read with the Imm* calls while the
// IME messages it posts to the main window are dispatched. Every posted
// message carries the context data of its moment, so a read during its
// dispatch sees the composition as it was when the message was made, even
// when later edits were polled before it was dispatched; outside any such
// dispatch the reads see the newest data. The open and conversion statuses
// are always the current ones.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace platform {

struct ImeContextRecord;
using HIMC = ImeContextRecord*;

// ImmGetCompositionStringA indices, also the flags in WM_IME_COMPOSITION's
// lParam saying what changed.
enum : uint32_t {
    GCS_COMPSTR = 0x0008,
    GCS_COMPCLAUSE = 0x0020,
    GCS_CURSORPOS = 0x0080,
    GCS_RESULTSTR = 0x0800,
};

// WM_IME_NOTIFY's wParam.
enum : uint32_t {
    IMN_CLOSESTATUSWINDOW = 0x0001,
    IMN_OPENSTATUSWINDOW = 0x0002,
    IMN_OPENCANDIDATE = 0x0003,
    IMN_CLOSECANDIDATE = 0x0004,
    IMN_CHANGECANDIDATE = 0x0005,
    IMN_SETCONVERSIONMODE = 0x0006,
    IMN_SETSENTENCEMODE = 0x0007,
    IMN_SETOPENSTATUS = 0x0008,
    IMN_SETCANDIDATEPOS = 0x0009,
};

// Conversion status bits (ImmGetConversionStatus).
enum : uint32_t {
    IME_CMODE_ALPHANUMERIC = 0x0000,
    IME_CMODE_NATIVE = 0x0001,
    IME_CMODE_KATAKANA = 0x0002,
    IME_CMODE_FULLSHAPE = 0x0008,
};

// What ImmGetCompositionStringA answers when it cannot.
enum : int32_t { IMM_ERROR_NODATA = -1, IMM_ERROR_GENERAL = -2 };

// A candidate list as the context hands it out: this header, then
// dwCount offsets, then the zero-terminated Shift-JIS candidates, each
// offset counted from the start of the record. dwSize is the whole
// record's size in bytes.
struct CANDIDATELIST {
    uint32_t dwSize;
    uint32_t dwStyle;
    uint32_t dwCount;
    uint32_t dwSelection;
    uint32_t dwPageStart;
    uint32_t dwPageSize;
    uint32_t dwOffset[1];
};
enum : uint32_t { IME_CAND_READ = 1 };  // dwStyle of the lists the layer builds

// The window that stands for a window's input method: the window itself
// (this layer has no windows of its own); null for a window that is gone.
HWND ImmGetDefaultIMEWnd(HWND window);
// The one context, for any live window; null otherwise. Releasing it does
// nothing but is expected of every caller.
HIMC ImmGetContext(HWND window);
bool ImmReleaseContext(HWND window, HIMC context);

// GCS_COMPSTR, GCS_RESULTSTR: Shift-JIS bytes without a terminating zero;
// GCS_COMPCLAUSE: the clause offsets as 32-bit byte offsets into the
// composition. With size 0 (or no buffer) the bytes there are, else the
// bytes copied: at most `size`, and for strings whole characters only.
// GCS_CURSORPOS: the cursor as a byte offset into the composition (no
// copy). Another index: 0. A context that is not the one:
// IMM_ERROR_GENERAL.
int32_t ImmGetCompositionStringA(HIMC context, uint32_t index, void* buffer, uint32_t size);
// List 0 only (the context has one list while candidates show). With size
// 0 the bytes of the whole record; else the bytes copied, or 0 when there
// is no list, or the record does not fit in `size` (nothing is copied then).
uint32_t ImmGetCandidateListA(HIMC context, uint32_t index, CANDIDATELIST* buffer, uint32_t size);
bool ImmGetOpenStatus(HIMC context);
bool ImmGetConversionStatus(HIMC context, uint32_t* conversion, uint32_t* sentence);

// Where the library last drew the composition cursor, in the main window's
// client coordinates: the host places the input method's own windows
// (candidates) there. A height of 0 or less keeps the place unknown.
void ImmSetCompositionCursor(int x, int y, int height);

}  // namespace platform
