// What both GL halves check of a context they have just made (private to
// platform/host/).
#pragma once
#include <string>

namespace platform {

// Reads GL_RENDERER through `getProc` into `renderer`; false, with a log
// line, when it cannot be read or names a software fallback slower than
// llvmpipe.
bool AcceptGlRenderer(void* (*getProc)(const char* name), std::string& renderer);

}  // namespace platform
