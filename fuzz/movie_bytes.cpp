// Fuzz target: any bytes as a movie file of the container table, decoded 30
// frames into each sample layout (the screen's RGB layouts, 24-bit RGB and an
// overlay's YUV) with a seek into the middle and one back to the start.
#include <cstdint>
#include <vector>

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
        // Converted into memory of the picture's size exactly (the sanitiser
        // sees a row written past it), rows one pixel apart more than needed.
        const int pitch = (movie->Width() + 1) * platform::BytesPerPixel(layout);
        std::vector<uint8_t> pixels(size_t(pitch) * size_t(movie->Height() - 1) +
                                    size_t(movie->Width()) * platform::BytesPerPixel(layout));
        platform::DecodedFrame frame;
        int64_t t = 0;
        for (int i = 0; i < 30; ++i, t += step) {
            if (i == 10) movie->Seek(t = step * 20);
            if (i == 20) movie->Seek(t = 0);
            if (movie->TakeDue(t, true, &frame)) movie->Convert(frame, pixels.data(), pitch);
            if (movie->NextTime(true) == INT64_MIN) break;
        }
        (void)movie->StopTime();
    }
    return 0;
}
