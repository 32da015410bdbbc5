// WindowSystemState: the library core's one record (main window, its flags
// and settings, counters, desktop, log, hook library, extra windows, dropped
// files, allocator). Window creation clears it except the kept settings.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "movra.h"
#include "platform/window/window.h"

namespace movra::core {

struct MemoryTrackState {
    MemoryBlockHeader sentinel;
    MemoryBlockHeader* newest;
    uint16_t counter;
    int totalSize;
    int count;
    int traceAll;
    int printTotals;
    int checkAll;
    int traceSize;
};

struct WindowSystemState {
    platform::HINSTANCE instance;
    platform::HWND window;
    platform::HRGN region;  // kept
    int styleIndex;         // kept
    int clientRect[4];      // client rectangle on the desktop
    int windowed;           // kept
    int displayChangeWait;
    int displayChangeSeen;
    int altEnterAllowed;            // kept
    void (*altEnterCallback)(int);  // kept
    int altEnterArgument;           // kept
    int quitSeen;
    int closePosted;
    int windowDestroyed;
    int active;
    int surfacesLost;
    int altEnterPending;
    int cursorShown;
    int wheelCount;
    int highResCounter;
    int64_t counterFrequency;
    int desktopWidth, desktopHeight, desktopBits;
    int comStarted;
    int doubleStartAllowed;  // kept
    int storedDrawArea[4];
    void* backgroundBitmap;
    int initialised;
    char caption[256];          // kept
    int runInBackground;        // kept
    int iconId;                 // kept
    platform::HMENU menu;       // kept
    int menuInUse;              // kept
    void (*menuCallback)(int);  // kept
    int menuId;                 // kept
    int menuShown;
    int styleApplied;
    int systemKeyBlocking;
    platform::HHOOK messageHook;
    char hookLibraryPath[260];
    platform::HMODULE hookLibrary;
    void* hookEntry;
    int directxVersion;  // kept
    int osCode;          // kept
    int mmxUse;
    WindowHookFunc userHook;  // kept
    platform::HWND extraWindows[100];
    int extraWindowCount;
    int initialX, initialY;  // kept
    int initialPositionSet;  // kept
    int noGraphics;          // kept
    platform::HWND dialog;
    int dropFilesAccepted;
    char* droppedFiles[1000];
    int droppedFileCount;
    int windowCreated;  // a main window was made since start-up began
};

// Windowed style and extended style of each style index (0 to 4).
struct WindowStyle {
    uint32_t style, exStyle;
};
extern const WindowStyle kWindowedStyles[5];

WindowSystemState& CoreState();
MemoryTrackState& MemoryTrack();  // kept across the clear
// True while start-up has begun and the shutdown has not finished.
bool LibraryStarting();
// The start-up directory (also the log directory).
const char* StartUpDirectory();

}  // namespace movra::core
