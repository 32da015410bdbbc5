// What both GL halves check of a context they have just made (private to
// platform/host/).
#pragma once
#include <string>

namespace platform {

// Reads GL_RENDERER through `getProc` into `renderer`; false, with a log
// line, when it cannot be read or names a software fallback slower than
// llvmpipe.
bool AcceptGlRenderer(void* (*getProc)(const char* name), std::string& renderer);

// The last step of both halves' Create: the context just made is made
// current and its renderer accepted (into `renderer`); otherwise
// `notCurrent` logs why it could not be made current, where that failed, and
// `destroy` ends it. Whether the context is kept.
bool KeepGlContext(bool (*makeCurrent)(), void (*destroy)(), void* (*getProc)(const char* name), std::string& renderer,
                   void (*notCurrent)());

}  // namespace platform
