// The whole library started once for a fuzz target: headless, full screen
// at 640 x 480 x 32, in a fresh temporary working directory of its own,
// with the GL 3D device offered also where GL is llvmpipe.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "movra.h"

inline void StartLibraryForFuzzing(const char* name) {
    std::string dir = std::string("/tmp/movra_fuzz_") + name + "_XXXXXX";
    setenv("MOVRA_HOST", "headless", 0);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    setenv("MOVRA_SOFTWARE_GL", "1", 0);
    if (!mkdtemp(&dir[0]) || chdir(dir.c_str()) != 0) std::abort();
    ChangeWindowMode(0);
    RequestScreenMode(640, 480, 32, 0);
    if (StartUpLibrary() != 0) std::abort();
}
