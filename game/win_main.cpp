// The game's entry and heartbeat: options, library start, resources, and
// one frame after another until the window closes, Esc or the game stops.
#include <stdint.h>
#include <string.h>

#include "game/game_state.h"
#include "game/input_tracker.h"
#include "game/win_main.h"
#include "movra.h"
// The entry's own calls of the operating system: its folder, the start-up
// failure box and the 1 ms wait.
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/window/window.h"

namespace {

struct FrameCounter {
    int32_t frames = 0;
    int32_t report = 0;
    int64_t lastReportMs = 0;
};
FrameCounter g_fps;
uint32_t g_lastStart = 0;  // the millisecond time the last frame began

}  // namespace

int CountFramesPerSecond(int now) {
    g_fps.frames += 1;
    // The millisecond counter wraps; the period is the wrapping difference,
    // so a counter that has passed 2^31 keeps reporting.
    if (uint32_t(now) - uint32_t(g_fps.lastReportMs) >= 1000u) {
        g_fps.lastReportMs = now;
        g_fps.report = g_fps.frames;
        g_fps.frames = 0;
    }
    return g_fps.report;
}

void ResetFrameLoopCounters() {
    g_fps = FrameCounter{};
    g_lastStart = 0;
}

uint32_t LastFrameStart() { return g_lastStart; }

void ApplyCommandLine(const char* commandLine) {
    if (!commandLine) return;
    const char* p = commandLine;
    while (*p) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (p == start) break;
        char token[16];
        size_t length = size_t(p - start);
        if (length >= sizeof token) continue;  // longer than every option
        memcpy(token, start, length);
        token[length] = '\0';
        Game.ApplyOption(token);
    }
}

int WinMain(void*, void*, const char* commandLine, int) {
    ApplyCommandLine(commandLine);
    Game.ApplyStartSettings();
    platform::EnterProgramFolder();
    if (StartUpLibrary() == -1) {
        platform::MessageBoxA(nullptr, "ごめんなさいっっ、初期化に失敗しちゃいました…っ", "エラー",
                              platform::MB_ICONERROR);
        return -1;
    }
    Game.Initialize();
    ChangeDrawScreen(-2);

    while (Game.running == 1) {
        uint32_t now = uint32_t(GetMsCounter(0));
        if (Game.syncMode == 0 && now - g_lastStart < 16u) {
            platform::Sleep(1);
            continue;
        }
        g_lastStart = now;
        Game.framesPerSecond = CountFramesPerSecond(int(now));
        int keyboard = ReadPadBitMask(0x1000), pad1 = ReadPadBitMask(1), pad2 = ReadPadBitMask(2);
        switch (Game.deviceAssignment) {
            case 1:
                Player1Input.UpdateFromMask(keyboard);
                Player2Input.UpdateFromMask(pad1);
                break;
            case 2:
                Player1Input.UpdateFromMask(pad1);
                Player2Input.UpdateFromMask(keyboard);
                break;
            default:
                Player1Input.UpdateFromMask(pad1 | keyboard);
                Player2Input.UpdateFromMask(pad2);
                break;
        }
        AnyInput.UpdateFromMask(keyboard | pad1 | pad2);
        Game.RunScene();
        Game.framesInScene += 1;
        PresentScreen();
        if (PumpMessages() == -1) break;
        if (TestKeyDown(1)) break;
    }
    Game.Finish();
    ShutDownLibrary();
    return 0;
}
