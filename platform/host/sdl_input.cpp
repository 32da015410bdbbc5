// The sdl input half: SDL's raw joysticks (the joystick subsystem counted
// open and closed through SDL_InitSubSystem, so a program's own joysticks
// are left alone) and SDL's text input. Key, pad and text events come
// through the host's poll in sdl.cpp.
#include <SDL.h>

#include <cstring>

#include "platform/host/host_backends.h"
#include "platform/host/host_input.h"

namespace platform {

namespace {

int g_padOpens = 0;

bool OpenPads() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    ++g_padOpens;
    return true;
}

void ClosePads() {
    if (g_padOpens == 0) return;
    --g_padOpens;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

std::vector<HostPad> Pads() {
    std::vector<HostPad> pads;
    if (g_padOpens == 0) return pads;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        HostPad p;
        p.instanceId = SDL_JoystickGetDeviceInstanceID(i);
        if (p.instanceId < 0) continue;
        SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        std::memcpy(p.guid, guid.data, sizeof p.guid);
        if (const char* name = SDL_JoystickNameForIndex(i)) p.name = name;
        // The counts need the device open; an open joystick is only counted
        // up, so one the program holds stays as it is.
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) {
            p.axes = SDL_JoystickNumAxes(j);
            p.buttons = SDL_JoystickNumButtons(j);
            SDL_JoystickClose(j);
        }
        pads.push_back(p);
    }
    return pads;
}

void StartText() { SDL_StartTextInput(); }
void StopText() { SDL_StopTextInput(); }
bool TextOn() { return SDL_IsTextInputActive() == SDL_TRUE; }
void TextRect(int x, int y, int w, int h) {
    SDL_Rect r{x, y, w, h};
    SDL_SetTextInputRect(&r);
}

const HostInput kSdlInput = {"sdl", OpenPads, ClosePads, Pads, StartText, StopText, TextOn, TextRect};

}  // namespace

const HostInput* SdlInput() { return &kSdlInput; }

}  // namespace platform
