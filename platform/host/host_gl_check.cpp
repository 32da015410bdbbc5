// Which GL renderers the library takes. Software renderers below llvmpipe
// draw tens of times slower: a program is better served by its software path
// than by a GL context on one of them, so none is made. llvmpipe and its kind
// still draw a frame many times slower than the software path: their context
// is made (to read what it is), but the 3D device is not offered on it unless
// MOVRA_SOFTWARE_GL=1 asks for it, and the host shows its frames without GL.
#include "platform/host/host_gl_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_gl.h"

namespace platform {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;
// Refused outright: slower than llvmpipe.
const char* const kRefused[] = {"softpipe", "Software Rasterizer"};
// Rasterisers that run on the processor, compared without regard to case.
const char* const kSoftware[] = {"llvmpipe",    "lavapipe",           "softpipe", "software rasterizer",
                                 "swiftshader", "basic render driver"};

bool ContainsNoCase(const char* text, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == word[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

}  // namespace

bool AcceptGlRenderer(void* (*getProc)(const char* name), std::string& renderer) {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(getProc("glGetString"));
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    if (!text) {
        std::fprintf(stderr, "movra: GL context made, but its renderer cannot be read; no GL\n");
        return false;
    }
    renderer = reinterpret_cast<const char*>(text);
    for (const char* slow : kRefused)
        if (std::strstr(renderer.c_str(), slow)) {
            std::fprintf(stderr, "movra: GL renderer \"%s\" is a software fallback slower than llvmpipe; no GL\n",
                         renderer.c_str());
            return false;
        }
    return true;
}

bool KeepGlContext(bool (*makeCurrent)(), void (*destroy)(), void* (*getProc)(const char* name), std::string& renderer,
                   void (*notCurrent)()) {
    if (!makeCurrent()) {
        notCurrent();
        destroy();
        return false;
    }
    if (!AcceptGlRenderer(getProc, renderer)) {
        destroy();
        return false;
    }
    return true;
}

bool IsSoftwareRenderer(const char* renderer) {
    if (!renderer) return false;
    for (const char* word : kSoftware)
        if (ContainsNoCase(renderer, word)) return true;
    return false;
}

bool SoftwareGlAsHardware() {
    static const bool on = [] {
        const char* v = std::getenv("MOVRA_SOFTWARE_GL");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

GlOffer HostGlOffer() {
    static const GlOffer offer = [] {
        const HostGl& gl = CurrentHostGl();
        if (!gl.CreateContext()) return GlOffer::None;
        if (!IsSoftwareRenderer(gl.Renderer()) || SoftwareGlAsHardware()) return GlOffer::Hardware;
        std::fprintf(stderr,
                     "movra: GL renderer \"%s\" is a software rasteriser: drawing without the 3D device "
                     "(MOVRA_SOFTWARE_GL=1 offers it anyway)\n",
                     gl.Renderer());
        gl.DestroyContext();
        return GlOffer::Software;
    }();
    return offer;
}

bool GlCountsAsHardware() { return SoftwareGlAsHardware() || HostGlOffer() == GlOffer::Hardware; }

}  // namespace platform
