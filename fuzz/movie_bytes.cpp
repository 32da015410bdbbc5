// Fuzz target: any bytes as a movie file of the container table, decoded 30
// frames into each sample layout (the screen's RGB layouts, 24-bit RGB and an
// overlay's YUV) with a seek into the middle and one back to the start.
#include <cstdint>

#include "platform/movie/movie_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::FrameLayout;
    for (FrameLayout layout : {FrameLayout::BGR24, FrameLayout::BGRX32, FrameLayout::RGB565, FrameLayout::UYVY}) {
        platform::OpenResult why;
        auto movie = platform::MovieDecoder::OpenMemory(data, size, &why);
        if (!movie) return 0;
        if (!movie->HasVideo()) return 0;
        // Frames of a huge picture are slow, not wrong.
        if (int64_t(movie->Width()) * movie->Height() > 1 << 20) return 0;
        movie->Start(layout);
        const int64_t step = movie->FrameTime() > 0 ? movie->FrameTime() : 400000;
        platform::DecodedFrame frame;
        int64_t t = 0;
        for (int i = 0; i < 30; ++i, t += step) {
            if (i == 10) movie->Seek(t = step * 20);
            if (i == 20) movie->Seek(t = 0);
            if (movie->TakeDue(t, true, &frame) &&
                frame.pixels.size() < size_t(frame.pitch) * size_t(movie->Height()))
                __builtin_trap();
            if (movie->NextTime(true) == INT64_MIN) break;
        }
        (void)movie->StopTime();
    }
    return 0;
}
