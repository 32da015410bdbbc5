// Host input kept between polls and takes (TakeHostKeyEvents and the others):
// bounded lists, so that a program whose input subsystem never takes them
// does not grow without end.
#include <deque>

#include "platform/host/host_events.h"

namespace platform {

namespace {

// A bounded first-in-first-out list: Keep drops the oldest entry once kHostInputBacklog are held,
// so after 1025 Keeps with no Take the list holds the newest 1024 and the first is lost.
template <typename Event>
struct Backlog {
    std::deque<Event> events;
    void Keep(Event e) {
        if (events.size() >= kHostInputBacklog) events.pop_front();
        events.push_back(std::move(e));
    }
    // Copies the entries oldest first and empties the list; with nothing kept it returns an empty
    // vector.
    std::vector<Event> Take() {
        std::vector<Event> out(events.begin(), events.end());
        events.clear();
        return out;
    }
};

// Each list is a function-local static, made on its first call.
Backlog<HostKeyEvent>& Keys() {
    static Backlog<HostKeyEvent> b;
    return b;
}
Backlog<HostPadNotice>& PadNotices() {
    static Backlog<HostPadNotice> b;
    return b;
}
Backlog<HostTextEvent>& Texts() {
    static Backlog<HostTextEvent> b;
    return b;
}

// Indexed by position code, 1 = down; KeepKeyEvent sets only codes 1 to 255.
uint8_t g_keysDown[256] = {};
HostInputChanged g_listener = nullptr;
HostPadNoticed g_noticeListener = nullptr;

void Tell(int32_t instanceId) {
    if (g_listener) g_listener(instanceId);
}

}  // namespace

void CopyHostKeysDown(uint8_t keys[256]) {
    for (int i = 0; i < 256; ++i) keys[i] = g_keysDown[i];
}

void SetHostInputListener(HostInputChanged listener) { g_listener = listener; }
void SetHostPadNoticeListener(HostPadNoticed listener) { g_noticeListener = listener; }

std::vector<HostKeyEvent> TakeHostKeyEvents() { return Keys().Take(); }
std::vector<HostPadNotice> TakeHostPadNotices() { return PadNotices().Take(); }
std::vector<HostTextEvent> TakeHostTextEvents() { return Texts().Take(); }

namespace host_events {

// A key is listed when it has a virtual key in 1..255 or any positive position code, but only
// codes 1..255 change the keys down. The listener hears -1 only on a real change: a second down of
// 0x1D while it is held is listed, then returns at the compare without a call.
void KeepKeyEvent(const HostKeyEvent& key) {
    if ((key.virtualKey > 0 && key.virtualKey <= 255) || key.positionCode > 0) Keys().Keep(key);
    if (key.positionCode <= 0 || key.positionCode > 255) return;
    uint8_t now = key.down ? 1 : 0;
    if (g_keysDown[key.positionCode] == now) return;
    g_keysDown[key.positionCode] = now;
    Tell(-1);
}

// Clears every key; the listener is told once, and only when some key was down.
void ReleaseHostKeys() {
    bool any = false;
    for (uint8_t& k : g_keysDown) {
        any = any || k;
        k = 0;
    }
    if (any) Tell(-1);
}

void PadChanged(int32_t instanceId) { Tell(instanceId); }

// Kept before the listener runs, so TakeHostPadNotices still returns it.
void PadNotice(int32_t instanceId, bool added) {
    HostPadNotice notice{instanceId, added};
    PadNotices().Keep(notice);
    if (g_noticeListener) g_noticeListener(notice);
}

void KeepTextEvent(HostTextEvent e) { Texts().Keep(std::move(e)); }

}  // namespace host_events

}  // namespace platform
