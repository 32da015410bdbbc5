// The sdl input half: SDL's raw joysticks (the joystick subsystem counted
// open and closed through SDL_InitSubSystem, so a program's own joysticks
// are left alone) and SDL's text input. Key, pad and text events come
// through the host's poll in sdl.cpp.
#include <SDL.h>

#include <cstring>
#include <map>

#include "platform/host/host_backends.h"
#include "platform/host/host_input.h"

namespace platform {

namespace {

int g_padOpens = 0;

struct HeldPad {
    SDL_Joystick* joystick = nullptr;
    int holds = 0;
};
std::map<int32_t, HeldPad> g_held;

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

bool OpenPad(int32_t id) {
    if (g_padOpens == 0) return false;
    auto it = g_held.find(id);
    if (it != g_held.end()) {
        ++it->second.holds;
        return true;
    }
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) return false;
        g_held[id] = HeldPad{j, 1};
        return true;
    }
    return false;
}

void ClosePad(int32_t id) {
    auto it = g_held.find(id);
    if (it == g_held.end()) return;
    if (--it->second.holds > 0) return;
    SDL_JoystickClose(it->second.joystick);
    g_held.erase(it);
}

void UpdatePads() {
    if (g_padOpens > 0) SDL_JoystickUpdate();
}

bool ReadPad(int32_t id, HostPadState* state) {
    auto it = g_held.find(id);
    if (it == g_held.end() || !SDL_JoystickGetAttached(it->second.joystick)) return false;
    SDL_Joystick* j = it->second.joystick;
    *state = HostPadState{};
    int axes = SDL_JoystickNumAxes(j), buttons = SDL_JoystickNumButtons(j);
    for (int a = 0; a < axes && a < kHostPadAxes; ++a) state->axes[a] = SDL_JoystickGetAxis(j, a);
    for (int b = 0; b < buttons && b < kHostPadButtons; ++b) state->buttons[b] = SDL_JoystickGetButton(j, b) ? 1 : 0;
    return true;
}

void StartText() { SDL_StartTextInput(); }
void StopText() { SDL_StopTextInput(); }
bool TextOn() { return SDL_IsTextInputActive() == SDL_TRUE; }
void TextRect(int x, int y, int w, int h) {
    // The window may show the frame scaled (full screen letter-boxes it).
    SdlFrameRectToWindow(&x, &y, &w, &h);
    SDL_Rect r{x, y, w, h};
    SDL_SetTextInputRect(&r);
}

const HostInput kSdlInput = {"sdl",      OpenPads, ClosePads, Pads,     OpenPad, ClosePad,
                             UpdatePads, ReadPad,  StartText, StopText, TextOn,  TextRect};

}  // namespace

const HostInput* SdlInput() { return &kSdlInput; }

}  // namespace platform
