// Fuzz target: any bytes as a sound image: recognised (RIFF WAVE, Ogg, MPEG)
// and decoded whole to PCM, as static sounds load it.
#include <cstdint>
#include <cstdlib>

#include "fuzz/sound_fuzz_leaks.h"
#include "sound/sound_source.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("MOVRA_HOST", "headless", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 20)) return 0;
    void* pcm = nullptr;
    WAVEFORMATEX* format = nullptr;
    int n = DecodeSoundMemory(data, int(size), &pcm, &format, nullptr, 0, nullptr, 0);
    if (n > 0) {
        volatile uint8_t sink = static_cast<uint8_t*>(pcm)[n - 1];
        (void)sink;
    }
    std::free(pcm);
    std::free(format);
    return 0;
}
