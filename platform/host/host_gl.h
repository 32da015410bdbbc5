// The GL half of a host: one OpenGL 3.3 core context, made only when asked
// for (never at host start-up). On the sdl host it belongs to a hidden 1x1
// window beside the shown one, whose own renderer it leaves alone; on the
// headless host it is EGL without a surface on Mesa's llvmpipe, so that tests
// run the same GL path. A renderer slower than llvmpipe (softpipe, the old
// software rasteriser) is refused. Draw into framebuffer objects: the
// context has no window to show. A software rasteriser (llvmpipe and its
// kind) is not taken for hardware: see HostGlOffer.
#pragma once

namespace platform {

struct HostGl {
    const char* name;
    // Makes the context and makes it current on this thread; true at once
    // when it exists. False, with a log line on stderr, when none can be made.
    bool (*CreateContext)();
    void (*DestroyContext)();
    // Makes the context current again before a GL sequence (other code, such
    // as the sdl window's renderer, may have made its own current). False
    // without a context.
    bool (*MakeCurrent)();
    // A GL function by name (core or extension); null when missing.
    void* (*GetProcAddress)(const char* name);
    // The context's GL_RENDERER, "" without a context.
    const char* (*Renderer)();
};

// The GL half of CurrentHost().
const HostGl& CurrentHostGl();

// Whether a GL_RENDERER string names a rasteriser that runs on the
// processor (llvmpipe, lavapipe, softpipe, "Software Rasterizer",
// SwiftShader, "Basic Render Driver"; any case).
bool IsSoftwareRenderer(const char* renderer);

// MOVRA_SOFTWARE_GL=1: a software rasteriser counts as hardware.
bool SoftwareGlAsHardware();

// What the host's GL offers the 3D device: nothing (no context can be
// made), only a software rasteriser, or hardware (a software rasteriser too
// under MOVRA_SOFTWARE_GL=1). Asked once a process: the first call makes the
// context to read its renderer and, for a software rasteriser, destroys it
// again with one line on stderr; later calls make no context.
enum class GlOffer { None, Software, Hardware };
GlOffer HostGlOffer();

// Whether what GL draws counts as hardware: true at once under
// MOVRA_SOFTWARE_GL=1, else HostGlOffer() is Hardware.
bool GlCountsAsHardware();

}  // namespace platform
