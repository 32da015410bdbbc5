// The environment every test program runs in, set before main so that it
// holds whether ctest or a person starts the program: the headless host,
// a double-start lock scope of its own per process (parallel tests must not
// see each other's main windows), the General MIDI SoundFont, llvmpipe
// without threads under the sanitizers, and the leak
// checker's suppressions of system libraries' process-wide caches
// (tools/lsan.supp). ctest's ENVIRONMENT keeps only its first entry here.
#include <cstdlib>

#include "support/system_files.h"

namespace {

const bool kEnvironmentSet = [] {
    setenv("MOVRA_HOST", "headless", 0);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 0);
    setenv("MOVRA_SOUNDFONT", systemfiles::kTestSoundFont, 0);
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker stops every thread at exit; llvmpipe's rasteriser
    // threads, still winding down then, can crash its tracer. Rendering in
    // the calling thread gives the same pixels.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    return true;
}();

}  // namespace

// Read by the leak checker at start, before any static initialiser runs.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" MOVRA_SOURCE_DIR "/tools/lsan.supp:print_suppressions=0";
}
