// The headless host: no screen or sound card. Its clock is virtual (it
// jumps on sleeps and creeps by a small tick on every read, so busy polls
// still end), its desktop is whatever the test chose, and what the program
// shows, says and asks of the window system is kept for tests to read.
#include "platform/host/headless.h"

#include <functional>
#include <utility>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/host_backends.h"
#include "platform/host/host_events.h"
#include "platform/host/key_codes.h"

namespace platform {

namespace {

// Every piece of the headless host's state sits in this one record. The Host table's functions and
// the headless:: test interface both reach it through HeadlessState, so a test reads exactly what
// the program left there.
struct HeadlessRecord {
    uint64_t micros = 10000000;  // the virtual clock starts at 10 s
    uint32_t tick = 50;          // creep per counter read, microseconds
    int desktopW = 1024, desktopH = 768, desktopBpp = 32, refresh = 60;
    bool windowCreated = false;
    HostWindowPlacement placement;
    std::string caption;
    int iconW = 0, iconH = 0, iconsSet = 0;
    std::vector<uint32_t> icon;
    std::string debugOutput;
    std::vector<std::string> messageBoxes;
    std::vector<std::string> actions;
    int frames = 0;
    std::vector<uint32_t> lastFrame;
    int frameW = 0, frameH = 0;
    int cursorX = 0, cursorY = 0;
    bool cursorShown = true;
    uint64_t closeAfterUs = 0;  // MOVRA_CLOSE_AFTER_MS: press the close box once
    // Virtual time at which CreateWin ran; Poll measures closeAfterUs from it.
    uint64_t shownAt = 0;
    bool closeSent = false;
    std::vector<std::pair<uint64_t, std::function<void()>>> scheduled;  // by virtual time
    void (*presentObserver)(void*) = nullptr;
    void* presentContext = nullptr;
};

// The record is built on the first call only, so the environment variables are read once; changing
// them later has no effect.
HeadlessRecord& HeadlessState() {
    static HeadlessRecord s = [] {
        HeadlessRecord st;
        // MOVRA_HEADLESS_DESKTOP=WxHxBPP[@HZ] picks the desktop for whole programs.
        if (const char* d = std::getenv("MOVRA_HEADLESS_DESKTOP")) {
            int w = 0, h = 0, b = 0, hz = 0;
            // "800x600x16" gives n = 3 and keeps refresh at 60; "800x600x16@75" gives n = 4 and
            // sets 75. A bad depth such as 15 keeps 1024x768x32, but a valid @HZ still applies.
            int n = std::sscanf(d, "%dx%dx%d@%d", &w, &h, &b, &hz);
            if (n >= 3 && w > 0 && h > 0 && (b == 8 || b == 16 || b == 24 || b == 32))
                st.desktopW = w, st.desktopH = h, st.desktopBpp = b;
            if (n == 4 && hz > 0 && hz <= 1000) st.refresh = hz;
        }
        if (const char* ms = std::getenv("MOVRA_CLOSE_AFTER_MS"))
            st.closeAfterUs = std::strtoull(ms, nullptr, 10) * 1000;
        return st;
    }();
    return s;
}

// Each read first advances the clock by tick, so back-to-back reads differ: with a tick of 50,
// twenty reads move 1 ms. The milliseconds are cut to 32 bits and wrap like a real tick count.
uint32_t Ms() {
    auto& s = HeadlessState();
    s.micros += s.tick;
    return uint32_t(s.micros / 1000);
}
// The counter counts virtual microseconds directly.
int64_t Freq() { return 1000000; }
int64_t Counter() {
    auto& s = HeadlessState();
    s.micros += s.tick;
    return int64_t(s.micros);
}
void SleepMs(uint32_t ms) { HeadlessState().micros += uint64_t(ms) * 1000; }
// Jumps to the next whole refresh period, strictly after now. At 60 Hz the period is 16666 us:
// from 10,000,000, 10,000,000 / 16666 = 600, so the clock lands on 601 * 16666 = 10,016,266. A
// clock already on a boundary still moves a full period.
int WaitVBlank() {
    auto& s = HeadlessState();
    uint64_t period = 1000000 / uint64_t(s.refresh);
    s.micros = (s.micros / period + 1) * period;
    return s.refresh;
}
void Desktop(int* w, int* h, int* bpp, int* hz) {
    auto& s = HeadlessState();
    if (w) *w = s.desktopW;
    if (h) *h = s.desktopH;
    if (bpp) *bpp = s.desktopBpp;
    if (hz) *hz = s.refresh;
}
// Always succeeds; the creation time starts the close-after timer.
bool CreateWin(const HostWindowPlacement& p, const char* caption) {
    HeadlessState().windowCreated = true;
    HeadlessState().shownAt = HeadlessState().micros;
    HeadlessState().placement = p;
    HeadlessState().caption = caption ? caption : "";
    return true;
}
// Resetting the placement also clears its visible flag, so WindowShown turns false.
void DestroyWin() {
    HeadlessState().windowCreated = false;
    HeadlessState().placement = HostWindowPlacement{};
}
void Place(const HostWindowPlacement& p) { HeadlessState().placement = p; }
void Caption(const char* c) { HeadlessState().caption = c ? c : ""; }
// A null or empty icon is stored as size 0 with no pixels, but it still counts as a handover in
// iconsSet.
void Icon(int w, int h, const uint32_t* argb) {
    auto& s = HeadlessState();
    bool some = argb && w > 0 && h > 0;
    s.iconW = some ? w : 0, s.iconH = some ? h : 0;
    s.icon.assign(argb, argb + (some ? size_t(w) * h : 0));
    ++s.iconsSet;
}
void Poll() {
    auto& s = HeadlessState();
    // Events due on the virtual clock, in their order, even while the
    // program waits inside its message pump.
    while (!s.scheduled.empty() && s.scheduled.front().first <= s.micros) {
        // The event is moved out and erased before it runs, so it can call ScheduleAfter on this
        // same list; an event due at or before now then runs in this same loop.
        std::function<void()> event = std::move(s.scheduled.front().second);
        s.scheduled.erase(s.scheduled.begin());
        event();
    }
    // closeSent limits the close box to one press per process, however often Poll runs.
    if (s.closeAfterUs && s.windowCreated && !s.closeSent && s.micros - s.shownAt >= s.closeAfterUs) {
        s.closeSent = true;
        host_events::CloseButton();
    }
    // The input method's edits and commits since the last poll made one batch.
    host_events::TextBatchEnd();
}
// The frame is stored before the observer runs, so LastFrame inside the observer returns this
// frame.
void Present(const HostFrame& f) {
    auto& s = HeadlessState();
    FrameToXrgb(f, s.lastFrame, &s.frameW, &s.frameH);
    ++s.frames;
    if (s.presentObserver) s.presentObserver(s.presentContext);
}
void GetCursor(int* x, int* y) {
    if (x) *x = HeadlessState().cursorX;
    if (y) *y = HeadlessState().cursorY;
}
void SetCursor(int x, int y) { HeadlessState().cursorX = x, HeadlessState().cursorY = y; }
void ShowCur(bool show) { HeadlessState().cursorShown = show; }
void Box(const char* text, const char* caption) {
    // Kept as "caption|text", the form MessageBoxes returns.
    HeadlessState().messageBoxes.push_back(std::string(caption) + "|" + text);
    std::fprintf(stderr, "message box: %s: %s\n", caption, text);
}
void Debug(const char* text) {
    auto& out = HeadlessState().debugOutput;
    // Appending stops once the buffer holds 8 MiB; the write that crosses the limit is still kept
    // whole.
    if (out.size() < (8u << 20)) out += text;
    static const bool toStderr = std::getenv("MOVRA_DEBUG_OUTPUT") != nullptr;
    if (toStderr) std::fputs(text, stderr);
}
void KeepAction(const char* line) {
    auto& a = HeadlessState().actions;
    // At 100,000 lines the oldest 50,000 are dropped, so the list never grows past 100,000 and
    // keeps the newest actions.
    if (a.size() >= 100000) a.erase(a.begin(), a.begin() + 50000);
    a.emplace_back(line);
}

// Positional initialisation: the order must match the fields of Host.
const Host kHeadless = {
    "headless", true,       Ms,    Freq,    Counter,       SleepMs,       WaitVBlank, Desktop,
    CreateWin,  DestroyWin, Place, Caption, Icon,          Poll,          Present,    GetCursor,
    SetCursor,  ShowCur,    Box,   Debug,   HeadlessAudio, HeadlessInput, HeadlessGl, headless::ChangeDesktopMode,
    KeepAction};

}  // namespace

const Host* HeadlessHost() { return &kHeadless; }

namespace headless {

// No check of the values and no notification; ChangeDesktopMode adds the notice.
void SetDesktop(int w, int h, int bpp) {
    auto& s = HeadlessState();
    s.desktopW = w, s.desktopH = h, s.desktopBpp = bpp;
}
// The mode is stored before the event goes out, so handlers that ask Desktop already see the new
// one.
void ChangeDesktopMode(int w, int h, int bpp) {
    SetDesktop(w, h, bpp);
    host_events::DesktopChanged(w, h, bpp);
}
void SetFocus(bool focused) { host_events::Focus(focused); }
void PressCloseButton() { host_events::CloseButton(); }
void Key(int vk, bool down) { KeyAt(vk, KeyCodeOfVirtualKey(vk), down); }
void PressKey(int vk) {
    Key(vk, true);
    Key(vk, false);
}
void Type(const char* sjis) { host_events::Text(sjis); }
void DropFiles(const std::vector<std::string>& names) { host_events::DropFiles(names, 0, 0); }
uint64_t ClockMicroseconds() { return HeadlessState().micros; }
void AdvanceClock(uint32_t ms) { HeadlessState().micros += uint64_t(ms) * 1000; }
// A tick of 0 stops the clock creeping, so a busy poll then never ends by itself.
void SetClockTick(uint32_t us) { HeadlessState().tick = us; }
void SetClockMicroseconds(uint64_t us) { HeadlessState().micros = us; }
// Out-of-range rates are ignored; keeping hz at least 1 and at most 1000 keeps WaitVBlank's period
// between 1000 and 1,000,000 us.
void SetRefreshRate(int hz) {
    if (hz > 0 && hz <= 1000) HeadlessState().refresh = hz;
}
// Inserted after every entry due at or before the same time, so events due together run in the
// order they were scheduled; 0 ms runs on the next Poll.
void ScheduleAfter(uint32_t milliseconds, std::function<void()> event) {
    auto& list = HeadlessState().scheduled;
    uint64_t at = HeadlessState().micros + uint64_t(milliseconds) * 1000;
    auto place = list.begin();
    while (place != list.end() && place->first <= at) ++place;
    list.emplace(place, at, std::move(event));
}
void SetPresentObserver(void (*observer)(void* context), void* context) {
    HeadlessState().presentObserver = observer;
    HeadlessState().presentContext = context;
}
std::string DebugOutput() { return HeadlessState().debugOutput; }
void ClearDebugOutput() { HeadlessState().debugOutput.clear(); }
std::vector<std::string> MessageBoxes() { return HeadlessState().messageBoxes; }
std::vector<std::string> Actions() { return HeadlessState().actions; }
void ClearActions() { HeadlessState().actions.clear(); }
// Both the window's existence and its placement's visible flag are required.
bool WindowShown() { return HeadlessState().windowCreated && HeadlessState().placement.visible; }
HostWindowPlacement Placement() { return HeadlessState().placement; }
std::string Caption() { return HeadlessState().caption; }
std::vector<uint32_t> Icon(int* width, int* height, int* timesSet) {
    if (width) *width = HeadlessState().iconW;
    if (height) *height = HeadlessState().iconH;
    if (timesSet) *timesSet = HeadlessState().iconsSet;
    return HeadlessState().icon;
}
int FrameCount() { return HeadlessState().frames; }
std::vector<uint32_t> LastFrame(int* w, int* h) {
    if (w) *w = HeadlessState().frameW;
    if (h) *h = HeadlessState().frameH;
    return HeadlessState().lastFrame;
}

}  // namespace headless

}  // namespace platform
