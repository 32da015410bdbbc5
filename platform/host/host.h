// The host: the one table of functions through which the platform layer
// reaches the real machine (an SDL2 window) or the headless stand-in used by
// tests. Chosen once, on first use; MOVRA_HOST=headless picks the stand-in. It
// hands out its halves (sound output, input devices, a GL context), each a
// table of its own, so that a subsystem sees only the half it uses.
#pragma once
#include <cstdint>

namespace platform {

struct HostAudio;  // host_audio.h
struct HostInput;  // host_input.h
struct HostGl;     // host_gl.h

// One frame handed to the host to show. The pixels are the caller's and are
// only read during the call. With bitsPerPixel 8, `palette` points to 256
// entries 0x00RRGGBB; otherwise the masks describe the pixel layout. The
// source rectangle picks the part of the frame that fills the window's client
// area (a windowed primary surface covers the whole desktop); width 0 means
// the whole frame.
struct HostFrame {
    const void* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
    int bitsPerPixel = 32;
    uint32_t redMask = 0x00FF0000, greenMask = 0x0000FF00, blueMask = 0x000000FF, alphaMask = 0;
    const uint32_t* palette = nullptr;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
};

// Where and how the host shows the library's visible top-level window. The
// window system calls this whenever the window's geometry, style or
// visibility changes. Full screen is shown as a letter-boxed desktop full
// screen of the client size.
struct HostWindowPlacement {
    int clientX = 0, clientY = 0;  // client area's top-left on the desktop
    int clientWidth = 0, clientHeight = 0;
    bool visible = false;
    bool fullscreen = false;
};

struct Host {
    const char* name;  // "headless" or "sdl"

    // Clocks. Milliseconds wrap at 2^32. The headless host's clock is
    // virtual (virtualClock): it jumps on Sleep and creeps by a small tick on
    // every read, and what runs on it waits for its own work (a movie frame
    // still decoding), so that a run depends on the clock alone.
    bool virtualClock;
    uint32_t (*Milliseconds)();
    int64_t (*PerformanceFrequency)();
    int64_t (*PerformanceCounter)();
    void (*Sleep)(uint32_t milliseconds);
    // One vertical blank of the display: waits for it (sdl) or lets the
    // virtual clock pass one refresh period (headless). Returns the refresh
    // rate in Hz.
    int (*WaitVerticalBlank)();

    // The desktop the library runs on.
    void (*GetDesktopMode)(int* width, int* height, int* bitsPerPixel, int* refreshRate);

    // The window shown for the library's visible top-level window. Its
    // caption comes in UTF-8, converted by the window system.
    bool (*CreateWindow)(const HostWindowPlacement& placement, const char* utf8Caption);
    void (*DestroyWindow)();
    void (*PlaceWindow)(const HostWindowPlacement& placement);
    void (*SetCaption)(const char* utf8Caption);
    // The window's icon: width x height pixels 0xAARRGGBB, rows top-down,
    // only read during the call; null for none (the host's own then).
    void (*SetIcon)(int width, int height, const uint32_t* argb);

    // Moves host events (close button, focus, keys, text, mouse, dropped
    // files, desktop changes) into the window system's queue.
    void (*PollEvents)();

    // Shows one frame in the window (scaled with letter-boxing in full
    // screen).
    void (*Present)(const HostFrame& frame);

    // Mouse cursor in desktop coordinates, and whether it is shown.
    void (*GetCursorPos)(int* x, int* y);
    void (*SetCursorPos)(int x, int y);
    void (*ShowCursor)(bool show);

    // A modal message box (UTF-8 texts). Headless records it.
    void (*MessageBox)(const char* utf8Text, const char* utf8Caption);

    // Debugger output (Shift-JIS). Headless keeps it for tests.
    void (*DebugOutput)(const char* sjisText);

    // The halves. Asking for one starts nothing: each half opens what it
    // needs of the machine when first used.
    const HostAudio* (*Audio)();
    const HostInput* (*Input)();
    const HostGl* (*Gl)();

    // Changes the desktop's mode and tells the windows (WM_DISPLAYCHANGE);
    // null where the desktop is the machine's and stays as it is (sdl).
    void (*ChangeDesktopMode)(int width, int height, int bitsPerPixel);
    // Keeps a line of what the window system did, for tests to read; null
    // where nobody reads them (sdl).
    void (*KeepAction)(const char* line);
};

// The host of this process, chosen on first call: MOVRA_HOST=headless
// runs the headless host; otherwise the sdl host, without a display when
// SDL's video cannot start.
const Host& CurrentHost();
// Why the host can show no window ("no display: ..."), or null when it can.
// Top-level windows cannot be made then.
const char* MissingDisplay();
// "headless" or "sdl", for tests and messages; what differs between the
// hosts is a member of their table, never a test of the name.
const char* HostName();

}  // namespace platform
