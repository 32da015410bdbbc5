// Software renderers below llvmpipe draw tens of times slower: a program is
// better served by its software path than by a GL device on one of them.
#include "platform/host/host_gl_check.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;
const char* const kRefused[] = {"softpipe", "Software Rasterizer"};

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

}  // namespace platform
