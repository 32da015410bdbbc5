// The GL half of a host: one OpenGL 3.3 core context, made only when asked
// for (never at host start-up). On the sdl host it belongs to a hidden 1x1
// window beside the shown one, whose own renderer it leaves alone; on the
// headless host it is EGL without a surface on Mesa's llvmpipe, so that tests
// run the same GL path. A renderer slower than llvmpipe (softpipe, the old
// software rasteriser) is refused. Draw into framebuffer objects: the
// context has no window to show.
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

}  // namespace platform
