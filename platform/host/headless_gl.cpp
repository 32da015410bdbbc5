// The headless GL half: EGL on Mesa's surfaceless platform, forced to the
// llvmpipe software renderer unless the environment already names a driver,
// so that the GL path runs the same on every machine without a display.
// Functions come through eglGetProcAddress, so only libEGL is linked.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/headless.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_gl.h"
#include "platform/host/host_gl_check.h"

namespace platform {

namespace {

struct EglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool noConfig = false;
    EGLContext context = EGL_NO_CONTEXT;
    std::string renderer;
    int made = 0;
} g;

void* Proc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

bool Fail(const char* step) {
    std::fprintf(stderr, "movra: no GL context: %s (EGL error 0x%04X)\n", step, unsigned(eglGetError()));
    return false;
}

// The display starts once and stays for the process: ending it unloads the
// driver, and the next context would load it again.
bool StartDisplay() {
    if (g.display != EGL_NO_DISPLAY) return true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(Proc("eglGetPlatformDisplayEXT"));
    if (!getDisplay || !HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
        return Fail("EGL has no surfaceless platform");
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return Fail("no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return Fail("EGL does not start");
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        eglTerminate(display);
        return Fail("EGL lacks surfaceless contexts");
    }
    g.display = display;
    g.noConfig = HasExtension(extensions, "EGL_KHR_no_config_context");
    return true;
}

bool MakeCurrent() {
    if (g.context == EGL_NO_CONTEXT) return false;
    // Asked before every use: making a current context current again is
    // not free.
    if (eglGetCurrentContext() == g.context) return true;
    return eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context) == EGL_TRUE;
}

void Destroy() {
    if (g.context == EGL_NO_CONTEXT) return;
    eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g.display, g.context);
    g.context = EGL_NO_CONTEXT;
    g.renderer.clear();
}

bool Create() {
    if (g.context != EGL_NO_CONTEXT) return MakeCurrent();
    if (!StartDisplay()) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail("EGL has no OpenGL");
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!g.noConfig) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(g.display, want, &config, 1, &found) || found < 1) return Fail("no OpenGL configuration");
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    g.context = eglCreateContext(g.display, config, EGL_NO_CONTEXT, attributes);
    if (g.context == EGL_NO_CONTEXT) return Fail("no OpenGL 3.3 core context");
    ++g.made;
    return KeepGlContext(MakeCurrent, Destroy, Proc, g.renderer, [] { Fail("the context cannot be made current"); });
}

const char* Renderer() { return g.renderer.c_str(); }

const HostGl kHeadlessGl = {"headless", Create, Destroy, MakeCurrent, Proc, Renderer};

}  // namespace

const HostGl* HeadlessGl() { return &kHeadlessGl; }

int headless::GlContextsMade() { return g.made; }

}  // namespace platform
