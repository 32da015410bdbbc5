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
#include "platform/host/key_codes.h"

namespace platform {

namespace {

// A plugged pad and the state the test last set for it. holds counts successful OpenPad calls not
// yet undone by ClosePad; the pad can be read and sends change notices only while holds > 0.
struct PluggedPad {
    HostPad pad;
    HostPadState state;
    int holds = 0;
};

// nextInstance only ever grows, so an unplugged pad's id is never handed out again. padOpens
// counts OpenPads calls not yet matched by ClosePads.
struct HeadlessInputRecord {
    std::vector<PluggedPad> pads;
    int32_t nextInstance = 0;
    int padOpens = 0;
    bool textOn = true;
    int textRect[4] = {0, 0, 0, 0};
};

HeadlessInputRecord& HeadlessInputState() {
    static HeadlessInputRecord s;
    return s;
}

PluggedPad* Find(int32_t id) {
    for (PluggedPad& p : HeadlessInputState().pads)
        if (p.pad.instanceId == id) return &p;
    return nullptr;
}

// Only the first of nested opens sends an added notice for each pad already plugged; later opens
// just count. With two pads plugged, calling it twice sends two notices and leaves padOpens at 2.
bool OpenPads() {
    if (HeadlessInputState().padOpens++ == 0)
        for (const PluggedPad& p : HeadlessInputState().pads) host_events::PadNotice(p.pad.instanceId, true);
    return true;
}

// The guard keeps an extra close from driving the count below zero. The last close drops every
// hold, so ReadPad fails for all pads until they are opened and held again.
void ClosePads() {
    if (HeadlessInputState().padOpens > 0 && --HeadlessInputState().padOpens == 0)
        for (PluggedPad& p : HeadlessInputState().pads) p.holds = 0;
}

// Empty while pads are closed, even with pads plugged.
std::vector<HostPad> Pads() {
    std::vector<HostPad> out;
    if (HeadlessInputState().padOpens > 0)
        for (const PluggedPad& p : HeadlessInputState().pads) out.push_back(p.pad);
    return out;
}

// Fails while pads are closed or for an unknown id. Each success adds one hold that ClosePad takes
// away again.
bool OpenPad(int32_t id) {
    PluggedPad* p = HeadlessInputState().padOpens > 0 ? Find(id) : nullptr;
    if (!p) return false;
    ++p->holds;
    return true;
}

void ClosePad(int32_t id) {
    if (PluggedPad* p = Find(id))
        if (p->holds > 0) --p->holds;
}

// Nothing to poll: state changes only when a test sets it.
void UpdatePads() {}

bool ReadPad(int32_t id, HostPadState* state) {
    PluggedPad* p = Find(id);
    if (!p || p->holds == 0) return false;
    *state = p->state;
    return true;
}

void StartText() { HeadlessInputState().textOn = true; }
void StopText() { HeadlessInputState().textOn = false; }
bool TextOn() { return HeadlessInputState().textOn; }
void TextRect(int x, int y, int w, int h) {
    int* r = HeadlessInputState().textRect;
    r[0] = x, r[1] = y, r[2] = w, r[3] = h;
}

const HostInput kHeadlessInput = {"headless", OpenPads, ClosePads, Pads,     OpenPad, ClosePad,
                                  UpdatePads, ReadPad,  StartText, StopText, TextOn,  TextRect};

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

// The id comes from the counter, not from the caller's pad. While pads are open the added notice
// goes out at once; otherwise it comes with the first OpenPads.
int32_t PlugPad(const HostPad& pad) {
    PluggedPad p;
    p.pad = pad;
    p.pad.instanceId = HeadlessInputState().nextInstance++;
    HeadlessInputState().pads.push_back(p);
    if (HeadlessInputState().padOpens > 0) host_events::PadNotice(p.pad.instanceId, true);
    return p.pad.instanceId;
}

// An unknown id is ignored. The pad's holds go with it, and a removed notice is sent only while
// pads are open.
void UnplugPad(int32_t instanceId) {
    auto& pads = HeadlessInputState().pads;
    auto it =
        std::find_if(pads.begin(), pads.end(), [&](const PluggedPad& p) { return p.pad.instanceId == instanceId; });
    if (it == pads.end()) return;
    pads.erase(it);
    if (HeadlessInputState().padOpens > 0) host_events::PadNotice(instanceId, false);
}

int PadOpenCount() { return HeadlessInputState().padOpens; }

// An axis beyond the pad's own count or kHostPadAxes is ignored. raw is clamped to 16 bits signed,
// so 40000 becomes 32767. An unchanged value sends nothing, and a change is announced only while
// the pad is held.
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

bool TextInputOn() { return HeadlessInputState().textOn; }

void TextInputRect(int* x, int* y, int* width, int* height) {
    const int* r = HeadlessInputState().textRect;
    if (x) *x = r[0];
    if (y) *y = r[1];
    if (width) *width = r[2];
    if (height) *height = r[3];
}

// Dropped while text input is off, as the window system's input method would.
void EditText(const std::string& utf8, int start, int length) {
    if (HeadlessInputState().textOn) host_events::TextEdit(utf8, start, length);
}

void CommitText(const std::string& utf8) {
    if (HeadlessInputState().textOn) host_events::TextCommit(utf8);
}

}  // namespace headless

}  // namespace platform
