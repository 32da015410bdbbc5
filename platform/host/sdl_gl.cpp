// The sdl GL half: a hidden 1x1 OpenGL window of its own, made through SDL2
// only when a context is asked for, so that the shown window and its
// renderer stay as they are. The GL attributes are set for this window alone
// and put back afterwards, since SDL's renderers read them too.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/host/host_backends.h"
#include "platform/host/host_gl.h"
#include "platform/host/host_gl_check.h"

namespace platform {

namespace {

struct SdlGlState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string renderer;
} g;

void* Proc(const char* name) { return SDL_GL_GetProcAddress(name); }

// Asked before every use: making a current context current again is not free.
bool MakeCurrent() {
    if (!g.context) return false;
    if (SDL_GL_GetCurrentContext() == g.context && SDL_GL_GetCurrentWindow() == g.window) return true;
    return SDL_GL_MakeCurrent(g.window, g.context) == 0;
}

void Destroy() {
    if (g.context) {
        if (SDL_GL_GetCurrentContext() == g.context) SDL_GL_MakeCurrent(g.window, nullptr);
        SDL_GL_DeleteContext(g.context);
    }
    if (g.window) SDL_DestroyWindow(g.window);
    g = SdlGlState{};
}

struct SavedAttributes {
    static constexpr SDL_GLattr kNames[] = {SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION,
                                            SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_FLAGS};
    int values[4] = {};
    SavedAttributes() {
        for (int i = 0; i < 4; ++i) SDL_GL_GetAttribute(kNames[i], &values[i]);
    }
    ~SavedAttributes() {
        for (int i = 0; i < 4; ++i) SDL_GL_SetAttribute(kNames[i], values[i]);
    }
};

bool Create() {
    if (g.context) return MakeCurrent();
    {
        SavedAttributes saved;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        g.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (g.window) g.context = SDL_GL_CreateContext(g.window);
    }
    if (!g.context) {
        std::fprintf(stderr, "movra: no GL context: %s\n", SDL_GetError());
        Destroy();
        return false;
    }
    return KeepGlContext(MakeCurrent, Destroy, Proc, g.renderer, [] {
        std::fprintf(stderr, "movra: no GL context: it cannot be made current: %s\n", SDL_GetError());
    });
}

const char* Renderer() { return g.renderer.c_str(); }

const HostGl kSdlGl = {"sdl", Create, Destroy, MakeCurrent, Proc, Renderer};

}  // namespace

const HostGl* SdlGl() { return &kSdlGl; }

}  // namespace platform
