// Chooses the host once: MOVRA_HOST=headless|sdl, else sdl. The headless
// host runs only when asked for: where SDL's video cannot start (no X or
// Wayland display, or one that does not answer), the sdl host stays without
// a display, and the program's windows cannot be made.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host_audio.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_gl.h"
#include "platform/host/host_input.h"

namespace platform {

namespace {

std::string g_missingDisplay;

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The display the sdl host looked for, in words, with SDL's own.
std::string DisplayNamed(const std::string& sdlError) {
    const char* x = Env("DISPLAY");
    const char* wayland = Env("WAYLAND_DISPLAY");
    if (!x && !wayland) return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string named;
    if (x) named = std::string("the X display \"") + x + "\"";
    if (wayland) named += std::string(x ? " and " : "") + "the Wayland display \"" + wayland + "\"";
    return "no display: " + named + (x && wayland ? " do" : " does") + " not answer" +
           (sdlError.empty() ? "" : " (SDL: " + sdlError + ")");
}

const Host* Choose() {
    const char* forced = std::getenv("MOVRA_HOST");
    if (forced && std::strcmp(forced, "headless") == 0) return HeadlessHost();
    if (forced && *forced && std::strcmp(forced, "sdl") != 0)
        std::fprintf(stderr, "movra: unknown MOVRA_HOST \"%s\"; using the default\n", forced);
    const bool display = Env("DISPLAY") || Env("WAYLAND_DISPLAY");
    std::string sdlError;
    if (display || (forced && std::strcmp(forced, "sdl") == 0)) {
        if (const Host* sdl = SdlHost(&sdlError)) return sdl;
    }
    g_missingDisplay = DisplayNamed(sdlError);
    return SdlHostWithoutDisplay();
}

}  // namespace

const Host& CurrentHost() {
    static const Host* host = Choose();
    return *host;
}

const char* HostName() { return CurrentHost().name; }

const char* MissingDisplay() {
    CurrentHost();
    return g_missingDisplay.empty() ? nullptr : g_missingDisplay.c_str();
}

const HostAudio& CurrentHostAudio() {
    static const HostAudio* audio = CurrentHost().Audio();
    return *audio;
}

const HostInput& CurrentHostInput() {
    static const HostInput* input = CurrentHost().Input();
    return *input;
}

const HostGl& CurrentHostGl() {
    static const HostGl* gl = CurrentHost().Gl();
    return *gl;
}

}  // namespace platform
