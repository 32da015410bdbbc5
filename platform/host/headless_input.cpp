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

namespace platform {

namespace {

struct InputState {
    std::vector<HostPad> pads;
    int32_t nextInstance = 0;
    int padOpens = 0;
    bool textOn = true;
    int textRect[4] = {0, 0, 0, 0};
};

InputState& S() {
    static InputState s;
    return s;
}

bool OpenPads() {
    if (S().padOpens++ == 0)
        for (const HostPad& p : S().pads) host_events::PadNotice(p.instanceId, true);
    return true;
}

void ClosePads() {
    if (S().padOpens > 0) --S().padOpens;
}

std::vector<HostPad> Pads() { return S().padOpens > 0 ? S().pads : std::vector<HostPad>{}; }

void StartText() { S().textOn = true; }
void StopText() { S().textOn = false; }
bool TextOn() { return S().textOn; }
void TextRect(int x, int y, int w, int h) {
    int* r = S().textRect;
    r[0] = x, r[1] = y, r[2] = w, r[3] = h;
}

const HostInput kHeadlessInput = {"headless", OpenPads, ClosePads, Pads, StartText, StopText, TextOn, TextRect};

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
    HostPad p = pad;
    p.instanceId = S().nextInstance++;
    S().pads.push_back(p);
    if (S().padOpens > 0) host_events::PadNotice(p.instanceId, true);
    return p.instanceId;
}

void UnplugPad(int32_t instanceId) {
    auto& pads = S().pads;
    auto it = std::find_if(pads.begin(), pads.end(), [&](const HostPad& p) { return p.instanceId == instanceId; });
    if (it == pads.end()) return;
    pads.erase(it);
    if (S().padOpens > 0) host_events::PadNotice(instanceId, false);
}

int PadOpenCount() { return S().padOpens; }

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

}  // namespace headless

}  // namespace platform
