// The one message queue of the library's thread: posted messages in order,
// then WM_QUIT once posted, then WM_PAINT for invalid windows, then due
// timers. Sent messages call the window procedure at once. Every look at the
// queue first lets the host move its events in, then runs the pollers other
// rooms registered (the music players' and the selected sockets' notices).
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "platform/system/clock.h"
#include "platform/window/keyboard.h"
#include "platform/window/window_internal.h"

namespace platform {

namespace {

// Walks up the parent links from w itself, so a window counts as its own child; a null ancestor
// never matches.
bool IsChildOf(HWND w, HWND ancestor) {
    for (HWND p = w; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// A null filter takes every message. kThreadMessages takes only messages with no window. Any other
// filter takes messages for that window or any window below it.
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    if (filter == kThreadMessages) {
        if (m.hwnd) return false;
    } else if (filter) {
        if (!m.hwnd || !IsChildOf(m.hwnd, filter)) return false;
    }
    // Both bounds zero means no range. Otherwise the range is inclusive at both ends.
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

bool RangeHas(UINT message, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (message >= lo && message <= hi); }

// Each callback type gets its own function-local static list. The list is built on first use, so
// registrations made from file-scope initialisers in other files do not depend on static
// initialisation order.
template <class F>
std::vector<std::pair<int, F>>& Registered() {
    static std::vector<std::pair<int, F>> list;
    return list;
}

// Kept in rank order; equal ranks in the order they came.
template <class F>
bool Register(int rank, F f) {
    auto& list = Registered<F>();
    auto at =
        std::upper_bound(list.begin(), list.end(), rank, [](int r, const std::pair<int, F>& e) { return r < e.first; });
    list.insert(at, {rank, f});
    return true;
}

// Stamps the message with the time and cursor position at the moment it is made, not when it is
// taken. If GetCursorPos fails, the point stays 0,0.
MSG Make(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT p{0, 0};
    GetCursorPos(&p);
    return MSG{w, message, wParam, lParam, MessageTime(), p};
}

}  // namespace

uint32_t MessageTime() { return timeGetTime(); }

bool RegisterQueuePoller(int rank, QueuePoller poll) { return Register(rank, poll); }
bool RegisterDispatchWatcher(int rank, DispatchWatcher watch) { return Register(rank, watch); }

// Thread timers have a null window, so they survive a purge for any live window.
void PurgeWindowMessages(HWND w) {
    auto& ws = Windows();
    ws.queue.erase(std::remove_if(ws.queue.begin(), ws.queue.end(), [w](const MSG& m) { return m.hwnd == w; }),
                   ws.queue.end());
    ws.timers.erase(
        std::remove_if(ws.timers.begin(), ws.timers.end(), [w](const TimerRecord& t) { return t.window == w; }),
        ws.timers.end());
}

bool PostMessageA(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageWithMoment(w, message, wParam, lParam, 0);
}

bool PostMessageWithMoment(HWND w, UINT message, WPARAM wParam, LPARAM lParam, uint32_t moment) {
    // A null window posts a thread message; a non-null window must still be live.
    if (w && !IsLive(w)) return false;
    MSG m = Make(w, message, wParam, lParam);
    m.imeMoment = moment;
    Windows().queue.push_back(m);
    return true;
}

bool IsMessagePosted(const std::function<bool(const MSG&)>& match) {
    const auto& q = Windows().queue;
    return std::any_of(q.begin(), q.end(), match);
}

void RemovePostedMessages(const std::function<bool(const MSG&)>& match) {
    auto& q = Windows().queue;
    q.erase(std::remove_if(q.begin(), q.end(), match), q.end());
}

// Quitting is a flag rather than a queued message. It is reported only after every posted message
// the filter accepts. A second call replaces the exit code, and still only one WM_QUIT comes.
void PostQuitMessage(int exitCode) {
    Windows().quitPosted = true;
    Windows().quitCode = exitCode;
}

LRESULT SendMessageA(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // Checks the destroyed flag rather than IsLive. A window inside DestroyWindow that has not yet
    // been flagged still gets its WM_DESTROY and WM_NCDESTROY.
    if (!w || w->destroyed || !w->proc) return 0;
    return w->proc(w, message, wParam, lParam);
}

bool PeekMessageA(MSG* msg, HWND filter, UINT lo, UINT hi, UINT remove) {
    auto& ws = Windows();
    // The host's events and the registered pollers run before the scan, so messages they post can
    // be returned by this same call.
    CurrentHost().PollEvents();
    for (const auto& [rank, poll] : Registered<QueuePoller>()) poll();
    for (auto it = ws.queue.begin(); it != ws.queue.end(); ++it) {
        if (!Matches(*it, filter, lo, hi)) continue;
        if (msg) *msg = *it;
        if (remove & PM_REMOVE) {
            // Updates the key state as of the last key message taken; a peek without PM_REMOVE
            // leaves it alone.
            TakeKeyMessage(it->message, it->wParam);
            ws.queue.erase(it);
        }
        return true;
    }
    if (ws.quitPosted && (!filter || filter == kThreadMessages) && RangeHas(WM_QUIT, lo, hi)) {
        if (msg) *msg = Make(nullptr, WM_QUIT, WPARAM(ws.quitCode), 0);
        if (remove & PM_REMOVE) ws.quitPosted = false;
        return true;
    }
    if (filter != kThreadMessages && RangeHas(WM_PAINT, lo, hi)) {
        for (HWND w : ws.windows) {
            if (w->destroyed || !w->invalid || !(w->style & WS_VISIBLE)) continue;
            if (filter && !IsChildOf(w, filter)) continue;
            // WM_PAINT stays until the window validates itself.
            if (msg) *msg = Make(w, WM_PAINT, 0, 0);
            return true;
        }
    }
    if (filter != kThreadMessages && RangeHas(WM_TIMER, lo, hi)) {
        uint32_t now = timeGetTime();
        // Returns the first due timer in creation order. Taking it reschedules it one interval
        // from now, not from the old due time, so missed periods do not pile up. A peek without
        // removal leaves it due.
        for (auto& t : ws.timers) {
            if (filter && !(t.window && IsChildOf(t.window, filter))) continue;
            // The signed difference survives the millisecond clock wrapping. For example, with due
            // 0xFFFFFFF0 and now 0x10, now - due is 0x20, which is not negative, so the timer
            // fires.
            if (int32_t(now - t.due) < 0) continue;
            if (msg) *msg = Make(t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
            if (remove & PM_REMOVE) t.due = now + t.interval;
            return true;
        }
    }
    return false;
}

// Spins in 1 ms sleeps until something matches. A filter or range that excludes WM_QUIT can
// therefore never make it return 0.
int GetMessageA(MSG* msg, HWND filter, UINT lo, UINT hi) {
    while (!PeekMessageA(msg, filter, lo, hi, PM_REMOVE)) CurrentHost().Sleep(1);
    return msg->message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const MSG* msg) {
    if (!msg) return false;
    // Only key-down messages whose key maps to a character (CharacterOfKey not negative) produce
    // WM_CHAR or WM_SYSCHAR; the key message itself is still dispatched by the caller.
    bool sys = msg->message == WM_SYSKEYDOWN;
    if (msg->message != WM_KEYDOWN && !sys) return false;
    int ch = CharacterOfKey(int(msg->wParam));
    if (ch < 0) return false;
    // The character comes next, before anything posted later.
    Windows().queue.push_front(Make(msg->hwnd, sys ? WM_SYSCHAR : WM_CHAR, WPARAM(ch), msg->lParam));
    return true;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // A timer with its own procedure calls it directly, bypassing the watchers and the window
    // procedure. A timer with no procedure falls through to the window as a normal WM_TIMER.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, MessageTime());
        return 0;
    }
    // Thread messages have no window to dispatch to and are dropped here.
    if (!msg->hwnd) return 0;
    const auto& watchers = Registered<DispatchWatcher>();
    for (auto it = watchers.begin(); it != watchers.end(); ++it) it->second(*msg, true);
    LRESULT r = SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    for (auto it = watchers.rbegin(); it != watchers.rend(); ++it) it->second(*msg, false);
    return r;
}

bool IsDialogMessageA(HWND dialog, MSG* msg) {
    // Handles only messages for the dialog or a window below it. A false result leaves translating
    // and dispatching to the caller.
    if (!msg || !IsLive(dialog) || !msg->hwnd || !IsChildOf(msg->hwnd, dialog)) return false;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return true;
}

uintptr_t SetTimer(HWND w, uintptr_t id, UINT milliseconds, TIMERPROC proc) {
    auto& ws = Windows();
    if (w && !IsLive(w)) return 0;
    uint32_t now = timeGetTime();
    // Only window timers are matched and reset in place. Thread timers always get a fresh id.
    for (auto& t : ws.timers)
        if (t.window == w && t.id == id && w) {
            t.interval = milliseconds;
            t.due = now + milliseconds;
            t.proc = proc;
            return id;
        }
    if (!w) {
        // Thread timer ids come from this counter: the first is 0x7001, the next 0x7002, and so
        // on.
        static uintptr_t next = 0x7000;
        id = ++next;
    }
    ws.timers.push_back(TimerRecord{w, id, milliseconds, now + milliseconds, proc});
    return id ? id : 1;
}

bool KillTimer(HWND w, uintptr_t id) {
    auto& ts = Windows().timers;
    // Removes only the first timer whose window and id both match.
    for (size_t i = 0; i < ts.size(); ++i)
        if (ts[i].window == w && ts[i].id == id) {
            ts.erase(ts.begin() + long(i));
            return true;
        }
    return false;
}

}  // namespace platform
