// The input half of a host: keys by their place on the keyboard, the pads
// the window system sees, and text input with the input method's raw edits
// and commits. Host events arrive through the host's poll (PollEvents); the
// input subsystem takes what the polls collected after each pump.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A key going down or up. `positionCode` is where the key sits on a PC
// keyboard whatever the layout: its set-1 scan code, plus 0x80 for the
// extended keys (right Control 0x9D, Up 0xC8); 0 where the host cannot tell.
struct HostKeyEvent {
    int virtualKey = 0;
    int positionCode = 0;
    bool down = false;
};

// A pad as the window system sees it, keyed by its instance id, which is
// never reused while the process runs (the same pad plugged back in gets a
// new one; its GUID stays).
struct HostPad {
    int32_t instanceId = -1;
    uint8_t guid[16] = {};
    std::string name;  // UTF-8
    int axes = 0;
    int buttons = 0;
};

// What a pad reports now: raw axis values in -32768..32767 (axis 0 is X,
// axis 1 is Y) and its buttons, 1 = pressed.
constexpr int kHostPadAxes = 8;
constexpr int kHostPadButtons = 32;
struct HostPadState {
    int32_t axes[kHostPadAxes] = {};
    uint8_t buttons[kHostPadButtons] = {};
};

struct HostPadNotice {
    int32_t instanceId = -1;
    bool added = false;  // else removed
};

// What the input method sends: an edit replaces the text being composed
// (`start` and `length` in characters, as the host gives them), a commit is
// finished text.
struct HostTextEvent {
    enum Kind { Edit, Commit };
    Kind kind = Commit;
    std::string utf8;
    int start = 0;
    int length = 0;
};

struct HostInput {
    const char* name;
    // Pads are seen only while open. Opening counts: the pads close with the
    // last ClosePads.
    bool (*OpenPads)();
    void (*ClosePads)();
    // Every pad seen now, in the window system's order.
    std::vector<HostPad> (*Pads)();
    // One pad held for reading while the pads are open. ReadPad answers
    // false once the pad is gone (unplugged) or not held; UpdatePads brings
    // every held pad's state up to date.
    bool (*OpenPad)(int32_t instanceId);
    void (*ClosePad)(int32_t instanceId);
    void (*UpdatePads)();
    bool (*ReadPad)(int32_t instanceId, HostPadState* state);

    // Text input (the input method's edits and commits) on or off, and where
    // the text being typed sits, in the main window's client coordinates.
    void (*StartTextInput)();
    void (*StopTextInput)();
    bool (*TextInputOn)();
    void (*SetTextInputRect)(int x, int y, int width, int height);
};

// The input half of CurrentHost().
const HostInput& CurrentHostInput();

// What the polls collected since the last take, oldest first. Each list
// keeps the newest kHostInputBacklog entries.
constexpr size_t kHostInputBacklog = 1024;
std::vector<HostKeyEvent> TakeHostKeyEvents();
std::vector<HostPadNotice> TakeHostPadNotices();
std::vector<HostTextEvent> TakeHostTextEvents();

// The keys down now by position code (1 = down), as the host's key events
// left them: every key event counts, with or without focus, and every key
// is released when the program loses focus (no key event comes then).
void CopyHostKeysDown(uint8_t keys[256]);

// Called on every change of the keys down (with -1) and on every change of a
// held pad's state (with its instance id), on the library's thread as the
// host's poll sees it. One listener; null removes it.
using HostInputChanged = void (*)(int32_t padInstanceId);
void SetHostInputListener(HostInputChanged listener);
// Called with every pad notice as it is kept (TakeHostPadNotices still
// hands it out). One listener; null removes it.
using HostPadNoticed = void (*)(const HostPadNotice& notice);
void SetHostPadNoticeListener(HostPadNoticed listener);

}  // namespace platform
