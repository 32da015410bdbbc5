// Fuzz target: any bytes as a sound image loaded as a streamed sound (held in
// memory and decoded while playing), played in a loop for a few virtual
// seconds on the headless output with the ring refilled as the pump would,
// then moved and deleted.
#include <cstdint>
#include <cstdlib>

#include "fuzz/sound_fuzz_leaks.h"
#include "movra.h"
#include "platform/host/headless.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("MOVRA_HOST", "headless", 1);
    StartUpDirectSound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 18)) return 0;
    SetSoundLoadDataType(1 + (data[0] & 1));
    int h = (data[0] & 2) ? LoadIntroLoopSoundMemToHandle(data + 1, int(size - 1), data, int(size))
                          : LoadSoundMemToHandle(data + 1, int(size - 1));
    if (h == -1) return 0;
    PlaySoundHandle(h, 3, 1);
    for (int i = 0; i < 60; ++i) {
        platform::headless::AdvanceClock(16);
        RefillAllStreamSounds();
    }
    SetSoundHandlePosition(int(size) / 3, h);
    PlaySoundHandle(h, 1, 0);
    for (int i = 0; i < 20; ++i) {
        platform::headless::AdvanceClock(16);
        RefillAllStreamSounds();
    }
    GetSoundHandleTime(h);
    DeleteSoundHandle(h, 0);
    return 0;
}
