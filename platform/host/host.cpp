// Chooses the host once: MOVRA_HOST=headless|sdl, else sdl when a display
// is there and SDL's video starts, else headless.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_audio.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_gl.h"
#include "platform/host/host_input.h"

namespace platform {

namespace {

const Host* Choose() {
    const char* forced = std::getenv("MOVRA_HOST");
    if (forced && std::strcmp(forced, "headless") == 0) return HeadlessHost();
    bool display = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                   (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
    bool wantSdl = (forced && std::strcmp(forced, "sdl") == 0) || (!forced && display);
    if (forced && *forced && std::strcmp(forced, "sdl") != 0)
        std::fprintf(stderr, "movra: unknown MOVRA_HOST \"%s\"; using the default\n", forced);
    if (wantSdl) {
        if (const Host* sdl = SdlHost()) return sdl;
        std::fprintf(stderr, "movra: no usable display; running headless\n");
    }
    return HeadlessHost();
}

}  // namespace

const Host& CurrentHost() {
    static const Host* host = Choose();
    return *host;
}

const char* HostName() { return CurrentHost().name; }

bool IsHeadlessHost() { return std::strcmp(HostName(), "headless") == 0; }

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
