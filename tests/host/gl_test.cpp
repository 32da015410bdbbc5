// The GL half: a real OpenGL 3.3 core context on each host, into which a
// framebuffer object is cleared and read back. Headless runs on llvmpipe; the
// sdl host runs under Xvfb in a child run of this program.
#include <EGL/egl.h>
#include <GL/glcorearb.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "movra.h"
#include "platform/host/host.h"
#include "platform/host/host_gl.h"

namespace {

struct Pixel {
    unsigned char r, g, b, a;
};

// Clears a 4x4 RGBA8 framebuffer object to the given bytes and reads back
// the pixel at (2, 1). Returns false where a GL step fails.
bool ClearAndReadBack(const unsigned char colour[4], Pixel* out) {
    const platform::HostGl& gl = platform::CurrentHostGl();
#define MOVRA_GL(type, name) auto name = reinterpret_cast<type>(gl.GetProcAddress(#name))
    MOVRA_GL(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers);
    MOVRA_GL(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer);
    MOVRA_GL(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers);
    MOVRA_GL(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer);
    MOVRA_GL(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage);
    MOVRA_GL(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer);
    MOVRA_GL(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus);
    MOVRA_GL(PFNGLVIEWPORTPROC, glViewport);
    MOVRA_GL(PFNGLCLEARCOLORPROC, glClearColor);
    MOVRA_GL(PFNGLCLEARPROC, glClear);
    MOVRA_GL(PFNGLREADPIXELSPROC, glReadPixels);
    MOVRA_GL(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers);
    MOVRA_GL(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers);
    MOVRA_GL(PFNGLGETERRORPROC, glGetError);
#undef MOVRA_GL
    if (!glGenFramebuffers || !glReadPixels || !glGetError || !glCheckFramebufferStatus) return false;
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, 4, 4);
    // Bytes k map to k/255 and back exactly in a unorm8 buffer.
    glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(2, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    bool ok = complete && glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fbo);
    *out = Pixel{px[0], px[1], px[2], px[3]};
    return ok;
}

void ExpectClearReadsBack(const unsigned char colour[4]) {
    Pixel px{};
    ASSERT_TRUE(ClearAndReadBack(colour, &px));
    EXPECT_EQ(px.r, colour[0]);
    EXPECT_EQ(px.g, colour[1]);
    EXPECT_EQ(px.b, colour[2]);
    EXPECT_EQ(px.a, colour[3]);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

TEST(HeadlessGl, ClearsAFramebufferOnLlvmpipeAndMakesItAgainAfterDestroy) {
    const platform::HostGl& gl = platform::CurrentHostGl();
    ASSERT_STREQ(gl.name, "headless");
    ASSERT_TRUE(gl.CreateContext());
    EXPECT_NE(std::strstr(gl.Renderer(), "llvmpipe"), nullptr) << gl.Renderer();
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(gl.GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(getString(GL_RENDERER)), gl.Renderer());
    const unsigned char first[4] = {51, 102, 153, 255};
    ExpectClearReadsBack(first);

    EXPECT_TRUE(gl.CreateContext());  // the same context, current again
    gl.DestroyContext();
    EXPECT_STREQ(gl.Renderer(), "");
    EXPECT_FALSE(gl.MakeCurrent());
    ASSERT_TRUE(gl.CreateContext());
    const unsigned char second[4] = {200, 0, 17, 128};
    ExpectClearReadsBack(second);
    gl.DestroyContext();
}

// In fresh processes: the context's threads do not survive a fork.
// The library's start-up makes the context for its 3D device, on llvmpipe;
// a program that turns the device off starts without one.
TEST(HeadlessGl, TheLibraryStartUpMakesAContextOnlyForThe3DDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int use3D : {1, 0}) {
        SCOPED_TRACE(use3D);
        EXPECT_EXIT(
            {
                char tmpl[] = "/tmp/movra-gl-XXXXXX";
                if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::exit(2);
                ChangeUse3DFlag(use3D);
                ChangeWindowMode(1);
                if (StartUpLibrary() != 0) std::exit(3);
                const platform::HostGl& gl = platform::CurrentHostGl();
                bool made = eglGetCurrentContext() != EGL_NO_CONTEXT && gl.MakeCurrent() &&
                            std::strstr(gl.Renderer(), "llvmpipe") != nullptr;
                ShutDownLibrary();
                Shell(std::string("rm -rf ") + tmpl);
                std::exit(made == (use3D == 1) ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Renderer strings as drivers report them: the rasterisers that run on the
// processor, in any case, against hardware ones (a virtual GPU's among them,
// and names that merely contain "LLVM").
TEST(GlRenderer, SoftwareRasterisersAreNotHardware) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Software Rasterizer", true},
        {"software rasterizer", true},
        {"lavapipe (LLVM 15.0.6, 256 bits)", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"virgl", false},
        {"virgl (AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0))", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"D3D12 (NVIDIA GeForce RTX 3060)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
    EXPECT_FALSE(platform::IsSoftwareRenderer(nullptr));
}

TEST(HeadlessGl, RefusesSoftpipeWithALogLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("GALLIUM_DRIVER", "softpipe", 1);
            const platform::HostGl& gl = platform::CurrentHostGl();
            bool made = gl.CreateContext();
            std::exit(!made && !gl.MakeCurrent() && gl.Renderer()[0] == '\0' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "GL renderer \"softpipe\" is a software fallback slower than llvmpipe; no GL");
}

// Run by SdlHost.GlUnderXvfb on the real sdl host: the library's window is
// shown through SDL's renderer while the GL half makes its own hidden window.
TEST(SdlHostChild, DISABLED_GlContextBesideTheShownWindow) {
    ASSERT_STREQ(platform::HostName(), "sdl");
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    const platform::HostGl& gl = platform::CurrentHostGl();
    ASSERT_TRUE(gl.CreateContext());
    std::printf("renderer: %s\n", gl.Renderer());
    EXPECT_NE(std::strstr(gl.Renderer(), "llvmpipe"), nullptr) << gl.Renderer();
    const unsigned char colour[4] = {10, 220, 130, 255};
    ExpectClearReadsBack(colour);
    // The shown window still draws and pumps with the GL window beside it.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(PresentScreen(), 0);
        ASSERT_EQ(PumpMessages(), 0);
    }
    ASSERT_TRUE(gl.MakeCurrent());
    ExpectClearReadsBack(colour);
    gl.DestroyContext();
    ShutDownLibrary();
}

TEST(SdlHost, GlUnderXvfb) {
    ASSERT_EQ(Shell("command -v xvfb-run >/dev/null"), 0) << "xvfb-run missing: install the Debian package xvfb";
    char tmpl[] = "/tmp/movra-sdlgl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string cmd = "cd " + dir +
                      " && MOVRA_HOST=sdl SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a -s '-screen 0 800x600x24' " +
                      self + " --gtest_also_run_disabled_tests --gtest_filter='SdlHostChild.*' > child.txt 2>&1";
    int rc = Shell(cmd);
    std::string out = ReadAll(dir + "/child.txt");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] "), std::string::npos) << out;
    Shell("rm -rf " + dir);
}
