// Fuzz target: any bytes as Ogg Vorbis through the stream callbacks: opened,
// decoded to the end in pieces, then opened anew from the start (as a
// streamed sound rewinds) and read again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/sound_fuzz_leaks.h"
#include "sound/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    MemoryStream* m = OpenMemoryStream(data, int(size));
    if (!m) return 0;
    StreamSourceDescriptor s{*GetMemoryStreamOps(), m};
    OggVorbis_File ogg;
    WAVEFORMATEX* format = nullptr;
    int total = OpenOggSource(&s, &format, nullptr, &ogg);
    if (total >= 0) {
        std::vector<uint8_t> pcm(8192);
        for (int pass = 0; pass < 2; ++pass) {
            long made = 0;
            int n;
            while (made < total && (n = ReadOggPcm(&ogg, pcm.data(), int(pcm.size()), 2)) > 0) made += n;
            ov_clear(&ogg);
            SeekMemoryStream(m, 0, SEEK_SET);
            if (OpenOggSource(&s, nullptr, nullptr, &ogg) < 0) break;
        }
        ov_clear(&ogg);
    }
    std::free(format);
    CloseMemoryStream(m);
    return 0;
}
