// The keyboard and joypads on the real sdl host, each in a child run of this
// program: SDL virtual joysticks with SDL's dummy video driver (a window
// without focus), and keys typed on an X server by tools/check-input-keys.sh.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "movra.h"
#include "platform/host/host.h"
#include "support/child_run.h"

namespace {

// Reads again once the millisecond clock has moved on.
void NextTick() { SDL_Delay(2); }

int DeviceIndexOf(SDL_Joystick* j) {
    SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

SDL_Joystick* AttachPad() {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 24, 1);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

TEST(SdlPadsChild, DISABLED_NineVirtualPadsUnpluggedAndPluggedBack) {
    ASSERT_STREQ(platform::HostName(), "sdl");
    // The program's own joysticks, attached before start-up.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    std::vector<SDL_Joystick*> own;
    for (int i = 0; i < 9; ++i) {
        own.push_back(AttachPad());
        ASSERT_NE(own.back(), nullptr) << SDL_GetError();
        SDL_JoystickSetVirtualButton(own[i], i, 1);
    }
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    EXPECT_EQ(CountPadDevices(), 8);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(ReadPadBitMask(n), 0x10 << (n - 1)) << n;

    SDL_JoystickSetVirtualAxis(own[0], 0, 20479);
    SDL_JoystickSetVirtualAxis(own[0], 1, -32768);
    SDL_JoystickSetVirtualHat(own[0], 0, SDL_HAT_DOWN);  // hats do not steer
    NextTick();
    int x = 0, y = 0;
    EXPECT_EQ(ReadPadStickXY(&x, &y, 1), 0);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, -1000);
    EXPECT_EQ(ReadPadBitMask(1), 0x10 | 0x4 | 0x8);

    // Unplugged: the slot lets go; the ninth pad, there all along, stays out.
    int index = DeviceIndexOf(own[0]);
    SDL_JoystickClose(own[0]);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    for (int i = 0; i < 3; ++i) {
        NextTick();
        EXPECT_EQ(ReadPadBitMask(1), 0) << i;
    }
    // Plugged back: a new instance with the same GUID takes the slot.
    SDL_Joystick* again = AttachPad();
    ASSERT_NE(again, nullptr);
    SDL_JoystickSetVirtualButton(again, 11, 1);
    int mask = 0;
    for (int i = 0; i < 20 && mask == 0; ++i) {
        NextTick();
        mask = ReadPadBitMask(1);
    }
    EXPECT_EQ(mask, 0x10 << 11);
    EXPECT_EQ(ReadPadBitMask(2), 0x20);

    ShutDownLibrary();
    // The program's own joysticks are left as they were.
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    EXPECT_TRUE(SDL_JoystickGetAttached(own[8]));
    EXPECT_TRUE(SDL_JoystickGetButton(own[8], 8));
}

// Run by tools/check-input-keys.sh on an X server: waits for Esc and then
// keypad Down typed by xdotool, each seen down and up again, and prints what
// it saw.
TEST(XvfbKeysChild, DISABLED_KeysTypedOnTheServer) {
    ASSERT_STREQ(platform::HostName(), "sdl");
    SetWindowCaption("Movra input");
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    std::printf("ready\n");
    std::fflush(stdout);
    const char* steps[] = {"esc down", "esc up", "kp_down down", "kp_down up"};
    int step = 0;
    uint32_t start = SDL_GetTicks();
    while (step < 4 && SDL_GetTicks() - start < 30000 && PumpMessages() == 0) {
        int esc = TestKeyDown(1), mask = ReadPadBitMask(0x1000);
        bool seen = false;
        switch (step) {
            case 0: seen = esc == 1 && mask == 0x1000; break;
            case 1: seen = esc == 0 && mask == 0; break;
            case 2: seen = TestKeyDown(0x50) == 1 && mask == 0x1; break;
            case 3: seen = TestKeyDown(0x50) == 0 && mask == 0; break;
        }
        if (seen) {
            std::printf("%s\n", steps[step++]);
            std::fflush(stdout);
        }
        SDL_Delay(5);
    }
    EXPECT_EQ(step, 4);
    ShutDownLibrary();
}

TEST(SdlPads, VirtualJoysticksOnTheSdlHost) {
    std::string text = RunSelfInChild("SdlPadsChild.*", "MOVRA_HOST=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
    EXPECT_NE(text.find("rc=0"), std::string::npos) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

}  // namespace
