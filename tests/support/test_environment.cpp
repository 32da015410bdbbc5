// The environment every test program runs in, set before main so that it
// holds whether ctest or a person starts the program: the headless host,
// a double-start lock scope of its own per process (parallel tests must not
// see each other's main windows), the General MIDI SoundFont, llvmpipe
// without threads and offered as the 3D device (MOVRA_SOFTWARE_GL), so that
// the GL suites keep their device on a machine without a GPU, and the leak
// checker's suppressions of system libraries' process-wide caches
// (tools/lsan.supp). ctest's ENVIRONMENT keeps only its first entry here.
#include <cstdlib>

#include "support/system_files.h"

namespace {

const bool kEnvironmentSet = [] {
    setenv("MOVRA_HOST", "headless", 0);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 0);
    setenv("MOVRA_SOUNDFONT", systemfiles::kTestSoundFont, 0);
    // llvmpipe renders in the calling thread: its rasteriser threads do not
    // survive fork(), so a child forked after a test made a GL context would
    // hang, and the leak checker's stop at exit can crash on those threads
    // winding down. The pixels are the same; ctest runs tests side by side.
    setenv("LP_NUM_THREADS", "0", 0);
    // The same holds for Mesa's shader-cache writer: a forked child that
    // ends through exit() would run its exit handler and join a thread that
    // lives only in the parent, and crash.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("MOVRA_SOFTWARE_GL", "1", 0);
    return true;
}();

}  // namespace

// Read by the leak checker at start, before any static initialiser runs.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" MOVRA_SOURCE_DIR "/tools/lsan.supp:print_suppressions=0";
}
