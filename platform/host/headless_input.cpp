// The headless input half: the pads a test plugs in, and the text input
// switch and rectangle the program set, with the window system's habits
// (instance ids never reused, an added notice for every pad present when
// the pads open, input-method texts only while text input is on, which it
// is from the start).
#include <algorithm>

#include "platform/host/headless.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_events.h"
#include "platform/host/host_input.h"
#include "platform/input/key_codes.h"

namespace platform {

namespace {

struct PluggedPad {
    HostPad pad;
    HostPadState state;
    int holds = 0;
};

struct InputState {
    std::vector<PluggedPad> pads;
    int32_t nextInstance = 0;
    int padOpens = 0;
    bool textOn = true;
    int textRect[4] = {0, 0, 0, 0};
};

InputState& S() {
    static InputState s;
    return s;
}

PluggedPad* Find(int32_t id) {
    for (PluggedPad& p : S().pads)
        if (p.pad.instanceId == id) return &p;
    return nullptr;
}

bool OpenPads() {
    if (S().padOpens++ == 0)
        for (const PluggedPad& p : S().pads) host_events::PadNotice(p.pad.instanceId, true);
    return true;
}

void ClosePads() {
    if (S().padOpens > 0 && --S().padOpens == 0)
        for (PluggedPad& p : S().pads) p.holds = 0;
}

std::vector<HostPad> Pads() {
    std::vector<HostPad> out;
    if (S().padOpens > 0)
        for (const PluggedPad& p : S().pads) out.push_back(p.pad);
    return out;
}

bool OpenPad(int32_t id) {
    PluggedPad* p = S().padOpens > 0 ? Find(id) : nullptr;
    if (!p) return false;
    ++p->holds;
    return true;
}

void ClosePad(int32_t id) {
    if (PluggedPad* p = Find(id))
        if (p->holds > 0) --p->holds;
}

void UpdatePads() {}

bool ReadPad(int32_t id, HostPadState* state) {
    PluggedPad* p = Find(id);
    if (!p || p->holds == 0) return false;
    *state = p->state;
    return true;
}

void StartText() { S().textOn = true; }
void StopText() { S().textOn = false; }
bool TextOn() { return S().textOn; }
void TextRect(int x, int y, int w, int h) {
    int* r = S().textRect;
    r[0] = x, r[1] = y, r[2] = w, r[3] = h;
}

const HostInput kHeadlessInput = {"headless", OpenPads,  ClosePads, Pads,   OpenPad, ClosePad, UpdatePads,
                                  ReadPad,    StartText, StopText,  TextOn, TextRect};

}  // namespace

const HostInput* HeadlessInput() { return &kHeadlessInput; }

namespace headless {

void KeyAt(int virtualKey, int positionCode, bool down) {
    HostKeyEvent key;
    key.virtualKey = virtualKey;
    key.positionCode = positionCode;
    key.down = down;
    host_events::Key(key);
}

int32_t PlugPad(const HostPad& pad) {
    PluggedPad p;
    p.pad = pad;
    p.pad.instanceId = S().nextInstance++;
    S().pads.push_back(p);
    if (S().padOpens > 0) host_events::PadNotice(p.pad.instanceId, true);
    return p.pad.instanceId;
}

void UnplugPad(int32_t instanceId) {
    auto& pads = S().pads;
    auto it = std::find_if(pads.begin(), pads.end(), [&](const PluggedPad& p) { return p.pad.instanceId == instanceId; });
    if (it == pads.end()) return;
    pads.erase(it);
    if (S().padOpens > 0) host_events::PadNotice(instanceId, false);
}

int PadOpenCount() { return S().padOpens; }

void SetPadAxis(int32_t instanceId, int axis, int raw) {
    PluggedPad* p = Find(instanceId);
    if (!p || axis < 0 || axis >= p->pad.axes || axis >= kHostPadAxes) return;
    raw = raw < -32768 ? -32768 : raw > 32767 ? 32767 : raw;
    if (p->state.axes[axis] == raw) return;
    p->state.axes[axis] = raw;
    if (p->holds > 0) host_events::PadChanged(instanceId);
}

void SetPadButton(int32_t instanceId, int button, bool down) {
    PluggedPad* p = Find(instanceId);
    if (!p || button < 0 || button >= p->pad.buttons || button >= kHostPadButtons) return;
    uint8_t now = down ? 1 : 0;
    if (p->state.buttons[button] == now) return;
    p->state.buttons[button] = now;
    if (p->holds > 0) host_events::PadChanged(instanceId);
}

void KeyByCode(int keyCode, bool down) { KeyAt(VirtualKeyOfKeyCode(keyCode), keyCode, down); }

bool TextInputOn() { return S().textOn; }

void TextInputRect(int* x, int* y, int* width, int* height) {
    const int* r = S().textRect;
    if (x) *x = r[0];
    if (y) *y = r[1];
    if (width) *width = r[2];
    if (height) *height = r[3];
}

void EditText(const std::string& utf8, int start, int length) {
    if (S().textOn) host_events::TextEdit(utf8, start, length);
}

void CommitText(const std::string& utf8) {
    if (S().textOn) host_events::TextCommit(utf8);
}

bool ImeMessage(UINT message, WPARAM wParam, LPARAM lParam, const ImeMoment& moment) {
    return ime::Post(message, wParam, lParam, moment);
}

void SetImeOpenStatus(bool open) { ime::SetOpenStatus(open); }

void SetImeConversionStatus(uint32_t conversion, uint32_t sentence) { ime::SetConversionStatus(conversion, sentence); }

}  // namespace headless

}  // namespace platform
